/*
 * Integration tests that run MqttPublisher and OutboxPump against a real mosquitto broker started
 * for each test, with MqttTestClient subscribers recording what reaches the broker. Rows are
 * written to a Store, and OutboxPump hands waiting rows to the publisher and records their
 * outcome. The helpers drive that loop: they wait on publisher events, pump, and commit the store,
 * much as a running logger would. The tests cover start-time refusals, delivery and sequence
 * numbering, the retained online/offline status, password and TLS connections, and a broker outage
 * in the middle of a run.
 */
#include "publish/mqtt_publisher.h"
#include "publish/outbox_pump.h"

#include "core/publish/mqtt_payloads.h"
#include "core/publish/mqtt_topics.h"
#include "e2e/process.h"
#include "store/store.h"
#include "support/mosquitto_broker.h"
#include "support/mqtt_test_client.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace slm {
namespace {

using namespace std::chrono_literals;
using test::MqttTestClient;
using test::ReceivedMessage;

constexpr const char* kStation = "north";

// Points at the test broker on loopback over plain TCP, with the station's status topic under the
// default prefix; the short backoff and keep-alive let reconnects happen within the tests'
// few-second waits.
MqttSettings settingsFor(int port, const std::string& clientId = "slmeter-north")
{
    MqttSettings s;
    s.broker = BrokerUrl{false, "127.0.0.1", port};
    s.clientId = clientId;
    s.statusTopic = MqttTopics::forStation(kDefaultTopicPrefix, kStation).status;
    s.backoff = {100, 400};
    s.keepAliveS = 5;
    return s;
}

// A failed start records a non-fatal failure with the error text but still returns null, so
// callers ASSERT on the pointer before using it.
std::unique_ptr<MqttPublisher> startPublisher(MqttSettings settings)
{
    std::string error;
    auto publisher = MqttPublisher::start(std::move(settings), error);
    EXPECT_TRUE(publisher) << error;
    return publisher;
}

// Waits for the publisher's events until one of kind comes; returns it (or nothing).
std::optional<MqttEvent> nextEvent(MqttPublisher& publisher, MqttEvent::Kind kind, std::chrono::milliseconds timeout)
{
    // Events of other kinds taken in the same batch are dropped, so a later call cannot see them;
    // waiting in 50 ms slices rechecks the deadline between batches.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        publisher.waitForEvents(50);
        for (MqttEvent& e : publisher.takeEvents()) {
            if (e.kind == kind)
                return e;
        }
    }
    return std::nullopt;
}

// Pumps the outbox (and commits, as the logger does) until pred holds.
template <typename Pred>
bool pumpUntil(OutboxPump& pump, Store& store, MqttPublisher& publisher, Pred pred, std::chrono::milliseconds timeout)
{
    // Each round waits up to 50 ms for publisher events so the loop does not spin, then pumps and
    // commits; a pump error fails the test, but the loop keeps going until pred holds or the
    // deadline passes.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        publisher.waitForEvents(50);
        const OutboxPump::Result r = pump.pump();
        EXPECT_TRUE(r.error.empty()) << r.error;
        store.commit();
        if (pred())
            return true;
    }
    return false;
}

// Keeps the matching messages in arrival order, which the seq checks depend on.
std::vector<ReceivedMessage> onTopic(const std::vector<ReceivedMessage>& all, const std::string& topic)
{
    std::vector<ReceivedMessage> out;
    for (const auto& m : all) {
        if (m.topic == topic)
            out.push_back(m);
    }
    return out;
}

// The "seq" of a level or interval payload.
std::int64_t seqOf(const std::string& payload)
{
    // Skips the six characters of "seq": and parses the digits that follow; {"seq":12, ...} gives
    // 12 because strtoll stops at the comma.
    return std::strtoll(payload.c_str() + payload.find("\"seq\":") + 6, nullptr, 10);
}

// Sets the process's time zone for one test; restores it after.
class ZoneForTest {
public:
    // tzset makes the C library reread TZ, so local-time formatting inside the publisher sees the
    // new zone.
    explicit ZoneForTest(const char* tz)
    {
        if (const char* old = std::getenv("TZ"))
            m_saved = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ZoneForTest()
    {
        if (m_saved)
            ::setenv("TZ", m_saved->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was unset, so the destructor unsets it rather than setting it to an empty
    // value.
    std::optional<std::string> m_saved;
};

// Tests that need a broker are skipped on machines without mosquitto; m_dir gives each test its
// own files for the store, password file and certificates.
class WithBroker : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test::mosquittoBinary().empty())
            GTEST_SKIP() << "mosquitto is not installed (scripts/install-deps installs it)";
    }
    test::TempDir m_dir;
};

TEST(MqttPublisherStart, RefusesAPasswordInPlainTextToAnotherHost)
{
    // Three hosts are tried: a name, an IPv4 address and an IPv6 address, none of them the
    // loopback used elsewhere. Start must return null, and the error must name the host.
    for (const char* host : {"broker.invalid", "192.0.2.7", "::2"}) {
        MqttSettings s = settingsFor(1883);
        s.broker.host = host;
        s.user = "meter";
        s.password = "secret";
        std::string error;
        EXPECT_FALSE(MqttPublisher::start(s, error)) << host;
        EXPECT_NE(error.find(std::string("without TLS to ") + host), std::string::npos) << error;
    }
    // Here TLS is enabled but the CA file cannot be read, so start fails before any connection,
    // with the system's error text in the message.
    MqttSettings s = settingsFor(8883);
    s.broker.tls = true;
    s.caFile = "/nonexistent/ca.pem";
    std::string error;
    EXPECT_FALSE(MqttPublisher::start(s, error));
    EXPECT_EQ(error, "Cannot read the CA file /nonexistent/ca.pem: No such file or directory.");
}

TEST_F(WithBroker, EveryWaitingRowReachesTheBrokerAndIsMarkedPublished)
{
    // Interval starts are written in the local zone: Central European time (before any
    // thread starts).
    const ZoneForTest zone("CET-1CEST,M3.5.0,M10.5.0/3");
    test::MosquittoBroker broker({});
    ASSERT_TRUE(broker.start()) << broker.log();
    // The subscriber is in place before the publisher starts, so none of the non-retained level
    // messages can be missed.
    MqttTestClient subscriber("watcher", false);
    ASSERT_TRUE(subscriber.subscribe(broker.port(), {"slmeter/#", "homeassistant/#"}));

    StoreOpenResult opened = Store::openWriter(m_dir.file("store.sqlite"));
    ASSERT_TRUE(opened.ok()) << opened.message;
    Store& store = *opened.store;
    // 2026-12-08 14:05:09.123 +01:00 (computed apart from this code), then 0.1 s apart.
    for (int i = 0; i < 5; ++i)
        store.appendSample(LevelRecord{0, kStation, 1796735109123 + 100 * i, 3600, 62.4 + i, "dBA", 0.1},
                           i == 2 ? PublishState::NoBroker : PublishState::Waiting);
    // Starts 9123 ms before the first sample (1796735109123 − 1796735100000), which is why its
    // payload below reads 14:05:00.000 when the first sample reads 14:05:09.123.
    store.appendInterval(IntervalRecord{0, kStation, 1796735100000, 60, 600, "dBA", 63.27, 71.2, 55.0, 66.1, 57.3},
                         PublishState::Waiting);
    // Committed before the publisher exists, so every row is already waiting when it first
    // connects.
    ASSERT_TRUE(store.commit());

    const MqttTopics topics = MqttTopics::forStation(kDefaultTopicPrefix, kStation);
    MqttSettings settings = settingsFor(broker.port());
    // The discovery configs go out when the publisher connects; the late subscriber at the end
    // expects to find both of them retained.
    settings.onConnect = {{topics.levelDiscovery, levelDiscoveryPayload(topics, kStation), true, 0},
                          {topics.leqDiscovery, leqDiscoveryPayload(topics, kStation), true, 0}};
    auto publisher = startPublisher(settings);
    ASSERT_TRUE(publisher);
    OutboxPump pump(store, *publisher, topics, 2);  // a small window: rows go in several rounds
    ASSERT_TRUE(pumpUntil(pump, store, *publisher, [&] {
        return store.waitingCount(OutboxKind::Level) == 0 && store.waitingCount(OutboxKind::Interval) == 0;
    }, 10s));
    // Five rows were acknowledged: the four Waiting level rows plus the one interval row. The
    // NoBroker row is never sent.
    EXPECT_EQ(pump.acknowledged(), 5u);
    // Row 3 was appended as NoBroker and keeps that state, so the pump never touched it.
    EXPECT_EQ(store.publishState({OutboxKind::Level, 1}), PublishState::Published);
    EXPECT_EQ(store.publishState({OutboxKind::Level, 3}), PublishState::NoBroker);

    // A row appended while connected goes at once.
    store.appendSample(LevelRecord{0, kStation, 1796735109623, 3600, 70.0, "dBC", 0.1}, PublishState::Waiting);
    // The new row becomes level row 6 and seq 6, which the checks below rely on.
    ASSERT_TRUE(pumpUntil(pump, store, *publisher, [&] { return store.waitingCount(OutboxKind::Level) == 0; }, 10s));

    // Five level messages with seqs 1, 2, 4, 5, 6 show that a seq follows the row's id: the
    // skipped NoBroker row leaves a gap rather than a renumbering.
    ASSERT_TRUE(subscriber.waitForMessages([&](const auto& all) { return onTopic(all, topics.level).size() == 5; }, 10s));
    const auto levels = onTopic(subscriber.messages(), topics.level);
    std::vector<std::int64_t> seqs;
    for (const auto& m : levels)
        seqs.push_back(seqOf(m.payload));
    EXPECT_EQ(seqs, (std::vector<std::int64_t>{1, 2, 4, 5, 6}));
    EXPECT_EQ(levels[0].payload, R"({"seq":1, "time":"2026-12-08T14:05:09.123+01:00", "level":62.4, "unit":"dBA"})");
    // The new row is 500 ms after the first sample, hence .623. A level of 70.0 is written as 70.
    EXPECT_EQ(levels[4].payload, R"({"seq":6, "time":"2026-12-08T14:05:09.623+01:00", "level":70, "unit":"dBC"})");
    const auto intervals = onTopic(subscriber.messages(), topics.interval);
    ASSERT_EQ(intervals.size(), 1u);
    // Here leq keeps its stored digits, while max, min, l10 and l90 are written with two decimals.
    EXPECT_EQ(intervals[0].payload, R"({"seq":1, "start":"2026-12-08T14:05:00.000+01:00", "seconds":60, "count":600, )"
                                    R"("unit":"dBA", "leq":63.27, "max":71.20, "min":55.00, "l10":66.10, "l90":57.30})");

    // A subscriber that comes later finds the status and the discovery configs retained.
    MqttTestClient later("later", false);
    ASSERT_TRUE(later.subscribe(broker.port(), {topics.status, "homeassistant/#"}));
    // Exactly three retained messages are expected: the status and the two discovery configs. The
    // level and interval messages were sent without the retain flag.
    ASSERT_TRUE(later.waitForMessages([](const auto& all) { return all.size() == 3; }, 5s));
    for (const auto& m : later.messages()) {
        EXPECT_TRUE(m.retained) << m.topic;
        if (m.topic == topics.status)
            EXPECT_EQ(m.payload, "online");
        else
            EXPECT_TRUE(m.topic == topics.levelDiscovery || m.topic == topics.leqDiscovery) << m.topic;
    }
}

TEST_F(WithBroker, StatusIsOnlineWhileConnectedAndOfflineAfterAGoodbyeOrACrash)
{
    test::MosquittoBroker broker({});
    ASSERT_TRUE(broker.start()) << broker.log();
    const std::string status = MqttTopics::forStation(kDefaultTopicPrefix, kStation).status;
    MqttTestClient subscriber("watcher", false);
    ASSERT_TRUE(subscriber.subscribe(broker.port(), {status}));
    // Lists the status payloads in arrival order, so the sequence of online and offline
    // transitions can be compared as a whole.
    auto payloads = [&] {
        std::vector<std::string> out;
        for (const auto& m : subscriber.messages())
            out.push_back(m.payload);
        return out;
    };

    // A publisher that ends without a goodbye: the broker publishes its last will.
    auto crashing = startPublisher(settingsFor(broker.port()));
    ASSERT_TRUE(nextEvent(*crashing, MqttEvent::Kind::Connected, 5s));
    // Destroying the publisher without close is the crash case: the offline that follows comes
    // from the last will.
    crashing.reset();
    ASSERT_TRUE(subscriber.waitForMessages([](const auto& all) { return all.size() == 2; }, 5s));
    EXPECT_EQ(payloads(), (std::vector<std::string>{"online", "offline"}));

    auto closing = startPublisher(settingsFor(broker.port()));
    ASSERT_TRUE(nextEvent(*closing, MqttEvent::Kind::Connected, 5s));
    // A clean close also ends in offline, this time sent by the publisher before it disconnects.
    closing->close(2000);
    ASSERT_TRUE(subscriber.waitForMessages([](const auto& all) { return all.size() == 4; }, 5s));
    EXPECT_EQ(payloads(), (std::vector<std::string>{"online", "offline", "online", "offline"}));
    MqttTestClient later("later", false);
    ASSERT_TRUE(later.subscribe(broker.port(), {status}));
    ASSERT_TRUE(later.waitForMessages([](const auto& all) { return !all.empty(); }, 5s));
    // The last offline is retained, so a newcomer learns that the station is down.
    EXPECT_EQ(later.messages().front().payload, "offline");
    EXPECT_TRUE(later.messages().front().retained);
}

TEST_F(WithBroker, CredentialsFromAPasswordFileAndRefusedOnesRetried)
{
    if (::access("/usr/bin/mosquitto_passwd", X_OK) != 0)
        GTEST_SKIP() << "mosquitto_passwd is not installed";
    const std::string passwords = m_dir.file("passwords");
    // -c creates the file and -b takes the password from the command line; the quotes keep the
    // password's space.
    ASSERT_EQ(std::system(("/usr/bin/mosquitto_passwd -c -b " + passwords + " meter 's3cret pass' >/dev/null").c_str()), 0);
    test::MosquittoBroker::Options options;
    options.passwordFile = passwords;
    test::MosquittoBroker broker(options);
    ASSERT_TRUE(broker.start()) << broker.log();

    struct Case {
        const char* user;
        const char* password;
        bool accepted;
    };
    // The cases are the right password, a wrong one, and no credentials at all; only the first may
    // connect.
    for (const Case c : {Case{"meter", "s3cret pass", true}, Case{"meter", "wrong", false}, Case{"", "", false}}) {
        MqttSettings s = settingsFor(broker.port());
        s.user = c.user;
        s.password = c.password;
        auto publisher = startPublisher(s);
        ASSERT_TRUE(publisher);
        if (c.accepted) {
            EXPECT_TRUE(nextEvent(*publisher, MqttEvent::Kind::Connected, 5s)) << c.password;
            continue;
        }
        // Two failures in a row show that the publisher retries after being refused. refused marks
        // an answer from the broker itself, unlike the TLS failure below.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto failed = nextEvent(*publisher, MqttEvent::Kind::ConnectFailed, 5s);
            ASSERT_TRUE(failed) << c.password << " attempt " << attempt;
            EXPECT_TRUE(failed->refused);
            EXPECT_NE(failed->text.find("not authorised"), std::string::npos) << failed->text;
        }
    }
}

// The CA, and the broker's certificate for localhost and 127.0.0.1, made here with openssl.
bool makeCertificates(const test::TempDir& dir)
{
    const std::string d = dir.path();
    const std::string commands =
        "cd " + d + " && printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\\n' > san.ext"
        " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem"
        " -days 2 -subj '/CN=slmeter test CA'"
        " && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr"
        " -subj '/CN=localhost'"
        " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2"
        " -extfile san.ext"
        " && chmod 644 server.key";
    // The && chain stops at the first failing step, so true means every file was made; all command
    // output is discarded.
    return std::system(("(" + commands + ") >/dev/null 2>&1").c_str()) == 0;
}

TEST_F(WithBroker, TlsWithTheBrokersCaAndNotWithoutIt)
{
    if (std::system("command -v openssl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openssl is not installed";
    ASSERT_TRUE(makeCertificates(m_dir));
    const std::string passwords = m_dir.file("passwords");
    ASSERT_EQ(std::system(("/usr/bin/mosquitto_passwd -c -b " + passwords + " meter secret >/dev/null").c_str()), 0);
    test::MosquittoBroker::Options options;
    options.passwordFile = passwords;
    options.certFile = m_dir.file("server.pem");
    options.keyFile = m_dir.file("server.key");
    test::MosquittoBroker broker(options);
    ASSERT_TRUE(broker.start()) << broker.log();

    MqttSettings trusted = settingsFor(broker.tlsPort());
    // The host is localhost, a name covered by the certificate's subjectAltName, so the name check
    // passes with the right CA.
    trusted.broker = BrokerUrl{true, "localhost", broker.tlsPort()};
    trusted.caFile = m_dir.file("ca.pem");
    trusted.user = "meter";
    trusted.password = "secret";
    auto publisher = startPublisher(trusted);
    ASSERT_TRUE(publisher);
    EXPECT_TRUE(nextEvent(*publisher, MqttEvent::Kind::Connected, 5s)) << broker.log();
    publisher->close(1000);

    // The system's CAs do not know the test's CA: the handshake fails, nothing is sent.
    MqttSettings untrusted = trusted;
    untrusted.caFile.clear();
    auto refused = startPublisher(untrusted);
    ASSERT_TRUE(refused);
    const auto failed = nextEvent(*refused, MqttEvent::Kind::ConnectFailed, 5s);
    ASSERT_TRUE(failed);
    // This is a handshake failure, not a refusal by the broker, so refused stays false.
    EXPECT_FALSE(failed->refused);
    // No connection follows the failure within the next 500 ms either.
    EXPECT_FALSE(nextEvent(*refused, MqttEvent::Kind::Connected, 500ms));
}

// The broker goes away for 10 s mid-run (stopped with SIGTERM, keeping its sessions) and
// comes back: a subscriber with a persistent session ends up with every seq of the store,
// and the first arrival of each seq comes after that of the seq before.
TEST_F(WithBroker, AnOutageLosesNothing)
{
    test::MosquittoBroker::Options options;
    // Persistence lets the broker keep the subscriber's session and queued messages across the
    // stop and restart.
    options.persistence = true;
    test::MosquittoBroker broker(options);
    ASSERT_TRUE(broker.start()) << broker.log();
    const MqttTopics topics = MqttTopics::forStation(kDefaultTopicPrefix, kStation);
    auto subscriber = std::make_unique<MqttTestClient>("outage-watcher", true);
    ASSERT_TRUE(subscriber->subscribe(broker.port(), {topics.level}));

    StoreOpenResult opened = Store::openWriter(m_dir.file("outage.sqlite"));
    ASSERT_TRUE(opened.ok()) << opened.message;
    Store& store = *opened.store;
    MqttSettings settings = settingsFor(broker.port());
    settings.backoff = {200, 1000};
    auto publisher = startPublisher(settings);
    ASSERT_TRUE(publisher);
    OutboxPump pump(store, *publisher, topics);

    // One sample every 100 ms for 20 s; the broker is away from 5 s to 15 s.
    const auto start = std::chrono::steady_clock::now();
    bool stopped = false;
    bool restarted = false;
    int disconnects = 0;
    // Each of the 200 ticks first services the pump until its 100 ms slot arrives, counting
    // Disconnected notices, then appends one sample.
    for (int n = 0; n < 200; ++n) {
        const auto tick = start + n * 100ms;
        while (std::chrono::steady_clock::now() < tick) {
            publisher->waitForEvents(20);
            const auto r = pump.pump();
            for (const MqttEvent& e : r.notices)
                disconnects += e.kind == MqttEvent::Kind::Disconnected;
        }
        store.appendSample(LevelRecord{0, kStation, 1796735109123 + 100 * n, 3600, 60.0, "dBA", 0.1}, PublishState::Waiting);
        store.commit();
        // Tick 50 is 5 s into the run; the broker is stopped there and started again at tick 150,
        // 15 s in.
        if (n == 50 && !stopped) {
            broker.stop(SIGTERM);
            stopped = true;
        }
        if (n == 150 && !restarted) {
            restarted = broker.start();
            ASSERT_TRUE(restarted) << broker.log();
        }
    }
    // Rows queued during the outage are drained here, after the sampling loop ends.
    ASSERT_TRUE(pumpUntil(pump, store, *publisher, [&] { return store.waitingCount(OutboxKind::Level) == 0; }, 20s));
    EXPECT_GE(disconnects, 1);

    // Redelivered duplicates are allowed, so the wait counts distinct seqs.
    ASSERT_TRUE(subscriber->waitForMessages(
        [](const auto& all) {
            std::set<std::int64_t> seqs;
            for (const auto& m : all)
                seqs.insert(seqOf(m.payload));
            return seqs.size() == 200;
        },
        20s));
    // Only the first arrival of each seq is compared, and it must exceed the previous first
    // arrival; starting at 0 lets seq 1 pass.
    std::int64_t lastFirst = 0;
    std::set<std::int64_t> seen;
    for (const auto& m : subscriber->messages()) {
        const std::int64_t seq = seqOf(m.payload);
        if (seen.insert(seq).second) {
            EXPECT_GT(seq, lastFirst) << "first arrival of " << seq << " after " << lastFirst;
            lastFirst = seq;
        }
    }
    // With 200 distinct seqs running from 1 to 200, none can be missing.
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), 200);
}

}  // namespace
}  // namespace slm
