/*
 * Keeps a sliding ten-minute window of levels and turns it into a canvas polyline. add appends
 * points in time order, starts over when the clock goes back, and trims old points from the front.
 * trendPolyline maps each point's age to an x between the plot's left margin and its right edge,
 * groups consecutive points that share an x, and emits at most four points per column.
 * trendAxisLabel names the six time ticks.
 */
#include "core/graph/live_trend.h"

#include <algorithm>
#include <cmath>

namespace slm {

void LiveTrend::add(std::int64_t nowMs, double level)
{
    if (!m_points.empty() && nowMs < m_points.back().atMs)
        m_points.clear();
    m_points.push_back({nowMs, level});
    // The point just pushed has age 0, so this loop never empties the deque. A point exactly
    // kSpanMs old is kept because the test is strict.
    while (nowMs - m_points.front().atMs > kSpanMs)
        m_points.pop_front();
}

std::vector<CanvasPoint> trendPolyline(const LiveTrend& trend, std::int64_t nowMs, const GraphView& view)
{
    std::vector<CanvasPoint> line;
    const double width = view.plotWidth();
    // One pixel column's points: first, highest and lowest as they came, last.
    std::vector<CanvasPoint> column;
    auto flush = [&] {
        if (column.empty())
            return;
        const auto [top, bottom] = std::minmax_element(column.begin(), column.end(),
                                                       [](const CanvasPoint& a, const CanvasPoint& b) { return a.y < b.y; });
        // The extremes are ordered by position in the column, not by value, so they are emitted in
        // arrival order.
        const auto first = std::min(top, bottom);
        const auto second = std::max(top, bottom);
        // When all four iterators point at the same point, as in a one-point column, only one copy
        // is pushed.
        for (auto it : {column.begin(), first, second, column.end() - 1})
            if (line.empty() || !(line.back() == *it))
                line.push_back(*it);
        column.clear();
    };
    for (const LiveTrend::Point& p : trend.points()) {
        const std::int64_t age = nowMs - p.atMs;
        if (age > LiveTrend::kSpanMs || age < 0)
            continue;
        const int x = GraphView::kLeftMargin
            + static_cast<int>(std::trunc(width * static_cast<double>(LiveTrend::kSpanMs - age) / LiveTrend::kSpanMs));
        if (!column.empty() && column.front().x != x)
            flush();
        column.push_back({x, view.levelY(p.level)});
    }
    flush();
    return line;
}

std::string trendAxisLabel(int k)
{
    if (k >= 5)
        return "now";
    // k = 0 gives "-10 min" and k = 4 gives "-2 min". A negative k also gives "-10 min".
    return "-" + std::to_string(10 - 2 * std::max(0, k)) + " min";
}

}  // namespace slm
