/*
 * Tests GraphView, which maps sample positions and levels to canvas pixels and turns mouse, wheel
 * and scroll-bar input into zoom, pan, cursor and hover changes. Each handler returns a
 * GraphResponse saying whether to redraw, how many scale changes to announce, and any cursor or
 * hover report. Most tests start from GraphViewTest's canvas at full scale, 20 positions over 256
 * pixels and 130 dB over 260, so expected values are exact binary fractions. Gestures are fed in
 * the order a window sends them: a press before its release, and a double-click to arm the
 * cursors. prepareRedraw grows the time span and steps a zoomed, running view forward.
 */
#include "core/graph/graph_view.h"

#include "core/samples/sample_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace slm {

// gtest looks PrintTo up next to GraphResponse's own namespace. That is why it sits in slm and
// outside the anonymous namespace, so failures print the fields instead of raw bytes.
void PrintTo(const GraphResponse& r, std::ostream* os)
{
    *os << "{redraw " << r.redraw << ", scale " << r.scaleAnnouncements;
    if (r.cursor)
        *os << ", cursor " << r.cursor->which << "@" << r.cursor->index;
    if (r.hoverIndex)
        *os << ", hover " << *r.hoverIndex;
    *os << "}";
}

namespace {

// A canvas whose plot is 256 x 260 pixels: at full scale 0.078125 samples and 0.5 dB per
// pixel, both exact in binary, so expected values need no tolerance.
constexpr int kCanvasWidth = 346;
// The plot runs from x 45 to 301 and from y 10 to 270, as sampleX(0) and levelY(0.0) and
// levelY(130.0) below show. kInsideY lies well inside that height.
constexpr int kCanvasHeight = 290;
constexpr int kInsideY = 100;

// Levels climb 40 to 89 and repeat every 50 samples, all with one time text and a rate of 1
// second.
SampleTable rampTable(std::size_t n)
{
    SampleTable t;
    for (std::size_t i = 0; i < n; ++i)
        t.append(Sample{40.0 + static_cast<double>(i % 50), "08-12-2026,04:05:00", "dBA", 0, 1.0});
    return t;
}

// A canvas x over sample i at full scale (12.8 pixels per sample); valid for i >= 1.
int xFor(int i) { return 45 + static_cast<int>(12.8 * i); }

// The helpers set only the fields named. The rest keep GraphResponse's defaults, which is also
// what a gesture with no effect returns.
GraphResponse redrawOnly()
{
    GraphResponse r;
    r.redraw = true;
    return r;
}

// In the cursor script, which = -1 reports cursor A and which = -2 reports cursor B.
GraphResponse withCursor(int which, int index, std::optional<int> hover, bool redraw = true)
{
    GraphResponse r;
    r.redraw = redraw;
    r.cursor = CursorReport{which, index};
    r.hoverIndex = hover;
    return r;
}

GraphResponse hoverOnly(int index, bool redraw)
{
    GraphResponse r;
    r.redraw = redraw;
    r.hoverIndex = index;
    return r;
}

class GraphViewTest : public ::testing::Test {
protected:
    GraphViewTest() { view.fitToCanvas(kCanvasWidth, kCanvasHeight); }
    GraphView view;
};

// 20 positions / 256 pixels = 0.078125, and 130 dB / 260 pixels = 0.5.
TEST_F(GraphViewTest, FitToCanvasSetsFullScale)
{
    EXPECT_EQ(view.plotWidth(), 256);
    EXPECT_EQ(view.plotHeight(), 260);
    EXPECT_DOUBLE_EQ(view.samplesPerPixel(), 0.078125);
    EXPECT_DOUBLE_EQ(view.dbPerPixel(), 0.5);
    EXPECT_DOUBLE_EQ(view.xMax(), 20.0);
    EXPECT_DOUBLE_EQ(view.xOffset(), 0.0);
    EXPECT_DOUBLE_EQ(view.yOffset(), 0.0);
}

// Plot width and height would be negative here. The scales must still be finite, and the span must
// still grow so the last index, 29, fits.
TEST(GraphViewCanvas, TinyCanvasKeepsFiniteScales)
{
    GraphView view;
    view.fitToCanvas(50, 20);  // narrower and lower than the margins
    EXPECT_TRUE(std::isfinite(view.samplesPerPixel()));
    EXPECT_TRUE(std::isfinite(view.dbPerPixel()));
    const SampleTable t = rampTable(30);
    view.prepareRedraw(t);
    EXPECT_GE(view.xMax(), 29.0);
}

TEST_F(GraphViewTest, MappingTruncatesTowardZero)
{
    struct Level {
        double value;
        int y;
    };
    // levelY is 10 + trunc((130 - value) / 0.5). For example, 64.9 gives 10 + trunc(130.2) = 140,
    // and 135.3 gives 10 + trunc(-10.6) = 0, not -1.
    for (const Level& c : std::vector<Level>{{0.0, 270}, {130.0, 10}, {64.9, 140}, {64.6, 140}, {-10.0, 290}, {200.0, -130}, {135.3, 0}})
        EXPECT_EQ(view.levelY(c.value), c.y) << c.value;
    // NaN lands where a hugely negative level does. That result is clamped so the int conversion
    // cannot overflow.
    EXPECT_EQ(view.levelY(std::nan("")), view.levelY(-1e300));
    EXPECT_GT(view.levelY(-1e300), 1000000);  // clamped, not overflowed

    // sampleX is 45 + trunc(i * 12.8). For example, sample 5 gives 45 + 64 = 109.
    EXPECT_EQ(view.sampleX(0), 45);
    EXPECT_EQ(view.sampleX(1), 57);  // 57.8
    EXPECT_EQ(view.sampleX(5), 109);
    EXPECT_EQ(view.cursorX(3), 83);  // 45 + trunc(38.4)

    // The nearest sample position, halves rounded up: 6.4 pixels lie between samples 0 and 1.
    EXPECT_EQ(view.sampleIndexAt(45 + 6), 0);
    // The index is (x - 45) * 0.078125 rounded with halves up. 7 pixels give 0.547, so 1. 19
    // pixels give 1.48, so 1. 20 pixels give 1.5625, so 2.
    EXPECT_EQ(view.sampleIndexAt(45 + 7), 1);
    EXPECT_EQ(view.sampleIndexAt(45 + 19), 1);
    EXPECT_EQ(view.sampleIndexAt(45 + 20), 2);
}

TEST_F(GraphViewTest, VisibleSamplesReachTwoPositionsPastTheRightEdge)
{
    // The range runs from the offset to offset + 20 + 2, capped at the table size. Scrolled to 50
    // with 30 samples, both ends clamp to 30 and the range is empty.
    EXPECT_EQ(view.visibleSamples(100), (SampleRange{0, 22}));
    EXPECT_EQ(view.visibleSamples(10), (SampleRange{0, 10}));
    view.scrollHorizontally(ScrollAction::ThumbReleased, 0, 10);
    EXPECT_EQ(view.visibleSamples(100), (SampleRange{10, 32}));
    view.scrollHorizontally(ScrollAction::ThumbReleased, 0, 50);
    EXPECT_EQ(view.visibleSamples(30), (SampleRange{30, 30}));
}

TEST(GraphViewDots, DotsAppearOnPlotsWiderThanSixtyPixelsAtFullScale)
{
    // Plot width is canvas width - 90, so 150 gives 60 pixels and no dots, while 151 gives 61
    // pixels and dots.
    for (const auto& [canvasWidth, dots] : std::vector<std::pair<int, bool>>{{150, false}, {151, true}, {1600, true}}) {
        GraphView view;
        view.fitToCanvas(canvasWidth, 200);
        EXPECT_EQ(view.showsDots(), dots) << canvasWidth;
    }
}

// ---- time span growth and the follow step ----

struct GrowthCase {
    std::size_t samples;
    int steps;
    double xMax;
};

class SpanGrowth : public ::testing::TestWithParam<GrowthCase> {};

// Each growth step multiplies xMax by 16/15 until the newest index fits. prepareRedraw returns the
// number of steps, plus one for a view's first redraw.
TEST_P(SpanGrowth, GrowsBySixteenFifteenthsWithOneAnnouncementPerStep)
{
    const GrowthCase& c = GetParam();
    GraphView view;
    view.fitToCanvas(kCanvasWidth, kCanvasHeight);
    EXPECT_EQ(view.prepareRedraw(SampleTable{}), 1);  // the first redraw in the view's life
    const SampleTable table = rampTable(c.samples);
    EXPECT_EQ(view.prepareRedraw(table), c.steps);
    EXPECT_NEAR(view.xMax(), c.xMax, 0.005);
    // samplesPerPixel is kept at xMax / plotWidth after growth.
    EXPECT_NEAR(view.samplesPerPixel() * view.plotWidth(), view.xMax(), 1e-9);
    EXPECT_EQ(view.prepareRedraw(table), 0);
    // It never shrinks here.
    EXPECT_EQ(view.prepareRedraw(rampTable(2)), 0);
    EXPECT_NEAR(view.xMax(), c.xMax, 0.005);
}

// 21 samples need index 20, which fits 20, so no step is taken. 22 need 21, so one step: 20 *
// 16/15 = 21.33. 23 need 22, so two steps: 21.33 * 16/15 = 22.76.
INSTANTIATE_TEST_SUITE_P(Sizes, SpanGrowth,
                         ::testing::Values(GrowthCase{21, 0, 20.0}, GrowthCase{22, 1, 21.33}, GrowthCase{23, 2, 22.76},
                                           GrowthCase{25, 3, 24.27}, GrowthCase{26, 4, 25.89}));

TEST_F(GraphViewTest, SpanGrowthStopsWhenTheSpanCannotGrow)
{
    // 0 * 16/15 stays 0, so the growth loop has to stop when a step does not enlarge the span.
    view.setXMax(0.0);
    view.resetZoom(kCanvasWidth, kCanvasHeight);
    view.prepareRedraw(rampTable(30));  // must return
    EXPECT_DOUBLE_EQ(view.xMax(), 0.0);
}

struct FollowCase {
    const char* name;
    bool running;
    bool pressed;
    std::size_t samples;
    bool steps;
};

class FollowStep : public ::testing::TestWithParam<FollowCase> {};

TEST_P(FollowStep, MovesOnePositionPerRedrawWhileZoomedAndRunning)
{
    // setXMax(128) with resetZoom gives 0.5 samples per pixel. The 64-pixel drag starting 20
    // pixels into the plot then shows 32 positions from 10 and leaves 0.125 samples per pixel.
    const FollowCase& c = GetParam();
    GraphView view;
    view.setXMax(128);
    view.resetZoom(kCanvasWidth, kCanvasHeight);  // 0.5 samples per pixel
    view.leftPress({65, 100}, SampleTable{});
    view.leftRelease({129, 165});  // 32 positions shown from position 10
    ASSERT_TRUE(view.zoomed());
    ASSERT_DOUBLE_EQ(view.xOffset(), 10.0);
    const double spp = view.samplesPerPixel();

    view.setRunning(c.running);
    if (c.pressed)
        view.leftPress({100, 100}, SampleTable{});
    const SampleTable table = rampTable(c.samples);
    EXPECT_EQ(view.prepareRedraw(table), (c.steps ? 1 : 0) + 1);  // + the first announcement
    EXPECT_DOUBLE_EQ(view.xOffset(), c.steps ? 11.0 : 10.0);
    // A step moves the offset by one position and sets xMax to the newest index.
    EXPECT_DOUBLE_EQ(view.xMax(), c.steps ? static_cast<double>(c.samples - 1) : 128.0);
    EXPECT_DOUBLE_EQ(view.samplesPerPixel(), spp);  // zoomed: the span never widens
}

// Stepping needs a running view, no button held, and newest index - 10 >= 32. 43 samples give 42 -
// 10 = 32 and step. 42 samples give 31 and do not.
INSTANTIATE_TEST_SUITE_P(Cases, FollowStep,
                         ::testing::Values(FollowCase{"Running", true, false, 300, true},
                                           FollowCase{"NewestJustFits", true, false, 43, true},  // 32 <= 42 - 10
                                           FollowCase{"NewestInView", true, false, 42, false},
                                           FollowCase{"Stopped", false, false, 300, false},
                                           FollowCase{"UserDragging", true, true, 300, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- zoom ----

struct ZoomCase {
    const char* name;
    CanvasPoint press;
    CanvasPoint release;
    bool zooms;
    // Expected, in multiples of the full-scale values: xOffset / spp0, spp / spp0 x 256,
    // yOffset / dbpp0, dbpp / dbpp0 x 260.
    double xOffsetPx;
    double sppPx;
    double yOffsetPx;
    double dbppPx;
};

// Each ZoomCase gives its expected values in full-scale pixels. The offsets count from the plot's
// left and bottom edges to the rectangle's left and lower sides.
class ZoomDrag : public GraphViewTest, public ::testing::WithParamInterface<ZoomCase> {};

TEST_P(ZoomDrag, ZoomsOnlyPastFivePixelsBothWaysWithTheReleaseClamped)
{
    const ZoomCase& c = GetParam();
    const SampleTable table = rampTable(20);
    const double spp0 = view.samplesPerPixel();
    const double dbpp0 = view.dbPerPixel();
    // A press inside the plot only records the button and the drag start, and asks for nothing.
    EXPECT_EQ(view.leftPress(c.press, table), GraphResponse{});
    EXPECT_TRUE(view.buttonDown());
    GraphResponse expected = redrawOnly();
    expected.scaleAnnouncements = c.zooms ? 1 : 0;
    EXPECT_EQ(view.leftRelease(c.release), expected);
    EXPECT_EQ(view.zoomed(), c.zooms);
    EXPECT_DOUBLE_EQ(view.xOffset(), c.xOffsetPx * spp0);
    EXPECT_DOUBLE_EQ(view.samplesPerPixel(), c.sppPx * spp0 / 256);
    EXPECT_DOUBLE_EQ(view.yOffset(), c.yOffsetPx * dbpp0);
    EXPECT_DOUBLE_EQ(view.dbPerPixel(), c.dbppPx * dbpp0 / 260);
    EXPECT_FALSE(view.buttonDown());
    EXPECT_FALSE(view.zoomRectVisible());
    // Release clears the drag start back to the default point.
    EXPECT_EQ(view.dragStart(), CanvasPoint{});
}

// For SixBySix, the rectangle starts 100 - 45 = 55 pixels in and its lower side is 270 - 56 = 214
// pixels above the bottom. 6 pixels become the full width and height. For ReleaseBelowPlot, y 500
// clamps to the bottom, giving offset 0 and a height of 270 - 50 = 220. For ReleaseAbovePlot, y
// -40 clamps to the top, giving 150 - 10 = 140.
INSTANTIATE_TEST_SUITE_P(
    Drags, ZoomDrag,
    ::testing::Values(ZoomCase{"SixBySix", {100, 50}, {106, 56}, true, 55, 6, 214, 6},
                      ZoomCase{"FiveAcross", {100, 50}, {105, 56}, false, 0, 256, 0, 260},
                      ZoomCase{"FiveDown", {100, 50}, {106, 55}, false, 0, 256, 0, 260},
                      ZoomCase{"PurelyHorizontal", {100, 50}, {200, 50}, false, 0, 256, 0, 260},
                      ZoomCase{"PurelyVertical", {100, 50}, {100, 150}, false, 0, 256, 0, 260},
                      ZoomCase{"UpAndLeft", {200, 150}, {100, 50}, true, 55, 100, 120, 100},
                      // Left of the plot: from the plot's left edge to the press point.
                      ZoomCase{"ReleaseLeftOfPlot", {100, 50}, {-20, 150}, true, 0, 55, 120, 100},
                      // Far right: clamped to plotWidth + 50, five pixels past the plot's edge.
                      ZoomCase{"ReleaseFarRight", {100, 50}, {1000, 150}, true, 55, 206, 120, 100},
                      ZoomCase{"ReleaseBelowPlot", {100, 50}, {200, 500}, true, 55, 100, 0, 220},
                      ZoomCase{"ReleaseAbovePlot", {100, 150}, {200, -40}, true, 55, 100, 120, 140}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GraphViewTest, PressOutsideThePlotStartsNoDrag)
{
    const SampleTable table = rampTable(20);
    // These points lie on the plot's left, right, top and bottom edges. Edges count as outside, so
    // no drag starts.
    for (const CanvasPoint p : {CanvasPoint{45, 100}, CanvasPoint{301, 100}, CanvasPoint{100, 10}, CanvasPoint{100, 270}}) {
        view.leftPress(p, table);
        EXPECT_FALSE(view.buttonDown()) << p.x << "," << p.y;
        EXPECT_EQ(view.leftRelease({p.x + 50, p.y + 50}).scaleAnnouncements, 0);
        EXPECT_FALSE(view.zoomed());
    }
}

TEST_F(GraphViewTest, DragShowsTheRectangleOnlyInsideThePlot)
{
    const SampleTable table = rampTable(20);
    view.leftPress({100, 100}, table);
    // While the pointer is outside the plot, moving neither redraws nor shows the rectangle.
    EXPECT_EQ(view.mouseMove({400, 120}, table), GraphResponse{});  // outside: nothing
    EXPECT_FALSE(view.zoomRectVisible());
    EXPECT_TRUE(view.mouseMove({150, 120}, table).redraw);
    EXPECT_TRUE(view.zoomRectVisible());
    EXPECT_EQ(view.dragEnd(), (CanvasPoint{150, 120}));
}

TEST_F(GraphViewTest, EachDirectionStopsZoomingAtItsOwnLimit)
{
    const SampleTable table = rampTable(20);
    view.leftPress({100, 50}, table);
    view.leftRelease({106, 56});  // 0.078125 -> 0.00183 samples per pixel, 0.5 -> 0.0115 dB per pixel
    // 6 * 0.078125 / 256 is at or below the limit, while 6 * 0.5 / 260 is still above it.
    ASSERT_LE(view.samplesPerPixel(), GraphView::kMinZoomScale);
    ASSERT_GT(view.dbPerPixel(), GraphView::kMinZoomScale);
    const double spp = view.samplesPerPixel();
    const double xOffset = view.xOffset();
    const double dbpp = view.dbPerPixel();

    // A second zoom leaves the time axis untouched, because that axis is at its limit. The level
    // axis still shrinks by 100 / 260, and the change is still announced.
    view.leftPress({100, 50}, table);
    EXPECT_EQ(view.leftRelease({200, 150}).scaleAnnouncements, 1);
    EXPECT_DOUBLE_EQ(view.samplesPerPixel(), spp);
    EXPECT_DOUBLE_EQ(view.xOffset(), xOffset);
    EXPECT_DOUBLE_EQ(view.dbPerPixel(), 100 * dbpp / 260);
}

TEST_F(GraphViewTest, ResetZoomReturnsToFullScaleKeepingTheSpan)
{
    // 100 samples grow xMax past 20. Resetting the zoom must keep that grown span rather than
    // return to 20.
    const SampleTable table = rampTable(100);
    view.prepareRedraw(table);
    const double xMax = view.xMax();
    view.leftPress({100, 50}, table);
    view.leftRelease({160, 150});
    ASSERT_TRUE(view.zoomed());

    GraphResponse expected = redrawOnly();
    expected.scaleAnnouncements = 1;
    EXPECT_EQ(view.resetZoom(kCanvasWidth, kCanvasHeight), expected);
    EXPECT_FALSE(view.zoomed());
    EXPECT_DOUBLE_EQ(view.xMax(), xMax);
    EXPECT_DOUBLE_EQ(view.samplesPerPixel(), xMax / 256);
    EXPECT_DOUBLE_EQ(view.dbPerPixel(), 0.5);
    EXPECT_DOUBLE_EQ(view.xOffset(), 0.0);
    EXPECT_DOUBLE_EQ(view.yOffset(), 0.0);
    EXPECT_EQ(view.horizontalScrollBar().position, 0);
    // After the reset, both scroll bars go back to position 0, and the vertical one has no range.
    EXPECT_EQ(view.verticalScrollBar(), (ScrollBarSetting{0, 0}));
}

// ---- wheel zoom, zoom steps back, panning ----
// Full scale on this canvas: 256 x 260 pixels of plot, 20/256 positions and 0.5 dB per pixel.

TEST_F(GraphViewTest, WheelZoomsTimeAroundThePointer)
{
    // Each wheel step scales samples per pixel by 0.8. The position under the pointer keeps its
    // pixel, so the new offset is position - pixel * new scale. For the middle, 10 - 128 * 0.0625
    // = 2. For two steps at the right edge, 20 - 256 * 0.05 = 7.2.
    const struct {
        int x;
        int steps;
        double samplesPerPixel;
        double xOffset;
    } cases[] = {
        {45 + 128, 1, 0.0625, 2.0},   // position 10 stays in the middle
        {45, 1, 0.0625, 0.0},         // the left edge stays
        {45 + 256, 2, 0.05, 7.2},     // position 20 stays at the right edge
        {400, 1, 0.0625, 4.0},        // right of the plot: as at its right edge
    };
    for (const auto& c : cases) {
        GraphView v;
        v.fitToCanvas(kCanvasWidth, kCanvasHeight);
        GraphResponse expected = redrawOnly();
        expected.scaleAnnouncements = 1;
        EXPECT_EQ(v.wheelZoom({c.x, 100}, c.steps, false), expected) << c.x;
        EXPECT_DOUBLE_EQ(v.samplesPerPixel(), c.samplesPerPixel) << c.x;
        EXPECT_DOUBLE_EQ(v.xOffset(), c.xOffset) << c.x;
        EXPECT_DOUBLE_EQ(v.dbPerPixel(), 0.5);
        EXPECT_DOUBLE_EQ(v.yOffset(), 0.0);
        EXPECT_TRUE(v.zoomed());
    }
}

TEST_F(GraphViewTest, CtrlWheelZoomsLevelsAroundThePointer)
{
    // y = 140 shows 65 dB; it stays there.
    view.wheelZoom({100, 140}, 1, true);
    // 0.5 * 0.8 = 0.4, and the offset is 65 - 130 * 0.4 = 13, so y = 140 still shows 65 dB.
    EXPECT_DOUBLE_EQ(view.dbPerPixel(), 0.4);
    EXPECT_DOUBLE_EQ(view.yOffset(), 13.0);
    EXPECT_DOUBLE_EQ(view.samplesPerPixel(), 20.0 / 256);
    view.wheelZoom({100, 140}, 1, true);
    EXPECT_DOUBLE_EQ(view.dbPerPixel(), 0.32);
    EXPECT_DOUBLE_EQ(view.yOffset(), 65 - 130 * 0.32);
}

TEST_F(GraphViewTest, WheelStopsAtFullScaleAndAtTheSmallestScale)
{
    // Zooming out at full scale, or by zero steps, changes nothing and asks for nothing.
    EXPECT_EQ(view.wheelZoom({100, 100}, -1, false), GraphResponse{});  // already full scale
    EXPECT_EQ(view.wheelZoom({100, 100}, -3, true), GraphResponse{});
    EXPECT_EQ(view.wheelZoom({100, 100}, 0, false), GraphResponse{});
    EXPECT_FALSE(view.zoomed());

    // 100 steps stop at kMinZoomScale instead of going below it. One more step then has no effect.
    view.wheelZoom({100, 100}, 100, false);
    EXPECT_DOUBLE_EQ(view.samplesPerPixel(), GraphView::kMinZoomScale);
    EXPECT_EQ(view.wheelZoom({100, 100}, 1, false), GraphResponse{});

    // All the way out again: full scale from the start, unzoomed, nothing left to step back.
    view.wheelZoom({45 + 256, 100}, -100, false);
    EXPECT_DOUBLE_EQ(view.samplesPerPixel(), 20.0 / 256);
    EXPECT_DOUBLE_EQ(view.xOffset(), 0.0);
    EXPECT_FALSE(view.zoomed());
    EXPECT_EQ(view.zoomSteps(), 0u);
}

TEST_F(GraphViewTest, ZoomBackStepsThroughDragAndWheelZoomsToFullScale)
{
    const SampleTable table = rampTable(20);
    view.leftPress({77, 50}, table);
    view.leftRelease({141, 180});  // 64 x 130 pixels from position 2.5, 45 dB
    const double dragSpp = view.samplesPerPixel();
    const double dragX = view.xOffset();
    const double dragY = view.yOffset();
    // The drag is 64 pixels wide, a quarter of the plot, so the scale is a quarter of full scale.
    ASSERT_DOUBLE_EQ(dragSpp, 20.0 / 256 / 4);
    view.wheelZoom({100, 100}, 2, false);
    // The wheel call adds one entry although it turns two notches.
    ASSERT_EQ(view.zoomSteps(), 2u);

    GraphResponse expected = redrawOnly();
    expected.scaleAnnouncements = 1;
    // Each zoomBack restores the previous zoom in turn, and announces the scale change. When
    // nothing is left, it returns an empty response.
    EXPECT_EQ(view.zoomBack(), expected);
    EXPECT_DOUBLE_EQ(view.samplesPerPixel(), dragSpp);
    EXPECT_DOUBLE_EQ(view.xOffset(), dragX);
    EXPECT_DOUBLE_EQ(view.yOffset(), dragY);
    EXPECT_TRUE(view.zoomed());
    EXPECT_EQ(view.zoomBack(), expected);
    EXPECT_DOUBLE_EQ(view.samplesPerPixel(), 20.0 / 256);
    EXPECT_DOUBLE_EQ(view.dbPerPixel(), 0.5);
    EXPECT_DOUBLE_EQ(view.xOffset(), 0.0);
    EXPECT_FALSE(view.zoomed());
    EXPECT_EQ(view.zoomBack(), GraphResponse{});

    // "UnDo Zoom" forgets the steps.
    view.wheelZoom({100, 100}, 1, false);
    view.resetZoom(kCanvasWidth, kCanvasHeight);
    EXPECT_EQ(view.zoomBack(), GraphResponse{});
}

TEST_F(GraphViewTest, PanningFollowsThePointerInsideTheSpan)
{
    // At full scale the whole span is already visible, so panning cannot move.
    view.panPress({100, 100});
    EXPECT_EQ(view.panMove({50, 50}), GraphResponse{});  // full scale: nowhere to go
    view.panRelease();

    // After the wheel zoom, 16 positions are shown from position 2. After the Ctrl wheel zoom, 104
    // dB are shown from 13.
    view.wheelZoom({45 + 128, 140}, 1, false);  // 16 positions from 2
    view.wheelZoom({45 + 128, 140}, 1, true);   // 104 dB from 13
    view.panPress({100, 100});
    EXPECT_TRUE(view.panning());
    GraphResponse expected = redrawOnly();
    expected.scaleAnnouncements = 1;
    // Moving 16 pixels right shows earlier positions: 2 - 16 * 0.0625 = 1. Moving 10 pixels up
    // lowers the level offset: 13 - 10 * 0.4 = 9.
    EXPECT_EQ(view.panMove({116, 90}), expected);
    EXPECT_DOUBLE_EQ(view.xOffset(), 2 - 16 * 0.0625);
    EXPECT_DOUBLE_EQ(view.yOffset(), 13 - 10 * 0.4);
    view.panMove({500, 0});  // far right and up: the start of the span, the lowest levels
    EXPECT_DOUBLE_EQ(view.xOffset(), 0.0);
    EXPECT_DOUBLE_EQ(view.yOffset(), 0.0);
    // Offsets clamp to 20 - 16 = 4 positions and 130 - 104 = 26 dB.
    view.panMove({-500, 600});  // the end of the span, the top of the levels
    EXPECT_DOUBLE_EQ(view.xOffset(), 4.0);
    EXPECT_DOUBLE_EQ(view.yOffset(), 130 - 104.0);
    view.panRelease();
    EXPECT_FALSE(view.panning());
    EXPECT_EQ(view.panMove({0, 0}), GraphResponse{});
}

// ---- cursors and hover ----

enum class Gesture { DoubleClick, Press, Release, Move, RightRelease };

struct Step {
    Gesture gesture;
    CanvasPoint point;
    GraphResponse response;
    int state;
    int cursorA;
    int cursorB;
};

TEST_F(GraphViewTest, CursorGesturesFollowTheStateMachine)
{
    const SampleTable table = rampTable(20);
    // State 2 waits for cursor A, 1 waits for B, and 0 means none is pending. A press that places
    // a cursor reports it without a redraw, and every release redraws. Moves preview only the
    // cursor being placed. At index 0 a move reports the preview but no hover. A right release
    // clears both cursors.
    const std::vector<Step> script = {
        {Gesture::DoubleClick, {xFor(4), kInsideY}, {}, 2, -1, -1},
        {Gesture::Release, {xFor(4), kInsideY}, redrawOnly(), 2, -1, -1},
        {Gesture::Press, {300, kInsideY}, {}, 2, -1, -1},  // index 20: past the table
        {Gesture::Release, {300, kInsideY}, redrawOnly(), 2, -1, -1},
        {Gesture::Move, {xFor(3), kInsideY}, withCursor(-1, 3, 3), 2, -1, -1},  // preview only
        {Gesture::Move, {46, kInsideY}, withCursor(-1, 0, std::nullopt), 2, -1, -1},
        {Gesture::Press, {xFor(5), kInsideY}, withCursor(-1, 5, std::nullopt, false), 1, 5, -1},
        {Gesture::Release, {xFor(5), kInsideY}, redrawOnly(), 1, 5, -1},
        {Gesture::Move, {xFor(4), kInsideY}, hoverOnly(4, true), 1, 5, -1},  // no preview left of A
        {Gesture::Move, {xFor(5), kInsideY}, hoverOnly(5, true), 1, 5, -1},  // nor at A
        {Gesture::Move, {xFor(8), kInsideY}, withCursor(-2, 8, 8), 1, 5, -1},
        {Gesture::Press, {xFor(5), kInsideY}, {}, 1, 5, -1},  // B at A: ignored
        {Gesture::Release, {xFor(5), kInsideY}, redrawOnly(), 1, 5, -1},
        {Gesture::Press, {xFor(2), kInsideY}, {}, 1, 5, -1},  // B left of A: ignored
        {Gesture::Release, {xFor(2), kInsideY}, redrawOnly(), 1, 5, -1},
        {Gesture::Press, {xFor(9), kInsideY}, withCursor(-2, 9, std::nullopt, false), 0, 5, 9},
        {Gesture::Release, {xFor(9), kInsideY}, redrawOnly(), 0, 5, 9},
        {Gesture::Move, {xFor(7), kInsideY}, hoverOnly(7, false), 0, 5, 9},
        {Gesture::DoubleClick, {20, kInsideY}, {}, 0, 5, 9},  // outside the plot
        {Gesture::RightRelease, {20, kInsideY}, redrawOnly(), 0, -1, -1},
        {Gesture::DoubleClick, {xFor(4), kInsideY}, {}, 2, -1, -1},
        {Gesture::Press, {xFor(6), kInsideY}, withCursor(-1, 6, std::nullopt, false), 1, 6, -1},
        {Gesture::DoubleClick, {xFor(4), kInsideY}, {}, 2, -1, -1},  // re-arms from any state
    };
    // Each step is checked for its response and for the cursor state and positions afterwards. The
    // step number identifies a failure.
    for (std::size_t i = 0; i < script.size(); ++i) {
        const Step& s = script[i];
        GraphResponse r;
        switch (s.gesture) {
        case Gesture::DoubleClick: r = view.leftDoubleClick(s.point); break;
        case Gesture::Press: r = view.leftPress(s.point, table); break;
        case Gesture::Release: r = view.leftRelease(s.point); break;
        case Gesture::Move: r = view.mouseMove(s.point, table); break;
        case Gesture::RightRelease: r = view.rightRelease(); break;
        }
        EXPECT_EQ(r, s.response) << "step " << i;
        EXPECT_EQ(view.cursorState(), s.state) << "step " << i;
        EXPECT_EQ(view.cursorA(), s.cursorA) << "step " << i;
        EXPECT_EQ(view.cursorB(), s.cursorB) << "step " << i;
    }
}

TEST_F(GraphViewTest, TheClickThatPlacesCursorBThenDragsZooms)
{
    const SampleTable table = rampTable(20);
    view.leftDoubleClick({xFor(4), kInsideY});
    view.leftPress({xFor(2), kInsideY}, table);
    view.leftRelease({xFor(2), kInsideY});
    // The press that places B also sets the button down. A drag from it therefore zooms, and B
    // stays at 9.
    ASSERT_TRUE(view.leftPress({xFor(9), kInsideY}, table).cursor.has_value());
    EXPECT_EQ(view.cursorState(), 0);
    EXPECT_TRUE(view.buttonDown());
    view.mouseMove({xFor(9) + 20, kInsideY + 40}, table);
    EXPECT_TRUE(view.zoomRectVisible());
    EXPECT_EQ(view.leftRelease({xFor(9) + 20, kInsideY + 40}).scaleAnnouncements, 1);
    EXPECT_TRUE(view.zoomed());
    EXPECT_EQ(view.cursorB(), 9);
}

TEST_F(GraphViewTest, CursorPreviewLineOnlyWhileArmedAndInBounds)
{
    const SampleTable table = rampTable(20);
    view.leftDoubleClick({xFor(4), kInsideY});
    EXPECT_FALSE(view.cursorPreviewVisible());  // hoverPoint was reset
    view.mouseMove({xFor(4), kInsideY}, table);
    EXPECT_TRUE(view.cursorPreviewVisible());
    view.mouseMove({xFor(4), 265}, table);  // inside the plot, but below plotHeight
    EXPECT_FALSE(view.cursorPreviewVisible());
    view.rightRelease();
    EXPECT_FALSE(view.cursorPreviewVisible());
}

// Clearing the cursors also resets the hover point to the default point.
TEST_F(GraphViewTest, ClearCursorsNeedsNoRedraw)
{
    const SampleTable table = rampTable(20);
    view.leftDoubleClick({xFor(4), kInsideY});
    view.leftPress({xFor(3), kInsideY}, table);
    view.clearCursors();
    EXPECT_EQ(view.cursorState(), 0);
    EXPECT_EQ(view.cursorA(), -1);
    EXPECT_EQ(view.hoverPoint(), CanvasPoint{});
}

TEST_F(GraphViewTest, HoverReportsEverySampleButTheFirst)
{
    const SampleTable table = rampTable(10);
    struct Case {
        CanvasPoint p;
        std::optional<int> hover;
    };
    // y 10 is the plot's top edge, where no hover is reported. 269 is the last row inside, where
    // one is.
    const std::vector<Case> cases = {
        {{46, kInsideY}, std::nullopt},  // index 0
        {{xFor(1), kInsideY}, 1},
        {{xFor(9), kInsideY}, 9},
        {{xFor(10), kInsideY}, std::nullopt},  // past the table
        {{45, kInsideY}, std::nullopt},        // on the plot's edge
        {{xFor(3), 10}, std::nullopt},
        {{xFor(3), 269}, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view.mouseMove(c.p, table).hoverIndex, c.hover) << c.p.x << "," << c.p.y;
}

// ---- scroll bars ----

struct ScrollCase {
    const char* name;
    bool vertical;
    ScrollAction action;
    int position;
    int thumb;
    std::optional<int> newPosition;
    double offset;
};

class Scrolling : public ::testing::TestWithParam<ScrollCase> {
protected:
    // The fixture uses the same zoom as the follow-step tests: 32 of 128 positions from 10, and
    // 32.5 of 130 dB from 52.5 dB.
    Scrolling()
    {
        view.setXMax(128);
        view.resetZoom(kCanvasWidth, kCanvasHeight);
        view.leftPress({65, 100}, SampleTable{});
        view.leftRelease({129, 165});
    }
    GraphView view;
};

TEST_P(Scrolling, LineStepsStopAtBothEndsAndOnlyTheReleasedThumbMoves)
{
    // 32 of 128 positions shown from position 10; 32.5 of 130 dB shown from 52.5 dB.
    ASSERT_EQ(view.horizontalScrollBar(), (ScrollBarSetting{96, 10}));
    // The horizontal bar's range is 128 - 32 = 96, with position 10. The vertical position counts
    // from the top: 130 - 52.5 - 32.5 = 45.
    ASSERT_EQ(view.verticalScrollBar(), (ScrollBarSetting{98, 45}));
    const ScrollCase& c = GetParam();
    if (c.vertical) {
        EXPECT_EQ(view.scrollVertically(c.action, c.position, c.thumb), c.newPosition);
        EXPECT_DOUBLE_EQ(view.yOffset(), c.offset);
        if (c.newPosition) {
            EXPECT_EQ(view.verticalScrollBar().position, *c.newPosition);
        }
    } else {
        EXPECT_EQ(view.scrollHorizontally(c.action, c.position, c.thumb), c.newPosition);
        EXPECT_DOUBLE_EQ(view.xOffset(), c.offset);
    }
}

// Horizontal offset equals the new position. Line steps move one position, and page steps move 32,
// clamped to 0 and 96: 10 + 32 = 42, and 80 + 32 becomes 96. Vertically, each offset in these
// cases is 98 minus the new position. For example, PageUp gives 45 - 32 = 13 and an offset of 85.
// Other actions return no position and leave the offset as it was.
INSTANTIATE_TEST_SUITE_P(
    Actions, Scrolling,
    ::testing::Values(ScrollCase{"LineLeft", false, ScrollAction::LineBack, 10, 0, 9, 9},
                      ScrollCase{"LineLeftAtStart", false, ScrollAction::LineBack, 0, 0, 0, 0},
                      ScrollCase{"LineRight", false, ScrollAction::LineForward, 10, 0, 11, 11},
                      ScrollCase{"LineRightAtEnd", false, ScrollAction::LineForward, 96, 0, 96, 96},
                      ScrollCase{"ThumbLeft", false, ScrollAction::ThumbReleased, 10, 50, 50, 50},
                      ScrollCase{"Tracking", false, ScrollAction::Other, 10, 50, std::nullopt, 10},
                      ScrollCase{"PageLeft", false, ScrollAction::PageBack, 10, 0, 0, 0},
                      ScrollCase{"PageRight", false, ScrollAction::PageForward, 10, 0, 42, 42},
                      ScrollCase{"PageRightNearTheEnd", false, ScrollAction::PageForward, 80, 0, 96, 96},
                      ScrollCase{"PageUp", true, ScrollAction::PageBack, 45, 0, 13, 85},
                      ScrollCase{"PageDown", true, ScrollAction::PageForward, 45, 0, 77, 21},
                      ScrollCase{"PageDownNearTheBottom", true, ScrollAction::PageForward, 90, 0, 98, 0},
                      ScrollCase{"LineUp", true, ScrollAction::LineBack, 45, 0, 44, 54},
                      ScrollCase{"LineUpAtTop", true, ScrollAction::LineBack, 0, 0, 0, 98},
                      ScrollCase{"LineDown", true, ScrollAction::LineForward, 45, 0, 46, 52},
                      ScrollCase{"LineDownAtBottom", true, ScrollAction::LineForward, 98, 0, 98, 0},
                      ScrollCase{"ThumbUpDown", true, ScrollAction::ThumbReleased, 45, 20, 20, 78},
                      ScrollCase{"VerticalOther", true, ScrollAction::Other, 45, 20, std::nullopt, 52.5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace slm
