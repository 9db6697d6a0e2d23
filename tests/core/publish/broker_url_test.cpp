#include "core/publish/broker_url.h"

#include <gtest/gtest.h>

namespace slm {
namespace {

TEST(BrokerUrl, ReadsHostPortAndTls)
{
    struct Case {
        const char* text;
        BrokerUrl url;
    };
    const Case cases[] = {
        {"mqtt://broker.lan", {false, "broker.lan", 1883}},
        {"mqtts://broker.lan", {true, "broker.lan", 8883}},
        {"mqtt://127.0.0.1:1884", {false, "127.0.0.1", 1884}},
        {"mqtts://broker.lan:443/", {true, "broker.lan", 443}},
        {"mqtt://[::1]:1885", {false, "::1", 1885}},
        {"mqtt://[fd00::5]", {false, "fd00::5", 1883}},
    };
    for (const Case& c : cases) {
        const BrokerUrlResult r = parseBrokerUrl(c.text);
        EXPECT_TRUE(r.ok()) << c.text << ": " << r.error;
        EXPECT_EQ(r.url, c.url) << c.text;
    }
}

TEST(BrokerUrl, RefusesOtherUrlsNamingThem)
{
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"tcp://broker.lan", "does not begin with mqtt:// or mqtts://"},
        {"broker.lan:1883", "does not begin with"},
        {"mqtt://", "names no host"},
        {"mqtt://:1883", "names no host"},
        {"mqtt://user:secret@broker.lan", "--mqtt-password-file"},
        {"mqtt://broker.lan:0", "1 to 65535"},
        {"mqtt://broker.lan:65536", "1 to 65535"},
        {"mqtt://broker.lan:18x3", "1 to 65535"},
        {"mqtt://broker.lan:", "empty port"},
        {"mqtt://broker.lan/topic", "has a path"},
        {"mqtt://[::1", "unclosed"},
        {"mqtt://[::1]x", "after the address"},
    };
    for (const Case& c : cases) {
        const BrokerUrlResult r = parseBrokerUrl(c.text);
        EXPECT_FALSE(r.ok()) << c.text;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.text << ": " << r.error;
        EXPECT_NE(r.error.find(std::string("\"") + c.text + "\""), std::string::npos) << r.error;
    }
}

TEST(BrokerUrl, APasswordTravelsOnlyOverTlsOrToTheLoopback)
{
    struct Case {
        const char* host;
        bool loopback;
    };
    const Case cases[] = {
        {"localhost", true},    {"LOCALHOST.", true},        {"127.0.0.1", true},   {"127.1.2.3", true},
        {"::1", true},          {"0:0:0:0:0:0:0:1", true},   {"0000:0:0:0:0:0:0:0001", true},
        {"128.0.0.1", false},   {"127.0.0", false},          {"127.0.0.256", false}, {"127.0.0.1.nip.io", false},
        {"localhost.lan", false}, {"::2", false},            {"0:0:0:0:0:0:1:1", false}, {"broker.lan", false},
        {"192.168.1.10", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isLoopbackHost(c.host), c.loopback) << c.host;
        EXPECT_EQ(passwordAllowed(BrokerUrl{false, c.host, 1883}), c.loopback) << c.host;
        EXPECT_TRUE(passwordAllowed(BrokerUrl{true, c.host, 8883})) << c.host;
    }
}

}  // namespace
}  // namespace slm
