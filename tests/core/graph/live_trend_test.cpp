#include "core/graph/live_trend.h"

#include <gtest/gtest.h>

namespace slm {
namespace {

// A 600 x 300 pixel plot: one pixel per second of the ten minutes, 130/300 dB per pixel.
GraphView plot()
{
    GraphView v;
    v.fitToCanvas(600 + 90, 300 + 30);
    return v;
}

constexpr std::int64_t kNow = 5'000'000;

TEST(LiveTrend, KeepsTenMinutesAndStartsOverWhenTheClockGoesBack)
{
    LiveTrend t;
    t.add(kNow - 600'000, 40.0);
    t.add(kNow - 1, 41.0);
    t.add(kNow, 42.0);
    EXPECT_EQ(t.points().size(), 3u);  // exactly ten minutes old: kept
    t.add(kNow + 1, 43.0);
    ASSERT_EQ(t.points().size(), 3u);
    EXPECT_EQ(t.points().front(), (LiveTrend::Point{kNow - 1, 41.0}));
    t.add(kNow - 10, 44.0);
    EXPECT_EQ(t.points().size(), 1u);
}

TEST(LiveTrend, NowAtTheRightEdgeTenMinutesAgoAtTheLeft)
{
    LiveTrend t;
    t.add(kNow - 600'000, 65.0);  // x 45, y 310 - 65 * 300 / 130 = 160
    t.add(kNow - 300'000, 0.0);   // x 345, the bottom edge
    t.add(kNow, 130.0);           // x 645, the top edge
    EXPECT_EQ(trendPolyline(t, kNow, plot()), (std::vector<CanvasPoint>{{45, 160}, {345, 310}, {645, 10}}));
    // Two and a half minutes later the first point has gone off the left edge.
    EXPECT_EQ(trendPolyline(t, kNow + 150'000, plot()), (std::vector<CanvasPoint>{{195, 310}, {495, 10}}));
}

TEST(LiveTrend, OneColumnKeepsItsFirstExtremesAndLast)
{
    LiveTrend t;
    // Five readings within one second (one pixel column), then one in the next column.
    for (const auto& [ms, level] : {std::pair{0, 52.0}, {200, 91.0}, {400, 26.0}, {600, 52.0}, {800, 39.0}})
        t.add(kNow - 2'000 + ms, level);
    t.add(kNow - 1'000, 39.0);
    const int x = 45 + 598;
    EXPECT_EQ(trendPolyline(t, kNow, plot()),
              (std::vector<CanvasPoint>{{x, 190}, {x, 100}, {x, 250}, {x, 220}, {x + 1, 220}}));
}

TEST(LiveTrend, AxisLabels)
{
    const char* expected[] = {"-10 min", "-8 min", "-6 min", "-4 min", "-2 min", "now"};
    for (int k = 0; k <= 5; ++k)
        EXPECT_EQ(trendAxisLabel(k), expected[k]);
}

}  // namespace
}  // namespace slm
