/*
 * Paints the time graph in a fixed order: plot background, decimated curve, dots and cursors,
 * frame margins over anything that ran past the plot, dotted grid, then decorations. One path uses
 * a QPainter throughout. The other, for images ImageRaster supports, writes the fills, curve,
 * margins and grid as pixels and opens a QPainter only for marks and text. Two caches persist
 * between calls: prepared static texts for the current font, and time-axis labels keyed by table
 * and view state. paint returns false when a time text could not be read.
 */
#include "gui/graph/graph_painter.h"

#include "core/graph/axis_labels.h"
#include "core/graph/graph_view.h"
#include "core/samples/sample_table.h"
#include "gui/graph/image_raster.h"
#include "gui/run/readouts.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>

namespace slm {

namespace {

constexpr int kLeft = GraphView::kLeftMargin;
constexpr int kTop = GraphView::kTopMargin;

const QColor kFrameColor(170, 175, 195);
const QColor kAxisColor(100, 0, 100);
const QColor kCursorAColor(110, 30, 200);
const QColor kCursorBColor(0, 255, 0);
const QColor kThresholdColor(255, 120, 0);

QColor toQColor(RgbColor c) { return QColor(c.red, c.green, c.blue); }

// Flat caps end a wide line exactly at its end points instead of extending it by half the pen
// width.
QPen flatPen(const QColor& color, int width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QRect plotRect(const GraphView& view) { return QRect(kLeft, kTop, view.plotWidth(), view.plotHeight()); }

}  // namespace

void GraphPainter::drawCurve(QPainter& painter, const DecimatedCurve& curve, const QColor& color, QList<QLine>* scratch)
{
    QList<QLine> local;
    // A caller's scratch list is refilled in place instead of building a new list each paint.
    QList<QLine>& lines = scratch ? *scratch : local;
    lines.clear();
    lines.reserve(static_cast<qsizetype>(curve.spans.size() + curve.links.size()));
    // Each span is a vertical line at one x from top to bottom; links join neighbouring spans.
    for (const CurveSpan& s : curve.spans)
        lines.append(QLine(s.x, s.top, s.x, s.bottom));
    for (const CurveLink& l : curve.links)
        lines.append(QLine(l.from.x, l.from.y, l.to.x, l.to.y));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(color, 1));
    painter.drawLines(lines);
    painter.restore();
}

// Same geometry as the QPainter overload, written straight into the image's pixels.
void GraphPainter::drawCurve(ImageRaster& raster, const DecimatedCurve& curve, const QColor& color)
{
    const QRgb rgb = color.rgb();
    for (const CurveSpan& s : curve.spans)
        raster.verticalSpan(s.x, s.top, s.bottom, rgb);
    for (const CurveLink& l : curve.links)
        raster.line(QPoint(l.from.x, l.from.y), QPoint(l.to.x, l.to.y), rgb);
}

namespace {

void paintMargins(QPainter& painter, const GraphView& view)
{
    const int ph = view.plotHeight();
    const int pw = view.plotWidth();
    // Bottom strip 20 high, left strip kLeft wide, top strip kTop high, and a right strip 45 wide
    // and ph + 25 high.
    painter.fillRect(QRect(0, ph + kTop, pw + 90, 20), kFrameColor);
    painter.fillRect(QRect(0, 0, kLeft, ph + kTop), kFrameColor);
    painter.fillRect(QRect(0, 0, pw + 90, kTop), kFrameColor);
    painter.fillRect(QRect(pw + kLeft, 0, 45, ph + 25), kFrameColor);
}

void paintMargins(ImageRaster& raster, const GraphView& view)
{
    const int ph = view.plotHeight();
    const int pw = view.plotWidth();
    const QRgb frame = kFrameColor.rgb();
    raster.fillRect(QRect(0, ph + kTop, pw + 90, 20), frame);
    raster.fillRect(QRect(0, 0, kLeft, ph + kTop), frame);
    raster.fillRect(QRect(0, 0, pw + 90, kTop), frame);
    raster.fillRect(QRect(pw + kLeft, 0, 45, ph + 25), frame);
}

// The raster path opens a QPainter for marks only when dots or a cursor could be drawn.
bool hasMarks(const GraphView& view, const SampleTable& table)
{
    return !table.empty() && (view.showsDots() || view.cursorA() != -1 || view.cursorB() != -1);
}

}  // namespace

const GraphPainter::Text& GraphPainter::text(const QString& string, const QFont& font)
{
    // The cache is dropped when the font changes or it holds more than 512 texts, which bounds its
    // size.
    if (font != m_textFont || m_texts.size() > 512) {
        m_texts.clear();
        m_textFont = font;
    }
    auto it = m_texts.find(string);
    if (it == m_texts.end()) {
        Text t;
        t.text = QStaticText(string);
        t.text.setTextFormat(Qt::PlainText);
        // Prepared once with the font, so later draws reuse the layout.
        t.text.prepare(QTransform(), font);
        // The width is kept to right-align level labels and centre time labels.
        t.width = QFontMetrics(font).horizontalAdvance(string);
        it = m_texts.insert(string, t);
    }
    return *it;
}

const TimeAxis& GraphPainter::timeAxis(const GraphView& view, const SampleTable& table)
{
    // Appending keeps the texts of the samples there were: the generation and size say it all.
    const TimeAxisKey key{table.generation(), table.size(), view.xOffset(), view.samplesPerPixel(), view.plotWidth()};
    // Any change in table generation, size, offset, scale or plot width recomputes the labels.
    if (m_timeAxisKey != key) {
        m_timeAxis = timeAxisLabels(view, table);
        m_timeAxisKey = key;
    }
    return m_timeAxis;
}

// Dots and cursor lines: what the curve step draws besides the curve itself.
void GraphPainter::paintMarks(QPainter& painter, const GraphView& view, const SampleTable& table, const GraphColors& colors)
{
    if (table.empty())
        return;
    const int ph = view.plotHeight();
    const SampleRange visible = view.visibleSamples(table.size());
    // Dots need at least two visible samples; a 3-wide pen around a 2-by-2 rectangle gives each
    // sample a small round mark.
    if (view.showsDots() && visible.last >= visible.first + 2) {
        // More than three pixels per sample: few samples are visible.
        painter.setPen(QPen(toQColor(colors.lineColor), 3));
        painter.setBrush(Qt::NoBrush);
        for (std::size_t i = visible.first; i < visible.last; ++i)
            painter.drawEllipse(QRect(view.sampleX(i) - 1, view.levelY(table[i].value) - 1, 2, 2));
    }
    // -1 means the cursor is not set.
    if (view.cursorA() != -1) {
        painter.setPen(flatPen(kCursorAColor, 2));
        const int x = view.cursorX(view.cursorA());
        painter.drawLine(x, kTop, x, kTop + ph);
    }
    if (view.cursorB() != -1) {
        painter.setPen(flatPen(kCursorBColor, 2));
        const int x = view.cursorX(view.cursorB());
        painter.drawLine(x, kTop, x, kTop + ph);
    }
}

void GraphPainter::paintThreshold(QPainter& painter, const GraphView& view, int lineHeight)
{
    if (!m_threshold)
        return;
    const int y = view.levelY(*m_threshold);
    // No line on or beyond the plot's top or bottom edge.
    if (y <= kTop || y >= kTop + view.plotHeight())
        return;
    const int right = kLeft + view.plotWidth();
    painter.setPen(QPen(kThresholdColor, 1, Qt::DashLine));
    painter.drawLine(kLeft + 1, y, right - 1, y);
    // The threshold's level is written just right of the plot, centred vertically on the line, in
    // a darker shade.
    painter.setPen(kThresholdColor.darker(140));
    const Text& t = text(levelText(*m_threshold), painter.font());
    painter.drawStaticText(right + 3, y - lineHeight / 2, t.text);
}

// Threshold line, level labels, left axis, cursor preview, time axis with its labels, zoom
// rectangle.
bool GraphPainter::paintDecorations(QPainter& painter, const GraphView& view, const SampleTable& table)
{
    const int ph = view.plotHeight();
    const int pw = view.plotWidth();
    const QFont font = painter.font();
    const QFontMetrics metrics(font);
    // Height plus leading, halved below to centre labels on their y.
    const int lineHeight = metrics.height() + metrics.leading();

    paintThreshold(painter, view, lineHeight);

    painter.setPen(Qt::black);
    for (const LevelLabel& label : levelAxisLabels(view)) {
        const Text& t = text(QString::fromStdString(label.text), font);
        // Right-aligned to end at x = 43.
        painter.drawStaticText(43 - t.width, label.y - lineHeight / 2, t.text);
    }

    painter.setPen(QPen(kAxisColor, 1));
    painter.drawLine(kLeft, kTop, kLeft, kTop + ph);
    // Eleven ticks, 8 pixels long, on the level axis.
    for (int k = 10; k >= 0; --k) {
        const int y = view.levelTickY(k);
        painter.drawLine(kLeft, y, kLeft + 8, y);
    }

    if (view.cursorPreviewVisible()) {
        // cursorState 2 previews cursor A's colour, any other state cursor B's.
        painter.setPen(flatPen(view.cursorState() == 2 ? kCursorAColor : kCursorBColor, 2));
        const int x = view.hoverPoint().x;
        painter.drawLine(x, kTop, x, ph + 8);
    }

    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(kLeft, ph + kTop, kLeft + pw, ph + kTop);
    painter.setPen(flatPen(Qt::black, 3));
    for (int k = 0; k <= 5; ++k) {
        const int x = view.timeTickX(k);
        painter.drawLine(x, ph + kTop, x, ph + 5);
    }
    const TimeAxis& axis = timeAxis(view, table);
    painter.setPen(Qt::black);
    for (const TimeLabel& label : axis.labels) {
        const Text& t = text(QString::fromStdString(label.text), font);
        painter.drawStaticText(label.x - t.width / 2, ph + 16, t.text);
    }

    if (view.zoomRectVisible()) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        const CanvasPoint a = view.dragStart();
        const CanvasPoint b = view.dragEnd();
        // Normalised from the two drag points, so a drag in any direction gives the same
        // rectangle.
        painter.drawRect(QRect(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)), QSize(std::abs(b.x - a.x), std::abs(b.y - a.y))));
    }
    return !axis.formatError;
}

bool GraphPainter::paint(QPainter& painter, const GraphView& view, const SampleTable& table, const GraphColors& colors)
{
    // save and restore leave the caller's painter state as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(plotRect(view), toQColor(colors.backColor));
    if (!table.empty())
        drawCurve(painter, m_decimator.curve(view, table), toQColor(colors.lineColor), &m_lines);
    paintMarks(painter, view, table, colors);
    // The margins cover whatever the curve and the cursors drew outside the plot.
    paintMargins(painter, view);

    painter.setPen(QPen(toQColor(colors.gridColor), 1, Qt::DotLine));
    // 21 vertical and 11 horizontal dotted grid lines.
    for (int k = 0; k <= 20; ++k) {
        const int x = view.gridLineX(k);
        painter.drawLine(x, kTop, x, kTop + view.plotHeight());
    }
    for (int j = 0; j <= 10; ++j) {
        const int y = view.gridLineY(j);
        painter.drawLine(kLeft, y, kLeft + view.plotWidth(), y);
    }
    const bool ok = paintDecorations(painter, view, table);
    painter.restore();
    return ok;
}

bool GraphPainter::paint(QImage& image, const GraphView& view, const SampleTable& table, const GraphColors& colors, const QFont& font)
{
    // Images ImageRaster cannot handle take the all-QPainter path.
    if (!ImageRaster::supports(image)) {
        QPainter painter(&image);
        painter.setFont(font);
        return paint(painter, view, table, colors);
    }
    {
        // Each ImageRaster lives in its own block and is gone before a QPainter opens the same
        // image, so the two never write to it at once.
        ImageRaster raster(image);
        raster.fillRect(plotRect(view), toQColor(colors.backColor).rgb());
        if (!table.empty())
            drawCurve(raster, m_decimator.curve(view, table), toQColor(colors.lineColor));
    }
    // Marks go between the curve and the margins, the same order as the QPainter path.
    if (hasMarks(view, table)) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        paintMarks(painter, view, table, colors);
    }
    {
        ImageRaster raster(image);
        paintMargins(raster, view);
        const QRgb grid = toQColor(colors.gridColor).rgb();
        for (int k = 0; k <= 20; ++k)
            raster.dottedVertical(view.gridLineX(k), kTop, kTop + view.plotHeight(), grid);
        for (int j = 0; j <= 10; ++j)
            raster.dottedHorizontal(kLeft, kLeft + view.plotWidth(), view.gridLineY(j), grid);
    }
    // Decorations need text, so they are always drawn with a QPainter.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(font);
    return paintDecorations(painter, view, table);
}

}  // namespace slm
