#pragma once

#include "core/graph/graph_view.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace slm {

// The live level of the last ten minutes, for the monitoring graph while no run is on. Kept
// in memory only (never recorded, never saved). Times are a monotonic clock in milliseconds,
// given by the caller. Not thread-safe: GUI thread.
class LiveTrend {
public:
    static constexpr std::int64_t kSpanMs = 10 * 60 * 1000;

    struct Point {
        std::int64_t atMs = 0;
        double level = 0.0;  // dB

        bool operator==(const Point&) const = default;
    };

    // Adds the level read at nowMs and drops every point more than kSpanMs older than it.
    // A time before the last point's (a clock that went back) starts the trend over.
    void add(std::int64_t nowMs, double level);
    void clear() { m_points.clear(); }

    const std::deque<Point>& points() const { return m_points; }
    bool empty() const { return m_points.empty(); }

private:
    std::deque<Point> m_points;
};

// The trend as a line on the view's canvas: nowMs at the plot's right edge, kSpanMs earlier
// at its left edge (x truncated), levels where the view puts them (levelY). Points older than
// the span are left out; the points of one pixel column reduce to its first, its highest and
// lowest (in the order they came) and its last, which light the same pixels.
std::vector<CanvasPoint> trendPolyline(const LiveTrend& trend, std::int64_t nowMs, const GraphView& view);

// The trend's time axis: label k (0..5) under view.timeTickX(k): "-10 min", "-8 min", "-6 min",
// "-4 min", "-2 min", "now".
std::string trendAxisLabel(int k);

}  // namespace slm
