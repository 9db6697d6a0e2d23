/*
 * Draws the two printouts onto a paged device: the data table, which may span several pages, and
 * the single graph page. printData can first count its pages with a DataTableLayout built from the
 * same font metrics, and returns before touching the device when the range holds none of them. It
 * then walks every sample through layout.placeRow, starting a page whenever the placement's page
 * changes, and lays out pages outside the range without drawing them, so footers keep their
 * numbers. printGraph draws the clipped curve and dots, then the threshold line and the layout's
 * white masks, and finally labels, grid, axes, title, clock and statistics. TextWriter places
 * every text by its top-left corner.
 */
#include "gui/files/print_job.h"

#include "core/acoustics/acoustic_figures.h"
#include "core/acoustics/acoustics_line.h"
#include "core/files/print_layout.h"
#include "core/graph/axis_labels.h"
#include "core/graph/graph_view.h"
#include "core/samples/sample_statistics.h"
#include "core/samples/sample_table.h"

#include <QFontMetrics>
#include <QLine>
#include <QList>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <ctime>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

namespace slm {

namespace {

const QColor kCurveColor(0, 0, 255);
// White rectangles painted from GraphPageLayout::masks() over the curve and threshold line, before
// any label or grid line is drawn.
const QColor kMaskColor(255, 255, 255);
const QColor kThresholdColor(255, 120, 0);
// Pen width of the 4-by-4 circles drawn around each sample when the view shows dots.
constexpr int kDotPenWidth = 4;

// Converts through data and size, so the view needs no terminating null.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Draws texts by their top-left corner, as the printouts place them.
class TextWriter {
public:
    // The metrics are captured here, so the painter's font must be set before a TextWriter is
    // built; a later setFont is not seen by it.
    explicit TextWriter(QPainter& painter) : m_painter(painter), m_metrics(painter.fontMetrics()) {}

    // QPainter::drawText takes the baseline, so adding the ascent turns y into the text's top.
    void draw(int x, int y, std::string_view text) { m_painter.drawText(x, y + m_metrics.ascent(), qs(text)); }

    // Texts of one line at their x positions, left to right. A text that would run into the
    // next one (a font wider than the layout's character unit) pushes it right by what is
    // missing, so nothing is printed over anything else.
    struct Item {
        int x;
        std::string_view text;
    };
    void drawLine(int y, std::initializer_list<Item> items)
    {
        // The minimum value marks "no text yet", so the first item is drawn at its own x.
        int end = std::numeric_limits<int>::min();
        for (const Item& item : items) {
            // Example: the previous text ends at 130, a blank is 5 and the next item asks for x =
            // 100; it is drawn at 135.
            const int x = end == std::numeric_limits<int>::min() ? item.x : std::max(item.x, end + blank());
            draw(x, y, item.text);
            end = x + width(item.text);
        }
    }
    // A text that must end left of `limit` (level labels left of the axis): at x, or further left.
    void drawBefore(int x, int limit, int y, std::string_view text)
    {
        // Example: limit 50, blank 4, text width 30: drawn at min(x, 16).
        draw(std::min(x, limit - blank() - width(text)), y, text);
    }
    int width(std::string_view text) const { return m_metrics.horizontalAdvance(qs(text)); }
    // The font's height plus its external leading.
    int lineHeight() const { return m_metrics.lineSpacing(); }
    // Ascent plus descent without leading; DataTableLayout receives it next to lineHeight.
    int textHeight() const { return m_metrics.height(); }
    int blank() const { return m_metrics.horizontalAdvance(QLatin1Char(' ')); }

private:
    QPainter& m_painter;
    QFontMetrics m_metrics;
};

// Copies the screen view's scale and offsets so the printed curve and labels cover the same
// samples and levels as the screen.
PlotScale plotScaleOf(const GraphView& view)
{
    PlotScale s;
    s.plotWidth = view.plotWidth();
    s.plotHeight = view.plotHeight();
    s.samplesPerPixel = view.samplesPerPixel();
    s.dbPerPixel = view.dbPerPixel();
    s.xOffset = view.xOffset();
    s.xMin = view.xMin();
    s.yOffset = view.yOffset();
    s.yMin = view.yMin();
    return s;
}

QRect toQRect(const PrintRect& r) { return QRect(r.x, r.y, r.width, r.height); }

}  // namespace

PrintJob::PrintJob(std::function<WallSeconds()> now) : m_now(std::move(now)) {}

LocalTime PrintJob::now() const
{
    // An empty clock function falls back to the system time.
    return toLocalTime(m_now ? m_now() : static_cast<WallSeconds>(std::time(nullptr)));
}

QFont PrintJob::printFont(int height, QPaintDevice* device)
{
    // The pixel size starts at the target and is shrunk in proportion to the measured height.
    // Example: target 40, measured 46 gives 40 * 40 / 46 = 34 in integer division, which is
    // measured again. The loop makes at most three adjustments, and the last one is not measured
    // again.
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Normal);
    // Zero or negative heights are raised to one pixel.
    const int target = std::max(1, height);
    font.setPixelSize(target);
    // The height is the whole cell (ascent + descent), not the em size.
    for (int i = 0; i < 3; ++i) {
        const int h = QFontMetrics(font, device).height();
        if (h <= target || font.pixelSize() <= 1)
            break;
        font.setPixelSize(std::max(1, font.pixelSize() * target / h));
    }
    return font;
}

PrintOutcome PrintJob::printData(QPagedPaintDevice& device, const SampleTable& samples, const SampleStatistics& stats,
                                 std::optional<double> threshold, const QPageRanges& pages) const
{
    PrintOutcome outcome;
    // An empty table prints nothing: printed stays false and pages stays 0.
    if (samples.empty())
        return outcome;
    if (!pages.isEmpty()) {
        const PrintPage page = PrintPage::ofSize(device.width(), device.height());
        // lineSpacing and height match TextWriter's lineHeight and textHeight, so this count
        // agrees with the layout used for drawing below.
        const QFontMetrics metrics(printFont(page.unitV, &device), &device);
        const int count = DataTableLayout(page, metrics.lineSpacing(), metrics.height()).pageCount(samples.size());
        bool any = false;
        // Stops at the first printout page that lies in the range.
        for (int n = 1; n <= count && !any; ++n)
            any = pages.contains(n);
        if (!any) {
            outcome.printed = true;  // nothing of it in the range: the device is left untouched
            return outcome;
        }
    }
    QPainter painter;
    // A painter that cannot start on the device leaves printed false.
    if (!painter.begin(&device))
        return outcome;

    const PrintPage page = PrintPage::ofSize(device.width(), device.height());
    painter.setFont(printFont(page.unitV, &device));
    TextWriter text(painter);
    const DataTableLayout layout(page, text.lineHeight(), text.textHeight());
    // Taken once, so every footer shows the same time.
    const std::string clock = printedClockText(now());

    // Pages outside the range are laid out but not drawn; the drawn ones keep their numbers.
    bool drawn = false;
    // Each call decides whether the page is drawn; pages counts drawn pages only. newPage is
    // called only from the second drawn page on, so the first drawn page uses the device's first
    // sheet. Example: range {2, 3}: page 1 is skipped, page 2 is drawn without newPage, page 3
    // gets newPage.
    const auto startPage = [&](int pageNumber) {
        drawn = pages.isEmpty() || pages.contains(pageNumber);
        if (drawn && outcome.pages++ > 0)
            device.newPage();  // a page that cannot be started is drawn into anyway
    };

    const auto columnTitles = [&](int y) {
        if (!drawn)
            return;
        text.drawLine(y, {{layout.idX(), kPrintId},
                          {layout.timeX(), kPrintDataTime},
                          {layout.unitX(), kPrintUnit},
                          {layout.valueX(), kPrintValue}});
    };
    const auto footer = [&](int pageNumber) {
        if (!drawn)
            return;
        // footerClockX takes the clock text's length in characters.
        text.draw(layout.footerClockX(clock.size()), layout.footerY(), clock);
        text.draw(layout.footerPageX(), layout.footerY(), pageNumberText(pageNumber));
    };

    // First page: title, statistics, column titles.
    startPage(1);
    // Label and value of each statistics line; maximum and minimum join the value and its time
    // with three blanks.
    const struct {
        std::string_view label;
        std::string value;
    } header[] = {
        {kPrintStartTime, stats.startTime},
        {kPrintMaximum, printedNumber(stats.maxValue) + "   " + stats.maxTime},
        {kPrintMinimum, printedNumber(stats.minValue) + "   " + stats.minTime},
        {kPrintAverage, printedNumber(stats.average)},
        {kPrintSampleRate, printedNumber(stats.sampleRate)},
    };
    if (drawn) {
        text.draw(layout.titleX(1), layout.headerLineY(0), kPrintDataTitle);
        for (int n = 1; n <= 5; ++n) {
            const auto& line = header[n - 1];
            text.drawLine(layout.headerLineY(n), {{layout.labelX(), line.label}, {layout.statValueX(), line.value}});
        }
        text.draw(layout.labelX(), layout.headerLineY(DataTableLayout::kAcousticsLine),
                  acousticsLine(acousticFigures(samples.samples(), threshold), 2));
    }
    columnTitles(layout.headerLineY(DataTableLayout::kHeaderLines));

    int current = 1;
    // n is 1-based: it is the printed id, and the sample is samples[n - 1].
    for (std::size_t n = 1; n <= samples.size(); ++n) {
        const RowPlacement place = layout.placeRow(n);
        // A row on a new page closes the previous page with its footer, then repeats the title and
        // column titles.
        if (place.page != current) {
            footer(current);
            current = place.page;
            startPage(current);
            if (drawn)
                text.draw(layout.titleX(current), layout.headerLineY(0), kPrintDataTitle);
            columnTitles(layout.printLineY(0));
        }
        // Undrawn pages still advance current through the placements, so the next drawn page gets
        // its right number.
        if (!drawn)
            continue;
        const Sample& s = samples[n - 1];
        const int y = layout.printLineY(place.printLine);
        const std::string id = std::to_string(n);
        const std::string value = printedNumber(s.value);
        text.drawLine(y, {{layout.idX(), id}, {layout.timeX(), s.timeText}, {layout.unitX(), s.unit}, {layout.valueX(), value}});
        // A rule across the row at the row's top y, from the id column to ruleEndX.
        painter.drawLine(layout.idX(), y, layout.ruleEndX(), y);
    }
    // The last page's footer; the loop only writes footers when a page changes.
    footer(current);
    outcome.printed = painter.end();
    return outcome;
}

PrintOutcome PrintJob::printGraph(QPagedPaintDevice& device, const GraphView& view, const SampleTable& table,
                                  const SampleStatistics& stats, std::optional<double> threshold,
                                  const QPageRanges& pages) const
{
    // An empty table prints nothing, with printed false.
    PrintOutcome outcome;
    if (table.empty())
        return outcome;
    // The graph is one page, so a range without page 1 leaves the device untouched.
    if (!pages.isEmpty() && !pages.contains(1)) {
        outcome.printed = true;  // nothing of it in the range: the device is left untouched
        return outcome;
    }
    QPainter painter;
    if (!painter.begin(&device))
        return outcome;
    outcome.pages = 1;
    painter.setRenderHint(QPainter::Antialiasing, false);

    const PrintPage page = PrintPage::ofSize(device.width(), device.height());
    // The layout maps samples and levels with the screen view's scale.
    const GraphPageLayout layout(page, plotScaleOf(view));

    // Curve over the samples the screen shows, kept inside the plot (the screen's margins
    // hide what runs past the plot's edges; on paper the plot's edge does).
    const SampleRange range = view.visibleSamples(table.size());
    // A segment needs two samples; the range's last index is exclusive. Example: first 10, last 13
    // gives segments 10-11 and 11-12, the reserved 13 - 10 - 1 = 2.
    if (range.last >= range.first + 2) {
        QList<QLine> segments;
        QList<QPoint> ends;
        segments.reserve(static_cast<qsizetype>(range.last - range.first - 1));
        for (std::size_t i = range.first; i + 1 < range.last; ++i) {
            const QPoint a(layout.sampleX(static_cast<double>(i)), layout.levelY(table[i].value));
            const QPoint b(layout.sampleX(static_cast<double>(i + 1)), layout.levelY(table[i + 1].value));
            segments.append(QLine(a, b));
            // Both ends of each segment are collected, so inner samples get their circle twice.
            if (view.showsDots()) {
                ends.append(a);
                ends.append(b);
            }
        }
        // save and restore limit the clip and pens to the curve.
        painter.save();
        painter.setClipRect(toQRect(layout.plotRect()));
        painter.setPen(QPen(kCurveColor, 1));
        painter.drawLines(segments);
        if (!ends.isEmpty()) {
            painter.setPen(QPen(Qt::black, kDotPenWidth));
            painter.setBrush(Qt::NoBrush);
            for (const QPoint& p : ends)
                painter.drawEllipse(QRect(p.x() - 2, p.y() - 2, 4, 4));
        }
        painter.restore();
    }
    if (threshold) {
        const PrintRect plot = layout.plotRect();
        const int y = layout.levelY(*threshold);
        // Drawn only strictly between the plot's top and bottom edges, with a pen of unitV / 8
        // pixels, at least 1.
        if (y > plot.y && y < plot.y + plot.height) {
            painter.setPen(QPen(kThresholdColor, std::max(1, page.unitV / 8), Qt::DashLine));
            painter.drawLine(plot.x, y, plot.x + plot.width, y);
        }
    }
    for (const PrintRect& mask : layout.masks())
        painter.fillRect(toQRect(mask), kMaskColor);

    // The font is set after the masks, and the TextWriter below captures it.
    painter.setFont(printFont(page.unitV, &device));
    TextWriter text(painter);
    const int lineH = text.lineHeight();
    const QPen defaultPen(Qt::black, 1);
    painter.setPen(defaultPen);

    // Level labels and grid, from the top (k = 0) to the bottom line (k = 10, yOffset).
    for (int k = 10; k >= 0; --k) {
        // Each level label must end left of printLeft, where the level axis is drawn.
        text.drawBefore(layout.levelLabelX(), page.printLeft, layout.levelLabelY(k, lineH), layout.levelLabelText(k));
        const int y = layout.gridLineY(k);
        painter.drawLine(page.printLeft, y, layout.gridRight(), y);
    }
    painter.drawLine(page.printLeft, page.printTop, page.printLeft, layout.axisBottom());

    // Time axis: the labels are the screen's.
    const TimeAxis axis = timeAxisLabels(view, table);
    outcome.timeFormatWrong = axis.formatError;
    for (int k = 0; k <= 5; ++k) {
        const int x = layout.timeTickX(k);
        painter.drawLine(x, page.printTop, x, layout.axisBottom());
        // Six ticks are always drawn; a tick gets a label only when the axis has one at that
        // index.
        if (k < static_cast<int>(axis.labels.size())) {
            const std::string& label = axis.labels[static_cast<std::size_t>(k)].text;
            text.draw(layout.timeLabelX(k, text.width(label)), layout.timeLabelY(lineH), label);
        }
    }

    // centredX takes a length in characters, not pixels.
    text.draw(layout.centredX(kPrintGraphTitle.size()), layout.titleY(), kPrintGraphTitle);
    const std::string clock = printedClockText(now());
    text.draw(layout.centredX(clock.size()), layout.clockY(), clock);

    using Columns = GraphStatisticsColumns;
    const int x0 = layout.statisticsX(0);
    const std::string maxValue = printedNumber(stats.maxValue);
    const std::string minValue = printedNumber(stats.minValue);
    const std::string rate = printedNumber(stats.sampleRate);
    const std::string average = printedNumber(stats.average);
    // Statistics rows 0 to 4 start with their label at x0; the values sit in the
    // GraphStatisticsColumns positions, pushed right by drawLine when a label is wider.
    text.drawLine(layout.statisticsY(0, lineH),
                  {{x0, kPrintStartTime}, {layout.statisticsX(Columns::kStartTimeValue), stats.startTime}});
    text.drawLine(layout.statisticsY(1, lineH), {{x0, kPrintMaximum},
                                                 {layout.statisticsX(Columns::kExtremeValue), maxValue},
                                                 {layout.statisticsX(Columns::kExtremeTime), stats.maxTime}});
    text.drawLine(layout.statisticsY(2, lineH), {{x0, kPrintMinimum},
                                                 {layout.statisticsX(Columns::kExtremeValue), minValue},
                                                 {layout.statisticsX(Columns::kExtremeTime), stats.minTime}});
    text.drawLine(layout.statisticsY(3, lineH), {{x0, kPrintSampleRate}, {layout.statisticsX(Columns::kSampleRateValue), rate}});
    text.drawLine(layout.statisticsY(4, lineH), {{x0, kPrintAverage}, {layout.statisticsX(Columns::kAverageValue), average}});
    text.draw(x0, layout.statisticsY(GraphPageLayout::kAcousticsLine, lineH), acousticsLine(acousticFigures(table.samples(), threshold), 2));

    // printed reports whether the painter ended without an error.
    outcome.printed = painter.end();
    return outcome;
}

}  // namespace slm
