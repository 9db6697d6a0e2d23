/*
 * Writes opaque pixels straight into the image's 32-bit rows: each row starts at m_bits plus y
 * times m_stride and is indexed as QRgb. set does no bounds check of its own, so each drawing
 * method clips to the width and height taken at construction before calling it. line walks the
 * longer axis with an exact integer quotient and remainder rather than floating point, so the
 * pixels it picks do not depend on which end it starts from.
 */
#include "gui/graph/image_raster.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace slm {

namespace {

// floor(n / d) for d > 0.
std::int64_t floorDiv(std::int64_t n, std::int64_t d)
{
    // C++ division truncates toward zero, so a negative n with a remainder needs one taken off:
    // floorDiv(-7, 2) has q = -3 and remainder -1, and gives -4.
    const std::int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}

}  // namespace

bool ImageRaster::supports(const QImage& image)
{
    const QImage::Format f = image.format();
    return !image.isNull() && image.devicePixelRatio() == 1.0
        && (f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_ARGB32 || f == QImage::Format_RGB32);
}

ImageRaster::ImageRaster(QImage& image)
    : m_bits(image.bits()), m_stride(image.bytesPerLine()), m_width(image.width()), m_height(image.height())
{
}

void ImageRaster::fillRect(const QRect& rect, QRgb color)
{
    // A rect wholly outside the image intersects to an empty rect whose bottom is above its top,
    // so no row is filled.
    const QRect r = rect.intersected(QRect(0, 0, m_width, m_height));
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(m_bits + static_cast<qsizetype>(y) * m_stride);
        std::fill(row + r.left(), row + r.left() + r.width(), color);
    }
}

void ImageRaster::verticalSpan(int x, int top, int bottom, QRgb color)
{
    if (x < 0 || x >= m_width)
        return;
    const int y0 = std::max(top, 0);
    const int y1 = std::min(bottom, m_height - 1);
    for (int y = y0; y <= y1; ++y)
        set(x, y, color);
}

void ImageRaster::line(QPoint a, QPoint b, QRgb color)
{
    // 64-bit differences keep far-apart endpoints from overflowing int; a tie (|dy| == |dx|) takes
    // the shallow branch.
    const bool steep = std::abs(static_cast<std::int64_t>(b.y()) - a.y()) > std::abs(static_cast<std::int64_t>(b.x()) - a.x());
    // Walk the major axis upwards; (u, v) are (major, minor) coordinates.
    std::int64_t u0 = steep ? a.y() : a.x();
    std::int64_t v0 = steep ? a.x() : a.y();
    std::int64_t u1 = steep ? b.y() : b.x();
    std::int64_t v1 = steep ? b.x() : b.y();
    if (u1 < u0) {
        std::swap(u0, u1);
        std::swap(v0, v1);
    }
    const std::int64_t uLimit = steep ? m_height : m_width;
    const std::int64_t vLimit = steep ? m_width : m_height;
    // Only the part of the major axis that lies inside the image is visited, so a line running far
    // off the image costs nothing for its hidden length.
    const std::int64_t from = std::max<std::int64_t>(u0, 0);
    const std::int64_t to = std::min<std::int64_t>(u1, uLimit - 1);
    if (from > to)
        return;
    const std::int64_t du = u1 - u0;
    if (du == 0) {  // a single pixel
        if (v0 >= 0 && v0 < vLimit)
            steep ? set(static_cast<int>(v0), static_cast<int>(u0), color) : set(static_cast<int>(u0), static_cast<int>(v0), color);
        return;
    }
    const std::int64_t dv = v1 - v0;
    // v(u) = v0 + floor(((u - u0) * 2 dv + du) / (2 du)), kept as quotient q and remainder r.
    const std::int64_t den = 2 * du;
    // Starting at from rather than u0 skips the clipped part. For example, u0 = -10, du = 20, dv =
    // 5 gives num = 10*10 + 20 = 120 and den = 40, so q = 3 and r = 0. The first visible pixel is
    // v0 + 3, which is 2.5 rounded up.
    const std::int64_t num = (from - u0) * 2 * dv + du;
    std::int64_t q = floorDiv(num, den);
    std::int64_t r = num - q * den;
    for (std::int64_t u = from; u <= to; ++u) {
        const std::int64_t v = v0 + q;
        if (v >= 0 && v < vLimit)
            steep ? set(static_cast<int>(v), static_cast<int>(u), color) : set(static_cast<int>(u), static_cast<int>(v), color);
        // Each step adds 2 dv. The loops move whole multiples of den into q, upwards for rising
        // lines and downwards for falling ones, so that 0 <= r < den holds again.
        r += 2 * dv;
        while (r >= den) {
            r -= den;
            ++q;
        }
        while (r < 0) {
            r += den;
            --q;
        }
    }
}

void ImageRaster::dottedHorizontal(int x0, int x1, int y, QRgb color)
{
    if (y < 0 || y >= m_height)
        return;
    // Dots are counted from x0 even where x0 is off the image, so a clipped line keeps its dots in
    // the same places.
    for (int x = x0; x <= x1; x += 3) {
        if (x >= 0 && x < m_width)
            set(x, y, color);
    }
}

void ImageRaster::dottedVertical(int x, int y0, int y1, QRgb color)
{
    if (x < 0 || x >= m_width)
        return;
    for (int y = y0; y <= y1; y += 3) {
        if (y >= 0 && y < m_height)
            set(x, y, color);
    }
}

}  // namespace slm
