// The decimated curve must light exactly the pixels of the full curve.
#include "core/graph/curve_decimator.h"
#include "core/graph/graph_view.h"
#include "core/samples/sample_table.h"
#include "gui/graph/graph_painter.h"
#include "gui/graph/image_raster.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace slm {
namespace {

// Every sample gets the same time text, unit and weighting; only the level varies.
SampleTable tableOf(const std::vector<double>& values)
{
    SampleTable t;
    t.reserve(values.size());
    for (double v : values)
        t.append(Sample{v, "08-12-2026,04:05:00", "dBA", 0, 1.0});
    return t;
}

// A fixed seed makes every run draw the same levels, normally spread around 60 with a spread of
// 12.
std::vector<double> noise(std::size_t n)
{
    std::mt19937 rng(11);
    std::normal_distribution<double> d(60.0, 12.0);
    std::vector<double> v(n);
    for (double& x : v)
        x = d(rng);
    return v;
}

// A quiet level with rare loud spikes and deep dips, as a meter records traffic.
std::vector<double> spikes(std::size_t n)
{
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) {
        const double r = u(rng);
        // A draw below 0.002 gives 125, one from 0.002 to 0.004 gives 2, and the rest land in [45,
        // 48); so about two samples in a thousand spike and two dip.
        x = r < 0.002 ? 125.0 : r < 0.004 ? 2.0 : 45.0 + 3.0 * u(rng);
    }
    return v;
}

// A random walk that leaves the plot above and below, with a few values no meter sends.
std::vector<double> outsideThePlot(std::size_t n)
{
    std::mt19937 rng(13);
    std::normal_distribution<double> step(0.0, 4.0);
    std::vector<double> v(n);
    double x = 60.0;
    for (double& e : v) {
        x += step(rng);
        // Past 260 or below -120 the walk restarts at 60, so it keeps crossing back through the
        // plot.
        if (x > 260 || x < -120)
            x = 60.0;
        e = x;
    }
    // For n = 20000 these land at indices 6666, 10000, 10007 and 13333.
    v[n / 3] = std::numeric_limits<double>::quiet_NaN();
    v[n / 2] = std::numeric_limits<double>::infinity();
    v[n / 2 + 7] = -std::numeric_limits<double>::infinity();
    v[2 * n / 3] = 1e300;
    return v;
}

std::vector<double> slowSine(std::size_t n)
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = 70.0 + 40.0 * std::sin(static_cast<double>(i) / 180.0);
    return v;
}

QImage blank(const GraphView& view)
{
    QImage image(view.canvasWidth(), view.canvasHeight(), QImage::Format_ARGB32_Premultiplied);
    // A white background, so compare() can count every non-white pixel as lit.
    image.fill(Qt::white);
    return image;
}

// The two ways the graph draws its curve: straight into the screen image, or through QPainter.
enum class Pen { Raster, Painter };

// The full curve: a 1-pixel line from every visible sample to the next.
QImage fullCurve(Pen pen, const GraphView& view, const SampleTable& table)
{
    QImage image = blank(view);
    // Only samples in [first, last) are drawn, and a segment needs both of its ends inside that
    // range.
    const SampleRange r = view.visibleSamples(table.size());
    auto point = [&](std::size_t i) { return QPoint(view.sampleX(i), view.levelY(table[i].value)); };
    if (pen == Pen::Raster) {
        ImageRaster raster(image);
        // Writing i + 1 < r.last instead of i < r.last - 1 keeps the unsigned bound from wrapping
        // when last is 0.
        for (std::size_t i = r.first; i + 1 < r.last; ++i)
            raster.line(point(i), point(i + 1), QColor(Qt::blue).rgb());
    } else {
        QPainter p(&image);
        // With antialiasing off, each line lights whole pixels in one colour, so images can be
        // compared pixel by pixel.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::blue, 1));
        for (std::size_t i = r.first; i + 1 < r.last; ++i)
            p.drawLine(point(i), point(i + 1));
    }
    return image;
}

QImage decimatedCurve(Pen pen, const GraphView& view, const SampleTable& table)
{
    QImage image = blank(view);
    CurveDecimator decimator;
    // The curve is read through a reference from the decimator, so it is used only while the
    // decimator is in scope.
    const DecimatedCurve& curve = decimator.curve(view, table);
    if (pen == Pen::Raster) {
        ImageRaster raster(image);
        GraphPainter::drawCurve(raster, curve, Qt::blue);
    } else {
        QPainter p(&image);
        GraphPainter::drawCurve(p, curve, Qt::blue);
    }
    return image;
}

struct Drawn {
    long differing = 0;
    long lit = 0;
};

// Both images are 32-bit, so each scan line is read as QRgb words; lit counts pixels of the full
// curve that differ from opaque white.
Drawn compare(const QImage& full, const QImage& decimated)
{
    Drawn d;
    for (int y = 0; y < full.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(full.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(decimated.constScanLine(y));
        for (int x = 0; x < full.width(); ++x) {
            d.differing += a[x] != b[x];
            d.lit += a[x] != qRgb(255, 255, 255);
        }
    }
    return d;
}

struct ViewCase {
    const char* name;
    std::function<void(GraphView&, const SampleTable&)> arrange;
};

void zoom(GraphView& view, CanvasPoint from, CanvasPoint to)
{
    // The press is given an empty table.
    view.leftPress(from, SampleTable{});
    view.leftRelease(to);
}

// The test picks these by index, so their order must match the 0 to 3 range in the instantiation.
const std::vector<ViewCase> kViews = {
    {"FullScale", [](GraphView&, const SampleTable&) {}},
    {"ZoomedIntoTheMiddle", [](GraphView& v, const SampleTable&) { zoom(v, {300, 40}, {420, 250}); }},
    {"ZoomedThenScrolled",
     [](GraphView& v, const SampleTable&) {
         zoom(v, {100, 60}, {500, 200});
         const ScrollBarSetting h = v.horizontalScrollBar();
         // The thumb is released at a third of the bar's maximum, then the vertical bar moves one
         // line.
         v.scrollHorizontally(ScrollAction::ThumbReleased, h.position, h.maximum / 3);
         v.scrollVertically(ScrollAction::LineForward, v.verticalScrollBar().position);
     }},
    {"FewPixelsPerSample",
     [](GraphView& v, const SampleTable&) {
         zoom(v, {400, 20}, {450, 280});
         // The second drag zooms inside the first, giving many pixels per sample.
         zoom(v, {200, 20}, {260, 280});
     }},
};

struct DataCase {
    const char* name;
    std::vector<double> values;
};

// Each parameter is a data set, an index into kViews and a pen.
class DecimatedCurveTest : public ::testing::TestWithParam<std::tuple<DataCase, std::size_t, Pen>> {};

TEST_P(DecimatedCurveTest, LightsExactlyThePixelsOfTheFullCurve)
{
    const DataCase& data = std::get<0>(GetParam());
    const ViewCase& viewCase = kViews[std::get<1>(GetParam())];
    const Pen pen = std::get<2>(GetParam());
    const SampleTable table = tableOf(data.values);
    GraphView view;
    view.fitToCanvas(800, 300);
    view.prepareRedraw(table);
    // The view is arranged only after prepareRedraw() has seen the table.
    viewCase.arrange(view, table);

    const Drawn d = compare(fullCurve(pen, view, table), decimatedCurve(pen, view, table));
    EXPECT_EQ(d.differing, 0) << data.name << " / " << viewCase.name;
    // This guards against both images coming out blank, which would match trivially.
    EXPECT_GT(d.lit, 100) << "the curve must be on the canvas";
}

// Four data sets, four views and two pens give 32 cases, named for instance
// Noise_FullScale_Raster.
INSTANTIATE_TEST_SUITE_P(
    DataAndViews, DecimatedCurveTest,
    ::testing::Combine(::testing::Values(DataCase{"Noise", noise(40000)}, DataCase{"Spikes", spikes(40000)},
                                         DataCase{"OutsideThePlot", outsideThePlot(20000)},
                                         DataCase{"SlowSine", slowSine(3000)}),
                       ::testing::Range<std::size_t>(0, 4), ::testing::Values(Pen::Raster, Pen::Painter)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "_" + kViews[std::get<1>(info.param)].name
            + (std::get<2>(info.param) == Pen::Raster ? "_Raster" : "_Painter");
    });

TEST(DecimatedCurveLarge, FullHdCanvasWithFourHundredThousandSamples)
{
    const SampleTable table = tableOf(spikes(400000));
    GraphView view;
    view.fitToCanvas(1600, 600);
    view.prepareRedraw(table);
    // The large table is drawn at full scale with both pens.
    for (const Pen pen : {Pen::Raster, Pen::Painter}) {
        const Drawn d = compare(fullCurve(pen, view, table), decimatedCurve(pen, view, table));
        EXPECT_EQ(d.differing, 0);
        EXPECT_GT(d.lit, 1000);
    }
}

}  // namespace
}  // namespace slm
