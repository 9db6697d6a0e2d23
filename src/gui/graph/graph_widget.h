#pragma once

#include "core/graph/graph_view.h"
#include "core/samples/sample_table.h"
#include "core/settings/graph_colors.h"
#include "gui/graph/graph_image.h"
#include "gui/graph/graph_painter.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace slm {

// The time graph of one sample table: paints it (into an off-screen image, device pixel ratio
// aware) and turns mouse gestures into zoom, cursors and hover reports through its GraphView.
// The owner passes the table it shows (redraw / fitToCanvas) and listens to the signals.
// Colours start at the defaults; owners load the stored ones explicitly (setColors).
// GUI thread only.
class GraphWidget : public QWidget {
    Q_OBJECT

public:
    explicit GraphWidget(QWidget* parent = nullptr);
    ~GraphWidget() override;

    // Shows `table` from now on and brings the view up to date with it (time span growth, the
    // follow step; scaleChanged() for each step before returning); the canvas repaints at the
    // next paint event. The widget keeps a reference to the table, not a copy: it must stay
    // alive until another table is passed or the widget is destroyed. Cursors belong to the
    // table they were placed on: a table of another generation (SampleTable::generation)
    // starts without them.
    void redraw(const SampleTable& table);
    void redraw();  // the table last passed

    // Full scale for a newly shown table (span 20 positions, 0..130 dB, offsets 0); cursors and
    // zoomed state are left as they are. Re-arms the "Time Format is wrong!" message.
    void fitToCanvas(const SampleTable& table);
    // "UnDo Zoom": back to full scale over the whole span; scaleChanged() follows.
    void resetZoom();
    // No cursor placed; no redraw.
    void clearCursors();
    // Back to the view before the last zoom (drag or wheel); scaleChanged() follows when
    // there was one.
    void zoomBack();

    // Written by run control: Run sets running and xMax 20 before resetZoom(); Stop clears it.
    void setRunning(bool running);
    void setXMax(double xMax);

    // A live trend drawn over the plot in its own style, with the trend's time axis and
    // `caption` (core/graph/live_trend.h gives the line); an empty line removes it. Repaints.
    void setTrend(std::vector<CanvasPoint> line, const QString& caption);
    const std::vector<CanvasPoint>& trend() const { return m_trend; }
    // The trend's colour on the current plot background.
    QColor trendColor() const;

    void setColors(const GraphColors& colors);
    GraphColors colors() const { return m_colors; }

    // The threshold line's level in dB; none when nullopt. Repaints.
    void setThreshold(std::optional<double> level);
    std::optional<double> threshold() const { return m_painter.threshold(); }

    // Scroll-bar moves (GraphPanel): the new bar position, or nullopt when nothing changes.
    // The graph is redrawn; a vertical move does not emit scaleChanged() (the caller refreshes).
    std::optional<int> scrollHorizontally(ScrollAction action, int position, int thumbPosition = 0);
    std::optional<int> scrollVertically(ScrollAction action, int position, int thumbPosition = 0);

    const GraphView& view() const { return m_view; }
    const SampleTable& table() const { return *m_table; }

    // Paints the graph as it is now at the painter's origin, in canvas pixels (printing, and
    // any painter with its own transform). Returns false when a time text could not be read.
    bool paintGraph(QPainter& painter);
    // Paints the graph into an image the way the screen gets it (at device pixel ratio 1 the
    // curve and grid are written directly). The image should cover the canvas.
    bool paintGraph(QImage& image);

    // The canvas in pixels: the size of the graph as shown.
    QSize canvasSize() const { return {m_view.canvasWidth(), m_view.canvasHeight()}; }
    // The graph as shown (zoom, cursors, colours, threshold line), scaled to size; at
    // canvasSize() the very pixels of the screen at device pixel ratio 1.
    QImage graphImage(QSize size);
    QByteArray encodeGraphImage(GraphImageFormat format, QSize size);
    // Puts graphImage(canvasSize()) on the clipboard: the copy key (Ctrl+C) while the graph has
    // the focus (a click gives it).
    void copyToClipboard();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void scaleChanged();
    // which: -1 cursor A, -2 cursor B; index into the table. Also sent as a preview while the
    // pointer moves before a cursor is placed.
    void cursorChanged(int which, int index);
    // The sample under the pointer (never index 0).
    void hovered(int index);
    // A time text of the table shown could not be read; sent once per table shown, after the
    // redraw (queued), together with the "Time Format is wrong!" message box.
    void timeFormatWrong();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // The wheel zooms time around the pointer, with Ctrl the levels.
    void wheelEvent(QWheelEvent* event) override;

private:
    void apply(const GraphResponse& response);
    void checkTimeFormat();
    void reportTimeFormat();
    void invalidate();
    void paintTrend(QPainter& painter);
    void takeTable(const SampleTable& table);

    GraphView m_view;
    SampleTable m_emptyTable;
    const SampleTable* m_table = &m_emptyTable;
    std::uint64_t m_shownGeneration = m_emptyTable.generation();
    GraphColors m_colors;
    GraphPainter m_painter;
    QImage m_image;
    bool m_imageValid = false;
    std::uint64_t m_warnedGeneration = 0;
    int m_wheelRemainder = 0;
    std::vector<CanvasPoint> m_trend;
    QString m_trendCaption;  // eighths of a degree not yet a whole notch (fine-grained wheels)  // generation of the table the message was shown for
};

}  // namespace slm
