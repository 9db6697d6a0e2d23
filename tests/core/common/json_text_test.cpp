/*
 * Tests the JSON text helpers. jsonString quotes and escapes strings and replaces bytes that are
 * not valid UTF-8, jsonNumber writes the shortest text that reads back to the same double, and
 * jsonFixed writes a fixed number of decimals. Non-finite and absent values become null.
 */
#include "core/common/json_text.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>

namespace slm {
namespace {

TEST(JsonText, StringsEscapeQuotesBackslashesAndControlCharacters)
{
    EXPECT_EQ(jsonString("site-a"), "\"site-a\"");
    EXPECT_EQ(jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(jsonString(std::string_view("\n\t\x01", 3)), "\"\\u000a\\u0009\\u0001\"");
}

TEST(JsonText, StringsKeepValidUtf8AndReplaceWhatIsNot)
{
    struct Case {
        const char* text;
        const char* json;
    };
    // Every byte of a bad sequence becomes its own U+FFFD, so an overlong form of two bytes gives
    // two and a cut-short one of two bytes gives two.
    const Case cases[] = {
        {"Gr\xc3\xbc\xc3\x9f" "e", "\"Gr\xc3\xbc\xc3\x9f" "e\""},             // two-byte sequences
        {"\xe2\x82\xac 5", "\"\xe2\x82\xac 5\""},                          // three bytes
        {"\xf0\x9f\x94\x8a", "\"\xf0\x9f\x94\x8a\""},                       // four bytes
        {"L\xe4rm", "\"L\\ufffdrm\""},                                  // Latin-1, not UTF-8
        {"\x80x", "\"\\ufffdx\""},                                      // a stray continuation byte
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},                              // an overlong form
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},                     // a surrogate
        {"\xe2\x82", "\"\\ufffd\\ufffd\""},                              // cut short
        {"\xf4\x90\x80\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},            // beyond U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsonString(c.text), c.json) << c.text;
}

TEST(JsonText, NumbersReadBackExactly)
{
    EXPECT_EQ(jsonNumber(62.4), "62.4");
    EXPECT_EQ(jsonNumber(60.0), "60");
    EXPECT_EQ(jsonNumber(-0.5), "-0.5");
    // 0.1 + 0.2 is not 0.3 in binary, and the shortest text that reads back exactly has 17 digits.
    EXPECT_EQ(jsonNumber(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(jsonNumber(std::nan("")), "null");
    EXPECT_EQ(jsonNumber(std::numeric_limits<double>::infinity()), "null");
    EXPECT_EQ(jsonNumber(std::nullopt), "null");
}

TEST(JsonText, FixedDecimalsRoundAsPrintfDoes)
{
    // Values such as 1.005 and 2.675 sit just off the half in binary, so the expected text comes
    // from snprintf rather than a literal.
    for (const double v : {63.265, 1.005, 2.675, 99.999, 0.125, 141.0})  {
        char expected[32];
        std::snprintf(expected, sizeof expected, "%.2f", v);
        EXPECT_EQ(jsonFixed(v, 2), expected) << v;
    }
    // A value that rounds to zero loses its minus sign.
    EXPECT_EQ(jsonFixed(-0.001, 2), "0.00");
    EXPECT_EQ(jsonFixed(std::nan(""), 2), "null");
}

}  // namespace
}  // namespace slm
