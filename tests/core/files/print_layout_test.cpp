/*
 * Checks print geometry. PrintPage::ofSize derives a page's character units and margins from its
 * pixel size. DataTableLayout places table rows on numbered print lines across pages and puts
 * titles, columns and footer in character units. GraphPageLayout maps a PlotScale's samples and
 * levels onto a plot in the upper half of the page. Several tests walk many rows or several page
 * sizes to check rules that hold for every row, not single numbers. The text helpers print the
 * clock, page numbers and values.
 */
#include "core/files/print_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace slm {
namespace {

TEST(PrintPage, UnitsComeFromBothSidesOfThePage)
{
    // Expected PrintPage fields in member order, starting with width and height. For the portrait
    // A4 page, later tests use 26 as unitH, 19 as unitHG, 208 as printLeft and 172 as printTop,
    // the plot's top edge.
    const struct {
        int width, height;
        PrintPage expected;
    } cases[] = {
        // A4 at 300 dpi, whole sheet; portrait and landscape (Hz and V swap roles).
        {2480, 3508, {2480, 3508, 43, 26, 19, 208, 172}},
        {3508, 2480, {3508, 2480, 31, 19, 26, 152, 124}},
        // A4 at 600 dpi inside 1/4 inch margins.
        {4660, 6716, {4660, 6716, 83, 51, 35, 408, 332}},
        // Degenerate sizes count as 1 x 1.
        {0, -5, {1, 1, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        EXPECT_EQ(PrintPage::ofSize(c.width, c.height), c.expected);
    }
}

TEST(PrintTexts, ClockAndPageNumberHaveNoLeadingZeros)
{
    // Month, day, hour, minute and second all lose their leading zeros, and two blanks separate
    // date from time.
    EXPECT_EQ(printedClockText(LocalTime{2026, 3, 8, 4, 5, 9}), "Time: 2026-3-8  4:5:9");
    EXPECT_EQ(printedClockText(LocalTime{2026, 12, 28, 23, 59, 30}), "Time: 2026-12-28  23:59:30");
    EXPECT_EQ(pageNumberText(1), "Page -1-");
    EXPECT_EQ(pageNumberText(12), "Page -12-");
    // Values print with two decimals.
    EXPECT_EQ(printedNumber(62.4), "62.40");
    EXPECT_EQ(printedNumber(0.5), "0.50");
}

TEST(DataTableLayout, RowsPerPageFromPageAndLineHeight)
{
    // The 600 dpi page works the same way: its 332 print top gives (6716 - 332) / 83 = 76.9, so 76
    // rows.
    const struct {
        int height, lineH;
        int rowsPerPage;
    } cases[] = {
        {3508, 43, 77},  // (3508 - 172) div 43
        {3508, 50, 66},
        {6716, 83, 76},
        {4000, 76, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << "/" << c.lineH);
        EXPECT_EQ(DataTableLayout(PrintPage::ofSize(2480, c.height), c.lineH, c.lineH).rowsPerPage(), c.rowsPerPage);
    }
}

TEST(DataTableLayout, ThreeRowsGoUnderTheColumnTitlesOfPageOne)
{
    const DataTableLayout layout(PrintPage::ofSize(2480, 3508), 43, 43);
    // Row n of page 1 lands on print line n + 6, below the header lines.
    for (std::size_t n = 1; n <= 3; ++n)
        EXPECT_EQ(layout.placeRow(n), (RowPlacement{1, static_cast<int>(n) + 6}));
    EXPECT_EQ(layout.pageCount(3), 1);
    // The column titles sit one line above the first row.
    EXPECT_EQ(layout.headerLineY(DataTableLayout::kHeaderLines), layout.printLineY(6));
    // An empty table still gives one page.
    EXPECT_EQ(layout.pageCount(0), 1);
}

TEST(DataTableLayout, FortyThreeRowsOfFiftyPerPageFitOnePage)
{
    const DataTableLayout layout(PrintPage::ofSize(2480, 4000), 76, 50);
    ASSERT_EQ(layout.rowsPerPage(), 50);
    EXPECT_EQ(layout.placeRow(1), (RowPlacement{1, 7}));
    EXPECT_EQ(layout.placeRow(43), (RowPlacement{1, 49}));
    EXPECT_EQ(layout.pageCount(43), 1);
}

// Where the arithmetic ends a page: the row whose position (row number + 6) is a multiple of
// rowsPerPage takes print line rowsPerPage, and the next page goes on in print line 1.
TEST(DataTableLayout, BreakRowEndsItsPageAndTheNextRowStartsTheNext)
{
    const DataTableLayout layout(PrintPage::ofSize(2480, 3508), 43, 43);
    const int r = layout.rowsPerPage();
    ASSERT_EQ(layout.lastPrintLine(), r);
    const auto breakRow = static_cast<std::size_t>(r - 6);
    EXPECT_EQ(layout.placeRow(breakRow), (RowPlacement{1, r}));
    EXPECT_EQ(layout.placeRow(breakRow + 1), (RowPlacement{2, 1}));
    EXPECT_EQ(layout.placeRow(breakRow + static_cast<std::size_t>(r)), (RowPlacement{2, r}));
    EXPECT_EQ(layout.placeRow(breakRow + static_cast<std::size_t>(r) + 1), (RowPlacement{3, 1}));
}

// Lines spaced wider than the text is high would put the break row into the footer: that
// page ends one line earlier instead.
TEST(DataTableLayout, ABreakRowThatWouldReachTheFooterMovesToTheNextPage)
{
    const DataTableLayout layout(PrintPage::ofSize(2480, 4000), 76, 50);
    ASSERT_EQ(layout.rowsPerPage(), 50);
    EXPECT_GT(layout.printLineY(50) + 50, layout.footerY());
    EXPECT_EQ(layout.lastPrintLine(), 49);
    EXPECT_EQ(layout.placeRow(44), (RowPlacement{2, 1}));
}

// Every row once, in order, inside its page's row area and above the footer; the page count
// is the last row's page.
TEST(DataTableLayout, LongTablesFillPagesInOrderWithoutOverprinting)
{
    const struct {
        int height, lineH, textHeight;
    } pages[] = {
        {3508, 43, 43}, {3508, 43, 38}, {4000, 76, 50}, {6716, 83, 83}, {1000, 13, 12},
        {600, 80, 80},  // so small that the first page holds no row
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(testing::Message() << p.height << "/" << p.lineH << "/" << p.textHeight);
        const DataTableLayout layout(PrintPage::ofSize(2480, p.height), p.lineH, p.textHeight);
        const std::size_t rows = 300;
        // previous starts just above page 1's first row line, so row 1 landing there counts as the
        // next line of the same page.
        RowPlacement previous{1, DataTableLayout::kFirstRowLine - 1};
        // Page 1 starts with its own count, so a first page that holds no row still takes a slot.
        std::vector<int> rowsOnPage(1, 0);
        for (std::size_t n = 1; n <= rows; ++n) {
            const RowPlacement at = layout.placeRow(n);
            if (at.page == previous.page) {
                EXPECT_EQ(at.printLine, previous.printLine + 1) << "row " << n;
            } else {
                EXPECT_EQ(at.page, previous.page + 1) << "row " << n;
                EXPECT_EQ(at.printLine, 1) << "row " << n;
                rowsOnPage.push_back(0);
            }
            EXPECT_GE(at.printLine, at.page == 1 ? DataTableLayout::kFirstRowLine : 1) << "row " << n;
            EXPECT_LE(at.printLine, layout.lastPrintLine()) << "row " << n;
            // The footer check is skipped when a page has only one print line.
            if (layout.lastPrintLine() > 1) {
                EXPECT_LE(layout.printLineY(at.printLine) + p.textHeight, layout.footerY()) << "row " << n;
            }
            ++rowsOnPage.back();
            previous = at;
        }
        EXPECT_EQ(layout.pageCount(rows), previous.page);
        EXPECT_EQ(static_cast<int>(rowsOnPage.size()), previous.page);
        // Full pages are full: all but the first and the last hold lastPrintLine() rows.
        for (std::size_t page = 1; page + 1 < rowsOnPage.size(); ++page)
            EXPECT_EQ(rowsOnPage[page], layout.lastPrintLine()) << "page " << page + 1;
    }
}

TEST(DataTableLayout, ColumnsAndTitlesInCharacterUnits)
{
    const PrintPage page = PrintPage::ofSize(2480, 3508);  // unitH 26
    const DataTableLayout layout(page, 43, 43);
    // Title 1 starts one 26-pixel unit further left than titles 2 to 7, which share one x.
    EXPECT_EQ(layout.titleX(1), 620 - 5 * 26);
    EXPECT_EQ(layout.titleX(2), 620 - 4 * 26);
    EXPECT_EQ(layout.titleX(7), 620 - 4 * 26);
    EXPECT_EQ(layout.labelX(), 4 * 26);
    EXPECT_EQ(layout.statValueX(), 14 * 26);
    EXPECT_EQ(layout.timeX(), 11 * 26);
    EXPECT_EQ(layout.unitX(), 28 * 26);
    EXPECT_EQ(layout.valueX(), 34 * 26);
    EXPECT_EQ(layout.ruleEndX(), 41 * 26);
    // The footer sits 43 pixels above the page bottom. Both footer texts are placed from x 826:
    // the page number one unit right of it, and a clock of n characters n units left of it.
    EXPECT_EQ(layout.footerY(), 3508 - 43);
    EXPECT_EQ(layout.footerClockX(20), 826 - 20 * 26);
    EXPECT_EQ(layout.footerPageX(), 826 + 26);
    EXPECT_EQ(layout.printLineY(1), 43 + 2 * 43);
}

PlotScale fullScale(int plotWidth, int plotHeight, double span)
{
    // Spreads span samples across plotWidth pixels and 0 to 130 dB over plotHeight pixels; the
    // offsets keep their defaults.
    PlotScale s;
    s.plotWidth = plotWidth;
    s.plotHeight = plotHeight;
    s.samplesPerPixel = span / plotWidth;
    s.dbPerPixel = 130.0 / plotHeight;
    return s;
}

TEST(GraphPageLayout, PlotFillsThePageBetweenItsMarginsAndTheMiddle)
{
    // Portrait, landscape and 600 dpi pages, each with two screen plot sizes. Whatever the scale,
    // the plot spans printLeft to width - printLeft and printTop to half the page height.
    const PrintPage pages[] = {PrintPage::ofSize(2480, 3508), PrintPage::ofSize(3508, 2480), PrintPage::ofSize(4660, 6716)};
    for (const PrintPage& page : pages) {
        for (const PlotScale& scale : {fullScale(910, 370, 20), fullScale(316, 169, 500)}) {
            SCOPED_TRACE(testing::Message() << page.width << "x" << page.height << " plot " << scale.plotWidth);
            const GraphPageLayout layout(page, scale);
            const PrintRect plot = layout.plotRect();
            EXPECT_EQ(plot.x, page.printLeft);
            EXPECT_EQ(plot.y, page.printTop);
            EXPECT_NEAR(plot.x + plot.width, page.width - page.printLeft, 1);
            EXPECT_NEAR(plot.y + plot.height, page.height / 2, 1);
            // The curve's ends and the level range map onto the plot's edges.
            EXPECT_EQ(layout.sampleX(0), page.printLeft);
            EXPECT_NEAR(layout.sampleX(scale.samplesPerPixel * scale.plotWidth), plot.x + plot.width, 1);
            EXPECT_NEAR(layout.levelY(0.0), plot.y + plot.height, 1);
            EXPECT_NEAR(layout.levelY(130.0), plot.y, 1);
            EXPECT_EQ(layout.gridLineY(0), plot.y);
            EXPECT_NEAR(layout.gridLineY(10), plot.y + plot.height, 1);
            EXPECT_EQ(layout.timeTickX(0), plot.x);
            EXPECT_NEAR(layout.timeTickX(5), plot.x + plot.width, 1);
            // No white mask covers any of the plot.
            for (const PrintRect& m : layout.masks()) {
                const bool apart = m.x + m.width <= plot.x || m.x >= plot.x + plot.width || m.y + m.height <= plot.y
                    || m.y >= plot.y + plot.height;
                EXPECT_TRUE(apart) << m.x << "," << m.y << " " << m.width << "x" << m.height;
            }
        }
    }
}

TEST(GraphPageLayout, ZoomedViewPrintsItsWindowWithOneDecimalLevels)
{
    PlotScale zoomed = fullScale(910, 370, 20);
    zoomed.samplesPerPixel = 0.01;  // 9.1 samples across
    zoomed.xOffset = 40.0;
    zoomed.dbPerPixel = 0.06;        // 22.2 dB high
    zoomed.yOffset = 40.2;
    const GraphPageLayout layout(PrintPage::ofSize(2480, 3508), zoomed);
    // xOffset 40 is the sample drawn at the plot's left edge, printLeft 208, so sample 39 falls
    // left of it.
    EXPECT_EQ(layout.sampleX(40.0), 208);
    EXPECT_LT(layout.sampleX(39.0), 208);
    // yOffset 40.2 sits on the plot bottom at 1754, half the page height. 40.2 + 0.06 × 370 = 62.4
    // lands on the top at 172.
    EXPECT_NEAR(layout.levelY(40.2), 1754, 1);
    EXPECT_NEAR(layout.levelY(62.4), 172, 1);
    EXPECT_GT(layout.levelY(30.0), 1754);  // below the plot

    const std::pair<int, const char*> labels[] = {{0, "62.4"}, {5, "51.3"}, {10, "40.2"}};
    for (const auto& [k, text] : labels)
        EXPECT_EQ(layout.levelLabelText(k), text) << k;
}

TEST(GraphPageLayout, TextsInGraphCharacterUnits)
{
    const PrintPage page = PrintPage::ofSize(2480, 3508);  // unitHG 19, printLeft 208
    const GraphPageLayout layout(page, fullScale(910, 370, 20));
    // The title is centred about x 1240, half the 2480-pixel width.
    EXPECT_EQ(layout.centredX(kPrintGraphTitle.size()), 1240 - 20 * 19);
    EXPECT_EQ(layout.titleY(), 43);
    EXPECT_EQ(layout.clockY(), 86);
    // Level labels start five graph units left of the plot.
    EXPECT_EQ(layout.levelLabelX(), 208 - 5 * 19);
    EXPECT_EQ(layout.statisticsY(0, 43), 1754 + 172);
    EXPECT_EQ(layout.statisticsY(4, 43), 1754 + 172 + 4 * 43);
    // Statistics columns sit at whole graph units of 19 right of printLeft.
    EXPECT_EQ(layout.statisticsX(GraphStatisticsColumns::kStartTimeValue), 208 + 9 * 19);
    EXPECT_EQ(layout.statisticsX(GraphStatisticsColumns::kExtremeValue), 208 + 10 * 19);
    EXPECT_EQ(layout.statisticsX(GraphStatisticsColumns::kExtremeTime), 208 + 16 * 19);
    EXPECT_EQ(layout.statisticsX(GraphStatisticsColumns::kSampleRateValue), 208 + 14 * 19);
    EXPECT_EQ(layout.statisticsX(GraphStatisticsColumns::kAverageValue), 208 + 11 * 19);
}

}  // namespace
}  // namespace slm
