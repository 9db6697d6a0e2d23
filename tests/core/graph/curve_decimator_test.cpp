/*
 * Tests MinMaxPyramid range queries against a plain scan, and CurveDecimator's reduction of a
 * table to vertical spans per pixel column plus links between them, at the positions GraphView
 * maps samples to. Tables come from fixed values or seeded normal noise, so every run sees the
 * same data. fullScaleView fits a 1600 x 600 canvas and calls prepareRedraw, so the view's span
 * covers the table before curve() is asked for it. The last test reuses one decimator after each
 * kind of table change and compares its result with a fresh decimator's.
 */
#include "core/graph/curve_decimator.h"

#include "core/graph/graph_view.h"
#include "core/graph/min_max_pyramid.h"
#include "core/samples/sample_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace slm {
namespace {

TEST(MinMaxPyramid, AgreesWithAScanOverEveryRangeWhileGrowing)
{
    // A fixed seed makes a failing size and range reproducible.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> level(20.0, 130.0);
    std::uniform_int_distribution<int> pick(0, 1 << 30);
    MinMaxPyramid pyramid;
    std::vector<double> values;
    // Sizes around the block boundaries of the first three levels.
    for (std::size_t size : {1, 2, 15, 16, 17, 31, 32, 33, 255, 256, 257, 4095, 4096, 4097, 9000}) {
        while (values.size() < size) {
            values.push_back(level(rng));
            pyramid.append(values.back());
        }
        // Up to 64 values, q / size and q % size enumerate all size * size pairs. For example,
        // size 16 gives 256 queries. Larger sizes check 3000 random pairs instead.
        const std::size_t queries = size <= 64 ? size * size : 3000;
        for (std::size_t q = 0; q < queries; ++q) {
            std::size_t a = size <= 64 ? q / size : static_cast<std::size_t>(pick(rng)) % size;
            std::size_t b = size <= 64 ? q % size : static_cast<std::size_t>(pick(rng)) % size;
            if (a > b)
                std::swap(a, b);
            const auto [lo, hi] = std::minmax_element(values.begin() + a, values.begin() + b + 1);
            // range takes an exclusive end, hence b + 1. The swap above keeps a <= b, so the range
            // is never empty.
            const MinMaxPyramid::MinMax m = pyramid.range(a, b + 1);
            ASSERT_EQ(m.min, *lo) << size << " [" << a << "," << b << "]";
            ASSERT_EQ(m.max, *hi) << size << " [" << a << "," << b << "]";
        }
    }
}

SampleTable tableOf(const std::vector<double>& values)
{
    SampleTable t;
    for (double v : values)
        t.append(Sample{v, "08-12-2026,04:05:00", "dBA", 0, 1.0});
    return t;
}

std::vector<double> noise(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> d(60.0, 15.0);
    std::vector<double> v(n);
    for (double& x : v)
        x = d(rng);
    return v;
}

GraphView fullScaleView(const SampleTable& table)
{
    GraphView view;
    view.fitToCanvas(1600, 600);
    view.prepareRedraw(table);
    return view;
}

TEST(CurveDecimator, OneSpanPerColumnWhateverTheTableSize)
{
    const SampleTable table = tableOf(noise(400000, 1));
    const GraphView view = fullScaleView(table);
    CurveDecimator decimator;
    const DecimatedCurve& curve = decimator.curve(view, table);
    // Over 200 samples per pixel ensures that each column reduces many samples to one span rather
    // than drawing them singly.
    ASSERT_GT(view.samplesPerPixel(), 200.0);
    // Every column from the first sample's to the last one's holds samples.
    const auto columns = static_cast<std::size_t>(view.sampleX(table.size() - 1) - view.sampleX(0) + 1);
    EXPECT_EQ(curve.spans.size(), columns);
    EXPECT_EQ(curve.spans.front().x, 45);
    for (std::size_t i = 1; i < curve.spans.size(); ++i)
        ASSERT_EQ(curve.spans[i].x, curve.spans[i - 1].x + 1);
    // Noise of this spread: neighbouring spans overlap, the links between them add nothing.
    EXPECT_LT(curve.links.size(), curve.spans.size() / 10);
}

TEST(CurveDecimator, SparseSamplesAreJoinedByLinksAlone)
{
    const SampleTable table = tableOf({10.0, 100.0, 10.0, 11.0});
    const GraphView view = fullScaleView(table);  // 75.5 pixels per sample
    CurveDecimator decimator;
    const DecimatedCurve& curve = decimator.curve(view, table);
    EXPECT_TRUE(curve.spans.empty());  // each one-pixel column is a link's end
    ASSERT_EQ(curve.links.size(), 3u);
    // A link joins the exact pixel positions of two neighbouring samples.
    EXPECT_EQ(curve.links[0], (CurveLink{{view.sampleX(0), view.levelY(10.0)}, {view.sampleX(1), view.levelY(100.0)}}));
    EXPECT_EQ(curve.links[2], (CurveLink{{view.sampleX(2), view.levelY(10.0)}, {view.sampleX(3), view.levelY(11.0)}}));
}

TEST(CurveDecimator, ASingleVisibleSampleDrawsNothing)
{
    CurveDecimator decimator;
    const SampleTable one = tableOf({50.0});
    // With one sample there is no neighbour to link to and no column with more than one sample.
    EXPECT_TRUE(decimator.curve(fullScaleView(one), one).empty());
}

// The summary is cached per table: it must follow appends, and notice tables that were
// cleared and refilled, or replaced by assignment, even when they grew meanwhile.
TEST(CurveDecimator, CachedSummaryFollowsTheTable)
{
    SampleTable table = tableOf(noise(5000, 2));
    CurveDecimator cached;
    cached.curve(fullScaleView(table), table);

    auto matchesFresh = [&](const char* what) {
        const GraphView view = fullScaleView(table);
        CurveDecimator fresh;
        const DecimatedCurve expected = fresh.curve(view, table);
        EXPECT_EQ(cached.curve(view, table), expected) << what;
    };

    table.append(Sample{140.0, "08-12-2026,04:05:00", "dBA", 0, 1.0});
    matchesFresh("append");

    table.clear();
    // The refill ends larger than before, so the cached summary cannot be reused as if the table
    // had only grown.
    table.append(tableOf(noise(7000, 3)).samples());
    matchesFresh("clear and refill");

    table = tableOf(noise(7000, 4));
    matchesFresh("assignment of the same size");

    // copy and table end at the same size with different last values. The cached decimator sees
    // copy just before table is checked, so it must tell the two tables apart.
    SampleTable copy = table;
    copy.append(Sample{10.0, "08-12-2026,04:05:00", "dBA", 0, 1.0});
    table.append(Sample{120.0, "08-12-2026,04:05:00", "dBA", 0, 1.0});
    cached.curve(fullScaleView(copy), copy);
    matchesFresh("a copy grown differently");
}

}  // namespace
}  // namespace slm
