/*
 * Encodes an outbox row as a 64-bit tag, using bit 62 to mark the interval kind, and tracks
 * per-connection send cursors and the set of rows in flight. connected and disconnected both reset
 * the cursors and the in-flight set, so the caller resends from the store's first waiting row.
 * sent advances the cursor for its kind and fills the window; acknowledged frees a slot.
 */
#include "core/logbook/outbox_flow.h"

#include <algorithm>

namespace slm {

namespace {

constexpr std::uint64_t kIntervalBit = std::uint64_t{1} << 62;
constexpr std::int64_t kMaxSeq = static_cast<std::int64_t>(kIntervalBit - 1);

}  // namespace

std::uint64_t outboxTag(OutboxRef ref)
{
    // Clamping keeps bit 62 free for the kind, and negative seqs become 0. For example, Interval
    // seq 5 gives 2^62 + 5.
    const auto seq = static_cast<std::uint64_t>(std::clamp<std::int64_t>(ref.seq, 0, kMaxSeq));
    return ref.kind == OutboxKind::Interval ? (seq | kIntervalBit) : seq;
}

std::optional<OutboxRef> outboxRefFromTag(std::uint64_t tag)
{
    // Any tag with bit 63 set is rejected.
    if (tag >= 2 * kIntervalBit)
        return std::nullopt;
    const auto seq = static_cast<std::int64_t>(tag & ~kIntervalBit);
    // This also rejects a tag that holds the interval bit alone.
    if (seq == 0)
        return std::nullopt;
    return OutboxRef{(tag & kIntervalBit) != 0 ? OutboxKind::Interval : OutboxKind::Level, seq};
}

// A window of zero or less becomes 1.
OutboxFlow::OutboxFlow(int window) : m_window(std::max(1, window)) {}

void OutboxFlow::connected(std::uint64_t generation)
{
    m_connected = true;
    m_generation = generation;
    m_afterLevel = 0;
    m_afterInterval = 0;
    m_inFlight.clear();
}

void OutboxFlow::disconnected()
{
    m_connected = false;
    m_afterLevel = 0;
    m_afterInterval = 0;
    m_inFlight.clear();
}

int OutboxFlow::room() const
{
    if (!m_connected)
        return 0;
    // sent does not check room, so the in-flight count can exceed the window; the max keeps the
    // result at 0 in that case.
    return std::max(0, m_window - static_cast<int>(m_inFlight.size()));
}

std::int64_t OutboxFlow::after(OutboxKind kind) const
{
    return kind == OutboxKind::Level ? m_afterLevel : m_afterInterval;
}

void OutboxFlow::sent(OutboxRef ref)
{
    if (!m_connected)
        return;
    std::int64_t& cursor = ref.kind == OutboxKind::Level ? m_afterLevel : m_afterInterval;
    // The max keeps the cursor from moving back when an older seq is reported.
    cursor = std::max(cursor, ref.seq);
    m_inFlight.insert(key(ref));
}

void OutboxFlow::acknowledged(OutboxRef ref)
{
    // Runs whether or not a connection is up. An acknowledgement for a key that is not in flight,
    // such as one from an earlier connection, changes nothing.
    m_inFlight.erase(key(ref));
}

}  // namespace slm
