#include "core/run/reconnect_backoff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace slm {
namespace {

struct Step {
    enum Op { Down, Up, Attempt, DeviceChange } op;
    SteadyMs now;
    std::optional<SteadyMs> due;  // expected due() after the step
};

struct Case {
    const char* name;
    ReconnectBackoff::Delays delays;
    std::vector<Step> steps;
};

void run(const Case& c)
{
    ReconnectBackoff b(c.delays);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        switch (s.op) {
        case Step::Down: b.linkDown(s.now); break;
        case Step::Up: b.linkUp(); break;
        case Step::Attempt: b.attempted(s.now); break;
        case Step::DeviceChange: b.expedite(s.now, 2000); break;
        }
        EXPECT_EQ(b.due(), s.due) << c.name << ", step " << i;
    }
}

TEST(ReconnectBackoff, Schedules)
{
    using S = Step;
    const Case cases[] = {
        {"delays double up to the largest",
         {2000, 30000},
         {{S::Down, 100, 2100}, {S::Attempt, 2100, 6100}, {S::Attempt, 6100, 14100}, {S::Attempt, 14100, 30100},
          {S::Attempt, 30100, 60100}, {S::Attempt, 60100, 90100}, {S::Attempt, 90100, 120100}}},
        {"the meter talking ends the waiting and the next outage starts over",
         {1000, 8000},
         {{S::Down, 0, 1000}, {S::Attempt, 1000, 3000}, {S::Attempt, 3000, 7000}, {S::Up, 7500, std::nullopt},
          {S::Down, 9000, 10000}, {S::Attempt, 10000, 12000}}},
        {"a second outage report keeps the attempt already due",
         {2000, 30000},
         {{S::Down, 0, 2000}, {S::Down, 1500, 2000}, {S::Attempt, 2000, 6000}, {S::Down, 3000, 6000}}},
        {"a device change brings a later attempt forward and keeps a sooner one",
         {2000, 30000},
         {{S::Down, 0, 2000}, {S::Attempt, 2000, 6000}, {S::Attempt, 6000, 14000}, {S::DeviceChange, 7000, 9000},
          {S::DeviceChange, 8000, 9000}, {S::Attempt, 9000, 25000}}},
        {"a device change while the meter talks asks for one attempt",
         {2000, 30000},
         {{S::DeviceChange, 500, 2500}, {S::Up, 2500, std::nullopt}}},
        {"nonsense delays are clamped to at least a millisecond",
         {0, -5},
         {{S::Down, 10, 11}, {S::Attempt, 11, 12}, {S::Attempt, 12, 13}}},
        {"the largest delay is at least the first",
         {5000, 1000},
         {{S::Down, 0, 5000}, {S::Attempt, 5000, 10000}}},
    };
    for (const Case& c : cases)
        run(c);
}

TEST(ReconnectBackoff, CountsAttemptsAndNeverOverflowsOverALongOutage)
{
    constexpr SteadyMs kHuge = std::numeric_limits<SteadyMs>::max() / 4;
    ReconnectBackoff b({kHuge / 3, kHuge});
    b.linkDown(0);
    for (int i = 0; i < 200; ++i)
        b.attempted(0);
    EXPECT_EQ(b.attempts(), 200);
    EXPECT_EQ(b.delayMs(), kHuge);
    EXPECT_EQ(b.due(), kHuge);
    EXPECT_FALSE(b.isDue(kHuge - 1));
    EXPECT_TRUE(b.isDue(kHuge));
    b.linkUp();
    EXPECT_EQ(b.attempts(), 0);
    EXPECT_FALSE(b.isDue(kHuge));
}

}  // namespace
}  // namespace slm
