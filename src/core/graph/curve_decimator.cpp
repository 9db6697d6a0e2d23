#include "core/graph/curve_decimator.h"

#include "core/samples/sample_table.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace slm {

namespace {

// NaN is drawn like -infinity (GraphView::levelY); the summary needs comparable numbers.
double comparable(double value) { return std::isnan(value) ? -std::numeric_limits<double>::infinity() : value; }

bool covers(const CurveSpan& s, int low, int high) { return s.top <= low && s.bottom >= high; }

}  // namespace

void CurveDecimator::sync(const SampleTable& table)
{
    if (table.generation() != m_generation || table.size() < m_levels.size()) {
        m_levels.clear();
        m_generation = table.generation();
    }
    for (std::size_t i = m_levels.size(); i < table.size(); ++i)
        m_levels.append(comparable(table[i].value));
}

const DecimatedCurve& CurveDecimator::curve(const GraphView& view, const SampleTable& table)
{
    m_curve.spans.clear();
    m_curve.links.clear();
    m_linked.clear();
    const SampleRange range = view.visibleSamples(table.size());
    if (range.last < range.first + 2)
        return m_curve;
    sync(table);

    int previousLast = 0;  // y of the last sample of the previous column
    std::size_t i = range.first;
    while (i < range.last) {
        const int x = view.sampleX(i);
        // The column's samples are [i, end): sampleX never decreases with the index. Gallop
        // to a sample past the column, then bisect; `good` is in the column, `bad` is not.
        std::size_t good = i;
        std::size_t bad = range.last;
        for (std::size_t step = 1;; step *= 2) {
            const std::size_t probe = good + step;
            if (probe >= range.last)
                break;
            if (view.sampleX(probe) != x) {
                bad = probe;
                break;
            }
            good = probe;
        }
        while (bad - good > 1) {
            const std::size_t mid = good + (bad - good) / 2;
            if (view.sampleX(mid) == x)
                good = mid;
            else
                bad = mid;
        }
        const std::size_t end = good + 1;

        const int first = view.levelY(table[i].value);
        const int last = view.levelY(table[end - 1].value);
        CurveSpan span{x, std::min(first, last), std::max(first, last)};
        if (end - i > 2) {
            // levelY falls as the level rises: the highest level is the top pixel.
            const MinMaxPyramid::MinMax m = m_levels.range(i, end);
            span.top = std::min(span.top, view.levelY(m.max));
            span.bottom = std::max(span.bottom, view.levelY(m.min));
        }
        if (!m_curve.spans.empty()) {
            const CurveSpan& previous = m_curve.spans.back();
            const int low = std::min(previousLast, first);
            const int high = std::max(previousLast, first);
            const bool linked = !(previous.x + 1 == x && covers(previous, low, high) && covers(span, low, high));
            if (linked)
                m_curve.links.push_back({{previous.x, previousLast}, {x, first}});
            m_linked.back() = m_linked.back() || linked;
            m_linked.push_back(linked);
        } else {
            m_linked.push_back(false);
        }
        m_curve.spans.push_back(span);
        previousLast = last;
        i = end;
    }
    // A one-pixel column that a link starts or ends on is drawn by that link.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < m_curve.spans.size(); ++k) {
        const CurveSpan& s = m_curve.spans[k];
        if (!(s.top == s.bottom && m_linked[k]))
            m_curve.spans[kept++] = s;
    }
    m_curve.spans.resize(kept);
    return m_curve;
}

}  // namespace slm
