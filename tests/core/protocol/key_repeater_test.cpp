/*
 * Checks the key table and KeyRepeater, which sends meter key codes and repeats them until the
 * live reading shows the key's effect. A press sends the code at once and schedules the next send
 * one key pause later. Each poll then either resends the keys that are due or ends a repetition
 * and reports why: the watched indicator changed, the send bound was reached, the link died or the
 * link generation changed. Every call passes the reading, link liveness, link generation and a
 * steady millisecond time, so the tests drive the clock by hand.
 */
#include "core/protocol/key_repeater.h"

#include "core/protocol/live_reading.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace slm {
namespace {

// Press and poll both pass this generation; a poll with any other value reads as a reopened link.
constexpr std::uint64_t kGeneration = 3;

// Indexes into the meter key table, in the order meterKey returns them.
enum Key { kStop = 0, kRec = 1, kMaxMin = 2, kFastSlow = 3, kLevel = 4, kAc = 5 };

TEST(MeterKeys, TableOfTheSixKeys)
{
    const char* captions[] = {"Stop", "REC", "MaxMin", "FastSlow", "Level", "AC"};
    const std::uint8_t codes[] = {0x33, 0x55, 0x11, 0x77, 0x88, 0x99};
    for (int i = 0; i < 6; ++i) {
        const MeterKeySpec* key = meterKey(i);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->index, i);
        EXPECT_STREQ(key->caption, captions[i]);
        EXPECT_EQ(key->code, codes[i]);
        // Level is the only key with a 500 ms pause; every other key waits 600 ms between sends.
        EXPECT_EQ(key->pauseMs, i == kLevel ? 500 : 600);
    }
    // Indexes outside 0 to 5 give null rather than wrapping or clamping.
    EXPECT_EQ(meterKey(-1), nullptr);
    EXPECT_EQ(meterKey(6), nullptr);
    EXPECT_EQ(kDownloadRequest, (std::array<std::uint8_t, 2>{0x5A, 0xAC}));
}

// One key with three edits of the reading: its state at the press, a change the key must ignore,
// and the change that ends its repetition.
struct EffectCase {
    const char* name;
    int key;
    std::function<void(LiveReading&)> atPress;  // the reading when the key is pressed
    std::function<void(LiveReading&)> noEffect;  // a change that must not end the repetition
    std::function<void(LiveReading&)> effect;    // the change the key waits for
};

// Makes gtest print the case name instead of the struct's raw bytes.
void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.name; }

class KeyEffect : public ::testing::TestWithParam<EffectCase> {};

// Sends at the press and after each pause until the watched indicator changes.
TEST_P(KeyEffect, RepeatsUntilItsIndicatorChanges)
{
    const EffectCase& c = GetParam();
    const SteadyMs pause = meterKey(c.key)->pauseMs;
    const std::uint8_t code = meterKey(c.key)->code;
    LiveReading reading;
    c.atPress(reading);
    KeyRepeater keys;
    // The press sends at once, so it returns the key's code, and the first repeat is due exactly
    // one pause later.
    ASSERT_EQ(keys.press(c.key, reading, true, kGeneration, 1000), code);
    EXPECT_EQ(keys.nextDue(), 1000 + pause);

    // One millisecond before the due time nothing goes out; the repeat fires at the pause boundary
    // itself.
    EXPECT_TRUE(keys.poll(1000 + pause - 1, reading, true, kGeneration).sends.empty());
    c.noEffect(reading);
    KeyRepeater::Step step = keys.poll(1000 + pause, reading, true, kGeneration);
    EXPECT_EQ(step.sends, (std::vector<KeySend>{{c.key, code}}));
    EXPECT_TRUE(step.finished.empty());
    // The second repeat is timed from the first due time, at 1000 + 2 × pause, so the schedule
    // moves in whole pauses.
    EXPECT_TRUE(keys.poll(1000 + 2 * pause - 1, reading, true, kGeneration).sends.empty());
    EXPECT_EQ(keys.poll(1000 + 2 * pause, reading, true, kGeneration).sends.size(), 1u);

    c.effect(reading);
    // This poll comes 100 ms after a send, before any repeat is due, and still ends the repetition
    // with no send, so the indicator is checked on every poll.
    step = keys.poll(1000 + 2 * pause + 100, reading, true, kGeneration);
    EXPECT_TRUE(step.sends.empty());
    EXPECT_EQ(step.finished, (std::vector<KeyFinished>{{c.key, KeyStop::EffectShown}}));
    EXPECT_FALSE(keys.repeating(c.key));
    EXPECT_EQ(keys.nextDue(), std::nullopt);
    // Long after the end nothing more is sent, because the finished key has left the schedule.
    EXPECT_TRUE(keys.poll(1000 + 10 * pause, reading, true, kGeneration).sends.empty());
}

// In the AC case noEffect writes the value already there, so only a real change of weighting
// counts; MaxMin watches min when min is shown at the press and max otherwise.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyEffect,
    ::testing::Values(
        EffectCase{"FastSlowOnFast", kFastSlow, [](LiveReading& r) { r.fast = true; }, [](LiveReading& r) { r.level = 80; },
                   [](LiveReading& r) { r.fast = false; }},
        EffectCase{"RecOn", kRec, [](LiveReading&) {}, [](LiveReading& r) { r.fast = true; }, [](LiveReading& r) { r.recording = true; }},
        EffectCase{"MaxMinWhileMinWatchesMin", kMaxMin, [](LiveReading& r) { r.minHold = true; },
                   [](LiveReading& r) { r.maxHold = true; }, [](LiveReading& r) { r.minHold = false; }},
        EffectCase{"MaxMinWithNeitherWatchesMax", kMaxMin, [](LiveReading&) {}, [](LiveReading& r) { r.minHold = true; },
                   [](LiveReading& r) {
                       // With neither hold shown at the press, min appearing alone does not end
                       // MaxMin; only max does.
                       r.minHold = false;
                       r.maxHold = true;
                   }},
        EffectCase{"LevelWatchesTheRange", kLevel, [](LiveReading& r) { r.rangeCode = 2; }, [](LiveReading& r) { r.over = true; },
                   [](LiveReading& r) { r.rangeCode = 3; }},
        EffectCase{"AcWatchesTheWeighting", kAc, [](LiveReading& r) { r.weightingA = true; },
                   [](LiveReading& r) { r.weightingA = true; }, [](LiveReading& r) { r.weightingA = false; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The press counts as the first send; polling every 10 ms hits each 600 ms due time exactly.
TEST(KeyRepeater, GivesUpAfterTheBoundOfSends)
{
    KeyRepeater keys;
    const LiveReading reading;
    ASSERT_TRUE(keys.press(kRec, reading, true, kGeneration, 0));
    int sends = 1;
    for (SteadyMs t = 10; t <= 20'000; t += 10) {
        const KeyRepeater::Step step = keys.poll(t, reading, true, kGeneration);
        sends += static_cast<int>(step.sends.size());
        if (!step.finished.empty()) {
            EXPECT_EQ(step.finished, (std::vector<KeyFinished>{{kRec, KeyStop::SendLimit}}));
            // With the press at 0 and repeats at 600, 1200 and so on, the last send is at
            // (kMaxSends − 1) × 600, and the bound is reported one pause later instead of sending
            // again.
            EXPECT_EQ(t, KeyRepeater::kMaxSends * 600) << "a whole pause after the last send";
            break;
        }
    }
    EXPECT_EQ(sends, KeyRepeater::kMaxSends);
    EXPECT_FALSE(keys.repeating(kRec));
}

TEST(KeyRepeater, EndsWhenTheLinkDiesOrIsReopened)
{
    struct Case {
        bool alive;
        std::uint64_t generation;
        KeyStop reason;
    };
    // In the third case the link is dead and reopened at once, and the reason is LinkReopened, so
    // the generation check wins over liveness.
    for (const Case c : {Case{false, kGeneration, KeyStop::LinkDead}, Case{true, kGeneration + 1, KeyStop::LinkReopened},
                         Case{false, kGeneration + 1, KeyStop::LinkReopened}}) {
        KeyRepeater keys;
        const LiveReading reading;
        keys.press(kFastSlow, reading, true, kGeneration, 0);
        const KeyRepeater::Step step = keys.poll(600, reading, c.alive, c.generation);
        // A repeat was due at 600, yet nothing is sent once the link is gone or replaced.
        EXPECT_TRUE(step.sends.empty());
        EXPECT_EQ(step.finished, (std::vector<KeyFinished>{{kFastSlow, c.reason}}));
    }
}

TEST(KeyRepeater, PressesThatSendNothingOrOnlyOnce)
{
    KeyRepeater keys;
    const LiveReading reading;
    // A dead link sends nothing, and indexes 6 and -1 are refused just as meterKey refuses them.
    EXPECT_EQ(keys.press(kFastSlow, reading, false, kGeneration, 0), std::nullopt) << "link not alive";
    EXPECT_EQ(keys.press(6, reading, true, kGeneration, 0), std::nullopt);
    EXPECT_EQ(keys.press(-1, reading, true, kGeneration, 0), std::nullopt);

    // Stop's code goes out, but the key never enters the schedule.
    EXPECT_EQ(keys.press(kStop, reading, true, kGeneration, 0), 0x33);
    EXPECT_FALSE(keys.repeating(kStop)) << "Stop is sent once";
    EXPECT_EQ(keys.nextDue(), std::nullopt);

    EXPECT_EQ(keys.press(kAc, reading, true, kGeneration, 0), 0x99);
    // A second press of a repeating key neither sends nor restarts its timer, so the repeat stays
    // due at 600, not 700.
    EXPECT_EQ(keys.press(kAc, reading, true, kGeneration, 100), std::nullopt) << "still repeating";
    EXPECT_EQ(keys.poll(600, reading, true, kGeneration).sends.size(), 1u) << "the first press keeps its timing";
}

TEST(KeyRepeater, SeveralKeysRepeatEachOnItsOwnPause)
{
    KeyRepeater keys;
    LiveReading reading;
    keys.press(kLevel, reading, true, kGeneration, 0);     // 500 ms
    keys.press(kFastSlow, reading, true, kGeneration, 100);  // 600 ms
    // nextDue is the earliest due time over all repeating keys: Level at 0 + 500 comes before
    // FastSlow at 100 + 600.
    EXPECT_EQ(keys.nextDue(), 500);
    EXPECT_EQ(keys.poll(500, reading, true, kGeneration).sends, (std::vector<KeySend>{{kLevel, 0x88}}));
    EXPECT_EQ(keys.poll(700, reading, true, kGeneration).sends, (std::vector<KeySend>{{kFastSlow, 0x77}}));
    // After these sends Level is due at 1000 and FastSlow at 1300, so the earliest is 1000.
    EXPECT_EQ(keys.nextDue(), 1000);
    reading.rangeCode = 4;
    // Level is due at 1000, but its range has already changed, so it finishes instead of sending
    // while FastSlow keeps repeating.
    const KeyRepeater::Step step = keys.poll(1000, reading, true, kGeneration);
    EXPECT_TRUE(step.sends.empty());
    EXPECT_EQ(step.finished, (std::vector<KeyFinished>{{kLevel, KeyStop::EffectShown}}));
    EXPECT_TRUE(keys.repeating(kFastSlow));
    // cancelAll drops every repetition, so the later poll sends nothing.
    keys.cancelAll();
    EXPECT_FALSE(keys.repeating(kFastSlow));
    EXPECT_TRUE(keys.poll(5000, reading, true, kGeneration).sends.empty());
}

}  // namespace
}  // namespace slm
