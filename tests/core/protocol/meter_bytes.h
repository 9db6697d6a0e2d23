#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <string>
#include <vector>

namespace slm::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A live frame: A5 0D, the two level bytes, three zero bytes, the weighting byte, then `tail`
// (tags) from offset 8, padded with zeros to 20 bytes.
inline Bytes liveFrame(std::uint8_t levelHigh, std::uint8_t levelLow, std::uint8_t weighting = 0x1B, const Bytes& tail = {})
{
    Bytes f{0xA5, 0x0D, levelHigh, levelLow, 0x00, 0x00, 0x00, weighting};
    f.insert(f.end(), tail.begin(), tail.end());
    f.resize(20, 0x00);
    return f;
}

// Sets the process's time zone for tests that depend on the local calendar.
inline void useTimeZone(const char* tz)
{
    setenv("TZ", tz, 1);
    tzset();
}

}  // namespace slm::test
