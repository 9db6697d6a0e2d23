#pragma once

#include "core/logbook/outbox_flow.h"
#include "core/publish/mqtt_topics.h"
#include "publish/mqtt_publisher.h"

#include <cstdint>
#include <string>
#include <vector>

namespace slm {

class Store;

// Moves the store's waiting rows to the broker: hands them to the publisher in seq order
// while a connection stands (OutboxFlow decides which), and marks each row published in the
// store when the broker acknowledges it (in the store's open transaction: the owner's next
// commit makes it durable). Rows whose acknowledgement is lost with a connection are sent
// again on the next one.
//
// Owner's thread only; call pump() when the publisher's event descriptor is readable and
// after appending rows.
class OutboxPump {
public:
    OutboxPump(Store& store, MqttPublisher& publisher, MqttTopics topics, int window = OutboxFlow::kDefaultWindow);

    struct Result {
        // Connection events for the owner to report (acknowledgements are handled here).
        std::vector<MqttEvent> notices;
        // The store's error when reading or marking failed; the rows stay waiting.
        std::string error;
    };
    Result pump();

    bool connected() const { return m_flow.isConnected(); }
    // Acknowledgements handled since the start.
    std::uint64_t acknowledged() const { return m_acknowledged; }

private:
    bool send(OutboxKind kind, std::string& error);

    Store& m_store;
    MqttPublisher& m_publisher;
    MqttTopics m_topics;
    OutboxFlow m_flow;
    std::uint64_t m_acknowledged = 0;
};

}  // namespace slm
