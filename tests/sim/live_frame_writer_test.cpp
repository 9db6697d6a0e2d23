/*
 * Checks LiveFrameWriter, which turns a Content (level, clock, indicators, over and under) into
 * fixed-size live frames. Each frame is fed to the frame_reading.h receiver, and the test compares
 * what the receiver then believes. Not every indicator travels in every frame, so several tests
 * call next() repeatedly on one writer and apply each frame to one ReceivedState, which builds up
 * across frames. The writer keeps state between calls, so the frame a call returns depends on how
 * many calls came before it.
 */
#include "sim/live_frame_writer.h"

#include "frame_reading.h"

#include <gtest/gtest.h>

#include <random>

namespace slm {
namespace {

using Content = LiveFrameWriter::Content;
using MaxMin = MeterModel::MaxMin;

// Builds a Content with the given level and clock; indicators and over/under keep their default
// values, which each test then changes where it needs to.
Content content(double level, int h, int m, int s)
{
    Content c;
    c.level = level;
    c.hour = h;
    c.minute = m;
    c.second = s;
    return c;
}

// Compares every indicator the receiver reports with the Content that was sent, and prints where
// with each failure to name the case or round. The receiver's separate max-hold and min-hold flags
// are both derived from the single maxMin choice.
void expectMatches(const test::ReceivedState& r, const Content& c, const std::string& where)
{
    EXPECT_EQ(r.fast, c.indicators.fast) << where;
    EXPECT_EQ(r.recording, c.indicators.recording) << where;
    EXPECT_EQ(r.weightingA, c.indicators.weightingA) << where;
    EXPECT_EQ(r.maxHold, c.indicators.maxMin == MaxMin::Max) << where;
    EXPECT_EQ(r.minHold, c.indicators.maxMin == MaxMin::Min) << where;
    EXPECT_EQ(r.rangeCode, c.indicators.rangeCode) << where;
    EXPECT_EQ(r.over, c.over) << where;
    EXPECT_EQ(r.under, c.under) << where;
}

// Checks fixed byte positions first, then decodes the same frame with applyFrame, so the byte
// layout and the receiver must agree on the level and the clock.
TEST(LiveFrameWriter, LaysOutLevelWeightingAndClock)
{
    LiveFrameWriter w;
    Content c = content(123.4, 13, 30, 9);
    c.indicators.weightingA = false;
    const auto f = w.next(c);
    EXPECT_EQ(f[0], 0xA5);
    EXPECT_EQ(f[1], 0x0D);
    EXPECT_EQ(f[2], 0x12);
    EXPECT_EQ(f[3], 0x34);
    EXPECT_EQ(f[7], 0x1C);
    const std::uint8_t clock[] = {0xA5, 0x06, 0x21, 0x30, 0x09};
    EXPECT_TRUE(std::equal(std::begin(clock), std::end(clock), f.begin() + 8));

    test::ReceivedState r;
    test::applyFrame(f.data(), r);
    EXPECT_DOUBLE_EQ(r.level, 123.4);
    EXPECT_EQ(r.hour, 13);
    EXPECT_EQ(r.minute, 30);
    EXPECT_EQ(r.second, 9);
}

// Two frames from a fresh writer must be enough to carry every indicator, so most fields are moved
// away from their defaults to make a missed one show.
TEST(LiveFrameWriter, FirstTwoFramesTellEveryIndicator)
{
    LiveFrameWriter w;
    Content c = content(85.0, 0, 0, 0);
    c.indicators.fast = false;
    c.indicators.recording = true;
    c.indicators.maxMin = MaxMin::Min;
    c.indicators.rangeCode = 3;
    test::ReceivedState r;
    test::applyFrame(w.next(c).data(), r);
    test::applyFrame(w.next(c).data(), r);
    expectMatches(r, c, "after two frames");
}

// Each indicator change alone shows in the very next frame.
struct ChangeCase {
    const char* name;
    void (*change)(Content&);
};

class FrameChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(FrameChange, ShowsInTheNextFrame)
{
    LiveFrameWriter w;
    Content c = content(60.0, 10, 0, 0);
    test::ReceivedState r;
    // Six frames first let the receiver settle on the unchanged state, so the single frame after
    // the change is the only one that can carry it.
    for (int i = 0; i < 6; ++i)
        test::applyFrame(w.next(c).data(), r);
    GetParam().change(c);
    test::applyFrame(w.next(c).data(), r);
    expectMatches(r, c, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FrameChange,
    ::testing::Values(ChangeCase{"Slow", [](Content& c) { c.indicators.fast = false; }},
                      ChangeCase{"Rec", [](Content& c) { c.indicators.recording = true; }},
                      ChangeCase{"Max", [](Content& c) { c.indicators.maxMin = MaxMin::Max; }},
                      ChangeCase{"Min", [](Content& c) { c.indicators.maxMin = MaxMin::Min; }},
                      ChangeCase{"Range1", [](Content& c) { c.indicators.rangeCode = 1; }},
                      ChangeCase{"WeightingC", [](Content& c) { c.indicators.weightingA = false; }},
                      ChangeCase{"Over", [](Content& c) { c.over = true; }},
                      ChangeCase{"Under", [](Content& c) { c.under = true; }},
                      ChangeCase{"TwoAtOnce",
                                 [](Content& c) {
                                     c.indicators.recording = true;
                                     c.indicators.rangeCode = 2;
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// Random display states, many indicators changing at once: the receiver agrees within three
// frames (three tag slots for five tags, and over<->under takes two steps), and no
// frame ever holds a marker the receiver could mistake (in bytes or in hex text).
TEST(LiveFrameWriter, RandomStatesReachTheReceiverWithoutFalseMarkers)
{
    // A fixed seed makes all 400 rounds the same on every run, so a failure can be reproduced.
    std::mt19937 rng(42);
    LiveFrameWriter w;
    test::ReceivedState r;
    for (int round = 0; round < 400; ++round) {
        // Levels get one decimal place and run from 0.0 to 999.9; for example, 4567 from the
        // generator gives 456.7.
        Content c = content(static_cast<double>(rng() % 10000) / 10.0, static_cast<int>(rng() % 24),
                            static_cast<int>(rng() % 60), static_cast<int>(rng() % 60));
        c.indicators.fast = rng() % 2;
        c.indicators.recording = rng() % 2;
        c.indicators.weightingA = rng() % 2;
        c.indicators.maxMin = static_cast<MaxMin>(rng() % 3);
        c.indicators.rangeCode = 1 + static_cast<int>(rng() % 4);
        // A single draw for both flags keeps over and under exclusive: 0 gives neither, 1 gives
        // over, 2 gives under.
        const int ou = static_cast<int>(rng() % 3);
        c.over = ou == 1;
        c.under = ou == 2;
        for (int i = 0; i < 3; ++i) {
            const auto f = w.next(c);
            test::applyFrame(f.data(), r);
            const std::string hex = test::hexText(f.data(), f.size());
            // The search starts at position 1 to skip the frame's own start marker at offset 0.
            // The other three bytes are the ones the simulator tests look for in a hold notice or
            // logger answer, and searching the hex text also catches one formed across two bytes.
            ASSERT_EQ(hex.find("a50d", 1), std::string::npos) << hex;
            ASSERT_EQ(hex.find("ff"), std::string::npos) << hex;
            ASSERT_EQ(hex.find("bb"), std::string::npos) << hex;
            ASSERT_EQ(hex.find("dd"), std::string::npos) << hex;
        }
        expectMatches(r, c, "round " + std::to_string(round));
        EXPECT_EQ(r.hour, c.hour);
        // A tolerance of half a tenth: the levels drawn here have one decimal, so this accepts
        // tiny decoding differences but no wrong digit.
        EXPECT_NEAR(r.level, c.level, 0.05);
    }
}

TEST(LiveFrameWriter, DisplayTagsMarkEveryFifthFrameForTheDigits)
{
    LiveFrameWriter tagged(LiveFrameWriter::DisplayTags::DigitsAndBar);
    LiveFrameWriter plain(LiveFrameWriter::DisplayTags::None);
    const Content c = content(50.0, 1, 2, 3);
    for (int i = 0; i < 10; ++i) {
        test::ReceivedState a;
        test::applyFrame(tagged.next(c).data(), a);
        // Frames are counted from the writer's first next(): frames 0 and 5 carry tag0B and all
        // others carry tag0C. A writer built with DisplayTags::None sets neither tag.
        EXPECT_EQ(a.tag0B, i % 5 == 0) << "frame " << i;
        EXPECT_EQ(a.tag0C, i % 5 != 0) << "frame " << i;
        test::ReceivedState b;
        test::applyFrame(plain.next(c).data(), b);
        EXPECT_FALSE(b.tag0B || b.tag0C) << "frame " << i;
    }
}

}  // namespace
}  // namespace slm
