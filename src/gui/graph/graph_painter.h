#pragma once

#include "core/graph/curve_decimator.h"
#include "core/settings/graph_colors.h"

#include "core/graph/axis_labels.h"

#include <QFont>
#include <QHash>
#include <QLine>
#include <QList>
#include <QStaticText>
#include <QString>

#include <cstdint>
#include <optional>

class QColor;
class QImage;
class QPainter;

namespace slm {

class GraphView;
class ImageRaster;
class SampleTable;

// Paints the time graph of a view: plot, curve (decimated per pixel column), dots, cursor lines,
// margins, dotted grid, level labels, left axis, cursor preview, time axis and labels, zoom
// rectangle, in that order. Coordinates are the view's canvas pixels from the origin.
// Keeps the decimator's summary of the last table between calls. GUI thread (or the thread
// that owns it); not shared.
class GraphPainter {
public:
    // Through QPainter, under whatever transform the painter has (device pixel ratio, printer
    // scale); text in the painter's font. Returns false when a time text could not be read:
    // the time labels from there on are left out and everything else is drawn.
    bool paint(QPainter& painter, const GraphView& view, const SampleTable& table, const GraphColors& colors);

    // Into an image, as on screen: a 32-bit image at device pixel ratio 1 gets its curve and
    // grid written directly (ImageRaster), anything else is painted through QPainter.
    bool paint(QImage& image, const GraphView& view, const SampleTable& table, const GraphColors& colors, const QFont& font);

    // The curve's pixels, each span and link as a 1-pixel non-antialiased line.
    static void drawCurve(QPainter& painter, const DecimatedCurve& curve, const QColor& color, QList<QLine>* scratch = nullptr);
    static void drawCurve(ImageRaster& raster, const DecimatedCurve& curve, const QColor& color);

    // The time labels of a view of a table, computed once for each state of the two.
    const TimeAxis& timeAxis(const GraphView& view, const SampleTable& table);

    // The threshold line: a dashed line across the plot at this level (dB) with the level in
    // the right margin, drawn over the grid while the level lies inside the plot; none when
    // nullopt.
    void setThreshold(std::optional<double> level) { m_threshold = level; }
    std::optional<double> threshold() const { return m_threshold; }

private:
    struct Text {
        QStaticText text;
        int width = 0;
    };
    struct TimeAxisKey {
        std::uint64_t generation = 0;
        std::size_t size = 0;
        double xOffset = 0.0;
        double samplesPerPixel = 0.0;
        int plotWidth = 0;

        bool operator==(const TimeAxisKey&) const = default;
    };

    void paintMarks(QPainter& painter, const GraphView& view, const SampleTable& table, const GraphColors& colors);
    void paintThreshold(QPainter& painter, const GraphView& view, int lineHeight);
    bool paintDecorations(QPainter& painter, const GraphView& view, const SampleTable& table);
    // Laid out once per font and string (labels repeat from one redraw to the next).
    const Text& text(const QString& string, const QFont& font);

    CurveDecimator m_decimator;
    QList<QLine> m_lines;
    QHash<QString, Text> m_texts;
    QFont m_textFont;
    std::optional<TimeAxisKey> m_timeAxisKey;
    TimeAxis m_timeAxis;
    std::optional<double> m_threshold;
};

}  // namespace slm
