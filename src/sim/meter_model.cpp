/*
 * Keeps the simulated meter's indicators and displayed level. pressKey() changes one indicator per
 * key code, and show() turns each measured level into the displayed one under HOLD and MAX/MIN.
 * over() and under() compare that displayed level with the chosen range.
 */
#include "sim/meter_model.h"

#include <algorithm>

namespace slm {

namespace {

struct Range {
    double low;
    double high;
};

Range rangeLimits(int code)
{
    switch (code) {
    case 1: return {30.0, 80.0};
    case 2: return {50.0, 100.0};
    case 3: return {80.0, 130.0};
    // Code 4 and any unknown code use the full 30..130 dB.
    default: return {30.0, 130.0};
    }
}

}  // namespace

MeterModel::MeterModel()
    : m_indicators()
{
}

MeterModel::MeterModel(const Indicators& initial)
    : m_indicators(initial)
{
}

bool MeterModel::isKey(std::uint8_t code)
{
    return code == kKeyHold || code == kKeyRec || code == kKeyMaxMin || code == kKeyFastSlow || code == kKeyLevel
           || code == kKeyAC;
}

MeterModel::KeyResult MeterModel::pressKey(std::uint8_t code)
{
    Indicators& s = m_indicators;
    switch (code) {
    case kKeyHold:
        s.hold = !s.hold;
        return s.hold ? KeyResult::EnteredHold : KeyResult::Changed;
    case kKeyRec: s.recording = !s.recording; return KeyResult::Changed;
    case kKeyMaxMin:
        s.maxMin = s.maxMin == MaxMin::None ? MaxMin::Max : s.maxMin == MaxMin::Max ? MaxMin::Min : MaxMin::None;
        // Tracking restarts, so MAX or MIN begins from the next measured level rather than the
        // previous display.
        m_extremeSeeded = false;
        return KeyResult::Changed;
    case kKeyFastSlow: s.fast = !s.fast; return KeyResult::Changed;
    // Range 4 and any out-of-range code go to 1.
    case kKeyLevel: s.rangeCode = s.rangeCode >= 4 || s.rangeCode < 1 ? 1 : s.rangeCode + 1; return KeyResult::Changed;
    case kKeyAC: s.weightingA = !s.weightingA; return KeyResult::Changed;
    default: return KeyResult::NotAKey;
    }
}

double MeterModel::show(double measured)
{
    // Under HOLD with nothing displayed yet, the level passes through. While held, MAX/MIN
    // tracking is not updated.
    if (m_indicators.hold && m_hasDisplayed)
        return m_displayed;
    double shown = measured;
    if (m_indicators.maxMin != MaxMin::None) {
        // The first value after choosing MAX or MIN is shown as is. With MAX, the inputs 60, 55,
        // 70 show 60, 60, 70.
        if (!m_extremeSeeded) {
            m_extremeSeeded = true;
        } else if (m_indicators.maxMin == MaxMin::Max) {
            shown = std::max(m_displayed, measured);
        } else {
            shown = std::min(m_displayed, measured);
        }
    }
    m_displayed = shown;
    m_hasDisplayed = true;
    return shown;
}

bool MeterModel::over() const
{
    // False until show() has been called once.
    return m_hasDisplayed && m_displayed > rangeLimits(m_indicators.rangeCode).high;
}

bool MeterModel::under() const
{
    return m_hasDisplayed && m_displayed < rangeLimits(m_indicators.rangeCode).low;
}

}  // namespace slm
