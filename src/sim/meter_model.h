#pragma once

#include <cstdint>

namespace slm {

// The simulated meter's display state and what its keys do to it. Pure: the caller feeds
// key codes and measured levels.
class MeterModel {
public:
    enum class MaxMin { None, Max, Min };

    // Key codes the PC sends (one byte each).
    static constexpr std::uint8_t kKeyHold = 0x33;      // toggles HOLD; entering it sends FF
    static constexpr std::uint8_t kKeyRec = 0x55;       // toggles REC
    static constexpr std::uint8_t kKeyMaxMin = 0x11;    // none -> MAX -> MIN -> none
    static constexpr std::uint8_t kKeyFastSlow = 0x77;  // toggles FAST / SLOW
    static constexpr std::uint8_t kKeyLevel = 0x88;     // range 1 -> 2 -> 3 -> 4 (auto) -> 1
    static constexpr std::uint8_t kKeyAC = 0x99;        // toggles A / C weighting

    struct Indicators {
        bool fast = true;
        bool recording = false;
        bool weightingA = true;
        MaxMin maxMin = MaxMin::None;
        bool hold = false;
        int rangeCode = 4;  // 1: 30-80 dB, 2: 50-100 dB, 3: 80-130 dB, 4: auto 30-130 dB

        bool operator==(const Indicators&) const = default;
    };

    enum class KeyResult {
        NotAKey,      // the byte is no key code; nothing changed
        Changed,      // an indicator changed
        EnteredHold,  // HOLD switched on: the meter sends its hold notice
    };

    MeterModel();
    explicit MeterModel(const Indicators& initial);

    KeyResult pressKey(std::uint8_t code);

    // Takes the newly measured level (dB) and returns the level on the display: frozen in
    // HOLD, the largest since MAX was chosen, the smallest since MIN was chosen.
    double show(double measured);

    // The displayed level against the range: above its top is OVER, below its bottom UNDER.
    bool over() const;
    bool under() const;

    double displayedLevel() const { return m_displayed; }
    const Indicators& indicators() const { return m_indicators; }

    static bool isKey(std::uint8_t code);

private:
    Indicators m_indicators;
    double m_displayed = 0.0;
    bool m_hasDisplayed = false;
    bool m_extremeSeeded = false;  // MAX/MIN tracking has its first value
};

}  // namespace slm
