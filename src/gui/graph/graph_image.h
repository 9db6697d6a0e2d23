#pragma once

#include <QByteArray>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace slm {

// Pictures of the graph for files and the clipboard. GUI thread (or any thread with a
// QGuiApplication, for the command line).

enum class GraphImageFormat { Png, Svg };

// The font of the graph's labels: base at 11 pixels (the bottom margin is 20 pixels and the
// time labels start 6 pixels into it).
QFont graphFont(QFont base = QFont());

// Draws the graph at the painter's origin in canvas pixels; returns false when a time text
// could not be read (GraphWidget::paintGraph, GraphPainter::paint).
using GraphPaint = std::function<bool(QPainter&)>;

// The format a file name asks for by its extension (".png", ".svg", any case); nullopt for
// anything else.
std::optional<GraphImageFormat> graphImageFormatOf(const QString& fileName);

// The graph of canvasSize canvas pixels scaled to size (as shown when the two are equal),
// as a 32-bit image. timeTextsRead receives paint's result when given.
QImage graphRaster(QSize canvasSize, QSize size, const GraphPaint& paint, bool* timeTextsRead = nullptr);

// A PNG file's bytes of image; empty when encoding failed.
QByteArray encodePng(const QImage& image);

// The same as a PNG file's or an SVG document's bytes (size in pixels, the SVG's view box
// 0 0 width height, titled "Sound Level Meter"). Empty when encoding failed.
QByteArray encodeGraphImage(GraphImageFormat format, QSize canvasSize, QSize size, const GraphPaint& paint,
                            bool* timeTextsRead = nullptr);

}  // namespace slm
