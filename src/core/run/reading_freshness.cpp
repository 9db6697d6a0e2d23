/*
 * Learns a meter's frame rhythm and judges from it whether the last reading is still current.
 * frameDecoded writes each gap between frames into a 16-slot ring. staleAfterMs takes the median
 * of the kept gaps, and current and readingsMissing compare ages against it.
 */
#include "core/run/reading_freshness.h"

#include <algorithm>

namespace slm {

namespace {

SteadyMs age(SteadyMs now, SteadyMs then)
{
    // A negative difference becomes 0.
    return std::max<SteadyMs>(0, now - then);
}

}  // namespace

void ReadingFreshness::reset()
{
    *this = ReadingFreshness{};
}

void ReadingFreshness::bytesReceived(SteadyMs now)
{
    if (!m_firstBytes)
        m_firstBytes = now;
}

void ReadingFreshness::frameDecoded(SteadyMs now)
{
    bytesReceived(now);
    if (m_lastFrame) {
        m_intervals[m_nextInterval] = age(now, *m_lastFrame);
        m_nextInterval = (m_nextInterval + 1) % kIntervalCount;
        m_intervalsKept = std::min(m_intervalsKept + 1, kIntervalCount);
    }
    // The max keeps the last frame time from moving backwards when now is earlier than it.
    m_lastFrame = std::max(now, m_lastFrame.value_or(now));
}

SteadyMs ReadingFreshness::staleAfterMs() const
{
    if (m_intervalsKept == 0)
        return kMinStaleMs;
    std::array<SteadyMs, kIntervalCount> sorted = m_intervals;
    const auto end = sorted.begin() + static_cast<std::ptrdiff_t>(m_intervalsKept);
    std::sort(sorted.begin(), end);
    const std::size_t mid = m_intervalsKept / 2;
    // Of an even count, the mean of the two middle intervals.
    const SteadyMs median = m_intervalsKept % 2 == 1 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
    // Example: gaps of 500, 500 and 600 give a median of 500 and a limit of 1500 ms, while steady
    // 200 ms gaps give 600, which is raised to 1000.
    return std::max(kMinStaleMs, kMedianFactor * median);
}

bool ReadingFreshness::current(SteadyMs now) const
{
    return m_lastFrame && age(now, *m_lastFrame) <= staleAfterMs();
}

bool ReadingFreshness::readingsMissing(SteadyMs now) const
{
    if (!m_firstBytes)
        return false;
    // Before any frame, the age counts from the link's first bytes.
    return age(now, m_lastFrame.value_or(*m_firstBytes)) > staleAfterMs();
}

}  // namespace slm
