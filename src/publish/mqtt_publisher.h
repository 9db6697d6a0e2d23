#pragma once

#include "core/publish/broker_url.h"
#include "core/run/reconnect_backoff.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct mosquitto;

namespace slm {

// One message to the broker, always QoS 1.
struct MqttMessage {
    std::string topic;
    std::string payload;
    bool retain = false;
    // Comes back with the broker's acknowledgement; 0 for a message nobody waits for.
    std::uint64_t tag = 0;
};

// What the connection tells its owner, in the order it happened.
struct MqttEvent {
    enum class Kind {
        Connected,      // the broker accepted the connection named `generation`
        ConnectFailed,  // an attempt failed (text says why); another follows after the back-off
        Disconnected,   // the connection `generation` is gone (text says why)
        Acknowledged,   // the broker acknowledged the message with `tag` (PUBACK)
    };
    Kind kind = Kind::Connected;
    std::uint64_t generation = 0;
    std::uint64_t tag = 0;
    std::string text;
    // ConnectFailed: the broker answered and refused (credentials, client id).
    bool refused = false;
};

struct MqttSettings {
    BrokerUrl broker;
    std::string clientId;
    std::string user;      // empty: connect without credentials
    std::string password;  // sent with the user; the caller reads it from a file
    std::string caFile;    // mqtts: the CA certificates (PEM) to trust; empty: the system's
    // Retained "online" after every connect; retained "offline" as the last will and when
    // closing.
    std::string statusTopic;
    // Sent after "online" on every connect (retained discovery configs, for example).
    std::vector<MqttMessage> onConnect;
    ReconnectBackoff::Delays backoff{1000, 30000};
    int keepAliveS = 30;
    // An attempt that has not been accepted by then is abandoned.
    int connectTimeoutMs = 10000;
};

// A connection to an MQTT broker (libmosquitto, MQTT 3.1.1) kept on a network thread of its
// own, so neither name lookups nor a slow broker ever hold up the owner. The thread connects
// at once and, whenever the connection fails or is lost, tries again with a growing delay
// (ReconnectBackoff). Every connection starts with a fresh client session; nothing is sent
// again by the library: messages not acknowledged on a lost connection are the owner's to
// send again (the store is the outbox).
//
// Threads: the owner's thread calls everything; events reach it through takeEvents(), and
// eventFd() becomes readable while events wait (for poll or a socket notifier). The
// network thread owns the libmosquitto client and calls its callbacks.
class MqttPublisher {
public:
    // Checks the settings and starts the network thread. Refuses (nullptr, error set): a
    // password that would go without TLS to a host other than the loopback, a CA file that
    // cannot be read, a client id or topic libmosquitto refuses.
    static std::unique_ptr<MqttPublisher> start(MqttSettings settings, std::string& error);

    // Ends the thread at once without a goodbye (the broker then publishes the last will).
    ~MqttPublisher();
    MqttPublisher(const MqttPublisher&) = delete;
    MqttPublisher& operator=(const MqttPublisher&) = delete;

    // Sends message on the connection `generation` (from its Connected event). A message for
    // a connection that is gone, or not yet made, is dropped: it waits in the outbox.
    void publish(MqttMessage message, std::uint64_t generation);

    int eventFd() const { return m_eventFd; }
    std::vector<MqttEvent> takeEvents();
    // Waits up to timeoutMs for an event; true when one waits.
    bool waitForEvents(int timeoutMs) const;

    // Says goodbye: publishes the retained "offline" status, waits up to timeoutMs for the
    // broker's acknowledgement, disconnects cleanly (no last will), and ends the thread.
    // Without a connection it only ends the thread. No event follows.
    void close(int timeoutMs);

private:
    explicit MqttPublisher(MqttSettings settings);

    struct Command {
        MqttMessage message;
        std::uint64_t generation = 0;
    };
    enum class State { Idle, Connecting, Connected };

    void run();
    void attempt(SteadyMs now);
    void teardown(SteadyMs now);
    void handleCommands(SteadyMs now);
    bool sendNow(const MqttMessage& message, int* mid);
    void pushEvent(MqttEvent event);
    void wait(SteadyMs now);
    static SteadyMs steadyNow();

    static void onConnect(mosquitto*, void* self, int rc);
    static void onDisconnect(mosquitto*, void* self, int rc);
    static void onPublish(mosquitto*, void* self, int mid);

    const MqttSettings m_settings;
    int m_eventFd = -1;
    int m_wakeFd = -1;

    // Shared between the threads, under m_mutex.
    mutable std::mutex m_mutex;
    std::deque<Command> m_commands;
    std::deque<MqttEvent> m_events;
    std::optional<SteadyMs> m_closeDeadline;
    std::atomic<bool> m_quit{false};

    // The network thread's own.
    mosquitto* m_mosq = nullptr;
    State m_state = State::Idle;
    std::uint64_t m_generation = 0;
    SteadyMs m_connectDeadline = 0;
    ReconnectBackoff m_backoff;
    std::unordered_map<int, std::uint64_t> m_tags;  // message id -> tag
    std::string m_lostReason;                       // set when the client must go
    bool m_failureReported = false;                 // the event for m_lostReason is out
    bool m_goodbyeSent = false;
    int m_goodbyeMid = -1;
    bool m_goodbyeAcked = false;

    std::thread m_thread;
};

}  // namespace slm
