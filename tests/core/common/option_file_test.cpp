/*
 * Tests parseOptionFile, which reads key = value lines, skips blank lines and # comments, trims
 * spaces and CRLF endings, and reports the first bad line by its number.
 */
#include "core/common/option_file.h"

#include <gtest/gtest.h>

namespace slm {
namespace {

TEST(OptionFile, KeysAndValuesWithCommentsAndBlanks)
{
    const OptionFileResult r = parseOptionFile("# the north station\r\n"
                                               "port = /dev/serial/by-id/usb-meter-if00-port0\r\n"
                                               "\n"
                                               "  station=north-1   # on the fence\n"
                                               "ha-discovery = true\n"
                                               "topic-prefix =\n"
                                               "rate = 0.5");
    ASSERT_TRUE(r.ok()) << r.error;
    // The comment line and the blank line give no entries, while a key with nothing after '=' is
    // kept with an empty value.
    ASSERT_EQ(r.entries.size(), 5u);
    const std::pair<const char*, const char*> expected[] = {{"port", "/dev/serial/by-id/usb-meter-if00-port0"},
                                                            {"station", "north-1"},
                                                            {"ha-discovery", "true"},
                                                            {"topic-prefix", ""},
                                                            {"rate", "0.5"}};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(r.entries[i].key, expected[i].first);
        EXPECT_EQ(r.entries[i].value, expected[i].second);
    }
    EXPECT_EQ(r.entries[1].line, 4);
    EXPECT_TRUE(parseOptionFile("").entries.empty());
}

TEST(OptionFile, ErrorsNameTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // '#' starts a comment even before '=', which leaves "store" with no '=' at all. A repeated
    // key also names the line of its first use.
    const Case cases[] = {
        {"port = /dev/x\nstation north\n", "line 2: expected key = value"},
        {"\n\n = 5\n", "line 3: no key before '='"},
        {"rate = 1\n# again\nrate = 2\n", "line 3: rate is given twice (first on line 1)"},
        {"store # = x.sqlite\n", "line 1: expected key = value"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseOptionFile(c.text).error, c.error) << c.text;
}

}  // namespace
}  // namespace slm
