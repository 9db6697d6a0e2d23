/*
 * Tests GraphPanel, which holds a GraphWidget and two scroll bars: the bars must mirror the view's
 * scroll settings through a zoom and its undoing, line steps, trough pages and thumb releases must
 * move the view, and a wheel turned over a bar must not. The wheel and Ctrl+wheel over the graph
 * zoom time and levels, a middle-button or Shift drag pans, and Backspace steps back through the
 * zooms. Cursor and hover reports from the graph are forwarded as the panel's own signals. Each
 * test starts from a panel zoomed by a mouse drag.
 */
#include "gui/graph/graph_panel.h"

#include "core/graph/graph_view.h"
#include "core/samples/sample_table.h"
#include "gui/graph/graph_widget.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace slm {
namespace {

// Levels climb from 40 to 89 and start again; every sample has the same time text.
SampleTable rampTable(std::size_t n)
{
    SampleTable t;
    for (std::size_t i = 0; i < n; ++i)
        t.append(Sample{40.0 + static_cast<double>(i % 50), "08-12-2026,04:05:00", "dBA", 0, 1.0});
    return t;
}

// A panel showing 300 samples, zoomed by a mouse drag so that both bars have room to move.
class GraphPanelTest : public ::testing::Test {
protected:
    GraphPanelTest() : table(rampTable(300))
    {
        panel.resize(700, 400);
        panel.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&panel));
        graph = panel.graph();
        graph->fitToCanvas(table);
        // Dragging from (200, 60) to (300, 200) zooms the graph.
        QTest::mousePress(graph, Qt::LeftButton, {}, QPoint(200, 60));
        QTest::mouseMove(graph, QPoint(300, 200));
        QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(300, 200));
        EXPECT_TRUE(graph->view().zoomed());
        h = panel.horizontalScrollBar();
        v = panel.verticalScrollBar();
    }

    const GraphView& view() const { return graph->view(); }

    SampleTable table;
    GraphPanel panel;
    GraphWidget* graph = nullptr;
    QScrollBar* h = nullptr;
    QScrollBar* v = nullptr;
};

TEST_F(GraphPanelTest, BarsFollowTheZoomAndUndoZoom)
{
    const ScrollBarSetting hs = view().horizontalScrollBar();
    const ScrollBarSetting vs = view().verticalScrollBar();
    EXPECT_GT(hs.maximum, 0);
    EXPECT_EQ(h->maximum(), hs.maximum);
    // The horizontal bar's value is the view's x offset cut to a whole number.
    EXPECT_EQ(h->value(), static_cast<int>(view().xOffset()));
    EXPECT_GT(vs.maximum, 0);
    EXPECT_EQ(v->maximum(), vs.maximum);
    EXPECT_EQ(v->value(), vs.position);

    QSignalSpy scale(&panel, &GraphPanel::scaleChanged);
    panel.undoZoom();
    EXPECT_FALSE(view().zoomed());
    // At full scale, 130 dB spans the plot height and the whole time range spans its width.
    EXPECT_DOUBLE_EQ(view().dbPerPixel(), 130.0 / view().plotHeight());
    EXPECT_DOUBLE_EQ(view().samplesPerPixel(), view().xMax() / view().plotWidth());
    EXPECT_GE(view().xMax(), 299.0);  // the whole time span
    EXPECT_EQ(h->value(), 0);
    EXPECT_EQ(v->value(), 0);
    // Undoing the zoom has to tell listeners about the new scale at least once.
    EXPECT_GE(scale.size(), 1);
}

TEST_F(GraphPanelTest, LineStepsMoveOnePositionAndStopAtTheEnds)
{
    const int start = h->value();
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(h->value(), start + 1);
    EXPECT_DOUBLE_EQ(view().xOffset(), start + 1);
    // Two steps back from start + 1 land on start - 1.
    h->triggerAction(QAbstractSlider::SliderSingleStepSub);
    h->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(h->value(), start - 1);
    EXPECT_DOUBLE_EQ(view().xOffset(), start - 1);

    QSignalSpy scale(&panel, &GraphPanel::scaleChanged);
    const int vStart = v->value();
    // The visible span is cut to whole dB; the offset is yMax - span - value, so the bar counts dB
    // down from the top: with yMax 130, span 60 and value 11 the offset is 59.
    const double spanY = std::trunc(view().plotHeight() * view().dbPerPixel());
    v->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // one dB down
    EXPECT_EQ(v->value(), vStart + 1);
    EXPECT_DOUBLE_EQ(view().yOffset(), view().yMax() - spanY - (vStart + 1));
    // One vertical step reports the new scale once.
    EXPECT_EQ(scale.size(), 1);

    // The thumb is parked at the maximum, so the next step down has no room to move.
    v->setSliderDown(true);
    v->setSliderPosition(v->maximum());
    v->setSliderDown(false);
    v->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(v->value(), v->maximum());
    EXPECT_DOUBLE_EQ(view().yOffset(), view().yMax() - spanY - v->maximum());
}

TEST_F(GraphPanelTest, TheThumbMovesTheGraphOnlyWhenReleased)
{
    const double xOffset = view().xOffset();
    h->setSliderDown(true);
    h->setSliderPosition(20);
    QApplication::processEvents();
    // While the thumb is held, the view keeps its offset.
    EXPECT_DOUBLE_EQ(view().xOffset(), xOffset);  // still dragging
    h->setSliderDown(false);
    EXPECT_DOUBLE_EQ(view().xOffset(), 20.0);
    EXPECT_EQ(h->value(), 20);
}

TEST_F(GraphPanelTest, ATroughClickPagesAndTheWheelOnABarChangesNothing)
{
    const ScrollBarSetting hs = view().horizontalScrollBar();
    // A page is the plot width in samples, cut to whole samples; the bar keeps its value within 0
    // and the maximum.
    const int spanX = static_cast<int>(view().plotWidth() * view().samplesPerPixel());
    h->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(h->value(), std::min(hs.maximum, hs.position + spanX));
    EXPECT_DOUBLE_EQ(view().xOffset(), h->value());
    h->triggerAction(QAbstractSlider::SliderPageStepSub);
    h->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(h->value(), std::max(0, std::min(hs.maximum, hs.position + spanX) - 2 * spanX));

    // A real click in the trough below the thumb pages down: lower levels.
    v->triggerAction(QAbstractSlider::SliderToMinimum);
    const double yOffset = view().yOffset();
    // With the thumb at the top, a click 20 pixels above the bar's bottom lands in the trough
    // below it.
    QTest::mouseClick(v, Qt::LeftButton, {}, QPoint(v->width() / 2, v->height() - 20));
    EXPECT_GT(v->value(), 0);
    EXPECT_LT(view().yOffset(), yOffset);

    const int hValue = h->value();
    const double xOffset = view().xOffset();
    // A vertical wheel turn sent to the horizontal bar must move neither the bar nor the view.
    QWheelEvent wheel(QPointF(5, 5), h->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(h, &wheel);
    EXPECT_EQ(h->value(), hValue);
    EXPECT_DOUBLE_EQ(view().xOffset(), xOffset);
}

void wheel(QWidget* w, QPoint at, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The event carries its angle delta vertically, with no buttons held.
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

TEST_F(GraphPanelTest, WheelZoomsCtrlWheelZoomsLevelsDragsPanAndBackspaceStepsBack)
{
    panel.undoZoom();
    const double fullSpp = view().samplesPerPixel();
    const double fullDbpp = view().dbPerPixel();
    // 45 is the plot's left margin, so this is the middle column of the plot.
    const QPoint middle(45 + view().plotWidth() / 2, 100);
    const std::int64_t under = view().sampleIndexAt(middle.x());

    // A notch is 120; two halves of 60 add up to one notch, giving one zoom step of 0.8.
    wheel(graph, middle, 60);  // half a notch: nothing yet
    EXPECT_FALSE(view().zoomed());
    wheel(graph, middle, 60);
    EXPECT_TRUE(view().zoomed());
    EXPECT_DOUBLE_EQ(view().samplesPerPixel(), fullSpp * 0.8);
    EXPECT_DOUBLE_EQ(view().dbPerPixel(), fullDbpp);
    // The sample under the pointer stays within one sample of where it was before the zoom.
    EXPECT_NEAR(static_cast<double>(view().sampleIndexAt(middle.x())), static_cast<double>(under), 1.0);
    EXPECT_EQ(h->maximum(), view().horizontalScrollBar().maximum);

    // With Ctrl held, two notches zoom only the levels: 0.8 x 0.8 = 0.64.
    wheel(graph, middle, 240, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view().dbPerPixel(), fullDbpp * 0.64);
    EXPECT_DOUBLE_EQ(view().samplesPerPixel(), fullSpp * 0.8);

    // Middle-button drag and Shift drag pan; a plain drag still zooms.
    const double x0 = view().xOffset();
    const double y0 = view().yOffset();
    QTest::mousePress(graph, Qt::MiddleButton, {}, middle);
    QTest::mouseMove(graph, middle + QPoint(-20, 0));
    QTest::mouseRelease(graph, Qt::MiddleButton, {}, middle + QPoint(-20, 0));
    // Dragging 20 pixels left moves the x offset forward by 20 pixels' worth of samples.
    EXPECT_DOUBLE_EQ(view().xOffset(), x0 + 20 * view().samplesPerPixel());
    QTest::mousePress(graph, Qt::LeftButton, Qt::ShiftModifier, middle);
    QTest::mouseMove(graph, middle + QPoint(0, -10));
    QTest::mouseRelease(graph, Qt::LeftButton, Qt::ShiftModifier, middle + QPoint(0, -10));
    // Dragging 10 pixels up lowers the y offset by 10 pixels' worth of dB.
    EXPECT_DOUBLE_EQ(view().yOffset(), y0 - 10 * view().dbPerPixel());
    EXPECT_DOUBLE_EQ(view().samplesPerPixel(), fullSpp * 0.8);  // panning is no zoom
    EXPECT_EQ(view().verticalScrollBar().position, v->value());

    // The panel must be the active window for the key to reach it.
    QApplication::setActiveWindow(&panel);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    QTest::keyClick(&panel, Qt::Key_Backspace);  // before Ctrl+wheel
    EXPECT_DOUBLE_EQ(view().dbPerPixel(), fullDbpp);
    EXPECT_DOUBLE_EQ(view().samplesPerPixel(), fullSpp * 0.8);
    // The Ctrl+wheel levels were undone in one step; this second step undoes the time zoom, and
    // the pans were no step of their own.
    QTest::keyClick(&panel, Qt::Key_Backspace);
    EXPECT_FALSE(view().zoomed());
    EXPECT_DOUBLE_EQ(view().samplesPerPixel(), fullSpp);
}

TEST_F(GraphPanelTest, ForwardsCursorAndHoverReports)
{
    QSignalSpy cursors(&panel, &GraphPanel::cursorChanged);
    QSignalSpy hovers(&panel, &GraphPanel::hovered);
    // Double click and release start cursor placement, and the click places cursor A.
    QTest::mouseDClick(graph, Qt::LeftButton, {}, QPoint(150, 100));
    QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(150, 100));
    QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(150, 100));
    ASSERT_EQ(cursors.size(), 1);
    // The report pairs -1, standing for cursor A, with the sample under the click.
    EXPECT_EQ(cursors.at(0).at(0).toInt(), -1);
    EXPECT_EQ(cursors.at(0).at(1).toInt(), static_cast<int>(view().sampleIndexAt(150)));
    // A move with no button held, sent directly, counts as hovering.
    QMouseEvent move(QEvent::MouseMove, QPointF(180, 100), graph->mapToGlobal(QPointF(180, 100)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(graph, &move);
    ASSERT_FALSE(hovers.isEmpty());
    EXPECT_EQ(hovers.last().at(0).toInt(), static_cast<int>(view().sampleIndexAt(180)));
}

}  // namespace
}  // namespace slm
