#pragma once

#include "core/common/local_time.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace slm {

// Page arithmetic of the two printouts (the data table over as many pages as it needs, and
// the one-page graph). Everything is in device pixels of the printable page, origin at its
// top left; divisions are integer divisions where the layout says "div". Pure arithmetic.

// Texts of the printouts.
inline constexpr std::string_view kPrintDataTitle = "Data Table";
inline constexpr std::string_view kPrintGraphTitle = "Standard Sound Level Meter RealTime Graph";
inline constexpr std::string_view kPrintStartTime = "StartTime";
inline constexpr std::string_view kPrintMaximum = "MaxNUM";
inline constexpr std::string_view kPrintMinimum = "MinNUM";
inline constexpr std::string_view kPrintAverage = "Average";
inline constexpr std::string_view kPrintSampleRate = "SampleRate";
inline constexpr std::string_view kPrintId = "ID";
inline constexpr std::string_view kPrintDataTime = "Data Time";
inline constexpr std::string_view kPrintUnit = "Unit";
inline constexpr std::string_view kPrintValue = "Value";
inline constexpr std::string_view kPrintTime = "Time";

// "Time: %d-%d-%d  %d:%d:%d": year, month, day, hour, minute, second without leading zeros.
std::string printedClockText(const LocalTime& now);
// "Page -%d-".
std::string pageNumberText(int page);
// "%.2f" of a level or a rate.
std::string printedNumber(double value);

// Units of a page of width Hz and height V (device pixels).
struct PrintPage {
    int width = 1;       // Hz
    int height = 1;      // V
    int unitV = 0;       // V div 80: font height, top margin, footer distance from the bottom
    int unitH = 0;       // V div 130: data table, one character's width
    int unitHG = 0;      // Hz div 130: graph page, one character's width
    int printLeft = 0;   // 8 x (V div 130): graph page, left edge of the plot
    int printTop = 0;    // 4 x unitV: graph page, top edge of the plot

    // A page smaller than 1 x 1 pixel counts as 1 x 1.
    static PrintPage ofSize(int width, int height);

    bool operator==(const PrintPage&) const = default;
};

// Where a row of the data table goes: its page (from 1) and its print line on that page.
struct RowPlacement {
    int page = 1;
    int printLine = 0;

    bool operator==(const RowPlacement&) const = default;
};

// The data table: a statistics header and the column header row on the first page, rows
// from print line 7 on; later pages carry the title and the column header row in print line
// 0 and rows from print line 1 on. Print line s lies at y = unitV + lineH + s x lineH.
// Every row is printed once, in order: a page takes rows down to lastPrintLine() and the next
// page goes on with the following row in print line 1. A footer (the clock and "Page -%d-")
// sits at y = V - unitV on every page.
class DataTableLayout {
public:
    static constexpr int kFirstRowLine = 7;  // first page: under the header and the column titles
    static constexpr int kHeaderLines = 7;   // first page: column titles at unitV + 7 x lineH
    static constexpr int kAcousticsLine = 6;  // first page: the free header line above them

    // lineH: the font's height plus its external leading on the page's device; textHeight:
    // the height a line of text covers (ascent + descent). Both at least 1.
    DataTableLayout(const PrintPage& page, int lineH, int textHeight);

    const PrintPage& page() const { return m_page; }
    int lineHeight() const { return m_lineH; }

    // (V - 4 x unitV) div lineH.
    int rowsPerPage() const { return m_rowsPerPage; }
    // The lowest print line that rows use: rowsPerPage(), unless a row there would reach into
    // the footer; never below 1.
    int lastPrintLine() const { return m_lastLine; }

    // Top of print line s.
    int printLineY(int s) const;
    // Top of the first page's header line n (the title is line 0, "StartTime" line 1 ...).
    int headerLineY(int n) const;
    int footerY() const { return m_page.height - m_page.unitV; }

    // rowNumber counts from 1.
    RowPlacement placeRow(std::size_t rowNumber) const;
    // Pages for a table of `rows` rows (one for an empty table: the header alone).
    int pageCount(std::size_t rows) const;

    // "Data Table": 5 units left of Hz div 4 on the first page, 4 units on the others.
    int titleX(int pageNumber) const;
    int labelX() const;        // statistics labels and "ID"
    int statValueX() const;    // statistics values: (length of "SampleRate" + 4) units
    int idX() const;
    int timeX() const;         // (5 + 6) units
    int unitX() const;         // (length of "Data Time" + 5 + 14) units
    int valueX() const;        // (length of "Unit" + length of "Data Time" + 5 + 16) units
    int ruleEndX() const;      // (... "Value" + "Unit" + "Data Time" + 5 + 18) units
    // The clock text ends near Hz div 3; the page number starts one unit right of it.
    int footerClockX(std::size_t textLength) const;
    int footerPageX() const;

private:
    PrintPage m_page;
    int m_lineH;
    int m_rowsPerPage;
    int m_lastLine;
};

// The scale and offsets of the graph as shown on screen (plot size in screen pixels).
struct PlotScale {
    int plotWidth = 1;
    int plotHeight = 1;
    double samplesPerPixel = 1.0;
    double dbPerPixel = 1.0;
    double xOffset = 0.0;
    double xMin = 0.0;
    double yOffset = 0.0;
    double yMin = 0.0;
};

struct PrintRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PrintRect&) const = default;
};

// The graph page: the plot from (printLeft, printTop) to (Hz - printLeft, V div 2), scaled
// from the screen's plot by printScaleX / printScaleY screen pixels per printed pixel; the
// title and the clock above it, the statistics below it.
class GraphPageLayout {
public:
    GraphPageLayout(const PrintPage& page, const PlotScale& scale);

    const PrintPage& page() const { return m_page; }
    // plotWidth / (Hz - 16 x (V div 130)) and plotHeight / (V div 2 - printTop); a page too
    // small for a plot counts as one pixel across.
    double printScaleX() const { return m_scaleX; }
    double printScaleY() const { return m_scaleY; }

    // Printed position of sample index i and of a level (pixels clamped to +-2^24).
    int sampleX(double index) const;
    int levelY(double value) const;  // NaN maps below the plot

    // The plot's printed rectangle (the curve is kept inside it).
    PrintRect plotRect() const;
    // The four white masks around the plot: top, left, bottom, right.
    std::array<PrintRect, 4> masks() const;

    // Level grid, k = 0 (top) .. 10 (bottom): the line's y, and its label "%.1f".
    int gridLineY(int k) const;
    int gridRight() const;
    int levelLabelX() const;
    int levelLabelY(int k, int lineH) const;
    std::string levelLabelText(int k) const;
    // Bottom of the left axis and of the time ticks.
    int axisBottom() const;
    // Time ticks, k = 0..5, and their labels centred on them.
    int timeTickX(int k) const;
    int timeLabelX(int k, int labelWidth) const;
    int timeLabelY(int lineH) const;

    // A text of `length` characters centred by character count (title and clock).
    int centredX(std::size_t length) const;
    int titleY() const { return m_page.unitV; }
    int clockY() const { return 2 * m_page.unitV; }
    // Statistics line n = 0 ("StartTime") .. 4 ("Average"), and the acoustic figures' line
    // under them.
    static constexpr int kAcousticsLine = 5;
    int statisticsY(int n, int lineH) const;
    // x of a statistics item `units` character units right of printLeft.
    int statisticsX(int units) const;

private:
    PrintPage m_page;
    PlotScale m_scale;
    double m_scaleX;
    double m_scaleY;
};

// Character units of the graph page's statistics lines (from the labels' lengths).
struct GraphStatisticsColumns {
    static constexpr int kStartTimeValue = static_cast<int>(kPrintStartTime.size());      // 9
    static constexpr int kExtremeValue = static_cast<int>(kPrintMaximum.size()) + 4;      // 10
    static constexpr int kExtremeTime = static_cast<int>(kPrintMaximum.size()) + 10;      // 16
    static constexpr int kSampleRateValue = static_cast<int>(kPrintSampleRate.size()) + 4;  // 14
    static constexpr int kAverageValue = static_cast<int>(kPrintAverage.size()) + 4;      // 11
};

}  // namespace slm
