/*
 * Embeds a GraphWidget with a horizontal bar below it and a vertical bar to its right, and keeps
 * the bars and the graph's view in step. Bar actions go through onAction and thumb releases
 * through onReleased to the graph's scroll methods, which answer with the position the bar should
 * take. moved then applies that answer. Whenever the graph reports a scale change,
 * refreshScrollBars reads ranges and positions back from the view before the panel passes the
 * change on.
 */
#include "gui/graph/graph_panel.h"

#include "gui/graph/graph_widget.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QScrollBar>

#include <algorithm>

namespace slm {

namespace {

// `shown`: positions (dB) visible at once, for a thumb in proportion; page steps do nothing.
void setBar(QScrollBar* bar, const ScrollBarSetting& s, double shown)
{
    // A negative maximum from the view becomes 0, so the range stays valid.
    bar->setRange(0, std::max(0, s.maximum));
    // The visible span is kept within 1..1e9 before the int conversion: 130 dB shown gives a page
    // step of 130 and a thumb sized to that share of the range.
    bar->setPageStep(std::max(1, static_cast<int>(std::min(shown, 1e9))));
    bar->setValue(s.position);
}

}  // namespace

GraphPanel::GraphPanel(QWidget* parent) : QWidget(parent)
{
    m_graph = new GraphWidget(this);
    m_horizontal = new QScrollBar(Qt::Horizontal, this);
    m_vertical = new QScrollBar(Qt::Vertical, this);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_graph, 0, 0);
    layout->addWidget(m_vertical, 0, 1);
    layout->addWidget(m_horizontal, 1, 0);

    for (QScrollBar* bar : {m_horizontal, m_vertical}) {
        // With tracking off, a drag leaves value() where it was until release, so onReleased sees
        // both the old value and the dropped thumb.
        bar->setTracking(false);
        bar->setSingleStep(1);
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setContextMenuPolicy(Qt::NoContextMenu);
        // Lets eventFilter swallow wheel events on both bars.
        bar->installEventFilter(this);
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) { onAction(bar, action); });
        connect(bar, &QAbstractSlider::sliderReleased, this, [this, bar] { onReleased(bar); });
    }

    m_undoZoomAction = new QAction("UnDo Zoom", this);
    m_undoZoomAction->setObjectName("undoZoom");
    // WindowShortcut makes the keys work anywhere in the containing window, not only while the
    // panel has focus.
    m_undoZoomAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_undoZoomAction->setShortcutContext(Qt::WindowShortcut);
    addAction(m_undoZoomAction);
    connect(m_undoZoomAction, &QAction::triggered, this, &GraphPanel::undoZoom);
    m_zoomBackAction = new QAction("Zoom Back", this);
    m_zoomBackAction->setObjectName("zoomBack");
    m_zoomBackAction->setShortcut(QKeySequence(Qt::Key_Backspace));
    m_zoomBackAction->setShortcutContext(Qt::WindowShortcut);
    addAction(m_zoomBackAction);
    connect(m_zoomBackAction, &QAction::triggered, m_graph, &GraphWidget::zoomBack);

    // Bars are refreshed before the signal goes out, so listeners read bars that already match the
    // view.
    connect(m_graph, &GraphWidget::scaleChanged, this, [this] {
        refreshScrollBars();
        emit scaleChanged();
    });
    connect(m_graph, &GraphWidget::cursorChanged, this, &GraphPanel::cursorChanged);
    connect(m_graph, &GraphWidget::hovered, this, &GraphPanel::hovered);
    refreshScrollBars();
}

void GraphPanel::undoZoom() { m_graph->resetZoom(); }

void GraphPanel::refreshScrollBars()
{
    const GraphView& view = m_graph->view();
    // Visible span per bar is plot pixels times units per pixel: dB vertically, sample positions
    // horizontally.
    setBar(m_vertical, view.verticalScrollBar(), view.plotHeight() * view.dbPerPixel());
    setBar(m_horizontal, view.horizontalScrollBar(), view.plotWidth() * view.samplesPerPixel());
}

bool GraphPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel is not a scroll-bar action of this graph.
    if (event->type() == QEvent::Wheel && (watched == m_horizontal || watched == m_vertical))
        return true;
    return QWidget::eventFilter(watched, event);
}

void GraphPanel::moved(QScrollBar* bar, int position)
{
    if (bar == m_vertical) {
        // The graph does not announce a vertical move, so the panel refreshes both bars and
        // announces it itself; a horizontal move only sets the bar's value.
        refreshScrollBars();
        emit scaleChanged();
    } else {
        bar->setValue(position);
    }
}

void GraphPanel::onAction(QScrollBar* bar, int action)
{
    // Qt has already moved the slider position for the action; the view decides where it ends.
    const bool vertical = bar == m_vertical;
    ScrollAction kind = ScrollAction::Other;
    if (action == QAbstractSlider::SliderSingleStepSub)
        kind = ScrollAction::LineBack;
    else if (action == QAbstractSlider::SliderSingleStepAdd)
        kind = ScrollAction::LineForward;
    else if (action == QAbstractSlider::SliderPageStepSub)
        kind = ScrollAction::PageBack;
    else if (action == QAbstractSlider::SliderPageStepAdd)
        kind = ScrollAction::PageForward;
    else if (action == QAbstractSlider::SliderMove)
        return;  // dragging the thumb: shown, applied on release (onReleased)
    if (kind == ScrollAction::Other) {
        // Any other action, such as a jump to an end, is undone by putting the slider back on the
        // current value.
        bar->setSliderPosition(bar->value());
        return;
    }
    // value() is still the position before the action; only the slider position has moved.
    const int position = bar->value();
    const auto pos = vertical ? m_graph->scrollVertically(kind, position) : m_graph->scrollHorizontally(kind, position);
    // Overrides where Qt's action would leave the slider: the view's answer, or the old value when
    // it answers nullopt.
    bar->setSliderPosition(pos.value_or(position));
    if (pos)
        moved(bar, *pos);
}

void GraphPanel::onReleased(QScrollBar* bar)
{
    const int thumb = bar->sliderPosition();
    const auto pos = bar == m_vertical ? m_graph->scrollVertically(ScrollAction::ThumbReleased, bar->value(), thumb)
                                       : m_graph->scrollHorizontally(ScrollAction::ThumbReleased, bar->value(), thumb);
    if (pos)
        moved(bar, *pos);
}

}  // namespace slm
