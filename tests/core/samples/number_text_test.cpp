/*
 * Checks number text that ignores the process locale. formatFixed must equal snprintf "%*.*f" for
 * every value, including halfway rounding and padding. parseLeadingNumber must equal strtod on any
 * prefix, except that non-finite results become 0. parseNumber accepts only a whole finite number,
 * with blanks allowed around it. The last test moves the process to a decimal-comma locale, shows
 * all three still use a point, then returns to the C locale.
 */
#include "core/samples/number_text.h"
#include "support/comma_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace slm {
namespace {

// The reference is printf / strtod in the "C" locale, which the tests run in.
std::string printfFixed(double v, int decimals, int width)
{
    // 512 bytes holds 1e300 printed with two decimals: 301 digits, a point and 2 more.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
    return buf;
}

TEST(FormatFixed, MatchesPrintfIncludingRoundingAndPadding)
{
    const double values[] = {0.0, -0.0, 9.5, 62.4, 101.3, 0.005, 0.015, 0.125, 2.675, 1.005, 99.995, -3.14159,
                             129.99999, 1e6, 123456.789, 0.05, 0.25, 0.35, 9.95, 1e300};
    for (const double v : values)
        for (const auto& [decimals, width] : {std::pair{2, 5}, std::pair{1, 2}, std::pair{2, 0}, std::pair{1, 0}})
            EXPECT_EQ(formatFixed(v, decimals, width), printfFixed(v, decimals, width))
                << v << " %" << width << "." << decimals << "f";
}

TEST(ParseLeadingNumber, ReadsAsAtofDoes)
{
    // Blanks, trailing text, signs, partial exponents and hex forms: whatever strtod reads is the
    // expected value.
    const char* texts[] = {"0.5",  " 0.5",  "\t10",   "0.5;",  "+2.5x", "-1.5", "1e1",  "1e",    ".5",
                           "5.",   "abc",   "",       "  ",    "+-1",   "-",    "0x10", "0x1p3", "0x",
                           "0xg",  "12,5",  "3.0.1",  "1E+2z", "\n7"};
    for (const char* t : texts)
        EXPECT_EQ(parseLeadingNumber(t), std::strtod(t, nullptr)) << '"' << t << '"';
}

TEST(ParseLeadingNumber, NonFiniteGivesZero)
{
    // Overflow such as 1e999 and inf or nan all give 0 rather than strtod's non-finite result.
    for (const char* t : {"inf", "-INFINITY", "nan", "1e999", "-1e999"})
        EXPECT_EQ(parseLeadingNumber(t), 0.0) << t;
}

TEST(ParseNumber, AcceptsOnlyAWholeFiniteNumber)
{
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {" 62.40", 62.40},  {"62.40 ", 62.40}, {"  9.50", 9.5},  {"-1", -1.0},          {"+1.5", 1.5},
        {"1e2", 100.0},     {"101.30", 101.3}, {"", std::nullopt}, {" ", std::nullopt}, {"abc", std::nullopt},
        {"62.40dB", std::nullopt}, {"6 2", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
        {"1e999", std::nullopt},   {"0x10", std::nullopt}, {"+-1", std::nullopt}, {"62,4", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseNumber(c.text), c.value) << '"' << c.text << '"';
}

// A GUI process runs with the user's locale; files must not follow its decimal comma.
TEST(NumberText, IgnoresTheProcessLocale)
{
    // Skips rather than fails when no comma locale can be built on the machine.
    if (!test::useCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma could be made (localedef and its sources are needed)";
    char probe[8];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // Confirms the locale really formats with a comma before trusting the checks below.
    ASSERT_STREQ(probe, "1,5") << "the locale does not use a decimal comma";
    EXPECT_EQ(formatFixed(9.5, 2, 5), " 9.50");
    EXPECT_EQ(parseLeadingNumber("0.5;"), 0.5);
    EXPECT_EQ(parseNumber(" 62.40"), 62.40);
    // Puts the C locale back so later tests in the same process compare against it.
    test::useCLocale();
}

}  // namespace
}  // namespace slm
