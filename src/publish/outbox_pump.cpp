/*
 * Connects the store's outbox to the MQTT publisher through an OutboxFlow window. pump() first
 * drains the publisher's events: Connected and Disconnected move the flow between connections,
 * each acknowledgement whose tag names an outbox row marks that row published and is counted, and
 * other events go back as notices. Then, unless a store call failed, send() reads up to the flow's
 * free room of waiting rows and publishes each one, tagged with its outbox reference and the
 * current connection generation.
 */
#include "publish/outbox_pump.h"

#include "core/common/iso_time.h"
#include "core/publish/mqtt_payloads.h"
#include "store/store.h"

namespace slm {

namespace {

// Seconds of an instant in milliseconds, rounded down (also before the epoch).
WallSeconds secondsOf(EpochMs ms)
{
    // Rounds towards minus infinity, not towards zero: 1500 gives 1, while -1500 gives -((1500 +
    // 999) / 1000) = -2.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

}  // namespace

OutboxPump::OutboxPump(Store& store, MqttPublisher& publisher, MqttTopics topics, int window)
    : m_store(store), m_publisher(publisher), m_topics(std::move(topics)), m_flow(window)
{
}

OutboxPump::Result OutboxPump::pump()
{
    Result result;
    for (MqttEvent& event : m_publisher.takeEvents()) {
        switch (event.kind) {
        case MqttEvent::Kind::Connected:
            m_flow.connected(event.generation);
            break;
        case MqttEvent::Kind::Disconnected:
            // A Disconnected from an older generation is ignored, so it cannot tear down a
            // connection that has already reported Connected.
            if (event.generation == m_flow.generation())
                m_flow.disconnected();
            break;
        case MqttEvent::Kind::ConnectFailed:
            break;
        case MqttEvent::Kind::Acknowledged:
            if (const auto ref = outboxRefFromTag(event.tag)) {
                m_flow.acknowledged(*ref);
                // Only the first store error is kept, and the flow and the counter advance even
                // when marking fails.
                if (!m_store.markPublished(*ref) && result.error.empty())
                    result.error = m_store.error();
                ++m_acknowledged;
            }
            // Every acknowledgement skips the push below, including one whose tag decodes to no
            // outbox row.
            continue;
        }
        result.notices.push_back(std::move(event));
    }
    // Intervals first: few, and each stands for a minute of samples.
    if (result.error.empty() && send(OutboxKind::Interval, result.error))
        send(OutboxKind::Level, result.error);
    return result;
}

bool OutboxPump::send(OutboxKind kind, std::string& error)
{
    const int room = m_flow.room();
    if (room <= 0)
        return true;
    // Read once, so every row published by this call carries the same generation.
    const std::uint64_t generation = m_flow.generation();
    if (kind == OutboxKind::Level) {
        const auto rows = m_store.waitingSamples(m_flow.after(kind), room);
        if (!rows) {
            error = m_store.error();
            return false;
        }
        for (const LevelRecord& row : *rows) {
            const OutboxRef ref{kind, row.seq};
            m_publisher.publish({m_topics.level, levelPayload(row), false, outboxTag(ref)}, generation);
            m_flow.sent(ref);
        }
        return true;
    }
    const auto rows = m_store.waitingIntervals(m_flow.after(kind), room);
    if (!rows) {
        error = m_store.error();
        return false;
    }
    for (const IntervalRecord& row : *rows) {
        const OutboxRef ref{kind, row.seq};
        m_publisher.publish({m_topics.interval, intervalPayload(row, utcOffsetAt(secondsOf(row.startMs))), false, outboxTag(ref)},
                            generation);
        m_flow.sent(ref);
    }
    return true;
}

}  // namespace slm
