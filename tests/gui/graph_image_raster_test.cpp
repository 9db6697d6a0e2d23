/*
 * Tests ImageRaster, which draws straight into 32-bit images: which images it accepts, that a line
 * is unbroken, lit at both ends and the same in either direction, that clipping to a small image
 * keeps the pixels a larger image gets, and that spans and dotted lines are cut to the image. The
 * random tests use fixed seeds, so every run draws the same lines.
 */
#include "gui/graph/image_raster.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <utility>

namespace slm {
namespace {

// Opaque blue; only pixels exactly this value count as lit.
constexpr QRgb kInk = 0xff0000ffu;

QImage white(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// offset shifts every lit pixel so pixels of different images can be compared in one frame.
std::set<std::pair<int, int>> lit(const QImage& image, QPoint offset = {})
{
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == kInk)
                out.insert({x + offset.x(), y + offset.y()});
    return out;
}

TEST(ImageRaster, SupportsOnlyThirtyTwoBitImagesAtRatioOne)
{
    QImage image = white(4, 4);
    EXPECT_TRUE(ImageRaster::supports(image));
    image.setDevicePixelRatio(2.0);
    EXPECT_FALSE(ImageRaster::supports(image));
    EXPECT_FALSE(ImageRaster::supports(QImage(4, 4, QImage::Format_RGB16)));
}

TEST(ImageRaster, LinesAreUnbrokenLitAtBothEndsAndTheSameEitherWay)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> coord(0, 59);
    for (int n = 0; n < 500; ++n) {
        const QPoint a(coord(rng), coord(rng));
        const QPoint b(coord(rng), coord(rng));
        QImage forward = white(60, 60);
        QImage backward = white(60, 60);
        ImageRaster(forward).line(a, b, kInk);
        ImageRaster(backward).line(b, a, kInk);
        const auto pixels = lit(forward);
        ASSERT_EQ(pixels, lit(backward)) << a.x() << "," << a.y() << " " << b.x() << "," << b.y();
        ASSERT_TRUE(pixels.count({a.x(), a.y()}) && pixels.count({b.x(), b.y()}));
        // One pixel per step along the longer axis plus one: (0, 0) to (5, 2) lights 6 pixels.
        ASSERT_EQ(static_cast<int>(pixels.size()), std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())) + 1);
    }
}

// Clipping must not move a line: the pixels inside a small image are those a larger image
// around it gets.
TEST(ImageRaster, ClippedLinesKeepTheirPixels)
{
    std::mt19937 rng(6);
    std::uniform_int_distribution<int> coord(-400, 500);
    // Endpoints run from -400 to 500, so lines cross the small image's edges and often miss it
    // entirely.
    const QPoint offset(150, 150);  // the small image's origin inside the large one
    for (int n = 0; n < 300; ++n) {
        const QPoint a(coord(rng), coord(rng));
        const QPoint b(coord(rng), coord(rng));
        QImage small = white(100, 100);
        QImage large = white(1000, 1000);
        ImageRaster(small).line(a - offset, b - offset, kInk);
        // Shifted by 400, every endpoint lies in 0..900, inside the 1000 x 1000 image, so this
        // line is never clipped.
        ImageRaster(large).line(a + QPoint(400, 400), b + QPoint(400, 400), kInk);
        std::set<std::pair<int, int>> expected;
        // The large image's pixels are shifted back, and only those inside the small image's
        // square at (150, 150) are expected.
        for (const auto& [x, y] : lit(large, -QPoint(400, 400)))
            if (x >= offset.x() && x < offset.x() + 100 && y >= offset.y() && y < offset.y() + 100)
                expected.insert({x, y});
        ASSERT_EQ(lit(small, offset), expected) << a.x() << "," << a.y() << " " << b.x() << "," << b.y();
    }
}

TEST(ImageRaster, SpansAndDotsStayInsideTheImage)
{
    QImage image = white(10, 10);
    ImageRaster raster(image);
    // A span reaching far past both edges is cut to the whole of column 3.
    raster.verticalSpan(3, -100, 100, kInk);
    // Columns -1 and 10 lie outside the 10-pixel width, so these two spans light nothing.
    raster.verticalSpan(-1, 0, 9, kInk);
    raster.verticalSpan(10, 0, 9, kInk);
    // Dots fall on every third pixel counted from x = -5 (-5, -2, 1, 4, 7), so clipping keeps the
    // spacing's phase rather than restarting at the edge.
    raster.dottedHorizontal(-5, 50, 2, kInk);
    raster.dottedVertical(7, 0, 9, kInk);
    const auto pixels = lit(image);
    for (int y = 0; y < 10; ++y)
        EXPECT_TRUE(pixels.count({3, y}));
    EXPECT_TRUE(pixels.count({1, 2}) && pixels.count({4, 2}) && !pixels.count({2, 2}));
    EXPECT_TRUE(pixels.count({7, 0}) && pixels.count({7, 9}) && !pixels.count({7, 1}));
    EXPECT_EQ(pixels.size(), 10u + 3u + 4u);  // column 3; row 2 at x 1, 4, 7; column 7 at y 0, 3, 6, 9
}

}  // namespace
}  // namespace slm
