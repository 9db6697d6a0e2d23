#pragma once

// A reading of the meter's live frames written for the tests from the frame format alone
// (tags found anywhere in a frame, applied in the receiver's fixed order), so the simulator
// is checked against the format rather than against itself.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace slm::test {

struct ReceivedState {
    bool fast = false;
    bool maxHold = false;
    bool minHold = false;
    bool under = false;
    bool over = false;
    bool recording = false;
    bool tag0B = false;
    bool tag0C = false;
    int rangeCode = 0;
    bool weightingA = false;
    double level = 0.0;
    int hour = -1;
    int minute = -1;
    int second = -1;
};

inline bool hasTag(const std::uint8_t* f, std::size_t n, std::uint8_t code)
{
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (f[i] == 0xA5 && f[i + 1] == code)
            return true;
    }
    return false;
}

inline int bcdValue(std::uint8_t b)
{
    return (b >> 4) * 10 + (b & 0x0F);
}

// Applies one 20-byte frame to the state a receiver keeps.
inline void applyFrame(const std::uint8_t* f, ReceivedState& s)
{
    const std::size_t n = 20;
    s.level = ((f[2] >> 4) * 100 + (f[2] & 0x0F) * 10 + (f[3] >> 4)) + (f[3] & 0x0F) / 10.0;
    if (f[7] == 0x1B)
        s.weightingA = true;
    if (f[7] == 0x1C)
        s.weightingA = false;
    for (std::size_t i = 0; i + 4 < n; ++i) {
        if (f[i] == 0xA5 && f[i + 1] == 0x06) {
            const int hi = f[i + 2] >> 4;
            const int lo = f[i + 2] & 0x0F;
            int h = lo + ((hi & 1) ? 10 : 0) + ((hi & 2) ? 12 : 0);
            s.hour = h == 24 ? 12 : h;
            s.minute = bcdValue(f[i + 3]);
            s.second = bcdValue(f[i + 4]);
            break;
        }
    }
    if (hasTag(f, n, 0x02)) s.fast = true;
    if (hasTag(f, n, 0x03)) s.fast = false;
    if (hasTag(f, n, 0x04)) { s.maxHold = true; s.minHold = false; }
    if (hasTag(f, n, 0x05)) { s.minHold = true; s.maxHold = false; }
    if (hasTag(f, n, 0x0E)) { s.maxHold = false; s.minHold = false; }
    if (hasTag(f, n, 0x08)) s.under = true;
    if (hasTag(f, n, 0x11)) { s.under = false; s.over = false; }
    if (hasTag(f, n, 0x07)) s.over = true;
    if (hasTag(f, n, 0x0A)) s.recording = true;
    if (hasTag(f, n, 0x1A)) s.recording = false;
    s.tag0B = hasTag(f, n, 0x0B);
    s.tag0C = hasTag(f, n, 0x0C);
    if (hasTag(f, n, 0x30)) s.rangeCode = 1;
    if (hasTag(f, n, 0x4B)) s.rangeCode = 2;
    if (hasTag(f, n, 0x4C)) s.rangeCode = 3;
    if (hasTag(f, n, 0x40)) s.rangeCode = 4;
}

inline std::string hexText(const std::uint8_t* data, std::size_t n)
{
    std::string out;
    char buf[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%.2x", data[i]);
        out += buf;
    }
    return out;
}

// The 20-byte frames in a byte stream, found at whole-byte A5 0D markers.
inline std::vector<std::array<std::uint8_t, 20>> framesIn(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::array<std::uint8_t, 20>> frames;
    for (std::size_t i = 0; i + 20 <= bytes.size(); ++i) {
        if (bytes[i] == 0xA5 && bytes[i + 1] == 0x0D) {
            std::array<std::uint8_t, 20> f{};
            std::copy(bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(i) + 20, f.begin());
            frames.push_back(f);
            i += 19;
        }
    }
    return frames;
}

}  // namespace slm::test
