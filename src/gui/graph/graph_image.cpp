/*
 * Turns a GraphPaint callback into an image or file bytes. Raster and SVG output both go through
 * paintScaled, which scales the canvas to the requested size and passes on paint's result about
 * the time texts.
 */
#include "gui/graph/graph_image.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

namespace slm {

namespace {

void paintScaled(QPainter& painter, QSize canvasSize, QSize size, const GraphPaint& paint, bool* timeTextsRead)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A canvas with a zero side skips scaling, which avoids a division by zero; the graph is then
    // drawn unscaled. Example: canvas 600x400 to size 1200x800 scales by 2.
    if (canvasSize.width() > 0 && canvasSize.height() > 0)
        painter.scale(static_cast<qreal>(size.width()) / canvasSize.width(),
                      static_cast<qreal>(size.height()) / canvasSize.height());
    const bool read = paint(painter);
    // The out-parameter is optional.
    if (timeTextsRead)
        *timeTextsRead = read;
}

}  // namespace

QFont graphFont(QFont base)
{
    base.setPixelSize(11);
    return base;
}

std::optional<GraphImageFormat> graphImageFormatOf(const QString& fileName)
{
    if (fileName.endsWith(".png", Qt::CaseInsensitive))
        return GraphImageFormat::Png;
    if (fileName.endsWith(".svg", Qt::CaseInsensitive))
        return GraphImageFormat::Svg;
    return std::nullopt;
}

QImage graphRaster(QSize canvasSize, QSize size, const GraphPaint& paint, bool* timeTextsRead)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // An invalid size or a failed allocation yields a null image, returned as is.
    if (image.isNull())
        return image;
    // The format has alpha, so the background is filled white first.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintScaled(painter, canvasSize, size, paint, timeTextsRead);
    painter.end();
    return image;
}

QByteArray encodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A null image or a failed save gives empty bytes, not a partial file.
    if (image.isNull() || !image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

QByteArray encodeGraphImage(GraphImageFormat format, QSize canvasSize, QSize size, const GraphPaint& paint,
                            bool* timeTextsRead)
{
    if (format == GraphImageFormat::Png)
        return encodePng(graphRaster(canvasSize, size, paint, timeTextsRead));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    // The view box equals the size, so one SVG unit is one output pixel.
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle("Sound Level Meter");
    svg.setDescription("Time graph written by slmeter");
    QPainter painter;
    // Failing to begin or end on the generator gives empty bytes.
    if (!painter.begin(&svg))
        return {};
    paintScaled(painter, canvasSize, size, paint, timeTextsRead);
    if (!painter.end())
        return {};
    return bytes;
}

}  // namespace slm
