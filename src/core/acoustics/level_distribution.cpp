/*
 * Implements LevelDistribution's two representations: a histogram of tenths while every level lies
 * on the 0.1 dB grid, and a plain list after the first level off it. add() picks the
 * representation, and toList() makes the one-way switch by expanding each occupied bin into copies
 * of its level. percentiles() collects the two neighbouring ranks of each percentile, sorts them,
 * and has orderStatistics() read them all in one ascending walk over whichever representation is
 * live.
 */
#include "core/acoustics/level_distribution.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace slm {

namespace {

// The histogram bin of a level on the 0.1 dB grid; -1 for any other level.
int gridBin(double level, int maxTenths)
{
    const double tenths = std::nearbyint(level * 10.0);
    // Rejects levels whose rounded tenths fall outside 0 to 200 dB or do not divide back to
    // exactly the level. 63.4 gives 634, and 634 / 10.0 == 63.4, while 63.45 fails the equality.
    if (!(tenths >= 0.0 && tenths <= maxTenths) || tenths / 10.0 != level)
        return -1;
    return static_cast<int>(tenths);
}

double binLevel(int bin)
{
    return bin / 10.0;
}

constexpr int kPercents[] = {5, 10, 50, 90, 95};
constexpr int kPercentCount = 5;

}  // namespace

void LevelDistribution::add(double level)
{
    assert(std::isfinite(level));
    if (histogramMode()) {
        const int bin = gridBin(level, kMaxTenths);
        if (bin >= 0) {
            ++m_bins[static_cast<std::size_t>(bin)];
            m_lowBin = std::min(m_lowBin, bin);
            m_highBin = std::max(m_highBin, bin);
            ++m_count;
            return;
        }
        // An off-grid level converts the histogram to a list first, then is appended below like
        // any level in list mode.
        toList();
    }
    m_list.push_back(level);
    ++m_count;
}

void LevelDistribution::clear()
{
    m_count = 0;
    m_listMode = false;
    m_list.clear();
    // Only bins within the occupied span can be nonzero, so zeroing that span restores an all-zero
    // histogram. An empty histogram (high below low) is skipped.
    if (m_highBin >= m_lowBin)
        std::fill(m_bins.begin() + m_lowBin, m_bins.begin() + m_highBin + 1, 0u);
    m_lowBin = kMaxTenths + 1;
    m_highBin = -1;
}

void LevelDistribution::toList()
{
    m_list.clear();
    // Reserves room for every level counted so far plus the one being added, or the requested
    // reserve when that is larger.
    m_list.reserve(std::max<std::size_t>(m_reserve, static_cast<std::size_t>(m_count) + 1));
    for (int b = m_lowBin; b <= m_highBin; ++b) {
        // Appends the bin's count of copies of its level, so the list holds the same multiset the
        // histogram did.
        m_list.insert(m_list.end(), m_bins[static_cast<std::size_t>(b)], binLevel(b));
        m_bins[static_cast<std::size_t>(b)] = 0;
    }
    m_lowBin = kMaxTenths + 1;
    m_highBin = -1;
    m_listMode = true;
}

void LevelDistribution::orderStatistics(const std::size_t* ranks, double* values, int n) const
{
    if (histogramMode()) {
        std::size_t below = 0;  // levels in the bins before b
        int i = 0;
        for (int b = m_lowBin; b <= m_highBin && i < n; ++b) {
            below += m_bins[static_cast<std::size_t>(b)];
            // Here below is the count of levels in the bins up to and including b, so every
            // pending rank under it lies in bin b. With bins 60.0 holding 2 and 60.1 holding 3,
            // ranks 0 and 1 read 60.0 and ranks 2 to 4 read 60.1.
            while (i < n && ranks[i] < below)
                values[i++] = binLevel(b);
        }
        return;
    }
    // Each selection leaves every smaller rank's elements before it, so the next selection
    // only needs the part after the previous rank.
    auto first = m_list.begin();
    std::size_t done = 0;  // ranks below this index are already in place
    for (int i = 0; i < n; ++i) {
        // A rank below done equals the rank just selected, which is already in place, so it is
        // read without a new selection.
        if (ranks[i] >= done) {
            std::nth_element(first, m_list.begin() + static_cast<std::ptrdiff_t>(ranks[i]), m_list.end());
            first = m_list.begin() + static_cast<std::ptrdiff_t>(ranks[i]) + 1;
            done = ranks[i] + 1;
        }
        values[i] = m_list[ranks[i]];
    }
}

PercentileLevels LevelDistribution::percentiles() const
{
    PercentileLevels result;
    if (m_count == 0)
        return result;
    const auto last = static_cast<std::size_t>(m_count - 1);
    // h = last·(100 − n)/100 in whole hundredths, so k and h − k are exact.
    std::size_t lower[kPercentCount];
    double fraction[kPercentCount];
    std::size_t ranks[2 * kPercentCount];
    for (int i = 0; i < kPercentCount; ++i) {
        // Integer hundredths keep k and the fraction exact. With N = 11 (last = 10), L10 gives 10
        // × 90 = 900, so k = 9 with fraction 0. L95 gives 10 × 5 = 50, so k = 0 with fraction 0.5.
        const std::size_t hundredths = last * static_cast<std::size_t>(100 - kPercents[i]);
        lower[i] = hundredths / 100;
        fraction[i] = static_cast<double>(hundredths % 100) / 100.0;
        ranks[2 * i] = lower[i];
        // The upper neighbour is clamped to last, so a single level uses x0 for both.
        ranks[2 * i + 1] = std::min(lower[i] + 1, last);
    }
    // orderStatistics() needs ascending ranks; duplicates may remain after the sort.
    std::sort(std::begin(ranks), std::end(ranks));
    double values[2 * kPercentCount];
    orderStatistics(ranks, values, 2 * kPercentCount);
    auto valueOfRank = [&](std::size_t rank) {
        // lower_bound finds the first slot holding that rank; any duplicate slots hold the same
        // value.
        return values[std::lower_bound(std::begin(ranks), std::end(ranks), rank) - std::begin(ranks)];
    };
    std::optional<double>* out[kPercentCount] = {&result.l5, &result.l10, &result.l50, &result.l90, &result.l95};
    for (int i = 0; i < kPercentCount; ++i) {
        const double xk = valueOfRank(lower[i]);
        const double xk1 = valueOfRank(std::min(lower[i] + 1, last));
        *out[i] = fraction[i] == 0.0 ? xk : xk + fraction[i] * (xk1 - xk);
    }
    return result;
}

long LevelDistribution::countAbove(double threshold) const
{
    if (histogramMode()) {
        long above = 0;
        // Walks down from the highest occupied bin and stops at the first bin whose level is not
        // above the threshold. Bin levels rise with the index, so no lower bin can count.
        for (int b = m_highBin; b >= m_lowBin && binLevel(b) > threshold; --b)
            above += m_bins[static_cast<std::size_t>(b)];
        return above;
    }
    // List mode has no order to exploit and counts every level.
    return static_cast<long>(std::count_if(m_list.begin(), m_list.end(), [&](double v) { return v > threshold; }));
}

}  // namespace slm
