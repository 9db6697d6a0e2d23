#include "core/graph/axis_labels.h"

#include "core/common/local_time.h"
#include "core/graph/graph_view.h"
#include "core/samples/sample_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace slm {
namespace {

// Plot 256 x 260: at full scale the six time ticks fall on sample positions 0, 4, 8, 12, 16, 20.
constexpr int kCanvasWidth = 346;
constexpr int kCanvasHeight = 290;

// n samples `rate` seconds apart from a local time, written as real-time or logger texts.
SampleTable timedTable(std::size_t n, LocalTime start, double rate, bool logger = false)
{
    const WallSeconds t0 = *fromLocalTime(start);
    SampleTable t;
    for (std::size_t i = 0; i < n; ++i) {
        const LocalTime lt = toLocalTime(t0 + static_cast<WallSeconds>(i * rate));
        t.append(Sample{50.0, logger ? formatLoggerTime(lt) : formatSampleTime(lt), "dBA", logger ? 1 : 0, rate});
    }
    return t;
}

SampleTable textTable(std::size_t n, const std::string& text)
{
    SampleTable t;
    for (std::size_t i = 0; i < n; ++i)
        t.append(Sample{50.0, text, "dBA", 0, 1.0});
    return t;
}

std::vector<std::string> texts(const TimeAxis& axis)
{
    std::vector<std::string> out;
    for (const TimeLabel& l : axis.labels)
        out.push_back(l.text);
    return out;
}

struct TimeCase {
    const char* name;
    SampleTable table;
    std::vector<std::string> labels;
    bool formatError;
};

class TimeLabels : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeLabels, FollowTheSamplesThenContinueTheirSpacing)
{
    const TimeCase& c = GetParam();
    GraphView view;
    view.fitToCanvas(kCanvasWidth, kCanvasHeight);
    const TimeAxis axis = timeAxisLabels(view, c.table);
    EXPECT_EQ(texts(axis), c.labels);
    EXPECT_EQ(axis.formatError, c.formatError);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TimeLabels,
    ::testing::Values(
        // No samples: from the fixed reference at one second per position.
        TimeCase{"Empty", SampleTable{}, {"00:00:00", "00:00:04", "00:00:08", "00:00:12", "00:00:16", "00:00:20"}, false},
        TimeCase{"EveryTickOnASample",
                 timedTable(21, {2026, 12, 8, 4, 5, 0}, 1.0),
                 {"04:05:00", "04:05:04", "04:05:08", "04:05:12", "04:05:16", "04:05:20"},
                 false},
        // Past sample 9 the labels continue the spacing of the two before them; sample texts
        // keep their own form (logger hours without a leading zero).
        TimeCase{"PastTheLastSample",
                 timedTable(10, {2026, 12, 8, 9, 59, 50}, 2.0, true),
                 {"9:59:50", "9:59:58", "10:00:06", "10:00:14", "10:00:22", "10:00:30"},
                 false},
        // One sample: position 4 counts from its time at its sampling rate.
        TimeCase{"SingleSample",
                 timedTable(1, {2026, 12, 8, 12, 0, 0}, 0.5),
                 {"12:00:00", "12:00:02", "12:00:04", "12:00:06", "12:00:08", "12:00:10"},
                 false},
        // Texts in range are shown without parsing; the first label that needs a parse fails.
        TimeCase{"MalformedTexts", textTable(10, "garbage"), {"garbage", "garbage", "garbage"}, true},
        TimeCase{"MalformedReference", textTable(1, "08-12-2026,25:00:00"), {"25:00:00"}, true},
        // Read as data files are: nothing after the seconds, and a date on the calendar.
        TimeCase{"ReferenceWithTextAfterTheSeconds", textTable(1, "08-12-2026,12:00:00 pm"), {"12:00:00 pm"}, true},
        TimeCase{"ReferenceNotOnTheCalendar", textTable(1, "31-02-2026,12:00:00"), {"12:00:00"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimeLabelsPlacement, LabelsSitOnTheSixTicks)
{
    GraphView view;
    view.fitToCanvas(kCanvasWidth, kCanvasHeight);
    const TimeAxis axis = timeAxisLabels(view, SampleTable{});
    std::vector<int> xs;
    for (const TimeLabel& l : axis.labels)
        xs.push_back(l.x);
    EXPECT_EQ(xs, (std::vector<int>{45, 96, 147, 198, 249, 301}));
}

TEST(TimeLabelsScrolled, ScrolledPastTheTableCountFromSampleZero)
{
    GraphView view;
    view.fitToCanvas(kCanvasWidth, kCanvasHeight);
    view.scrollHorizontally(ScrollAction::ThumbReleased, 0, 100);
    const TimeAxis axis = timeAxisLabels(view, timedTable(10, {2026, 12, 8, 4, 5, 0}, 1.0));
    EXPECT_EQ(texts(axis), (std::vector<std::string>{"04:05:00", "04:05:04", "04:05:08", "04:05:12", "04:05:16", "04:05:20"}));
}

TEST(LevelLabels, ElevenLabelsFromTheBottomEdgeUp)
{
    GraphView view;
    view.fitToCanvas(kCanvasWidth, kCanvasHeight);
    auto labels = levelAxisLabels(view);
    EXPECT_EQ(labels[0], (LevelLabel{270, "0.00"}));
    EXPECT_EQ(labels[1], (LevelLabel{244, "13.00"}));
    EXPECT_EQ(labels[10], (LevelLabel{10, "130.00"}));

    view.leftPress({65, 100}, SampleTable{});
    view.leftRelease({129, 165});  // 0.125 dB per pixel from 52.5 dB
    labels = levelAxisLabels(view);
    EXPECT_EQ(labels[0].text, "52.50");
    EXPECT_EQ(labels[3].text, "62.25");
    EXPECT_EQ(labels[10].text, "85.00");
}

}  // namespace
}  // namespace slm
