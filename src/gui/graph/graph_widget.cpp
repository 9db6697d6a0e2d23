#include "gui/graph/graph_widget.h"

#include "gui/program_name.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

namespace slm {

namespace {

const QColor kFrameColor(170, 175, 195);

CanvasPoint canvasPoint(const QMouseEvent* event)
{
    const QPointF p = event->position();
    return CanvasPoint{static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

}  // namespace

GraphWidget::GraphWidget(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The bottom margin is 20 pixels and the time labels start 6 pixels into it.
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);
    m_view.resetZoom(width(), height());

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
    if (table.generation() != m_shownGeneration) {
        m_view.clearCursors();
        m_shownGeneration = table.generation();
    }
}

void GraphWidget::redraw(const SampleTable& table)
{
    takeTable(table);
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

void GraphWidget::setThreshold(std::optional<double> level)
{
    m_painter.setThreshold(level);
    invalidate();
}

std::optional<int> GraphWidget::scrollHorizontally(ScrollAction action, int position, int thumbPosition)
{
    const auto pos = m_view.scrollHorizontally(action, position, thumbPosition);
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
    if (table.generation() == m_warnedGeneration)
        return;
    if (!m_painter.timeAxis(m_view, table).formatError)
        return;
    m_warnedGeneration = table.generation();
    QMetaObject::invokeMethod(this, &GraphWidget::reportTimeFormat, Qt::QueuedConnection);
}

void GraphWidget::reportTimeFormat()
{
    emit timeFormatWrong();
    auto* box = new QMessageBox(QMessageBox::NoIcon, QString(kProgramName),
                                QStringLiteral("Time Format is wrong!"), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool GraphWidget::paintGraph(QPainter& painter)
{
    painter.setFont(font());
    return m_painter.paint(painter, m_view, *m_table, m_colors);
}

bool GraphWidget::paintGraph(QImage& image) { return m_painter.paint(image, m_view, *m_table, m_colors, font()); }

void GraphWidget::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels(static_cast<int>(std::ceil(width() * dpr)), static_cast<int>(std::ceil(height() * dpr)));
    if (!m_imageValid || m_image.size() != pixels || m_image.devicePixelRatio() != dpr) {
        if (m_image.size() != pixels)
            m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(dpr);
        if (m_view.canvasWidth() < width() || m_view.canvasHeight() < height())
            m_image.fill(kFrameColor);
        paintGraph(m_image);
        m_imageValid = true;
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_image);
}

void GraphWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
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
    const int steps = m_wheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    m_wheelRemainder %= QWheelEvent::DefaultDeltasPerStep;
    const QPointF p = event->position();
    const CanvasPoint point{static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
    apply(m_view.wheelZoom(point, steps, event->modifiers().testFlag(Qt::ControlModifier)));
    event->accept();
}

QSize GraphWidget::sizeHint() const { return QSize(640, 320); }

QSize GraphWidget::minimumSizeHint() const { return QSize(200, 100); }

}  // namespace slm
