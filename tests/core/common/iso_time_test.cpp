/*
 * Tests ISO 8601 time text. formatIsoTime writes epoch milliseconds as local time with a given
 * offset, parseIsoTime reads such text back, and utcOffsetAt gives the zone's offset at an
 * instant. inZone swaps the TZ variable so that times without an offset can be checked in fixed
 * zones.
 */
#include "core/common/iso_time.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace slm {
namespace {

// Known instants, computed apart from this code: 2026-12-08 13:05:09.123 UTC and
// 2024-02-29 23:59:59.999 UTC.
constexpr EpochMs kDecember = 1796735109123;
constexpr EpochMs kLeapDay = 1709251199999;

TEST(IsoTime, FormatsLocalTimeWithMillisecondsAndOffset)
{
    struct Case {
        EpochMs ms;
        std::int32_t offset;
        const char* text;
    };
    // -1 ms gives the last millisecond of the day before, so times before the epoch round down
    // rather than toward zero. +11 h carries the time past midnight into the next day.
    const Case cases[] = {
        {0, 0, "1970-01-01T00:00:00.000+00:00"},
        {-1, 0, "1969-12-31T23:59:59.999+00:00"},
        {kDecember, 3600, "2026-12-08T14:05:09.123+01:00"},
        {kDecember, -5 * 3600 - 30 * 60, "2026-12-08T07:35:09.123-05:30"},
        {kDecember, 11 * 3600, "2026-12-09T00:05:09.123+11:00"},
        {kLeapDay, 0, "2024-02-29T23:59:59.999+00:00"},
        {kLeapDay + 1, 0, "2024-03-01T00:00:00.000+00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatIsoTime(c.ms, c.offset), c.text) << c.ms << " " << c.offset;
}

TEST(IsoTime, ReadsTimesWithAnOffset)
{
    struct Case {
        const char* text;
        EpochMs ms;
    };
    // A fraction of one or two digits counts as tenths or hundredths: .1 is 100 ms, 23 less than
    // .123, and .12 is 3 less. Without seconds the 9.123 s fall away. Offsets may be Z, ±hh:mm,
    // ±hhmm or ±hh, and a space may stand in for T.
    const Case cases[] = {
        {"2026-12-08T14:05:09.123+01:00", kDecember},
        {"2026-12-08T13:05:09.123Z", kDecember},
        {"2026-12-08T07:35:09.123-05:30", kDecember},
        {"2026-12-08T14:05:09.123+0100", kDecember},
        {"2026-12-08T14:05:09.1+01", kDecember - 23},
        {"2026-12-08T14:05:09.12+01", kDecember - 3},
        {"2026-12-08 14:05+01:00", kDecember - 9123},
        {"2024-02-29T23:59:59.999Z", kLeapDay},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseIsoTime(c.text), std::optional<EpochMs>(c.ms)) << c.text;
}

TEST(IsoTime, RefusesWhatIsNotATime)
{
    // Refused here: missing minutes, one-digit fields, two-digit years, month 0 or 13, days the
    // month lacks including a leap day outside a leap year, hour 24, minute or second 60,
    // fractions with no digits or four, offsets of 19 hours, minute 60 or one digit, trailing
    // text, and a lowercase t.
    for (const char* text : {"", "2026-12-08", "2026-12-08T14", "2026-12-08T14:5", "26-12-08T14:00", "2026-13-01T00:00",
                             "2026-00-01T00:00", "2026-02-29T00:00", "2026-04-31T00:00", "2026-12-08T24:00",
                             "2026-12-08T14:60", "2026-12-08T14:00:60", "2026-12-08T14:00.5", "2026-12-08T14:00:00.",
                             "2026-12-08T14:00:00.1234", "2026-12-08T14:00+19:00", "2026-12-08T14:00+01:60",
                             "2026-12-08T14:00+1", "2026-12-08T14:00 ", "2026-12-08T14:00x", "2026-12-08t14:00"})
        EXPECT_EQ(parseIsoTime(text), std::nullopt) << text;
}

// Runs body with the process's time zone set to tz.
template <typename Body>
void inZone(const char* tz, Body body)
{
    // The old value is copied into a string first, because setenv may replace the storage that
    // getenv pointed into.
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", tz, 1);
    ::tzset();
    body();
    // An absent TZ is restored by removing it rather than setting it empty, since the C library
    // treats an empty TZ differently from a missing one.
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(IsoTime, TimesWithoutAnOffsetAreLocal)
{
    // Central European time without the zone database: +1 h in winter, +2 h in summer.
    inZone("CET-1CEST,M3.5.0,M10.5.0/3", [] {
        // A time without an offset takes the zone's offset on that day: 14:00 at +01:00 in winter
        // is 13:00 UTC, and 14:00 at +02:00 in summer is 12:00 UTC.
        EXPECT_EQ(parseIsoTime("2026-12-08T14:00"), std::optional<EpochMs>(1796734800000));
        EXPECT_EQ(parseIsoTime("2026-07-01T14:00:00"), std::optional<EpochMs>(1782907200000));
        EXPECT_EQ(utcOffsetAt(1796734800), 3600);
        EXPECT_EQ(utcOffsetAt(1782907200), 7200);
    });
    // POSIX zone strings give the offset with the sign reversed, so "IST-5:30" is 5.5 h east, or
    // 19800 s.
    inZone("IST-5:30", [] { EXPECT_EQ(utcOffsetAt(1796734800), 19800); });
}

}  // namespace
}  // namespace slm
