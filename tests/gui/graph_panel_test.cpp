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
    EXPECT_EQ(h->value(), static_cast<int>(view().xOffset()));
    EXPECT_GT(vs.maximum, 0);
    EXPECT_EQ(v->maximum(), vs.maximum);
    EXPECT_EQ(v->value(), vs.position);

    QSignalSpy scale(&panel, &GraphPanel::scaleChanged);
    panel.undoZoom();
    EXPECT_FALSE(view().zoomed());
    EXPECT_DOUBLE_EQ(view().dbPerPixel(), 130.0 / view().plotHeight());
    EXPECT_DOUBLE_EQ(view().samplesPerPixel(), view().xMax() / view().plotWidth());
    EXPECT_GE(view().xMax(), 299.0);  // the whole time span
    EXPECT_EQ(h->value(), 0);
    EXPECT_EQ(v->value(), 0);
    EXPECT_GE(scale.size(), 1);
}

TEST_F(GraphPanelTest, LineStepsMoveOnePositionAndStopAtTheEnds)
{
    const int start = h->value();
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(h->value(), start + 1);
    EXPECT_DOUBLE_EQ(view().xOffset(), start + 1);
    h->triggerAction(QAbstractSlider::SliderSingleStepSub);
    h->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(h->value(), start - 1);
    EXPECT_DOUBLE_EQ(view().xOffset(), start - 1);

    QSignalSpy scale(&panel, &GraphPanel::scaleChanged);
    const int vStart = v->value();
    const double spanY = std::trunc(view().plotHeight() * view().dbPerPixel());
    v->triggerAction(QAbstractSlider::SliderSingleStepAdd);  // one dB down
    EXPECT_EQ(v->value(), vStart + 1);
    EXPECT_DOUBLE_EQ(view().yOffset(), view().yMax() - spanY - (vStart + 1));
    EXPECT_EQ(scale.size(), 1);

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
    EXPECT_DOUBLE_EQ(view().xOffset(), xOffset);  // still dragging
    h->setSliderDown(false);
    EXPECT_DOUBLE_EQ(view().xOffset(), 20.0);
    EXPECT_EQ(h->value(), 20);
}

TEST_F(GraphPanelTest, PageStepsAndTheWheelChangeNothing)
{
    const int hValue = h->value();
    const int vValue = v->value();
    const double xOffset = view().xOffset();
    const double yOffset = view().yOffset();
    h->triggerAction(QAbstractSlider::SliderPageStepAdd);
    v->triggerAction(QAbstractSlider::SliderPageStepSub);
    QWheelEvent wheel(QPointF(5, 5), h->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(h, &wheel);
    EXPECT_EQ(h->value(), hValue);
    EXPECT_EQ(v->value(), vValue);
    EXPECT_DOUBLE_EQ(view().xOffset(), xOffset);
    EXPECT_DOUBLE_EQ(view().yOffset(), yOffset);
}

TEST_F(GraphPanelTest, ForwardsCursorAndHoverReports)
{
    QSignalSpy cursors(&panel, &GraphPanel::cursorChanged);
    QSignalSpy hovers(&panel, &GraphPanel::hovered);
    QTest::mouseDClick(graph, Qt::LeftButton, {}, QPoint(150, 100));
    QTest::mouseRelease(graph, Qt::LeftButton, {}, QPoint(150, 100));
    QTest::mouseClick(graph, Qt::LeftButton, {}, QPoint(150, 100));
    ASSERT_EQ(cursors.size(), 1);
    EXPECT_EQ(cursors.at(0).at(0).toInt(), -1);
    EXPECT_EQ(cursors.at(0).at(1).toInt(), static_cast<int>(view().sampleIndexAt(150)));
    QMouseEvent move(QEvent::MouseMove, QPointF(180, 100), graph->mapToGlobal(QPointF(180, 100)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(graph, &move);
    ASSERT_FALSE(hovers.isEmpty());
    EXPECT_EQ(hovers.last().at(0).toInt(), static_cast<int>(view().sampleIndexAt(180)));
}

}  // namespace
}  // namespace slm
