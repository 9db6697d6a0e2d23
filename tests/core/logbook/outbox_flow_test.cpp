/*
 * Checks how an OutboxRef is packed into a 64-bit tag and unpacked again, and how OutboxFlow
 * limits the rows in flight. A tag must be nonzero and must unpack to the same kind and seq. Tags
 * of 0, of an interval with seq 0, and of the top bit alone unpack to nullopt. OutboxFlow opens a
 * window of the size given to its constructor only after connected(), and each sent() takes one
 * slot. acknowledged() frees a slot only for a row in flight on the current connection.
 * disconnected() empties the window, and the next connected() starts a new generation with the
 * cursors back at 0.
 */
#include "core/logbook/outbox_flow.h"

#include <gtest/gtest.h>

namespace slm {
namespace {

TEST(OutboxTag, CarriesKindAndSeqAndNothingElse)
{
    // The largest seq tried is 2^62 - 1, so seqs up to that bound must survive the round trip
    // together with the kind.
    for (const OutboxRef ref : {OutboxRef{OutboxKind::Level, 1}, OutboxRef{OutboxKind::Interval, 1},
                                OutboxRef{OutboxKind::Level, (std::int64_t{1} << 62) - 1},
                                OutboxRef{OutboxKind::Interval, 123456789}}) {
        const std::uint64_t tag = outboxTag(ref);
        EXPECT_NE(tag, 0u);
        EXPECT_EQ(outboxRefFromTag(tag), ref);
    }
    // Equal seqs under different kinds must give different tags, so the kind is part of the tag
    // and not only the seq.
    EXPECT_NE(outboxTag({OutboxKind::Level, 5}), outboxTag({OutboxKind::Interval, 5}));
    EXPECT_EQ(outboxRefFromTag(0), std::nullopt);
    EXPECT_EQ(outboxRefFromTag(std::uint64_t{1} << 62), std::nullopt);  // an interval with seq 0
    EXPECT_EQ(outboxRefFromTag(std::uint64_t{1} << 63), std::nullopt);
}

TEST(OutboxFlow, NothingGoesWithoutAConnection)
{
    OutboxFlow flow(4);
    // Before connected() the window has no room, and sent() neither records the row nor moves the
    // cursor.
    EXPECT_EQ(flow.room(), 0);
    flow.sent({OutboxKind::Level, 1});
    EXPECT_EQ(flow.inFlight(), 0u);
    EXPECT_EQ(flow.after(OutboxKind::Level), 0);
}

TEST(OutboxFlow, AWindowOfUnacknowledgedRowsInSeqOrderPerKind)
{
    OutboxFlow flow(3);
    flow.connected(1);
    EXPECT_EQ(flow.room(), 3);
    flow.sent({OutboxKind::Level, 10});
    flow.sent({OutboxKind::Level, 11});
    flow.sent({OutboxKind::Interval, 2});
    EXPECT_EQ(flow.room(), 0);
    // after() reports the last seq sent per kind, so Level and Interval rows each keep their own
    // cursor.
    EXPECT_EQ(flow.after(OutboxKind::Level), 11);
    EXPECT_EQ(flow.after(OutboxKind::Interval), 2);

    flow.acknowledged({OutboxKind::Level, 10});
    // Three slots minus the two rows still in flight (Level 11 and Interval 2) leaves room 1.
    EXPECT_EQ(flow.room(), 1);
    // The cursor stays: row 10 is not handed over again on this connection.
    EXPECT_EQ(flow.after(OutboxKind::Level), 11);
    // An acknowledgement of something not in flight changes nothing.
    flow.acknowledged({OutboxKind::Interval, 10});
    EXPECT_EQ(flow.room(), 1);
}

TEST(OutboxFlow, ANewConnectionStartsFromTheFirstWaitingRow)
{
    OutboxFlow flow(8);
    flow.connected(1);
    for (std::int64_t seq = 1; seq <= 5; ++seq)
        flow.sent({OutboxKind::Level, seq});
    flow.acknowledged({OutboxKind::Level, 1});
    flow.disconnected();
    // Disconnecting drops the four rows still in flight (seqs 2 to 5) and leaves no room until the
    // next connection.
    EXPECT_EQ(flow.room(), 0);
    EXPECT_EQ(flow.inFlight(), 0u);

    flow.connected(2);
    EXPECT_EQ(flow.generation(), 2u);
    // Back at 0, so the unacknowledged rows 2 to 5 can be handed over again under generation 2.
    EXPECT_EQ(flow.after(OutboxKind::Level), 0);
    EXPECT_EQ(flow.room(), 8);
    // A late acknowledgement from the first connection does not take room on this one.
    flow.acknowledged({OutboxKind::Level, 3});
    EXPECT_EQ(flow.room(), 8);
}

}  // namespace
}  // namespace slm
