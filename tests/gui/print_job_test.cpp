/*
 * Tests PrintJob's page layout by drawing into A4 PDFs at 300 dpi and reading them back as text
 * with pdftotext. The job gets a fixed clock, so every footer and the graph title print the same
 * time. makeTable builds predictable samples, and fullScaleGraph prepares a GraphView for them.
 * The expected time labels come from timeAxisLabels for the same view, so the checks follow the
 * view rather than fixed strings. The tests cover a one-page table, a table over many pages, the
 * graph page, the acoustics line, a zoomed graph, unreadable times, an empty table and font
 * sizing.
 */
#include "gui/files/print_job.h"

#include "core/common/local_time.h"
#include "core/graph/axis_labels.h"
#include "core/graph/graph_view.h"
#include "core/samples/number_text.h"
#include "core/samples/sample_statistics.h"
#include "core/samples/sample_table.h"
#include "support/pdf_text.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace slm {
namespace {

// 8 March 2026, 04:05:09 local time: the printed clock reads "Time: 2026-3-8  4:5:9".
WallSeconds printClock()
{
    // fromLocalTime returns an optional; this time is taken to exist in the local zone.
    return *fromLocalTime(LocalTime{2026, 3, 8, 4, 5, 9});
}

// n samples one second apart from 08-12-2026,14:05:09; levels rise and fall; every tenth is dBC.
SampleTable makeTable(int n, double rate = 1.0)
{
    const WallSeconds start = *fromLocalTime(LocalTime{2026, 12, 8, 14, 5, 9});
    SampleTable t;
    for (int i = 0; i < n; ++i) {
        // Worked: i = 0 gives 40.25, i = 7 gives 40 + 49 + 0.25 = 89.25, and i = 8 gives 40 + 6 +
        // 0.25 = 46.25, so levels stay within 40.25 to 89.25.
        const double level = 40.0 + (i * 7 % 50) + 0.25;
        // i = 9, 19, … are dBC, so printed row 10 (t[9]) is the first dBC row.
        t.append(Sample{level, formatSampleTime(toLocalTime(start + i)), i % 10 == 9 ? "dBC" : "dBA", 0, rate});
    }
    return t;
}

bool contains(const std::vector<std::string>& lines, const std::string& text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}

class PrintJobPdf : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test::havePdfToText())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        ASSERT_TRUE(m_dir.isValid());
    }

    // Prints into a new A4 PDF at 300 dpi and returns its pages as text.
    template <typename Print>
    std::vector<std::string> print(Print&& draw, PrintOutcome* outcome = nullptr)
    {
        // Each call writes a new numbered file, so several prints in one test never overwrite each
        // other.
        const QString path = m_dir.filePath(QString("out%1.pdf").arg(++m_count));
        PrintOutcome result;
        {
            QPdfWriter writer(path);
            writer.setResolution(300);
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(6, 6, 6, 6),
                                             QPageLayout::Millimeter));
            // The writer lives only inside this block, so it is gone before the file is read back
            // below.
            result = draw(writer);
        }
        if (outcome)
            *outcome = result;
        const auto pages = test::pdfPages(path.toStdString());
        // A file that cannot be read counts as a failure, yet an empty page list is returned so
        // the caller's own size check reports it.
        EXPECT_TRUE(pages.has_value());
        return pages.value_or(std::vector<std::string>{});
    }

    // The fixed clock makes the footer "Time: 2026-3-8 4:5:9" on every page.
    PrintJob m_job{printClock};
    QTemporaryDir m_dir;
    int m_count = 0;
};

TEST_F(PrintJobPdf, ThreeSamplesPrintOnePageWithHeaderStatisticsAndRows)
{
    SampleTable t;
    t.append(Sample{62.4, "08-12-2026,14:05:09", "dBA", 0, 0.5});
    t.append(Sample{88.5, "08-12-2026,14:05:10", "dBA", 0, 0.5});
    t.append(Sample{9.5, "08-12-2026,14:05:11", "dBC", 0, 0.5});
    PrintOutcome outcome;
    const auto pages = print([&](QPdfWriter& w) { return m_job.printData(w, t, statisticsOf(t)); }, &outcome);
    EXPECT_TRUE(outcome.printed);
    EXPECT_EQ(outcome.pages, 1);
    ASSERT_EQ(pages.size(), 1u);

    const auto lines = test::foldedLines(pages[0]);
    // Worked: (62.4 + 88.5 + 9.5) / 3 = 53.4667, printed as 53.47. The dBC row mixes weightings,
    // so no Leq figures are given.
    const std::vector<std::string> expected = {
        "Data Table",
        "StartTime 08-12-2026,14:05:09",
        "MaxNUM 88.50 08-12-2026,14:05:10",
        "MinNUM 9.50 08-12-2026,14:05:11",
        "Average 53.47",
        "SampleRate 0.50",
        "Leq, L10, L50, L90, SEL: none (mixed A and C weighting)",
        "ID Data Time Unit Value",
        "1 08-12-2026,14:05:09 dBA 62.40",
        "2 08-12-2026,14:05:10 dBA 88.50",
        "3 08-12-2026,14:05:11 dBC 9.50",
        "Time: 2026-3-8 4:5:9 Page -1-",
    };
    std::vector<std::string> printed;
    // pdftotext leaves blank lines between blocks; only the text lines are compared.
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(printed), [](const std::string& l) { return !l.empty(); });
    EXPECT_EQ(printed, expected);
}

TEST_F(PrintJobPdf, LongTableSpansPagesWithEveryRowOnceAndNumberedFooters)
{
    const SampleTable t = makeTable(300);
    PrintOutcome outcome;
    const auto pages = print([&](QPdfWriter& w) { return m_job.printData(w, t, statisticsOf(t)); }, &outcome);
    ASSERT_GE(pages.size(), 3u);
    EXPECT_EQ(outcome.pages, static_cast<int>(pages.size()));

    std::vector<int> rows;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(testing::Message() << "page " << p + 1);
        const auto lines = test::foldedLines(pages[p]);
        // Each page's footer carries its own number, from -1- upward.
        EXPECT_TRUE(contains(lines, "Time: 2026-3-8 4:5:9 Page -" + std::to_string(p + 1) + "-"));
        EXPECT_TRUE(contains(lines, "Data Table"));
        EXPECT_TRUE(contains(lines, "ID Data Time Unit Value"));
        // The statistics block is printed only on the first page, while the title and column
        // headings repeat on every page.
        EXPECT_EQ(contains(lines, "Average " + formatFixed(statisticsOf(t).average, 2)), p == 0);
        const auto onPage = test::dataRowNumbers(pages[p]);
        EXPECT_FALSE(onPage.empty());
        rows.insert(rows.end(), onPage.begin(), onPage.end());
    }
    std::vector<int> all(300);
    for (int i = 0; i < 300; ++i)
        all[static_cast<std::size_t>(i)] = i + 1;
    // Joined page by page, the row numbers are exactly 1 to 300, so no row is lost, repeated or
    // out of order.
    EXPECT_EQ(rows, all);
    // Each row carries its own sample.
    const auto first = test::foldedLines(pages[0]);
    // Row 10 is t[9]: dBC, with level 40 + 13 + 0.25 = 53.25.
    EXPECT_TRUE(contains(first, "10 " + t[9].timeText + " dBC " + formatFixed(t[9].value, 2)));
}

struct GraphFixture {
    SampleTable table;
    GraphView view;
};

GraphFixture fullScaleGraph(int samples)
{
    GraphFixture g{makeTable(samples), GraphView()};
    g.view.fitToCanvas(1000, 400);
    // Prepared for redraw before printing, as the graph would be on screen.
    g.view.prepareRedraw(g.table);
    return g;
}

std::vector<std::string> timeLabelTexts(const GraphView& view, const SampleTable& table)
{
    std::vector<std::string> texts;
    for (const TimeLabel& l : timeAxisLabels(view, table).labels)
        texts.push_back(l.text);
    return texts;
}

// The labels in the order the page shows them, from the line holding the first one.
std::vector<std::string> labelsOnPage(const std::vector<std::string>& lines, const std::string& first)
{
    // rfind with position 0 tests whether the line starts with the first label.
    for (const std::string& line : lines) {
        if (line.rfind(first, 0) != 0)
            continue;
        std::vector<std::string> words;
        std::size_t start = 0;
        // Splits at single spaces. Worked: "a b" gives "a" (end 1), then "b" (end 3), and stops at
        // start 4. Doubled or trailing spaces give empty words.
        while (start <= line.size()) {
            const std::size_t end = std::min(line.find(' ', start), line.size());
            words.push_back(line.substr(start, end - start));
            start = end + 1;
        }
        return words;
    }
    // No line starts with the first label: the empty list fails the comparison.
    return {};
}

TEST_F(PrintJobPdf, GraphPageHasTitleClockLevelsTimeLabelsAndStatistics)
{
    const GraphFixture g = fullScaleGraph(25);
    const SampleStatistics stats = statisticsOf(g.table);
    PrintOutcome outcome;
    const auto pages = print([&](QPdfWriter& w) { return m_job.printGraph(w, g.view, g.table, stats); }, &outcome);
    EXPECT_TRUE(outcome.printed);
    EXPECT_FALSE(outcome.timeFormatWrong);
    ASSERT_EQ(pages.size(), 1u);
    const auto lines = test::foldedLines(pages[0]);

    EXPECT_TRUE(contains(lines, "Standard Sound Level Meter RealTime Graph"));
    EXPECT_TRUE(contains(lines, "Time: 2026-3-8 4:5:9"));
    // At full scale the level axis runs from 130.0 at the top to 0.0 at the bottom, with 117.0,
    // 65.0 and 13.0 between.
    for (const char* level : {"130.0", "117.0", "65.0", "13.0", "0.0"})
        EXPECT_TRUE(contains(lines, level)) << level;

    const auto expected = timeLabelTexts(g.view, g.table);
    ASSERT_EQ(expected.size(), 6u);
    EXPECT_EQ(expected[0], "14:05:09");
    // All six labels sit on one text line, in the view's order, starting with the first sample's
    // clock time.
    EXPECT_EQ(labelsOnPage(lines, expected[0]), expected);

    EXPECT_TRUE(contains(lines, "StartTime " + stats.startTime));
    EXPECT_TRUE(contains(lines, "MaxNUM " + formatFixed(stats.maxValue, 2) + " " + stats.maxTime));
    EXPECT_TRUE(contains(lines, "MinNUM " + formatFixed(stats.minValue, 2) + " " + stats.minTime));
    EXPECT_TRUE(contains(lines, "SampleRate 1.00"));
    EXPECT_TRUE(contains(lines, "Average " + formatFixed(stats.average, 2)));
    // The units of the extremes are not printed.
    for (const std::string& line : lines) {
        if (line.rfind("MaxNUM", 0) == 0 || line.rfind("MinNUM", 0) == 0) {
            EXPECT_EQ(line.find("dB"), std::string::npos) << line;
        }
    }
}

// Levels 60, 80, 60, 80 dBA every 0.5 s. LAeq = 10·log10((10^6 + 10^8) / 2) = 77.03; sorted
// 60 60 80 80: L10 h = 2.7 → 80.00, L50 h = 1.5 → 70.00, L90 h = 0.3 → 60.00; 4 × 0.5 s = 2 s:
// SEL = 77.03 + 10·log10(2) = 80.04; above 70 dB: 2 samples, 1.00 s, 50.00 %.
const char* const kAcousticsLine = "LAeq 77.03 dB L10 80.00 L50 70.00 L90 60.00 SEL 80.04 dB above 70.00 dB: 1.00 s (50.00 %)";

SampleTable twoLevels()
{
    SampleTable t;
    for (int i = 0; i < 4; ++i)
        t.append(Sample{i % 2 ? 80.0 : 60.0, "08-12-2026,14:05:1" + std::to_string(i), "dBA", 0, 0.5});
    return t;
}

TEST_F(PrintJobPdf, AcousticsLineInTheDataPagesFreeLineAndUnderTheGraphStatistics)
{
    const SampleTable t = twoLevels();
    // Threshold 70 dB adds the "above 70.00 dB" part to the acoustics line.
    const auto data = print([&](QPdfWriter& w) { return m_job.printData(w, t, statisticsOf(t), 70.0); });
    ASSERT_EQ(data.size(), 1u);
    std::vector<std::string> lines;
    for (const std::string& l : test::foldedLines(data[0]))
        if (!l.empty())
            lines.push_back(l);
    // Between the statistics and the column titles, which keep their lines.
    const auto at = std::find(lines.begin(), lines.end(), kAcousticsLine);
    ASSERT_NE(at, lines.end());
    // The acoustics line takes the free line between the statistics and the column headings, which
    // stay where they were.
    EXPECT_EQ(*(at - 1), "SampleRate 0.50");
    EXPECT_EQ(*(at + 1), "ID Data Time Unit Value");

    GraphView view;
    view.fitToCanvas(1000, 400);
    view.prepareRedraw(t);
    const auto graph = print([&](QPdfWriter& w) { return m_job.printGraph(w, view, t, statisticsOf(t), 70.0); });
    ASSERT_EQ(graph.size(), 1u);
    const auto graphLines = test::foldedLines(graph[0]);
    const auto average = std::find(graphLines.begin(), graphLines.end(), "Average " + formatFixed(statisticsOf(t).average, 2));
    ASSERT_NE(average, graphLines.end());
    // The search starts at the average line, so the acoustics line must come after it on the graph
    // page.
    const auto acoustics = std::find(average, graphLines.end(), kAcousticsLine);
    EXPECT_NE(acoustics, graphLines.end());

    // Without a threshold the line has no time above.
    const auto plain = print([&](QPdfWriter& w) { return m_job.printGraph(w, view, t, statisticsOf(t)); });
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_TRUE(contains(test::foldedLines(plain[0]), "LAeq 77.03 dB L10 80.00 L50 70.00 L90 60.00 SEL 80.04 dB"));
}

TEST_F(PrintJobPdf, ZoomedGraphPrintsTheZoomedWindow)
{
    // With 200 samples, the zoomed part of the plot cannot include the first sample.
    GraphFixture g = fullScaleGraph(200);
    // Drag a zoom rectangle over the middle of the plot, as the user would.
    g.view.leftPress({300, 100}, g.table);
    g.view.mouseMove({500, 300}, g.table);
    g.view.leftRelease({500, 300});
    ASSERT_TRUE(g.view.zoomed());
    // The view is prepared again after the zoom, so the printed scale is the zoomed one.
    g.view.prepareRedraw(g.table);

    const auto pages = print([&](QPdfWriter& w) { return m_job.printGraph(w, g.view, g.table, statisticsOf(g.table)); });
    ASSERT_EQ(pages.size(), 1u);
    const auto lines = test::foldedLines(pages[0]);
    const auto expected = timeLabelTexts(g.view, g.table);
    ASSERT_EQ(expected.size(), 6u);
    // The first label is no longer the start time, showing that the time axis moved.
    EXPECT_NE(expected[0], "14:05:09");
    EXPECT_EQ(labelsOnPage(lines, expected[0]), expected);
    // The top label is the bottom offset plus the plot height times dB per pixel, to one decimal.
    const std::string top = formatFixed(g.view.yOffset() + g.view.plotHeight() * g.view.dbPerPixel(), 1);
    const std::string bottom = formatFixed(g.view.yOffset(), 1);
    EXPECT_TRUE(contains(lines, top)) << top;
    EXPECT_TRUE(contains(lines, bottom)) << bottom;
    // The full-scale 130.0 label must not appear once zoomed.
    EXPECT_FALSE(contains(lines, "130.0"));
}

TEST_F(PrintJobPdf, UnreadableTimeStillPrintsThePageWithTheLabelsBeforeIt)
{
    SampleTable t;
    for (int i = 0; i < 3; ++i)
        t.append(Sample{50.0 + i, "no date,12:00:0" + std::to_string(i), "dBA", 0, 1.0});
    GraphView view;
    view.fitToCanvas(1000, 400);
    PrintOutcome outcome;
    // No prepareRedraw here; the page still prints despite the unreadable dates.
    const auto pages = print([&](QPdfWriter& w) { return m_job.printGraph(w, view, t, statisticsOf(t)); }, &outcome);
    EXPECT_TRUE(outcome.printed);
    EXPECT_TRUE(outcome.timeFormatWrong);
    ASSERT_EQ(pages.size(), 1u);
    const auto lines = test::foldedLines(pages[0]);
    EXPECT_TRUE(contains(lines, "Standard Sound Level Meter RealTime Graph"));
    EXPECT_TRUE(contains(lines, "12:00:00"));  // position 0 holds sample 0
    // Worked: (50 + 51 + 52) / 3 = 51.00.
    EXPECT_TRUE(contains(lines, "Average 51.00"));
}

TEST(PrintJob, EmptyTablePrintsNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("empty.pdf");
    GraphView view;
    view.fitToCanvas(1000, 400);
    const SampleTable empty;
    PrintOutcome data, graph;
    {
        QPdfWriter writer(path);
        data = PrintJob(printClock).printData(writer, empty, SampleStatistics{});
        // Both jobs share one writer; an empty table makes each return at once without a page.
        graph = PrintJob(printClock).printGraph(writer, view, empty, SampleStatistics{});
    }
    EXPECT_FALSE(data.printed);
    EXPECT_FALSE(graph.printed);
    EXPECT_EQ(data.pages + graph.pages, 0);
}

TEST(PrintJob, FontLinesFitTheUnitHeight)
{
    QTemporaryDir dir;
    QPdfWriter writer(dir.filePath("font.pdf"));
    writer.setResolution(600);
    for (int height : {10, 43, 87}) {
        const QFont font = PrintJob::printFont(height, &writer);
        const int h = QFontMetrics(font, &writer).height();
        // For height 43 the font's line height must lie between 43 × 8 / 10 = 34 and 43 device
        // pixels.
        EXPECT_LE(h, height) << height;
        EXPECT_GE(h, height * 8 / 10) << height;
    }
}

}  // namespace
}  // namespace slm
