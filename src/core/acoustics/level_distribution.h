#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace slm {

// The percentile levels of a set of levels. Ln is the level exceeded n % of the time: with
// the levels sorted ascending as x0 … x(N−1), h = (N − 1)·(100 − n)/100 and k = ⌊h⌋,
// Ln = xk + (h − k)·(x(k+1) − xk), x(k+1) read as xk when k = N − 1. nullopt without levels.
struct PercentileLevels {
    std::optional<double> l5;
    std::optional<double> l10;
    std::optional<double> l50;
    std::optional<double> l90;
    std::optional<double> l95;

    bool operator==(const PercentileLevels&) const = default;
};

// The levels of a set of samples, kept so that their order statistics are exact.
// While every level lies on the meter's 0.1 dB grid (the level equals tenths / 10.0 for a
// whole number of tenths from 0 to 200 dB) they are counted in a histogram of tenths: add()
// is O(1) without allocation and a query walks the occupied bins. The first level off that
// grid turns the histogram into a list of the levels themselves, and queries select from the
// list (O(N)). Either way the results equal those of sorting the levels.
// Not thread-safe; queries may reorder the list (the set of levels is unchanged).
class LevelDistribution {
public:
    // level in dB; must be finite.
    void add(double level);
    // Empties the set; the list keeps its capacity.
    void clear();
    // Room for n levels, used if the levels turn into a list.
    void reserve(std::size_t n) { m_reserve = n; }

    long count() const { return m_count; }

    PercentileLevels percentiles() const;

    // Number of levels strictly above threshold (dB).
    long countAbove(double threshold) const;

private:
    static constexpr int kMaxTenths = 2000;  // 200.0 dB

    bool histogramMode() const { return !m_listMode; }
    void toList();
    // The levels of ascending ranks (0-based, each below count()), in that order.
    void orderStatistics(const std::size_t* ranks, double* values, int n) const;

    long m_count = 0;
    bool m_listMode = false;
    std::size_t m_reserve = 0;
    // Histogram mode: m_bins[t] counts the levels t / 10.0 dB; bins outside
    // [m_lowBin, m_highBin] are zero.
    std::array<std::uint32_t, kMaxTenths + 1> m_bins{};
    int m_lowBin = kMaxTenths + 1;
    int m_highBin = -1;
    // List mode: every level, in no particular order.
    mutable std::vector<double> m_list;
};

}  // namespace slm
