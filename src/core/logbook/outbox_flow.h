#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>

namespace slm {

// The two kinds of rows that wait for the broker, each numbered by its own seq.
enum class OutboxKind { Level, Interval };

struct OutboxRef {
    OutboxKind kind = OutboxKind::Level;
    std::int64_t seq = 0;

    bool operator==(const OutboxRef&) const = default;
};

// A row as one non-zero number, to travel with a message and come back with its
// acknowledgement. Seqs from 1 to 2^62 - 1.
std::uint64_t outboxTag(OutboxRef ref);
// nullopt for 0 (a message that is no row) and numbers no row gives.
std::optional<OutboxRef> outboxRefFromTag(std::uint64_t tag);

// Which waiting rows go to the broker next. The store holds the rows (it is the outbox);
// this decides, per connection, what has been handed over: rows go in seq order per kind,
// each at most once per connection, with at most `window` unacknowledged at a time. A new
// connection starts again from the first row still waiting, so every row the broker has
// not acknowledged is sent again and the first arrival of each seq increases. An
// acknowledgement marks a row published whenever it comes, even from an earlier connection.
// Pure state; one thread makes every call.
class OutboxFlow {
public:
    static constexpr int kDefaultWindow = 64;

    explicit OutboxFlow(int window = kDefaultWindow);

    // A connection was made; `generation` names it.
    void connected(std::uint64_t generation);
    // The connection is gone: nothing is in flight, nothing may be handed over.
    void disconnected();

    bool isConnected() const { return m_connected; }
    std::uint64_t generation() const { return m_generation; }
    // Rows that may be handed over now: the window less the rows in flight; 0 while
    // disconnected.
    int room() const;
    // The rows of kind to hand over next are those waiting with a seq above this.
    std::int64_t after(OutboxKind kind) const;
    // A row was handed over on the current connection (seq above after(kind)).
    void sent(OutboxRef ref);
    // The broker acknowledged the row: it leaves the window.
    void acknowledged(OutboxRef ref);
    std::size_t inFlight() const { return m_inFlight.size(); }

private:
    using Key = std::pair<int, std::int64_t>;
    static Key key(OutboxRef ref) { return {static_cast<int>(ref.kind), ref.seq}; }

    int m_window;
    bool m_connected = false;
    std::uint64_t m_generation = 0;
    std::int64_t m_afterLevel = 0;
    std::int64_t m_afterInterval = 0;
    std::set<Key> m_inFlight;
};

}  // namespace slm
