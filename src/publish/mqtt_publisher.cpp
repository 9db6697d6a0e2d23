/*
 * Runs an MQTT client on its own thread and passes work and news between that thread and the owner
 * through two locked queues and two eventfds. The owner's publish() and close() add to m_commands
 * or set m_closeDeadline, then write m_wakeFd; run() loops over handleCommands(), a connection
 * attempt when the back-off is due, the connect timeout, a poll() in wait() and one
 * mosquitto_loop() pass. Callbacks and the loop report through pushEvent(), which queues an
 * MqttEvent and writes m_eventFd for takeEvents(). The client handle and connection state are used
 * only from the network thread.
 */
#include "publish/mqtt_publisher.h"

#include "core/publish/mqtt_topics.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <mosquitto.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace slm {

namespace {

constexpr int kQos = 1;
// The longest a single wait blocks, so the loop rechecks deadlines and m_quit at least once a
// second.
constexpr SteadyMs kLongestWaitMs = 1000;

void initLibrary()
{
    // libmosquitto's process-wide set-up (OpenSSL, sockets); once, before any client.
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

std::string reasonOf(int rc)
{
    // MOSQ_ERR_ERRNO means the real cause sits in errno.
    if (rc == MOSQ_ERR_ERRNO)
        return std::strerror(errno);
    return mosquitto_strerror(rc);
}

std::string withoutFinalDot(std::string text)
{
    while (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

void wake(int fd)
{
    const std::uint64_t one = 1;
    // A full counter still wakes the reader; nothing else can fail here.
    [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

// A read returns the eventfd counter and resets it to zero, so one read consumes any number of
// wakes; on a zero counter the non-blocking read just fails.
void drain(int fd)
{
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd, &value, sizeof value);
}

}  // namespace

std::unique_ptr<MqttPublisher> MqttPublisher::start(MqttSettings settings, std::string& error)
{
    // All checks run before any thread or descriptor exists, so a refusal leaves nothing to clean
    // up.
    if (!settings.password.empty() && !passwordAllowed(settings.broker)) {
        error = "Refusing to send the MQTT password without TLS to " + settings.broker.host
              + ": use mqtts:// or a broker on this machine.";
        return nullptr;
    }
    if (settings.broker.tls && !settings.caFile.empty()) {
        // Opening and closing the CA file proves it is readable now, giving a clear message up
        // front instead of a later TLS failure.
        const int fd = ::open(settings.caFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            error = "Cannot read the CA file " + settings.caFile + ": " + std::strerror(errno) + ".";
            return nullptr;
        }
        ::close(fd);
    }
    if (settings.clientId.empty() || settings.clientId.size() > 65535) {
        error = "The MQTT client id must be 1 to 65535 bytes.";
        return nullptr;
    }
    if (mosquitto_pub_topic_check(settings.statusTopic.c_str()) != MOSQ_ERR_SUCCESS) {
        error = "The MQTT topic \"" + settings.statusTopic + "\" cannot be published to.";
        return nullptr;
    }
    initLibrary();
    std::unique_ptr<MqttPublisher> publisher(new MqttPublisher(std::move(settings)));
    // Either eventfd may have failed in the constructor; returning nullptr destroys the publisher,
    // whose destructor closes the one that did open.
    if (publisher->m_eventFd < 0 || publisher->m_wakeFd < 0) {
        error = std::string("Cannot start the MQTT connection: ") + std::strerror(errno) + ".";
        return nullptr;
    }
    // The thread holds a raw pointer; the destructor joins it before any member goes away.
    publisher->m_thread = std::thread([p = publisher.get()] { p->run(); });
    return publisher;
}

MqttPublisher::MqttPublisher(MqttSettings settings)
    : m_settings(std::move(settings)),
      m_eventFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_backoff(m_settings.backoff)
{
}

MqttPublisher::~MqttPublisher()
{
    m_quit = true;
    if (m_wakeFd >= 0)
        wake(m_wakeFd);
    if (m_thread.joinable())
        m_thread.join();
    if (m_eventFd >= 0)
        ::close(m_eventFd);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void MqttPublisher::publish(MqttMessage message, std::uint64_t generation)
{
    {
        const std::lock_guard lock(m_mutex);
        m_commands.push_back(Command{std::move(message), generation});
    }
    wake(m_wakeFd);
}

std::vector<MqttEvent> MqttPublisher::takeEvents()
{
    // Draining before taking the queue matters: an event pushed after the drain is either taken
    // now or leaves the eventfd readable, whereas draining afterwards could erase the wake of an
    // event still waiting.
    drain(m_eventFd);
    const std::lock_guard lock(m_mutex);
    std::vector<MqttEvent> events(std::make_move_iterator(m_events.begin()), std::make_move_iterator(m_events.end()));
    m_events.clear();
    return events;
}

bool MqttPublisher::waitForEvents(int timeoutMs) const
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_events.empty())
            return true;
    }
    pollfd fd{m_eventFd, POLLIN, 0};
    return ::poll(&fd, 1, std::max(0, timeoutMs)) > 0;
}

void MqttPublisher::close(int timeoutMs)
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        // Example: now 5000 with timeoutMs 2000 gives 7000. A zero or negative timeout gives a
        // deadline already reached, so handleCommands() sends no goodbye and ends at once.
        m_closeDeadline = steadyNow() + std::max(0, timeoutMs);
    }
    wake(m_wakeFd);
    m_thread.join();
}

SteadyMs MqttPublisher::steadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void MqttPublisher::pushEvent(MqttEvent event)
{
    {
        const std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    wake(m_eventFd);
}

// ---- the network thread

void MqttPublisher::run()
{
    m_backoff.expedite(steadyNow(), 0);
    while (!m_quit) {
        SteadyMs now = steadyNow();
        handleCommands(now);
        // handleCommands() sets m_quit once closing is done, so the loop stops before another
        // attempt.
        if (m_quit)
            break;
        if (m_state == State::Idle && m_backoff.isDue(now))
            attempt(now);
        // Example: 10000 ms reads "no answer from the broker within 10 s"; teardown() then returns
        // to Idle for the back-off to schedule the next try.
        if (m_state == State::Connecting && now >= m_connectDeadline) {
            pushEvent({MqttEvent::Kind::ConnectFailed, 0, 0,
                       "no answer from the broker within " + std::to_string(m_settings.connectTimeoutMs / 1000) + " s", false});
            teardown(now);
        }
        wait(now);
        if (m_mosq) {
            // wait() has already blocked, so the loop runs with a zero timeout for one packet; the
            // callbacks run inside it on this thread.
            const int rc = mosquitto_loop(m_mosq, 0, 1);
            if (rc != MOSQ_ERR_SUCCESS && m_lostReason.empty())
                m_lostReason = reasonOf(rc);
            if (!m_lostReason.empty()) {
                const bool wasConnected = m_state == State::Connected;
                // After a refusal onConnect() has already reported, so no second event is pushed;
                // a lost live connection reports Disconnected with its generation, a failed
                // attempt ConnectFailed with 0.
                if (!m_failureReported)
                    pushEvent({wasConnected ? MqttEvent::Kind::Disconnected : MqttEvent::Kind::ConnectFailed,
                               wasConnected ? m_generation : 0, 0, withoutFinalDot(m_lostReason), false});
                teardown(steadyNow());
            }
        }
    }
    // Reached once m_quit is set; unless handleCommands() sent a DISCONNECT, the broker sees the
    // connection drop.
    if (m_mosq) {
        mosquitto_destroy(m_mosq);
        m_mosq = nullptr;
    }
}

void MqttPublisher::attempt(SteadyMs now)
{
    // The attempt is recorded before anything can fail, so every failure path below still counts
    // it.
    m_backoff.attempted(now);
    m_lostReason.clear();
    m_mosq = mosquitto_new(m_settings.clientId.c_str(), true, this);
    if (!m_mosq) {
        pushEvent({MqttEvent::Kind::ConnectFailed, 0, 0, std::strerror(errno), false});
        return;
    }
    mosquitto_int_option(m_mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(m_mosq, &MqttPublisher::onConnect);
    mosquitto_disconnect_callback_set(m_mosq, &MqttPublisher::onDisconnect);
    mosquitto_publish_callback_set(m_mosq, &MqttPublisher::onPublish);
    // The window of unacknowledged messages is the owner's; the library queues nothing.
    mosquitto_max_inflight_messages_set(m_mosq, 0);
    // The will is the retained "offline" status, for the broker to publish if the connection ends
    // without a clean disconnect.
    int rc = mosquitto_will_set(m_mosq, m_settings.statusTopic.c_str(), static_cast<int>(std::strlen(kStatusOffline)),
                                kStatusOffline, kQos, true);
    // Each step runs only while all earlier ones succeeded, so rc holds the first failure; a user
    // with an empty password sends a null password.
    if (rc == MOSQ_ERR_SUCCESS && !m_settings.user.empty())
        rc = mosquitto_username_pw_set(m_mosq, m_settings.user.c_str(),
                                       m_settings.password.empty() ? nullptr : m_settings.password.c_str());
    if (rc == MOSQ_ERR_SUCCESS && m_settings.broker.tls) {
        if (m_settings.caFile.empty())
            rc = mosquitto_int_option(m_mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        else
            rc = mosquitto_tls_set(m_mosq, m_settings.caFile.c_str(), nullptr, nullptr, nullptr, nullptr);
    }
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_connect_async(m_mosq, m_settings.broker.host.c_str(), m_settings.broker.port, m_settings.keepAliveS);
    if (rc != MOSQ_ERR_SUCCESS) {
        pushEvent({MqttEvent::Kind::ConnectFailed, 0, 0, withoutFinalDot(reasonOf(rc)), false});
        teardown(now);
        return;
    }
    m_state = State::Connecting;
    m_connectDeadline = now + m_settings.connectTimeoutMs;
}

void MqttPublisher::teardown(SteadyMs now)
{
    if (m_mosq) {
        mosquitto_destroy(m_mosq);
        m_mosq = nullptr;
    }
    // A new client numbers its messages afresh, so tags from the old one must not survive.
    m_state = State::Idle;
    m_tags.clear();
    m_lostReason.clear();
    m_failureReported = false;
    m_backoff.linkDown(now);
}

void MqttPublisher::handleCommands(SteadyMs now)
{
    std::deque<Command> commands;
    std::optional<SteadyMs> closeDeadline;
    {
        const std::lock_guard lock(m_mutex);
        // Swapping under the lock takes every queued command at once and keeps the lock short
        // while publishing.
        commands.swap(m_commands);
        closeDeadline = m_closeDeadline;
    }
    drain(m_wakeFd);
    for (const Command& command : commands) {
        // Commands for another generation, or made while not connected, are dropped; the owner
        // sends them again after its next Connected event.
        if (m_state != State::Connected || command.generation != m_generation)
            continue;
        int mid = 0;
        // On a failed send the rest of this batch is dropped and the close check waits for the
        // next pass, after the loop has torn the client down.
        if (!sendNow(command.message, &mid))
            return;
        if (command.message.tag != 0)
            m_tags[mid] = command.message.tag;
    }
    if (!closeDeadline)
        return;
    // The goodbye goes out once; if it cannot be sent it counts as acknowledged so closing does
    // not wait for it.
    if (m_state == State::Connected && !m_goodbyeSent && now < *closeDeadline) {
        m_goodbyeSent = true;
        const MqttMessage offline{m_settings.statusTopic, kStatusOffline, true, 0};
        if (!sendNow(offline, &m_goodbyeMid))
            m_goodbyeAcked = true;
    }
    // Closing ends when there is no connection, the goodbye was acknowledged, or the deadline
    // passed.
    const bool goodbyeDone = m_state != State::Connected || m_goodbyeAcked || now >= *closeDeadline;
    if (goodbyeDone) {
        if (m_mosq && m_state == State::Connected) {
            mosquitto_disconnect(m_mosq);
            // One loop pass lets the DISCONNECT packet go out before the client is destroyed.
            mosquitto_loop(m_mosq, 0, 1);
        }
        m_quit = true;
    }
}

bool MqttPublisher::sendNow(const MqttMessage& message, int* mid)
{
    const int rc = mosquitto_publish(m_mosq, mid, message.topic.c_str(), static_cast<int>(message.payload.size()),
                                     message.payload.data(), kQos, message.retain);
    if (rc == MOSQ_ERR_SUCCESS)
        return true;
    // The connection cannot take it: give it up; the owner sends again on the next one.
    if (m_lostReason.empty())
        m_lostReason = "cannot publish to " + message.topic + ": " + withoutFinalDot(reasonOf(rc));
    return false;
}

void MqttPublisher::wait(SteadyMs now)
{
    SteadyMs timeout = kLongestWaitMs;
    // Example: Idle with an attempt due in 250 ms waits 250 ms; a due time already past gives 0, a
    // far one 1000.
    if (m_state == State::Idle && m_backoff.due())
        timeout = std::clamp<SteadyMs>(*m_backoff.due() - now, 0, kLongestWaitMs);
    if (m_state == State::Connecting)
        timeout = std::clamp<SteadyMs>(m_connectDeadline - now, 0, kLongestWaitMs);
    {
        const std::lock_guard lock(m_mutex);
        // While closing, passes are at most 50 ms apart so the goodbye's acknowledgement and the
        // deadline are noticed quickly.
        if (m_closeDeadline)
            timeout = std::min<SteadyMs>(timeout, 50);
    }
    pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {-1, 0, 0}};
    nfds_t count = 1;
    // The broker socket joins the poll only once it exists, with POLLOUT only while libmosquitto
    // has data to write.
    if (m_mosq && mosquitto_socket(m_mosq) >= 0) {
        fds[1] = {mosquitto_socket(m_mosq), static_cast<short>(POLLIN | (mosquitto_want_write(m_mosq) ? POLLOUT : 0)), 0};
        count = 2;
    }
    ::poll(fds, count, static_cast<int>(timeout));
}

void MqttPublisher::onConnect(mosquitto*, void* self, int rc)
{
    auto* p = static_cast<MqttPublisher*>(self);
    if (rc != 0) {
        p->pushEvent({MqttEvent::Kind::ConnectFailed, 0, 0, withoutFinalDot(mosquitto_connack_string(rc)), true});
        // The owner heard why; the loop only tears the client down.
        p->m_lostReason = "refused";
        p->m_failureReported = true;
        return;
    }
    p->m_state = State::Connected;
    // A new generation per accepted connection makes publishes addressed to the previous one drop
    // in handleCommands().
    ++p->m_generation;
    p->m_backoff.linkUp();
    const MqttMessage online{p->m_settings.statusTopic, kStatusOnline, true, 0};
    int mid = 0;
    // On a failed send, sendNow() has set m_lostReason and no Connected event goes out; the loop
    // then reports Disconnected for this new generation.
    if (!p->sendNow(online, &mid))
        return;
    for (const MqttMessage& message : p->m_settings.onConnect) {
        if (!p->sendNow(message, &mid))
            return;
    }
    p->pushEvent({MqttEvent::Kind::Connected, p->m_generation, 0, {}, false});
}

void MqttPublisher::onDisconnect(mosquitto*, void* self, int rc)
{
    auto* p = static_cast<MqttPublisher*>(self);
    // Keeps the earliest reason; rc 0 is a disconnect the client asked for.
    if (p->m_lostReason.empty())
        p->m_lostReason = rc == 0 ? "disconnected" : reasonOf(rc);
}

void MqttPublisher::onPublish(mosquitto*, void* self, int mid)
{
    auto* p = static_cast<MqttPublisher*>(self);
    // The goodbye carries no tag; its acknowledgement only releases handleCommands() from waiting.
    if (p->m_goodbyeSent && mid == p->m_goodbyeMid) {
        p->m_goodbyeAcked = true;
        return;
    }
    const auto it = p->m_tags.find(mid);
    if (it == p->m_tags.end())
        return;
    // Each tag is reported once and then forgotten; acknowledgements of untagged messages find no
    // entry.
    p->pushEvent({MqttEvent::Kind::Acknowledged, p->m_generation, it->second, {}, false});
    p->m_tags.erase(it);
}

}  // namespace slm
