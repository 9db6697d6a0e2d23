#pragma once

#include "core/graph/graph_view.h"
#include "core/graph/min_max_pyramid.h"

#include <cstdint>
#include <vector>

namespace slm {

class SampleTable;

// The pixels (x, top) .. (x, bottom) of one pixel column, top <= bottom.
struct CurveSpan {
    int x = 0;
    int top = 0;
    int bottom = 0;

    bool operator==(const CurveSpan&) const = default;
};

// A line from the last sample of one column to the first sample of the next, both ends lit.
struct CurveLink {
    CanvasPoint from;
    CanvasPoint to;

    bool operator==(const CurveLink&) const = default;
};

// The curve of a view reduced to what a 1-pixel non-antialiased pen lights: per pixel column
// the span from its highest to its lowest sample, and the lines between columns. Inside a
// column the full curve only joins vertical lines that together reach from the column's
// highest to its lowest sample; the lines between columns are the full curve's own, except
// that a line between neighbouring columns is left out when both columns' spans already cover
// its whole height (such a line never leaves its two columns or its height), and a column of
// one pixel is left out when a line starts or ends on it.
struct DecimatedCurve {
    std::vector<CurveSpan> spans;  // left to right, at most one per column
    std::vector<CurveLink> links;

    bool empty() const { return spans.empty(); }
    bool operator==(const DecimatedCurve&) const = default;
};

// Builds the DecimatedCurve of a view in time proportional to the canvas width, not the table
// size. Keeps a summary of the levels of the last table it saw, keyed on the table's generation
// and extended as the table grows, so appending one sample costs O(log n). Not thread-safe.
class CurveDecimator {
public:
    // The curve of the view's visible samples of `table`, in canvas pixels; empty when fewer
    // than two samples are visible (a single sample draws no curve). The reference is valid
    // until the next call.
    const DecimatedCurve& curve(const GraphView& view, const SampleTable& table);

private:
    void sync(const SampleTable& table);

    MinMaxPyramid m_levels;
    std::uint64_t m_generation = 0;
    DecimatedCurve m_curve;
    std::vector<bool> m_linked;  // per span: a link starts or ends on it
};

}  // namespace slm
