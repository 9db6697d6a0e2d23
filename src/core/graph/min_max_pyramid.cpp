/*
 * Keeps the raw series plus levels of per-block min/max summaries, each level having one entry per
 * kFanOut entries of the level below. append pushes a value and walks upward, touching only the
 * one block per level that covers it. A level is created once the level below reaches two entries.
 * range takes the partial blocks at both ends of the span from the finer level, then climbs to
 * whole blocks of the coarser level until the remaining span is short.
 */
#include "core/graph/min_max_pyramid.h"

#include <algorithm>
#include <cassert>

namespace slm {

void MinMaxPyramid::clear()
{
    m_values.clear();
    m_levels.clear();
}

void MinMaxPyramid::append(double value)
{
    m_values.push_back(value);
    std::size_t index = m_values.size() - 1;  // the changed entry of the level below
    MinMax changed{value, value};
    for (std::size_t level = 0;; ++level) {
        // With fewer than two entries below, a summary level would add nothing, so the walk stops.
        // A single value has no levels.
        const std::size_t below = level == 0 ? m_values.size() : m_levels[level - 1].size();
        if (below < 2)
            return;
        if (level == m_levels.size())
            m_levels.emplace_back();
        std::vector<MinMax>& blocks = m_levels[level];
        const std::size_t block = index / kFanOut;
        if (block == blocks.size()) {
            // A new level summarises everything below it; otherwise the new block starts here.
            if (block > 0 || index % kFanOut == 0) {
                blocks.push_back(changed);
            } else {
                MinMax m{changed.min, changed.max};
                for (std::size_t i = 0; i < index; ++i) {
                    const MinMax e = level == 0 ? MinMax{m_values[i], m_values[i]} : m_levels[level - 1][i];
                    m.min = std::min(m.min, e.min);
                    m.max = std::max(m.max, e.max);
                }
                blocks.push_back(m);
            }
        } else {
            blocks[block].min = std::min(blocks[block].min, changed.min);
            blocks[block].max = std::max(blocks[block].max, changed.max);
        }
        // The block just updated becomes the changed entry for the next level up, at its block
        // index.
        changed = blocks[block];
        index = block;
    }
}

MinMaxPyramid::MinMax MinMaxPyramid::range(std::size_t first, std::size_t last) const
{
    assert(first < last && last <= m_values.size());
    // Seeding with the first value, which lies inside the range, means take needs no identity
    // value.
    MinMax r{m_values[first], m_values[first]};
    auto take = [&r](const MinMax& e) {
        r.min = std::min(r.min, e.min);
        r.max = std::max(r.max, e.max);
    };
    std::size_t level = 0;  // 0: the values; k > 0: m_levels[k - 1]
    auto entry = [&](std::size_t i) {
        return level == 0 ? MinMax{m_values[i], m_values[i]} : m_levels[level - 1][i];
    };
    while (first < last) {
        // Scanning stops climbing when there is no coarser level, or when fewer than two blocks'
        // worth remain.
        if (level == m_levels.size() || last - first < 2 * kFanOut) {
            for (std::size_t i = first; i < last; ++i)
                take(entry(i));
            break;
        }
        // Trims both ends to block boundaries. For example, with kFanOut 16, [5, 70) takes values
        // 5..15 and 64..69, then continues at level 1 over blocks [1, 4), which cover values
        // 16..63.
        while (first % kFanOut != 0)
            take(entry(first++));
        while (last % kFanOut != 0)
            take(entry(--last));
        first /= kFanOut;
        last /= kFanOut;
        ++level;
    }
    return r;
}

}  // namespace slm
