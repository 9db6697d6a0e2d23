/*
 * Shows a sample table as a time graph and turns mouse, wheel and scroll-bar input into view
 * changes. Input goes to the GraphView, and the GraphResponse it returns is dispatched by apply.
 * That dispatch does the redraw first, then the scale, cursor and hover signals. A redraw only
 * marks the cached image m_image invalid. The next paint event rebuilds that image through the
 * GraphPainter and overlays any trend. The table is held by pointer and starts at the widget's own
 * empty table. Its generation decides when cursors are dropped and when the time-format message
 * may show again.
 */
#include "gui/graph/graph_widget.h"

#include "core/graph/live_trend.h"

#include "gui/program_name.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace slm {

namespace {

// Fills canvas area the graph does not cover and the band under the trend's time axis.
const QColor kFrameColor(170, 175, 195);

CanvasPoint canvasPoint(const QMouseEvent* event)
{
    const QPointF p = event->position();
    // floor, not truncation: a pointer at x -0.5 maps to -1, not to 0 inside the canvas.
    return CanvasPoint{static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

}  // namespace

GraphWidget::GraphWidget(QWidget* parent) : QWidget(parent)
{
    // Tracking gives move events without a button held, which the view turns into hover and cursor
    // previews.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFont(graphFont(font()));
    // Gives the view a scale for the initial size; resizeEvent repeats this for every later size.
    m_view.resetZoom(width(), height());

    // Click focus lets the WidgetShortcut copy key reach this widget after a click.
    setFocusPolicy(Qt::ClickFocus);
    auto* copy = new QAction("Copy Graph", this);
    copy->setObjectName("copyGraph");
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &GraphWidget::copyToClipboard);
    addAction(copy);
}

QImage GraphWidget::graphImage(QSize size)
{
    if (size != canvasSize())
        return graphRaster(canvasSize(), size, [this](QPainter& p) { return paintGraph(p); });
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A null image, as from an empty size, is returned unpainted.
    if (!image.isNull())
        paintGraph(image);  // covers the canvas, as the screen's image
    return image;
}

QByteArray GraphWidget::encodeGraphImage(GraphImageFormat format, QSize size)
{
    if (format == GraphImageFormat::Png)
        return encodePng(graphImage(size));
    return slm::encodeGraphImage(format, canvasSize(), size, [this](QPainter& p) { return paintGraph(p); });
}

void GraphWidget::copyToClipboard()
{
    QGuiApplication::clipboard()->setImage(graphImage(canvasSize()));
}

GraphWidget::~GraphWidget() = default;

void GraphWidget::invalidate()
{
    m_imageValid = false;
    update();
}

void GraphWidget::takeTable(const SampleTable& table)
{
    m_table = &table;
    // Same generation keeps the cursors; a new one drops them before anything is painted.
    if (table.generation() != m_shownGeneration) {
        m_view.clearCursors();
        m_shownGeneration = table.generation();
    }
}

void GraphWidget::redraw(const SampleTable& table)
{
    takeTable(table);
    // The view reports how many scale steps it took. They are announced only after the image is
    // invalidated, so listeners read the updated view.
    const int announcements = m_view.prepareRedraw(table);
    checkTimeFormat();
    invalidate();
    for (int i = 0; i < announcements; ++i)
        emit scaleChanged();
}

void GraphWidget::redraw() { redraw(*m_table); }

void GraphWidget::fitToCanvas(const SampleTable& table)
{
    takeTable(table);
    // Clearing the warned generation lets checkTimeFormat report again for the table just passed.
    m_warnedGeneration = 0;
    apply(m_view.fitToCanvas(width(), height()));
}

void GraphWidget::resetZoom() { apply(m_view.resetZoom(width(), height())); }

void GraphWidget::clearCursors()
{
    m_view.clearCursors();
    // Like the view: no redraw; the lines go at the next one.
}

void GraphWidget::zoomBack() { apply(m_view.zoomBack()); }

void GraphWidget::setRunning(bool running) { m_view.setRunning(running); }

void GraphWidget::setXMax(double xMax) { m_view.setXMax(xMax); }

void GraphWidget::setColors(const GraphColors& colors)
{
    m_colors = colors;
    invalidate();
}

QColor GraphWidget::trendColor() const
{
    // Light amber on a dark plot, dark amber on a light one: never the curve's own look.
    const RgbColor b = m_colors.backColor;
    // Weighted brightness scaled by 1000, compared with mid-level 128: black (0,0,0) gives 0 and a
    // light amber, while white gives 255000 and a dark amber.
    const bool darkPlot = 299 * b.red + 587 * b.green + 114 * b.blue < 128000;
    return darkPlot ? QColor(255, 214, 90) : QColor(150, 90, 0);
}

void GraphWidget::setTrend(std::vector<CanvasPoint> line, const QString& caption)
{
    // Nothing to remove and nothing new: no repaint.
    if (line.empty() && m_trend.empty())
        return;
    m_trend = std::move(line);
    m_trendCaption = caption;
    invalidate();
}

void GraphWidget::paintTrend(QPainter& painter)
{
    if (m_trend.empty())
        return;
    const QRect plot(GraphView::kLeftMargin, GraphView::kTopMargin, m_view.plotWidth(), m_view.plotHeight());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The clip leaves out the plot's first column and row.
    painter.setClipRect(plot.adjusted(1, 1, 0, 0));
    QPolygon polygon;
    polygon.reserve(static_cast<int>(m_trend.size()));
    for (const CanvasPoint& p : m_trend)
        polygon << QPoint(p.x, p.y);
    painter.setPen(QPen(trendColor(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(polygon);
    const QFontMetrics metrics(font());
    painter.drawText(plot.left() + 6, plot.top() + 4 + metrics.ascent(), m_trendCaption);
    painter.setClipping(false);
    // The trend's own time axis in place of the (empty) table's.
    // The level labels left of the plot stay; the first label starts at the plot's left edge.
    const int labelsTop = m_view.plotHeight() + 15;
    // Covers the table's time axis area below the plot with the frame colour before the trend's
    // own labels go on.
    painter.fillRect(QRect(GraphView::kLeftMargin - 1, labelsTop, width(), height() - labelsTop), kFrameColor);
    painter.fillRect(QRect(0, labelsTop + 3, GraphView::kLeftMargin, height() - labelsTop - 3), kFrameColor);
    painter.setPen(Qt::black);
    for (int k = 0; k <= 5; ++k) {
        const QString label = QString::fromStdString(trendAxisLabel(k));
        const int w = metrics.horizontalAdvance(label);
        // Each of the six labels is centred on its tick, then held between the plot's left edge
        // and the widget's right edge: a 40-pixel label on a tick 10 pixels right of the plot edge
        // starts at the edge.
        const int x = std::clamp(m_view.timeTickX(k) - w / 2, GraphView::kLeftMargin, std::max(0, width() - w));
        painter.drawText(x, labelsTop + 1 + metrics.ascent(), label);
    }
    painter.restore();
}

void GraphWidget::setThreshold(std::optional<double> level)
{
    m_painter.setThreshold(level);
    invalidate();
}

std::optional<int> GraphWidget::scrollHorizontally(ScrollAction action, int position, int thumbPosition)
{
    const auto pos = m_view.scrollHorizontally(action, position, thumbPosition);
    // redraw() emits scaleChanged for any steps prepareRedraw reports.
    if (pos)
        redraw();
    return pos;
}

std::optional<int> GraphWidget::scrollVertically(ScrollAction action, int position, int thumbPosition)
{
    const auto pos = m_view.scrollVertically(action, position, thumbPosition);
    if (pos)
        redraw();
    return pos;
}

void GraphWidget::apply(const GraphResponse& response)
{
    // Redraw first, so the signals below see the prepared view.
    if (response.redraw)
        redraw();
    for (int i = 0; i < response.scaleAnnouncements; ++i)
        emit scaleChanged();
    if (response.cursor)
        emit cursorChanged(response.cursor->which, response.cursor->index);
    if (response.hoverIndex)
        emit hovered(*response.hoverIndex);
}

void GraphWidget::checkTimeFormat()
{
    const SampleTable& table = *m_table;
    // Reports at most once per generation; m_warnedGeneration is set before the queued call, so
    // repeated redraws queue no second message.
    if (table.generation() == m_warnedGeneration)
        return;
    // The painter caches the time axis per view and table state, so the paint that follows reuses
    // this result.
    if (!m_painter.timeAxis(m_view, table).formatError)
        return;
    m_warnedGeneration = table.generation();
    // Queued: the box opens after the current redraw or gesture has returned.
    QMetaObject::invokeMethod(this, &GraphWidget::reportTimeFormat, Qt::QueuedConnection);
}

void GraphWidget::reportTimeFormat()
{
    emit timeFormatWrong();
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString(kProgramName),
                                QStringLiteral("Time Format is wrong!"), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() does not block, and WA_DeleteOnClose frees the box when it closes.
    box->open();
}

bool GraphWidget::paintGraph(QPainter& painter)
{
    // The painter draws text in the painter's font, so the widget's graph font is set first.
    painter.setFont(font());
    return m_painter.paint(painter, m_view, *m_table, m_colors);
}

bool GraphWidget::paintGraph(QImage& image) { return m_painter.paint(image, m_view, *m_table, m_colors, font()); }

void GraphWidget::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    // Device pixels are rounded up: 301 logical pixels at ratio 1.5 give 452.
    const QSize pixels(static_cast<int>(std::ceil(width() * dpr)), static_cast<int>(std::ceil(height() * dpr)));
    if (!m_imageValid || m_image.size() != pixels || m_image.devicePixelRatio() != dpr) {
        // The buffer is reallocated only on a size change; a ratio change alone reuses it.
        if (m_image.size() != pixels)
            m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(dpr);
        if (m_view.canvasWidth() < width() || m_view.canvasHeight() < height())
            m_image.fill(kFrameColor);
        paintGraph(m_image);
        if (!m_trend.empty()) {
            QPainter trendPainter(&m_image);
            trendPainter.setFont(font());
            paintTrend(trendPainter);
        }
        m_imageValid = true;
    }
    QPainter painter(this);
    // The image's device pixel ratio maps it back onto the widget's logical size.
    painter.drawImage(QPoint(0, 0), m_image);
}

void GraphWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Every resize returns to full scale for the new size, dropping any zoom.
    resetZoom();
}

namespace {

// A middle-button drag, or a left-button drag with Shift, pans.
bool pansWith(const QMouseEvent* event)
{
    return event->button() == Qt::MiddleButton
        || (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ShiftModifier));
}

}  // namespace

void GraphWidget::mousePressEvent(QMouseEvent* event)
{
    if (pansWith(event)) {
        m_view.panPress(canvasPoint(event));
        setCursor(Qt::ClosedHandCursor);
    } else if (event->button() == Qt::LeftButton) {
        apply(m_view.leftPress(canvasPoint(event), *m_table));
    }
}

void GraphWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // The release ends a pan for either button, with or without Shift.
    if (m_view.panning() && (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
        m_view.panRelease();
        unsetCursor();
    } else if (event->button() == Qt::LeftButton)
        apply(m_view.leftRelease(canvasPoint(event)));
    else if (event->button() == Qt::RightButton)
        apply(m_view.rightRelease());
}

void GraphWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        apply(m_view.leftDoubleClick(canvasPoint(event)));
}

void GraphWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_view.panning())
        apply(m_view.panMove(canvasPoint(event)));
    else
        apply(m_view.mouseMove(canvasPoint(event), *m_table));
}

void GraphWidget::wheelEvent(QWheelEvent* event)
{
    m_wheelRemainder += event->angleDelta().y();
    // Integer division keeps the sign in the remainder. Deltas 50, 50 and 50 give steps 0, 0 and
    // 1, leaving 30; -150 gives -1, leaving -30. Finer wheels thus add up to whole notches.
    const int steps = m_wheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    m_wheelRemainder %= QWheelEvent::DefaultDeltasPerStep;
    const QPointF p = event->position();
    const CanvasPoint point{static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
    apply(m_view.wheelZoom(point, steps, event->modifiers().testFlag(Qt::ControlModifier)));
    // Accepted, so the parent does not get the wheel as well.
    event->accept();
}

QSize GraphWidget::sizeHint() const { return QSize(640, 320); }

// Room for the eleven level labels of the left axis without overlapping (11 px font).
QSize GraphWidget::minimumSizeHint() const { return QSize(300, 180); }

}  // namespace slm
