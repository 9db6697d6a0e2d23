/*
 * Turns a page size in device pixels, and the on-screen plot scale, into integer positions for the
 * data-table and graph printouts. PrintPage::ofSize derives character and margin units from width
 * and height. DataTableLayout copies a PrintPage, and GraphPageLayout copies a PrintPage and a
 * PlotScale, at construction; both then compute each position on demand from those copies. The
 * free functions build the footer and number texts.
 */
#include "core/files/print_layout.h"

#include "core/samples/number_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace slm {

namespace {

// Clamping keeps the double-to-int conversion within int range.
constexpr double kPixelLimit = 16777216.0;  // 2^24

// Truncates toward zero after clamping to +-2^24; NaN gives the positive limit (off the page).
int toPixel(double v)
{
    if (std::isnan(v))
        return static_cast<int>(kPixelLimit);
    // Truncation goes toward zero: 3.7 gives 3, and -3.7 gives -3.
    return static_cast<int>(std::trunc(std::clamp(v, -kPixelLimit, kPixelLimit)));
}

int textLength(std::string_view text) { return static_cast<int>(text.size()); }

}  // namespace

std::string printedClockText(const LocalTime& now)
{
    char buf[128];
    // The %.*s length must be an int, so textLength is used. Numbers are not padded.
    std::snprintf(buf, sizeof buf, "%.*s: %d-%d-%d  %d:%d:%d", textLength(kPrintTime), kPrintTime.data(), now.year,
                  now.month, now.day, now.hour, now.minute, now.second);
    return buf;
}

std::string pageNumberText(int page)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "Page -%d-", page);
    return buf;
}

std::string printedNumber(double value) { return formatFixed(value, 2); }

PrintPage PrintPage::ofSize(int width, int height)
{
    PrintPage p;
    // Example for 1000 x 1300: unitV 16, unitH 10, unitHG 7, printLeft 80, printTop 64, all by
    // integer division.
    p.width = std::max(1, width);
    p.height = std::max(1, height);
    p.unitV = p.height / 80;
    p.unitH = p.height / 130;
    p.unitHG = p.width / 130;
    p.printLeft = 8 * (p.height / 130);
    p.printTop = 4 * p.unitV;
    return p;
}

DataTableLayout::DataTableLayout(const PrintPage& page, int lineH, int textHeight)
    : m_page(page), m_lineH(std::max(1, lineH))
{
    // Example: height 1300, unitV 16, lineH 20 gives (1300 - 64) / 20 = 61 rows.
    m_rowsPerPage = (m_page.height - 4 * m_page.unitV) / m_lineH;
    // The arithmetic puts the row that ends a page in print line rowsPerPage. With a line
    // spacing larger than the font's height that row could reach into the footer; then the
    // page ends one line earlier.
    const int covers = std::max(1, textHeight);
    // Never below 1, so placeRow always divides by a positive per-page count.
    m_lastLine = std::max(1, m_rowsPerPage);
    while (m_lastLine > 1 && printLineY(m_lastLine) + covers > footerY())
        --m_lastLine;
}

int DataTableLayout::printLineY(int s) const { return m_page.unitV + m_lineH + s * m_lineH; }

int DataTableLayout::headerLineY(int n) const { return m_page.unitV + n * m_lineH; }

RowPlacement DataTableLayout::placeRow(std::size_t rowNumber) const
{
    const std::size_t firstPageRows = static_cast<std::size_t>(std::max(0, m_lastLine - kFirstRowLine + 1));
    if (rowNumber <= firstPageRows)
        return {1, static_cast<int>(rowNumber) + kFirstRowLine - 1};
    const std::size_t k = rowNumber - firstPageRows - 1;
    const auto perPage = static_cast<std::size_t>(m_lastLine);
    return {2 + static_cast<int>(k / perPage), 1 + static_cast<int>(k % perPage)};
}

// The page of the last row is the page count.
int DataTableLayout::pageCount(std::size_t rows) const { return rows == 0 ? 1 : placeRow(rows).page; }

int DataTableLayout::titleX(int pageNumber) const
{
    return m_page.width / 4 - (pageNumber <= 1 ? 5 : 4) * m_page.unitH;
}

int DataTableLayout::labelX() const { return 4 * m_page.unitH; }

int DataTableLayout::statValueX() const { return (textLength(kPrintSampleRate) + 4) * m_page.unitH; }

int DataTableLayout::idX() const { return 4 * m_page.unitH; }

// 5 is the length of the word "numID" the ID column was laid out for.
int DataTableLayout::timeX() const { return (5 + 6) * m_page.unitH; }

// "Data Time" has 9 characters, so this is 28 units: 280 px at unitH 10.
int DataTableLayout::unitX() const { return (textLength(kPrintDataTime) + 5 + 14) * m_page.unitH; }

int DataTableLayout::valueX() const
{
    return (textLength(kPrintUnit) + textLength(kPrintDataTime) + 5 + 16) * m_page.unitH;
}

int DataTableLayout::ruleEndX() const
{
    return (textLength(kPrintValue) + textLength(kPrintUnit) + textLength(kPrintDataTime) + 5 + 18) * m_page.unitH;
}

int DataTableLayout::footerClockX(std::size_t textLength) const
{
    return m_page.width / 3 - static_cast<int>(textLength) * m_page.unitH;
}

int DataTableLayout::footerPageX() const { return m_page.width / 3 + m_page.unitH; }

GraphPageLayout::GraphPageLayout(const PrintPage& page, const PlotScale& scale) : m_page(page), m_scale(scale)
{
    const int across = m_page.width - 16 * (m_page.height / 130);
    const int down = m_page.height / 2 - m_page.printTop;
    // max(1, ...) avoids dividing by zero on tiny pages. Example: across 1000 - 160 = 840, so a
    // 420-px screen plot gives a scale of 0.5.
    m_scaleX = static_cast<double>(m_scale.plotWidth) / std::max(1, across);
    m_scaleY = static_cast<double>(m_scale.plotHeight) / std::max(1, down);
}

int GraphPageLayout::sampleX(double index) const
{
    const double spp = m_scale.samplesPerPixel;
    // The index is turned into screen pixels relative to the scroll offset, then divided by the
    // print scale. With spp 2 and xOffset equal to xMin, index 100 gives 50 screen px, or 100
    // printed px at scale 0.5, plus printLeft.
    return toPixel((index / spp - (m_scale.xOffset - m_scale.xMin) / spp) / m_scaleX) + m_page.printLeft;
}

int GraphPageLayout::levelY(double value) const
{
    // The limit is returned without printTop, placing the point far off the page.
    if (std::isnan(value))
        return static_cast<int>(kPixelLimit);
    const double dbpp = m_scale.dbPerPixel;
    // This works out to ((yOffset - value) / dbpp + plotHeight) / scaleY. So value yOffset lands
    // on the plot's bottom edge, and yOffset + plotHeight × dbpp lands on its top.
    return toPixel(((m_scale.yOffset - m_scale.yMin) / dbpp - (value - m_scale.yMin) / dbpp + m_scale.plotHeight) / m_scaleY)
        + m_page.printTop;
}

PrintRect GraphPageLayout::plotRect() const
{
    return {m_page.printLeft, m_page.printTop, gridRight() - m_page.printLeft, axisBottom() - m_page.printTop};
}

std::array<PrintRect, 4> GraphPageLayout::masks() const
{
    // The masked canvas is 90 screen pixels wider than the plot. The bottom and right masks use
    // the page height and width as their sizes, so they reach at least to the page edges.
    const int canvasWidth = m_scale.plotWidth + 90;
    const int w = toPixel(canvasWidth / m_scaleX) + m_page.printLeft;
    const int hz = m_page.width;
    const int v = m_page.height;
    return {PrintRect{0, 0, w, m_page.printTop}, PrintRect{0, 0, m_page.printLeft, v},
            PrintRect{m_page.printLeft, v / 2, w, v}, PrintRect{w, 0, hz, v}};
}

int GraphPageLayout::gridLineY(int k) const
{
    // k 0 gives printTop, and k 10 gives the same y as axisBottom, up to truncation.
    return toPixel(m_scale.plotHeight * k / 10.0 / m_scaleY) + m_page.printTop;
}

int GraphPageLayout::gridRight() const { return toPixel(m_scale.plotWidth / m_scaleX) + m_page.printLeft; }

int GraphPageLayout::levelLabelX() const { return m_page.printLeft - 5 * m_page.unitHG; }

int GraphPageLayout::levelLabelY(int k, int lineH) const
{
    // lineH / 2 is an integer division; it centres the label on its grid line.
    return toPixel(m_scale.plotHeight * k / 10.0 / m_scaleY - lineH / 2) + m_page.printTop;
}

std::string GraphPageLayout::levelLabelText(int k) const
{
    // k 10 gives yOffset, the level at the bottom, and k 0 gives yOffset + plotHeight ×
    // dbPerPixel.
    return formatFixed(m_scale.plotHeight * (10 - k) / 10.0 * m_scale.dbPerPixel + m_scale.yOffset, 1);
}

int GraphPageLayout::axisBottom() const { return toPixel(m_page.printTop + m_scale.plotHeight / m_scaleY); }

int GraphPageLayout::timeTickX(int k) const
{
    // (k × plotWidth) / 5 is an integer division in screen pixels, done before scaling.
    return toPixel(m_page.printLeft + ((k * m_scale.plotWidth) / 5) / m_scaleX);
}

int GraphPageLayout::timeLabelX(int k, int labelWidth) const
{
    return toPixel(m_page.printLeft + ((k * m_scale.plotWidth) / 5) / m_scaleX - labelWidth / 2);
}

int GraphPageLayout::timeLabelY(int lineH) const
{
    return toPixel(m_page.printTop + m_scale.plotHeight / m_scaleY + lineH / 2);
}

int GraphPageLayout::centredX(std::size_t length) const
{
    // Centring goes by character count times unitHG, not by measured text width; length / 2 rounds
    // down.
    return m_page.width / 2 - static_cast<int>(length / 2) * m_page.unitHG;
}

// Statistics lines start below the plot, whose printed area ends at half the page.
int GraphPageLayout::statisticsY(int n, int lineH) const { return m_page.height / 2 + m_page.printTop + n * lineH; }

int GraphPageLayout::statisticsX(int units) const { return m_page.printLeft + units * m_page.unitHG; }

}  // namespace slm
