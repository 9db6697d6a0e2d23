/*
 * Implements the graph view model. The visible window is set by samplesPerPixel and dbPerPixel
 * together with xOffset and yOffset. rescale() sets both scales to show 0..xMax and 0..yMax in
 * full, and keepInside() clamps the offsets after wheel zooms and pans. Gestures return a
 * GraphResponse asking the owner to redraw and how many scale announcements to make. prepareRedraw
 * must run before each redraw so that the time span grows with the table, or follows it while
 * zoomed.
 */
#include "core/graph/graph_view.h"

#include "core/samples/sample_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace slm {

namespace {

// Cursor states: a double click enters kWaitingForA, a press on a sample places A and moves to
// kWaitingForB, and a later press right of A places B and returns to kIdle.
constexpr int kIdle = 0;
constexpr int kWaitingForB = 1;
constexpr int kWaitingForA = 2;

// 2^24 keeps pixel values far below int overflow. 2^53 is the largest range in which a double
// holds every integer exactly, so clamped indices still convert to int64 correctly.
constexpr double kPixelLimit = 16777216.0;  // 2^24
constexpr double kIntLimit = 2147483647.0;
constexpr double kIndexLimit = 9007199254740992.0;  // 2^53

// Truncates toward zero after clamping to [-limit, limit]; NaN gives -limit.
double clampedTrunc(double v, double limit)
{
    // Written as !(v > -limit) so that NaN, which fails every comparison, lands in this branch.
    if (!(v > -limit))
        return -limit;
    if (v > limit)
        return limit;
    return std::trunc(v);
}

int toPixel(double v) { return static_cast<int>(clampedTrunc(v, kPixelLimit)); }
int toInt(double v) { return static_cast<int>(clampedTrunc(v, kIntLimit)); }

// A scale (per pixel) times a wheel factor: zooming in (factor < 1) stops at the smallest
// scale, zooming out at full scale, and neither turns into the other.
double zoomedScale(double scale, double factor, double full)
{
    // Zooming in, a factor of 0.8 on scale 0.01 gives 0.008; the result is never below
    // kMinZoomScale and never above the current scale. Zooming out is capped at full scale and
    // never shrinks the scale.
    if (factor < 1)
        return std::min(scale, std::max(scale * factor, GraphView::kMinZoomScale));
    return std::max(scale, std::min(scale * factor, full));
}

}  // namespace

GraphView::GraphView()
{
    rescale();
    m_yOffset = m_yMin;
}

void GraphView::setPlotSize(int canvasWidth, int canvasHeight)
{
    // Margins are subtracted from the canvas. A canvas smaller than its margins still yields a
    // 1-pixel plot, so rescale() never divides by zero.
    m_plotWidth = std::max(1, canvasWidth - kLeftMargin - kRightMargin);
    m_plotHeight = std::max(1, canvasHeight - kTopMargin - kBottomMargin);
}

void GraphView::rescale()
{
    // For example, xMax 20 on a 400-pixel plot gives 0.05 samples per pixel.
    m_samplesPerPixel = (m_xMax - m_xMin) / m_plotWidth;
    m_dbPerPixel = (m_yMax - m_yMin) / m_plotHeight;
}

GraphResponse GraphView::fitToCanvas(int canvasWidth, int canvasHeight)
{
    setPlotSize(canvasWidth, canvasHeight);
    m_xMax = kInitialXMax;
    m_xMin = 0.0;
    m_yMax = kInitialYMax;
    m_yMin = 0.0;
    rescale();
    m_xOffset = 0.0;
    m_yOffset = m_yMin;
    m_zoomHistory.clear();
    return scaleChange();
}

GraphResponse GraphView::resetZoom(int canvasWidth, int canvasHeight)
{
    setPlotSize(canvasWidth, canvasHeight);
    m_xMin = 0.0;
    m_yMax = kInitialYMax;
    m_yMin = 0.0;
    rescale();
    m_xOffset = 0.0;
    m_yOffset = m_yMin;
    m_zoomed = false;
    m_zoomHistory.clear();
    return scaleChange();
}

GraphResponse GraphView::scaleChange()
{
    GraphResponse r;
    r.redraw = true;
    r.scaleAnnouncements = 1;
    return r;
}

void GraphView::keepInside()
{
    // This is the largest offset that keeps the view span inside the range. When the span is wider
    // than the range it is 0, and max() keeps the clamp's upper bound from falling below its lower
    // bound.
    const double lastX = std::max(0.0, m_xMax - m_plotWidth * m_samplesPerPixel);
    const double lastY = std::max(0.0, m_yMax - m_plotHeight * m_dbPerPixel);
    m_xOffset = std::clamp(m_xOffset, m_xMin, std::max(m_xMin, lastX));
    m_yOffset = std::clamp(m_yOffset, m_yMin, std::max(m_yMin, lastY));
}

void GraphView::unzoomAtFullScale()
{
    const double fullX = (m_xMax - m_xMin) / m_plotWidth;
    const double fullY = (m_yMax - m_yMin) / m_plotHeight;
    // Only a view at least as wide as full scale in both directions, with both offsets at their
    // minimum, counts as unzoomed. rescale() then snaps the scales to their exact full values.
    if (m_samplesPerPixel >= fullX && m_dbPerPixel >= fullY && m_xOffset == m_xMin && m_yOffset == m_yMin) {
        rescale();
        m_zoomed = false;
        m_zoomHistory.clear();
    }
}

GraphResponse GraphView::wheelZoom(CanvasPoint p, int steps, bool levels)
{
    if (steps == 0)
        return {};
    // Each notch multiplies the scale by 0.8 (in) or 1.25 (out), so two notches in give 0.64.
    const double factor = std::pow(steps > 0 ? 0.8 : 1.25, std::abs(steps));
    const ZoomState before = zoomState();
    if (levels) {
        const double full = (m_yMax - m_yMin) / m_plotHeight;
        if (steps > 0 && m_dbPerPixel <= kMinZoomScale)
            return {};
        // py is the pointer's height above the plot bottom, clamped into the plot. The offset is
        // recomputed so that the level at py is the same before and after the zoom.
        const double py = std::clamp(m_plotHeight + kTopMargin - p.y, 0, m_plotHeight);
        const double anchor = m_yOffset + py * m_dbPerPixel;
        m_dbPerPixel = zoomedScale(m_dbPerPixel, factor, full);
        m_yOffset = anchor - py * m_dbPerPixel;
    } else {
        const double full = (m_xMax - m_xMin) / m_plotWidth;
        if (steps > 0 && m_samplesPerPixel <= kMinZoomScale)
            return {};
        const double px = std::clamp(p.x - kLeftMargin, 0, m_plotWidth);
        const double anchor = m_xOffset + px * m_samplesPerPixel;
        m_samplesPerPixel = zoomedScale(m_samplesPerPixel, factor, full);
        m_xOffset = anchor - px * m_samplesPerPixel;
    }
    keepInside();
    // A notch that leaves the view unchanged, as at a limit, adds no history step and asks for
    // nothing.
    if (m_samplesPerPixel == before.samplesPerPixel && m_dbPerPixel == before.dbPerPixel && m_xOffset == before.xOffset
        && m_yOffset == before.yOffset)
        return {};
    // The state before the zoom is pushed for zoomBack(). unzoomAtFullScale() may then drop the
    // whole history if this zoom reached full scale.
    m_zoomHistory.push_back(before);
    m_zoomed = true;
    unzoomAtFullScale();
    return scaleChange();
}

GraphResponse GraphView::zoomBack()
{
    if (m_zoomHistory.empty())
        return {};
    const ZoomState s = m_zoomHistory.back();
    m_zoomHistory.pop_back();
    m_samplesPerPixel = s.samplesPerPixel;
    m_dbPerPixel = s.dbPerPixel;
    m_xOffset = s.xOffset;
    m_yOffset = s.yOffset;
    m_zoomed = s.zoomed;
    return scaleChange();
}

void GraphView::panPress(CanvasPoint p)
{
    m_panning = true;
    m_panLast = p;
}

GraphResponse GraphView::panMove(CanvasPoint p)
{
    if (!m_panning)
        return {};
    const double x = m_xOffset;
    const double y = m_yOffset;
    // Dragging right moves the view toward earlier samples, hence the subtraction. Canvas y grows
    // downward, so dragging down raises the level offset.
    m_xOffset -= (p.x - m_panLast.x) * m_samplesPerPixel;
    m_yOffset += (p.y - m_panLast.y) * m_dbPerPixel;
    m_panLast = p;
    keepInside();
    if (m_xOffset == x && m_yOffset == y)
        return {};
    return scaleChange();
}

void GraphView::clearCursors()
{
    m_cursorState = kIdle;
    m_cursorA = -1;
    m_cursorB = -1;
    m_hoverPoint = {};
}

int GraphView::prepareRedraw(const SampleTable& table)
{
    int announcements = 0;
    // The first call in the view's life announces the scale once, even for an empty table.
    if (!m_scaleAnnounced) {
        m_scaleAnnounced = true;
        ++announcements;
    }
    if (table.empty())
        return announcements;

    const double lastIndex = static_cast<double>(table.size() - 1);
    if (!m_zoomed) {
        // While unzoomed, each step widens the span by 1/15 until the last index fits: 20 becomes
        // 21.33, then 22.76. Each step counts as one announcement.
        while (lastIndex > m_xMax) {
            const double span = m_plotWidth * m_samplesPerPixel;
            if (!(span > 0.0) || !std::isfinite(span))
                break;  // a span that cannot grow (xMax written as 0 or less)
            m_samplesPerPixel = (span / 15 + span) / m_plotWidth;
            m_xMax = m_plotWidth * m_samplesPerPixel;
            ++announcements;
        }
    } else if (m_plotWidth * m_samplesPerPixel <= lastIndex - m_xOffset && m_running && !m_buttonDown) {
        m_xOffset += 1;
        m_xMax = lastIndex;
        ++announcements;
    }
    return announcements;
}

GraphResponse GraphView::leftDoubleClick(CanvasPoint p)
{
    if (insidePlot(p)) {
        m_cursorA = -1;
        m_cursorB = -1;
        m_cursorState = kWaitingForA;
        m_hoverPoint = {};
    }
    return {};
}

GraphResponse GraphView::leftPress(CanvasPoint p, const SampleTable& table)
{
    GraphResponse r;
    if (!insidePlot(p))
        return r;
    m_dragStart = p;
    m_dragEnd = p;
    m_buttonDown = true;
    const auto size = static_cast<std::int64_t>(table.size());
    if (m_cursorState == kWaitingForA) {
        const std::int64_t index = sampleIndexAt(p.x);
        if (index >= 0 && index < size) {
            m_cursorA = static_cast<int>(index);
            m_cursorState = kWaitingForB;
            r.cursor = CursorReport{-1, m_cursorA};
        }
    } else if (m_cursorState == kWaitingForB) {
        const std::int64_t index = sampleIndexAt(p.x);
        if (index < size && index > m_cursorA) {
            m_cursorB = static_cast<int>(index);
            m_cursorState = kIdle;
            r.cursor = CursorReport{-2, m_cursorB};
        }
    }
    return r;
}

GraphResponse GraphView::mouseMove(CanvasPoint p, const SampleTable& table)
{
    GraphResponse r;
    const bool inside = insidePlot(p);
    const auto size = static_cast<std::int64_t>(table.size());
    // A drag shows a zoom rectangle only when no cursor is being placed. Otherwise the move
    // previews the cursor being placed.
    if (m_buttonDown && inside && m_cursorState == kIdle) {
        m_zoomRectVisible = true;
        m_dragEnd = p;
        r.redraw = true;
    } else if (m_cursorState > kIdle && inside) {
        m_hoverPoint = p;
        r.redraw = true;
        const std::int64_t index = sampleIndexAt(p.x);
        if (m_cursorState == kWaitingForA) {
            if (index >= 0 && index < size)
                r.cursor = CursorReport{-1, static_cast<int>(index)};
        } else if (index < size && index > m_cursorA) {
            r.cursor = CursorReport{-2, static_cast<int>(index)};
        }
    }
    if (inside) {
        const std::int64_t index = sampleIndexAt(p.x);
        // Index 0 under the pointer gives no hover report; reports start at 1.
        if (index > 0 && index < size)
            r.hoverIndex = static_cast<int>(index);
    }
    return r;
}

GraphResponse GraphView::leftRelease(CanvasPoint p)
{
    GraphResponse r;
    const std::int64_t dx = std::llabs(static_cast<long long>(p.x) - m_dragStart.x);
    const std::int64_t dy = std::llabs(static_cast<long long>(p.y) - m_dragStart.y);
    // A release counts as a zoom only when the drag exceeded 5 pixels in both directions. Smaller
    // drags just end the gesture.
    if (m_buttonDown && dx > kDragThreshold && dy > kDragThreshold && m_cursorState == kIdle) {
        m_zoomHistory.push_back(zoomState());
        if (m_samplesPerPixel > kMinZoomScale) {
            // The release x is clamped between the left margin and 50 pixels past the plot width.
            // The rectangle's left side becomes the new offset and its width fills the plot: a
            // 100-pixel rectangle on a 400-pixel plot at 0.05 gives 0.0125.
            const int x = std::clamp(p.x, kLeftMargin, m_plotWidth + kZoomClampRight);
            m_xOffset += (std::min(m_dragStart.x, x) - kLeftMargin) * m_samplesPerPixel;
            m_samplesPerPixel = std::abs(x - m_dragStart.x) * m_samplesPerPixel / m_plotWidth;
        }
        if (m_dbPerPixel > kMinZoomScale) {
            const int y = std::clamp(p.y, kTopMargin, m_plotHeight + kTopMargin);
            // Level offsets count up from the plot bottom, so the rectangle's lower edge (the
            // larger y) sets the new offset.
            m_yOffset += (m_plotHeight + kTopMargin - std::max(m_dragStart.y, y)) * m_dbPerPixel;
            m_dbPerPixel = std::abs(y - m_dragStart.y) * m_dbPerPixel / m_plotHeight;
        }
        m_zoomed = true;
        r.scaleAnnouncements = 1;
    }
    m_buttonDown = false;
    m_zoomRectVisible = false;
    m_dragStart = {};
    m_dragEnd = {};
    r.redraw = true;
    return r;
}

GraphResponse GraphView::rightRelease()
{
    clearCursors();
    GraphResponse r;
    r.redraw = true;
    return r;
}

ScrollBarSetting GraphView::horizontalScrollBar() const
{
    const int spanX = toInt(m_plotWidth * m_samplesPerPixel);
    return {toInt(m_xMax - spanX), toInt(m_xOffset)};
}

ScrollBarSetting GraphView::verticalScrollBar() const
{
    const int spanY = toInt(m_plotHeight * m_dbPerPixel);
    // The bar runs top to bottom while levels rise upward, so the position is inverted: offset 0
    // puts the thumb at its maximum.
    return {toInt(m_yMax - spanY), toInt(m_yMax - spanY - m_yOffset)};
}

namespace {

// A scroll-bar move from position: one line back or forward within 0..maxOffset (line
// forward steps while maxOffset > position), one page of `page` positions within the same
// range, the released thumb's position, or nothing.
std::optional<int> scrolledPosition(ScrollAction action, int position, int thumbPosition, double maxOffset, int page)
{
    page = std::max(1, page);
    switch (action) {
    case ScrollAction::PageBack:
        // Page back stops at 0 and page forward at trunc(maxOffset). For example, position 10,
        // page 20 and maxOffset 25 give 25.
        return std::max(0, position - page);
    case ScrollAction::PageForward:
        return maxOffset > position ? static_cast<int>(std::min<double>(std::trunc(maxOffset), static_cast<double>(position) + page))
                                    : position;
    case ScrollAction::LineBack:
        return position > 0 ? position - 1 : position;
    case ScrollAction::LineForward:
        return maxOffset > position ? position + 1 : position;
    case ScrollAction::ThumbReleased:
        return thumbPosition;
    case ScrollAction::Other:
        break;
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> GraphView::scrollHorizontally(ScrollAction action, int position, int thumbPosition)
{
    const int spanX = toInt(m_plotWidth * m_samplesPerPixel);
    const std::optional<int> pos = scrolledPosition(action, position, thumbPosition, m_xMax - spanX, spanX);
    if (pos)
        m_xOffset = *pos;
    return pos;
}

std::optional<int> GraphView::scrollVertically(ScrollAction action, int position, int thumbPosition)
{
    const int spanY = toInt(m_plotHeight * m_dbPerPixel);
    const std::optional<int> pos = scrolledPosition(action, position, thumbPosition, m_yMax - spanY, spanY);
    if (pos)
        m_yOffset = m_yMax - spanY - *pos;
    return pos;
}

bool GraphView::insidePlot(CanvasPoint p) const
{
    return p.x > kLeftMargin && p.x < kLeftMargin + m_plotWidth && p.y > kTopMargin && p.y < kTopMargin + m_plotHeight;
}

int GraphView::sampleX(std::size_t index) const
{
    // A sample's pixel x is its distance from the offset in pixels, right of the left margin. For
    // example, index 30, offset 10 and 0.05 samples per pixel give 45 + 400 = 445.
    return toPixel(kLeftMargin + static_cast<double>(index) / m_samplesPerPixel - (m_xOffset - m_xMin) / m_samplesPerPixel);
}

int GraphView::levelY(double value) const
{
    // NaN returns the clamp limit, far below the plot, which is the same pixel -infinity reaches.
    if (std::isnan(value))
        return static_cast<int>(kPixelLimit);
    return toPixel(kTopMargin + (m_yOffset - m_yMin) / m_dbPerPixel - (value - m_yMin) / m_dbPerPixel + m_plotHeight);
}

std::int64_t GraphView::sampleIndexAtPlotOffset(double px) const
{
    // The added half-sample term rounds to the nearest sample rather than truncating. With offset
    // 0 and 0.1 samples per pixel, px 6 gives 0.1 × (6 + 5) = 1.1, which is sample 1.
    const double index = m_samplesPerPixel * (px + (m_xOffset - m_xMin) / m_samplesPerPixel + 1 / (2 * m_samplesPerPixel));
    return static_cast<std::int64_t>(clampedTrunc(index, kIndexLimit));
}

std::int64_t GraphView::sampleIndexAt(int x) const { return sampleIndexAtPlotOffset(x - kLeftMargin); }

int GraphView::cursorX(int index) const
{
    return kLeftMargin + toPixel((index - (m_xOffset - m_xMin)) / m_samplesPerPixel);
}

SampleRange GraphView::visibleSamples(std::size_t size) const
{
    const double first = std::max(0.0, clampedTrunc(m_xOffset, kIndexLimit));
    // Two positions past the right edge are included, so the segment crossing the edge has both
    // its ends.
    const double last = clampedTrunc(m_plotWidth * m_samplesPerPixel + m_xOffset + 2, kIndexLimit);
    SampleRange range;
    range.first = static_cast<std::size_t>(std::min(first, static_cast<double>(size)));
    range.last = last <= first ? range.first : static_cast<std::size_t>(std::min(last, static_cast<double>(size)));
    return range;
}

bool GraphView::showsDots() const { return 2 / m_samplesPerPixel > 6; }

int GraphView::gridLineX(int k) const { return toPixel(m_plotWidth * k / 20.0 + kLeftMargin); }

int GraphView::gridLineY(int j) const { return m_plotHeight - (j * m_plotHeight) / 10 + kTopMargin; }

int GraphView::levelTickY(int k) const { return toPixel(m_plotHeight * k / 10.0 + kTopMargin); }

int GraphView::timeTickX(int k) const { return kLeftMargin + (k * m_plotWidth) / 5; }

bool GraphView::cursorPreviewVisible() const
{
    // The preview shows only while a cursor is being placed and the last hover point lies within
    // these bounds. clearCursors() resets that point to 0,0, which hides the preview.
    return m_cursorState > kIdle && m_hoverPoint.x > 0 && m_hoverPoint.x < m_plotWidth + kLeftMargin && m_hoverPoint.y > 0
        && m_hoverPoint.y < m_plotHeight;
}

}  // namespace slm
