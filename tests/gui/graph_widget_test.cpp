/*
 * Tests GraphWidget painting and mouse handling on a 346 x 290 canvas: the plot, frame, axis and
 * curve colours, a curve cut off by the margins, cursors placed by a double click and two clicks
 * and cleared by a right click, cursors kept only on the table they were placed on, a drag zoom
 * and its reset, the queued time-format warning once per table shown, and painting at a device
 * pixel ratio of 2. The fixture shows an exposed widget and closes any message box the widget
 * still owns.
 */
#include "gui/graph/graph_widget.h"

#include "core/common/local_time.h"
#include "core/graph/graph_view.h"
#include "core/samples/sample_table.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace slm {
namespace {

// A 346 x 290 canvas: plot 256 x 260 pixels, at full scale 12.8 pixels per sample and
// 2 pixels per dB, the plot's bottom edge (0 dB) at y = 270.
constexpr int kWidth = 346;
constexpr int kHeight = 290;
// A row inside the plot, for clicks that place cursors.
constexpr int kInsideY = 100;

SampleTable levelTable(std::size_t n, double level, const std::string& text = {})
{
    // Samples are a second apart unless text is given; then every sample carries that text as its
    // time, as the time-format test needs.
    const WallSeconds t0 = *fromLocalTime({2026, 12, 8, 4, 5, 0});
    SampleTable t;
    for (std::size_t i = 0; i < n; ++i)
        t.append(Sample{level, text.empty() ? formatSampleTime(toLocalTime(t0 + static_cast<WallSeconds>(i))) : text, "dBA", 0, 1.0});
    return t;
}

// Truncated: sample 6 lands at 45 + 76.8, that is x = 121.
int xFor(int i) { return 45 + static_cast<int>(12.8 * i); }

QColor pixel(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// The pointer moves with no button held (QTest would only move the cursor).
void hoverTo(QWidget* widget, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, widget->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

class GraphWidgetTest : public ::testing::Test {
protected:
    GraphWidgetTest()
    {
        widget = std::make_unique<GraphWidget>();
        widget->resize(kWidth, kHeight);
        widget->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
    }
    ~GraphWidgetTest() override
    {
        // Message boxes parented to the widget are closed, so none is left open after the test.
        for (QMessageBox* box : widget->findChildren<QMessageBox*>())
            box->close();
    }

    QImage grab() { return widget->grab().toImage(); }

    std::unique_ptr<GraphWidget> widget;
};

TEST_F(GraphWidgetTest, PaintsThePlotInsideAndTheFrameAround)
{
    const SampleTable table = levelTable(20, 66.0);  // y = 270 - 132 = 138
    widget->fitToCanvas(table);
    ASSERT_EQ(widget->view().plotWidth(), 256);
    QImage image = grab();
    EXPECT_EQ(pixel(image, 50, 15), QColor(0, 100, 100));
    EXPECT_EQ(pixel(image, 200, 200), QColor(0, 100, 100));
    EXPECT_EQ(pixel(image, 100, 138), QColor(0, 0, 255));  // the curve
    // 12.8 pixels per sample: each sample also gets a dot (sample 6 at x 121).
    EXPECT_EQ(pixel(image, 120, 136), QColor(0, 0, 255));
    // x 115 lies between the dots of samples 5 and 6, so the pixel above the flat curve shows the
    // plot colour.
    EXPECT_EQ(pixel(image, 115, 136), QColor(0, 100, 100));
    // One point in each margin and corner must show the frame colour.
    for (const QPoint& p : {QPoint(5, 5), QPoint(20, 150), QPoint(330, 150), QPoint(150, 273), QPoint(340, 285)})
        EXPECT_EQ(pixel(image, p.x(), p.y()), QColor(170, 175, 195)) << p.x() << "," << p.y();
    EXPECT_EQ(pixel(image, 45, 200), QColor(100, 0, 100));  // the left axis

    // In this initialiser the first colour fills the plot and the third draws the curve.
    widget->setColors(GraphColors{{10, 20, 30}, {255, 0, 255}, {200, 0, 0}});
    image = grab();
    EXPECT_EQ(pixel(image, 200, 200), QColor(10, 20, 30));
    EXPECT_EQ(pixel(image, 100, 138), QColor(200, 0, 0));
}

TEST_F(GraphWidgetTest, CurveOutsideThePlotIsCutOffByTheMargins)
{
    // A 200 dB level sits above the plot's top edge and -50 dB below its bottom edge.
    SampleTable table = levelTable(10, 200.0);  // above the plot's top
    table.append(levelTable(10, -50.0).samples());  // below its bottom
    widget->fitToCanvas(table);
    const QImage image = grab();
    // No curve pixel may appear in the left or right margin columns, nor in the top or bottom
    // margin rows.
    for (int y = 0; y < kHeight; ++y) {
        for (const int x : {10, 330}) {
            ASSERT_NE(pixel(image, x, y), QColor(0, 0, 255)) << x << "," << y;
        }
    }
    for (int x = 0; x < kWidth; ++x) {
        ASSERT_NE(pixel(image, x, 5), QColor(0, 0, 255)) << x;
        ASSERT_NE(pixel(image, x, 280), QColor(0, 0, 255)) << x;
    }
}

TEST_F(GraphWidgetTest, DoubleClickThenCursorAThenCursorB)
{
    const SampleTable table = levelTable(20, 60.0);
    widget->fitToCanvas(table);
    QSignalSpy cursors(widget.get(), &GraphWidget::cursorChanged);
    QSignalSpy hovers(widget.get(), &GraphWidget::hovered);

    QTest::mouseDClick(widget.get(), Qt::LeftButton, {}, QPoint(xFor(4), kInsideY));
    QTest::mouseRelease(widget.get(), Qt::LeftButton, {}, QPoint(xFor(4), kInsideY));
    // A double click leaves the view in cursor state 2.
    EXPECT_EQ(widget->view().cursorState(), 2);
    hoverTo(widget.get(), QPoint(xFor(3), kInsideY));  // preview of A
    QTest::mouseClick(widget.get(), Qt::LeftButton, {}, QPoint(xFor(5), kInsideY));
    hoverTo(widget.get(), QPoint(xFor(8), kInsideY));  // preview of B
    QTest::mouseClick(widget.get(), Qt::LeftButton, {}, QPoint(xFor(2), kInsideY));  // left of A: ignored
    QTest::mouseClick(widget.get(), Qt::LeftButton, {}, QPoint(xFor(9), kInsideY));

    QList<QPair<int, int>> got;
    for (const QList<QVariant>& args : cursors)
        got.append({args.at(0).toInt(), args.at(1).toInt()});
    // Hover previews report too: -1 marks cursor A and -2 cursor B; the click at sample 2, left of
    // A, reports nothing.
    const QList<QPair<int, int>> expected = {{-1, 3}, {-1, 5}, {-2, 8}, {-2, 9}};
    EXPECT_EQ(got, expected);
    ASSERT_GE(hovers.size(), 2);
    EXPECT_EQ(hovers.at(0).at(0).toInt(), 3);
    EXPECT_EQ(hovers.at(1).at(0).toInt(), 8);
    EXPECT_EQ(widget->view().cursorA(), 5);
    EXPECT_EQ(widget->view().cursorB(), 9);

    // Both cursor lines are painted in their colours.
    const QImage image = grab();
    // Each cursor line is checked one pixel left of cursorX(), in its own colour.
    EXPECT_EQ(pixel(image, widget->view().cursorX(5) - 1, 200), QColor(110, 30, 200));
    EXPECT_EQ(pixel(image, widget->view().cursorX(9) - 1, 200), QColor(0, 255, 0));

    cursors.clear();
    // A right click, even in the margin, clears both cursors and the cursor state.
    QTest::mouseClick(widget.get(), Qt::RightButton, {}, QPoint(20, 20));
    EXPECT_EQ(widget->view().cursorA(), -1);
    EXPECT_EQ(widget->view().cursorB(), -1);
    EXPECT_EQ(widget->view().cursorState(), 0);
    EXPECT_TRUE(cursors.isEmpty());  // the owner is not told
}

TEST_F(GraphWidgetTest, CursorsStayWithTheTableTheyWerePlacedOn)
{
    SampleTable table = levelTable(20, 60.0);
    widget->fitToCanvas(table);
    QTest::mouseDClick(widget.get(), Qt::LeftButton, {}, QPoint(xFor(4), kInsideY));
    QTest::mouseRelease(widget.get(), Qt::LeftButton, {}, QPoint(xFor(4), kInsideY));
    QTest::mouseClick(widget.get(), Qt::LeftButton, {}, QPoint(xFor(5), kInsideY));
    ASSERT_EQ(widget->view().cursorA(), 5);

    // The same table growing keeps them.
    table.append(table.back());
    // The same table object grown by one sample keeps cursor A at 5.
    widget->redraw(table);
    EXPECT_EQ(widget->view().cursorA(), 5);

    // Another table of the same shape: no cursor line on it.
    const SampleTable other = levelTable(21, 60.0);
    // A different table of 21 samples, same levels, drops the cursor, and its line is no longer
    // painted.
    widget->redraw(other);
    EXPECT_EQ(widget->view().cursorA(), -1);
    EXPECT_NE(pixel(grab(), widget->view().cursorX(5) - 1, 200), QColor(110, 30, 200));
}

TEST_F(GraphWidgetTest, DragZoomsAndResetZoomReturnsToFullScale)
{
    const SampleTable table = levelTable(100, 60.0);
    widget->fitToCanvas(table);
    QSignalSpy scale(widget.get(), &GraphWidget::scaleChanged);
    const double xMax = widget->view().xMax();
    ASSERT_GE(xMax, 99.0);

    QTest::mousePress(widget.get(), Qt::LeftButton, {}, QPoint(100, 60));
    QTest::mouseMove(widget.get(), QPoint(160, 200));
    // The zoom rectangle shows while the button is still down.
    EXPECT_TRUE(widget->view().zoomRectVisible());
    QTest::mouseRelease(widget.get(), Qt::LeftButton, {}, QPoint(160, 200));
    EXPECT_TRUE(widget->view().zoomed());
    EXPECT_EQ(scale.size(), 1);
    EXPECT_LT(widget->view().samplesPerPixel(), xMax / 256);

    widget->resetZoom();
    EXPECT_FALSE(widget->view().zoomed());
    // Full scale is xMax over the 256-pixel plot width and 0.5 dB per pixel, that is 130 dB over
    // 260 pixels.
    EXPECT_DOUBLE_EQ(widget->view().samplesPerPixel(), xMax / 256);
    EXPECT_DOUBLE_EQ(widget->view().dbPerPixel(), 0.5);
    EXPECT_DOUBLE_EQ(widget->view().xOffset(), 0.0);
    EXPECT_EQ(scale.size(), 2);
}

TEST_F(GraphWidgetTest, TimeFormatMessageOncePerTableShownAndNeverFromAPaint)
{
    SampleTable table = levelTable(10, 60.0, "garbage");
    QSignalSpy wrong(widget.get(), &GraphWidget::timeFormatWrong);
    // Checks the text of every box the widget owns and counts the visible ones.
    auto boxes = [this] {
        int n = 0;
        for (QMessageBox* box : widget->findChildren<QMessageBox*>()) {
            EXPECT_EQ(box->text(), "Time Format is wrong!");
            n += box->isVisible();
        }
        return n;
    };

    widget->fitToCanvas(table);
    widget->redraw(table);
    grab();
    EXPECT_EQ(wrong.size(), 0);  // queued: not from inside the redraw or the paint
    QApplication::processEvents();
    EXPECT_EQ(wrong.size(), 1);
    EXPECT_EQ(boxes(), 1);

    // Growing the same table and repainting it must not warn again.
    for (int i = 0; i < 5; ++i) {
        table.append(Sample{60.0, "garbage", "dBA", 0, 1.0});
        widget->redraw(table);
        grab();
    }
    QApplication::processEvents();
    EXPECT_EQ(wrong.size(), 1);

    widget->fitToCanvas(table);  // the table shown anew
    QApplication::processEvents();
    EXPECT_EQ(wrong.size(), 2);

    table.clear();  // emptied and refilled: another table
    table.append(levelTable(10, 60.0, "garbage").samples());
    widget->redraw(table);
    QApplication::processEvents();
    EXPECT_EQ(wrong.size(), 3);

    const SampleTable good = levelTable(10, 60.0);
    // A table with readable times brings no warning.
    widget->fitToCanvas(good);
    QApplication::processEvents();
    EXPECT_EQ(wrong.size(), 3);
}

TEST_F(GraphWidgetTest, RendersAtTheDevicePixelRatio)
{
    const SampleTable table = levelTable(20, 66.0);
    widget->fitToCanvas(table);
    // The image has twice the pixels and ratio 2, so logical (100, 138) is device (200, 276) and
    // logical (200, 200) is device (400, 400).
    QImage image(kWidth * 2, kHeight * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2.0);
    QPainter painter(&image);
    EXPECT_TRUE(widget->paintGraph(painter));
    painter.end();
    EXPECT_EQ(image.pixelColor(400, 400), QColor(0, 100, 100));
    EXPECT_EQ(image.pixelColor(10, 10), QColor(170, 175, 195));
    EXPECT_EQ(image.pixelColor(2 * 100, 2 * 138), QColor(0, 0, 255));
}

}  // namespace
}  // namespace slm
