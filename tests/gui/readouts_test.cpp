#include "gui/run/readouts.h"

#include "core/samples/sample_statistics.h"
#include "core/samples/sample_table.h"
#include "gui/run/sample_table_model.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace slm {
namespace {

Sample at(double value, const char* time)
{
    return Sample{value, time, "dBA", 0, 1.0};
}

// 63.0 and 63.5 average to 63.25, exactly representable: printf("%.1f") gives "63.2" (ties to
// even on the exact binary value); a formatter that rounds half up shows "63.3". 0.125 in the
// list's "%.2f" is "0.12" for the same reason. A comma locale must not change the point.
TEST(ReadoutsTest, EveryFigureRoundsAsPrintfWhateverTheLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const SampleTable t({at(63.0, "01-02-2026,10:00:00"), at(63.5, "01-02-2026,10:00:01"), at(0.125, "01-02-2026,10:00:02")});
    const SampleTable pair({t[0], t[1]});

    StatisticsReadouts stats;
    stats.showAll(statisticsOf(pair), 2);
    EXPECT_EQ(stats.average(), "63.2");

    CursorReadouts cursors;
    cursors.showCursor(-1, 0, t);
    cursors.showCursor(-2, 1, t);
    EXPECT_EQ(cursors.text("averageBetween"), "63.2");
    cursors.showHover(2, t);
    EXPECT_EQ(cursors.text("hoverValue"), "0.1");

    SampleTableModel model(t);
    model.reset();
    EXPECT_EQ(model.index(2, 3).data().toString(), "0.12");
    EXPECT_EQ(model.index(1, 3).data().toString(), "63.50");

    for (const auto& [value, decimals, expected] : {std::tuple{63.25, 1, "63.2"}, {63.35, 1, "63.4"}, {-0.05, 1, "-0.1"},
                                                     {2.675, 2, "2.67"}, {1e6, 1, "1000000.0"}})
        EXPECT_EQ(fixedText(value, decimals), expected) << value;
    QLocale::setDefault(before);
}

}  // namespace
}  // namespace slm
