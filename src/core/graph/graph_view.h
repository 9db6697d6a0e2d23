#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace slm {

class SampleTable;

// A position on the graph's canvas in logical pixels, origin at the canvas's top left.
struct CanvasPoint {
    int x = 0;
    int y = 0;

    bool operator==(const CanvasPoint&) const = default;
};

// A cursor read-out for the owner: which = -1 for cursor A, -2 for cursor B; index into the table.
struct CursorReport {
    int which = 0;
    int index = 0;

    bool operator==(const CursorReport&) const = default;
};

// What a gesture asks the owning widget to do. The widget redraws first (when asked), then
// passes the reports on, so every report describes the view's final state.
struct GraphResponse {
    bool redraw = false;
    int scaleAnnouncements = 0;          // the scale changed: refresh scroll bars and level labels
    std::optional<CursorReport> cursor;  // a cursor placed, or its preview while the pointer moves
    std::optional<int> hoverIndex;       // the sample under the pointer, 1 .. size - 1

    bool operator==(const GraphResponse&) const = default;
};

enum class ScrollAction {
    LineBack,       // one line left / up
    LineForward,    // one line right / down
    ThumbReleased,  // the thumb was let go at a position
    PageBack,       // a click in the trough before the thumb: one view's span left / up
    PageForward,    // a click in the trough after the thumb: one view's span right / down
    Other,          // tracking, top, bottom: change nothing
};

// Range and position of a scroll bar; its minimum is always 0. The maximum may come out
// negative for a view narrower than its span; callers treat that as 0.
struct ScrollBarSetting {
    int maximum = 0;
    int position = 0;

    bool operator==(const ScrollBarSetting&) const = default;
};

// Samples [first, last) are drawn: from trunc(xOffset) to at most two positions past the
// plot's right edge.
struct SampleRange {
    std::size_t first = 0;
    std::size_t last = 0;

    bool operator==(const SampleRange&) const = default;
};

// The time graph's view model: scales, offsets, the mapping between samples and canvas pixels,
// and the zoom / cursor / scroll state machine. It owns no table: every call that needs the
// samples is given the table the owner shows. Pure arithmetic; no clock, no painting.
// Not thread-safe: used on the GUI thread (or a printing / test thread that owns it).
class GraphView {
public:
    static constexpr int kLeftMargin = 45;
    static constexpr int kTopMargin = 10;
    static constexpr int kRightMargin = 45;
    static constexpr int kBottomMargin = 20;
    static constexpr double kInitialXMax = 20.0;   // sample positions across the plot
    static constexpr double kInitialYMax = 130.0;  // dB
    static constexpr int kDragThreshold = 5;        // pixels, both directions must exceed it
    static constexpr double kMinZoomScale = 0.005;  // per pixel; at or below it a direction no longer zooms
    static constexpr int kZoomClampRight = 50;      // a release is clamped to x <= plotWidth + 50

    // The scales start as for a 1 x 1 pixel plot; fitToCanvas() or resetZoom() give them
    // their working values.
    GraphView();

    // Full-scale set-up for a newly shown table on a canvas of the given size (logical
    // pixels; a plot smaller than 1 x 1 pixel counts as 1 x 1). Leaves the cursors, `zoomed`
    // and `running` alone. Asks for a redraw and one scale announcement.
    GraphResponse fitToCanvas(int canvasWidth, int canvasHeight);

    // Back to full scale on a canvas of the given size, keeping the time span `xMax`.
    // Asks for a redraw and one scale announcement.
    GraphResponse resetZoom(int canvasWidth, int canvasHeight);

    // No cursor placed, state idle; no redraw.
    void clearCursors();

    // The state changes that belong to a redraw of `table`: the first scale announcement in
    // the view's life; unzoomed, growth of the time span by 16/15 per step until the last
    // sample fits; zoomed and running, the follow step that keeps the newest sample at the
    // right edge. Returns the number of scale announcements (one per step).
    int prepareRedraw(const SampleTable& table);

    // Mouse gestures, in canvas coordinates.
    GraphResponse leftDoubleClick(CanvasPoint p);
    GraphResponse leftPress(CanvasPoint p, const SampleTable& table);
    GraphResponse mouseMove(CanvasPoint p, const SampleTable& table);
    GraphResponse leftRelease(CanvasPoint p);
    GraphResponse rightRelease();

    // Zoom by the wheel around the point p: `steps` notches (positive: in, each narrowing the
    // span to 4/5; negative: out, each widening it by 5/4), of time, or of levels when
    // `levels`. The sample (level) under p stays under p. Zooming in stops at kMinZoomScale
    // per pixel, zooming out at full scale, and the view stays inside 0..xMax (0..yMax). Back
    // at full scale in both directions with both offsets 0, the view is unzoomed again.
    // Each zoom that changes the view can be stepped back (zoomBack).
    GraphResponse wheelZoom(CanvasPoint p, int steps, bool levels);
    // Back to the view before the last zoom (drag or wheel); nothing when there is none.
    // resetZoom() and fitToCanvas() forget every step.
    GraphResponse zoomBack();
    std::size_t zoomSteps() const { return m_zoomHistory.size(); }

    // Panning (middle-button or Shift drag): the view follows the pointer, within 0..xMax
    // and 0..yMax; a view at full scale does not move.
    void panPress(CanvasPoint p);
    GraphResponse panMove(CanvasPoint p);
    void panRelease() { m_panning = false; }
    bool panning() const { return m_panning; }

    // Scroll bars: one line is one sample position horizontally and one dB vertically.
    ScrollBarSetting horizontalScrollBar() const;
    ScrollBarSetting verticalScrollBar() const;
    // Applies a scroll action to a bar now at `position` (`thumbPosition` is where a released
    // thumb lies). Returns the bar's new position, or nullopt when the action changes nothing.
    // The caller then redraws; after a vertical scroll it also refreshes both bars.
    std::optional<int> scrollHorizontally(ScrollAction action, int position, int thumbPosition = 0);
    std::optional<int> scrollVertically(ScrollAction action, int position, int thumbPosition = 0);

    // Mapping. Every conversion truncates toward zero; pixels are clamped to +-2^24 so that
    // absurd values never overflow.
    bool insidePlot(CanvasPoint p) const;
    int sampleX(std::size_t index) const;
    int levelY(double value) const;  // NaN maps like -infinity (below the plot)
    std::int64_t sampleIndexAt(int x) const;
    std::int64_t sampleIndexAtPlotOffset(double px) const;
    int cursorX(int index) const;
    SampleRange visibleSamples(std::size_t size) const;
    // More than three pixels per sample: the samples are drawn as dots as well.
    bool showsDots() const;

    // Grid and axis geometry.
    int gridLineX(int k) const;   // k = 0..20, vertical grid lines
    int gridLineY(int j) const;   // j = 0..10, horizontal grid lines and level labels, 0 at the bottom
    int levelTickY(int k) const;  // k = 0..10, ticks of the left axis
    int timeTickX(int k) const;   // k = 0..5, ticks and labels of the time axis

    bool cursorPreviewVisible() const;

    int canvasWidth() const { return m_plotWidth + kLeftMargin + kRightMargin; }
    int canvasHeight() const { return m_plotHeight + kTopMargin + kBottomMargin; }

    double samplesPerPixel() const { return m_samplesPerPixel; }
    double dbPerPixel() const { return m_dbPerPixel; }
    double xMax() const { return m_xMax; }
    double yMax() const { return m_yMax; }
    double xMin() const { return m_xMin; }
    double yMin() const { return m_yMin; }
    int plotWidth() const { return m_plotWidth; }
    int plotHeight() const { return m_plotHeight; }
    double xOffset() const { return m_xOffset; }
    double yOffset() const { return m_yOffset; }
    int cursorState() const { return m_cursorState; }
    int cursorA() const { return m_cursorA; }
    int cursorB() const { return m_cursorB; }
    bool zoomRectVisible() const { return m_zoomRectVisible; }
    bool buttonDown() const { return m_buttonDown; }
    bool scaleAnnounced() const { return m_scaleAnnounced; }
    CanvasPoint dragStart() const { return m_dragStart; }
    CanvasPoint dragEnd() const { return m_dragEnd; }
    CanvasPoint hoverPoint() const { return m_hoverPoint; }
    bool running() const { return m_running; }
    bool zoomed() const { return m_zoomed; }

    // Written by run control: Run sets `running` and `xMax` = 20 before resetZoom(); Stop clears it.
    void setRunning(bool running) { m_running = running; }
    void setXMax(double xMax) { m_xMax = xMax; }

private:
    struct ZoomState {
        double samplesPerPixel;
        double dbPerPixel;
        double xOffset;
        double yOffset;
        bool zoomed;
    };

    void setPlotSize(int canvasWidth, int canvasHeight);
    void rescale();
    ZoomState zoomState() const { return {m_samplesPerPixel, m_dbPerPixel, m_xOffset, m_yOffset, m_zoomed}; }
    void keepInside();
    void unzoomAtFullScale();
    GraphResponse scaleChange();

    double m_samplesPerPixel = 0.0;
    double m_dbPerPixel = 0.0;
    double m_xMax = kInitialXMax;
    double m_yMax = kInitialYMax;
    double m_xMin = 0.0;
    double m_yMin = 0.0;
    int m_plotWidth = 1;
    int m_plotHeight = 1;
    double m_xOffset = 0.0;
    double m_yOffset = 0.0;
    int m_cursorState = 0;  // 0 idle, 2 waiting for cursor A, 1 waiting for cursor B
    int m_cursorA = -1;
    int m_cursorB = -1;
    bool m_zoomRectVisible = false;
    bool m_buttonDown = false;
    bool m_scaleAnnounced = false;
    CanvasPoint m_dragStart;
    CanvasPoint m_dragEnd;
    CanvasPoint m_hoverPoint;
    bool m_running = false;
    bool m_zoomed = false;
    std::vector<ZoomState> m_zoomHistory;
    bool m_panning = false;
    CanvasPoint m_panLast;
};

}  // namespace slm
