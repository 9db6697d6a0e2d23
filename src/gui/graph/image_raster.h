#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

namespace slm {

// Writes opaque pixels straight into a 32-bit QImage at device pixel ratio 1, clipped to the
// image. Used for the parts of the graph where QPainter's cost per line dominates (the curve,
// the dotted grid). No QPainter may be active on the image while a raster writes to it.
// Coordinates are image pixels; endpoints may lie anywhere (|coordinate| < 2^30).
class ImageRaster {
public:
    // 32-bit RGB formats at device pixel ratio 1.
    static bool supports(const QImage& image);

    explicit ImageRaster(QImage& image);

    void fillRect(const QRect& rect, QRgb color);
    // Pixels (x, top) .. (x, bottom), both included.
    void verticalSpan(int x, int top, int bottom, QRgb color);
    // A 1-pixel line with both ends lit: on each step along the longer axis, the pixel nearest
    // to the ideal line (halves rounded up). The same pixels whichever end it starts from.
    void line(QPoint a, QPoint b, QRgb color);
    // Every third pixel, starting with the first.
    void dottedHorizontal(int x0, int x1, int y, QRgb color);
    void dottedVertical(int x, int y0, int y1, QRgb color);

private:
    void set(int x, int y, QRgb color)
    {
        reinterpret_cast<QRgb*>(m_bits + static_cast<qsizetype>(y) * m_stride)[x] = color;
    }

    uchar* m_bits = nullptr;
    qsizetype m_stride = 0;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace slm
