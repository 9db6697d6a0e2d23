/*
 * Sorts samples by clock second of day into day, evening and night energy means, then combines
 * them into Lden with the evening and night penalties.
 */
#include "core/acoustics/day_evening_night.h"

#include "core/acoustics/energy_average.h"
#include "core/acoustics/sample_clock.h"
#include "core/acoustics/weighting_tracker.h"

namespace slm {

namespace {

constexpr int kDayStart = 7 * 3600;
constexpr int kEveningStart = 19 * 3600;
constexpr int kNightStart = 23 * 3600;

constexpr double kEveningPenalty = 5.0;  // dB
constexpr double kNightPenalty = 10.0;   // dB

}  // namespace

DayEveningNight dayEveningNight(std::span<const Sample> samples)
{
    WeightingTracker weighting;
    EnergyAverage day;
    EnergyAverage evening;
    EnergyAverage night;
    SampleClockReader clocks;
    for (const Sample& s : samples) {
        weighting.add(s.unit);
        // A sample with no valid time is skipped here, but its weighting has already been counted.
        const std::optional<SampleClock>& clock = clocks.clockOf(s.timeText);
        if (!clock)
            continue;
        const int t = clock->secondOfDay;
        // For example, 06:59:59 (25199 s) falls in night, 07:00:00 in day, 19:00:00 in evening and
        // 23:30 in night.
        EnergyAverage& period = t >= kDayStart && t < kEveningStart ? day : t >= kEveningStart && t < kNightStart ? evening : night;
        period.add(s.value);
    }
    DayEveningNight r;
    // With mixed weightings, every level stays nullopt even though the periods were filled.
    if (weighting.mixed())
        return r;
    r.lday = day.leq();
    r.levening = evening.leq();
    r.lnight = night.leq();
    // For example, 60 dB in all three periods gives levels 60, 65 and 70 with weights 12, 4 and 8:
    // 10·log10((12e6 + 12.65e6 + 80e6)/24) ≈ 66.4 dB.
    if (r.lday && r.levening && r.lnight) {
        const double levels[] = {*r.lday, *r.levening + kEveningPenalty, *r.lnight + kNightPenalty};
        const double hours[] = {12.0, 4.0, 8.0};
        r.lden = weightedEnergyMean(levels, hours, 3);
    }
    return r;
}

}  // namespace slm
