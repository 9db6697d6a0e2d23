#pragma once

// A subscriber of a test's own on libmosquitto's threaded interface: it collects every
// message it receives and reconnects by itself after the broker comes back. With a
// persistent session (clean session off) the broker keeps its QoS 1 messages while it is away.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mosquitto.h>
#include <mutex>
#include <string>
#include <vector>

namespace slm::test {

struct ReceivedMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
};

class MqttTestClient {
public:
    MqttTestClient(const std::string& clientId, bool persistentSession)
    {
        mosquitto_lib_init();
        m_mosq = mosquitto_new(clientId.c_str(), !persistentSession, this);
        mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        mosquitto_reconnect_delay_set(m_mosq, 1, 1, false);
        mosquitto_connect_callback_set(m_mosq, [](mosquitto*, void* self, int rc) {
            auto* c = static_cast<MqttTestClient*>(self);
            const std::lock_guard lock(c->m_mutex);
            if (rc == 0) {
                ++c->m_connects;
                for (const std::string& topic : c->m_topics)
                    mosquitto_subscribe(c->m_mosq, nullptr, topic.c_str(), 1);
            }
            c->m_changed.notify_all();
        });
        mosquitto_subscribe_callback_set(m_mosq, [](mosquitto*, void* self, int, int, const int*) {
            auto* c = static_cast<MqttTestClient*>(self);
            const std::lock_guard lock(c->m_mutex);
            ++c->m_subscriptions;
            c->m_changed.notify_all();
        });
        mosquitto_message_callback_set(m_mosq, [](mosquitto*, void* self, const mosquitto_message* m) {
            auto* c = static_cast<MqttTestClient*>(self);
            const std::lock_guard lock(c->m_mutex);
            c->m_messages.push_back(
                {m->topic, std::string(static_cast<const char*>(m->payload), static_cast<std::size_t>(m->payloadlen)), m->retain});
            c->m_changed.notify_all();
        });
    }

    ~MqttTestClient()
    {
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, false);
        mosquitto_destroy(m_mosq);
    }

    // Connects to 127.0.0.1:port, subscribes to topics at QoS 1 and waits for the broker's
    // answer; false when it did not come within 5 s.
    bool subscribe(int port, std::vector<std::string> topics)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_topics = std::move(topics);
        }
        if (mosquitto_connect(m_mosq, "127.0.0.1", port, 10) != MOSQ_ERR_SUCCESS)
            return false;
        mosquitto_loop_start(m_mosq);
        return waitFor([this] { return m_subscriptions > 0; }, std::chrono::seconds(5));
    }

    std::vector<ReceivedMessage> messages() const
    {
        const std::lock_guard lock(m_mutex);
        return m_messages;
    }

    // Waits until pred (called under the client's lock) holds; false on timeout.
    bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, pred);
    }

    bool waitForMessages(const std::function<bool(const std::vector<ReceivedMessage>&)>& pred, std::chrono::milliseconds timeout)
    {
        return waitFor([&] { return pred(m_messages); }, timeout);
    }

private:
    mosquitto* m_mosq = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_topics;
    std::vector<ReceivedMessage> m_messages;
    int m_connects = 0;
    int m_subscriptions = 0;
};

}  // namespace slm::test
