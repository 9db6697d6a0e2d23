/*
 * Implements slmeter log. runLog parses the options, installs the stop-signal watcher, opens the
 * store as its only writer and runs a Logger inside the Qt event loop until a stop signal quits
 * it. The Logger takes each sample from LogMeter into the store and the interval builder. A
 * one-second timer closes ended intervals, applies retention, commits and pumps the store's outbox
 * to the MQTT publisher. The publisher's event descriptor also triggers the pump. finish() then
 * stops sampling, commits, and gives the outbox a bounded time to drain before closing the broker
 * connection.
 */
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/log_meter.h"
#include "cli/log_options.h"
#include "cli/qt_app.h"
#include "cli/signal_watcher.h"

#include "core/acoustics/interval_builder.h"
#include "core/common/iso_time.h"
#include "core/publish/mqtt_payloads.h"
#include "core/publish/mqtt_topics.h"
#include "publish/mqtt_publisher.h"
#include "publish/outbox_pump.h"
#include "store/store.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace slm::cli {

namespace {

constexpr int kCommitPeriodMs = 1000;      // a crash or power cut loses at most this much
constexpr int kRetentionBatch = 1000;      // samples deleted per commit at most
constexpr int kFlushLimitMs = 5000;        // the outbox's last chance at the end
// The upper bound for the broker goodbye in finish(); the time given to close() never goes above
// this or below 100 ms.
constexpr int kGoodbyeMs = 1000;

void say(const std::string& text)
{
    // Each message goes out as one prefixed line and is flushed at once, so service logs show it
    // in order with other output.
    std::fprintf(stderr, "slmeter log: %s\n", text.c_str());
    std::fflush(stderr);
}

std::string hostName()
{
    // The buffer starts zeroed and gethostname gets one byte less than its size, so the last byte
    // stays '\0' even when the name is truncated. A failure gives an empty name, which then
    // becomes the default station.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

EpochMs wallMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Seconds of an instant in milliseconds, rounded down.
WallSeconds secondsOf(EpochMs ms)
{
    // Floor division, also for instants before the epoch: -1 ms gives -((1 + 999) / 1000) = -1,
    // -1000 gives -1, -1001 gives -2. Plain ms / 1000 would round those toward zero.
    return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

// Everything slmeter log does while it runs: samples into the store (and the open interval),
// closed intervals into the store, a commit every second, retention, and the outbox to the
// broker. CLI thread only.
class Logger {
public:
    // Only wiring happens here. The meter is built but not opened, and the commit timer is set up
    // but not started; start() does both, so nothing is sampled or committed before it runs.
    Logger(const LogOptions& options, Store& store)
        : m_options(options),
          m_store(store),
          m_meter(options.port, options.demo, options.rate),
          m_intervals(options.interval),
          m_topics(MqttTopics::forStation(options.topicPrefix, options.station))
    {
        QObject::connect(&m_meter, &LogMeter::notice, [](const QString& text) { say(text.toStdString()); });
        QObject::connect(&m_meter, &LogMeter::sampled,
                         [this](double level, const QString& unit) { record(level, unit.toStdString()); });
        m_tick.setInterval(kCommitPeriodMs);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { tick(); });
    }

    // Starts the broker connection and the meter. The exit code when either cannot start.
    std::optional<int> start()
    {
        // Without --mqtt there is no publisher, pump or notifier. pump() then returns at once, and
        // rows are stored as NoBroker.
        if (m_options.mqtt) {
            MqttSettings s;
            s.broker = *m_options.mqtt;
            s.clientId = "slmeter-" + m_options.station;
            s.user = m_options.mqttUser;
            s.password = m_options.mqttPassword;
            s.caFile = m_options.mqttCa;
            s.statusTopic = m_topics.status;
            // With --ha-discovery, the two discovery messages are handed to the publisher as part
            // of its settings, to go out on connecting.
            if (m_options.haDiscovery)
                s.onConnect = {{m_topics.levelDiscovery, levelDiscoveryPayload(m_topics, m_options.station), true, 0},
                               {m_topics.leqDiscovery, leqDiscoveryPayload(m_topics, m_options.station), true, 0}};
            std::string error;
            m_publisher = MqttPublisher::start(std::move(s), error);
            if (!m_publisher) {
                say(error);
                // A broker connection that cannot even be set up ends the command before the meter
                // starts.
                return kExitFile;
            }
            m_pump = std::make_unique<OutboxPump>(m_store, *m_publisher, m_topics);
            // Watches the publisher's event descriptor, so the outbox is pumped from the event
            // loop whenever the connection has news (connects, acknowledgements, losses).
            m_mqttEvents = std::make_unique<QSocketNotifier>(m_publisher->eventFd(), QSocketNotifier::Read);
            QObject::connect(m_mqttEvents.get(), &QSocketNotifier::activated, [this] { pump(); });
        }
        // LogMeter::start fails only when the simulated meter cannot start; a missing serial port
        // is retried instead.
        if (!m_meter.start())
            return kExitMeter;
        // The commit timer starts last, once the publisher and the meter are both running.
        m_tick.start();
        return std::nullopt;
    }

    // Ends the log: sampling stops, everything goes to disk, and the outbox gets up to 5 s to
    // reach the broker before the goodbye.
    int finish()
    {
        // Order matters. The meter stops first so no sample arrives mid-shutdown, then the timer
        // stops, then commit() puts every pending sample on disk before any broker work.
        m_meter.stop();
        m_tick.stop();
        commit();
        if (m_publisher) {
            // The notifier goes away so pump() is driven only by this loop from now on.
            m_mqttEvents.reset();
            QElapsedTimer clock;
            clock.start();
            // Waits at most 50 ms at a time for broker events, pumping and committing after each
            // wait, until the outbox is empty or 5 s have passed.
            while (clock.elapsed() < kFlushLimitMs && waiting() > 0) {
                m_publisher->waitForEvents(50);
                pump();
                commit();
            }
            if (const std::int64_t left = waiting(); left > 0)
                say(std::to_string(left) + " rows still wait for the MQTT broker in " + m_store.path()
                    + "; they are sent at the next start");
            // The goodbye gets what is left of the 5 s, clamped to 100–1000 ms. For example, 4700
            // ms elapsed gives 300 ms, 5200 ms gives 100, and 800 ms gives 1000.
            m_publisher->close(static_cast<int>(std::clamp<qint64>(kFlushLimitMs - clock.elapsed(), 100, kGoodbyeMs)));
            // One last pump after close collects the final events, and the commit stores what that
            // pump changed.
            pump();
            commit();
        }
        // m_storeTrouble is never cleared, so any failed store write during the whole run gives
        // kExitFile, even one the store later recovered from.
        return m_storeTrouble ? kExitFile : kExitOk;
    }

private:
    void record(double level, const std::string& unit)
    {
        // The wall-clock instant in ms goes into the stored row; its floor in seconds picks the
        // UTC offset for that row. The id is 0 in the row handed to the store.
        const EpochMs ms = wallMs();
        const WallSeconds seconds = secondsOf(ms);
        const LevelRecord row{0, m_options.station, ms, utcOffsetAt(seconds), level, unit, m_options.rate};
        // With a broker the row is marked Waiting, so it enters the outbox; a failed append is
        // reported, and sampling goes on.
        if (!m_store.appendSample(row, publishState()))
            storeTrouble();
        // The interval builder works on local time text. A sample that falls into a new interval
        // returns the interval it closed, which is stored at once.
        const Sample sample{level, formatSampleTime(toLocalTime(seconds)), unit, 0, m_options.rate};
        if (auto closed = m_intervals.add(sample))
            storeInterval(*closed);
        // Pumping after each sample lets it reach a connected broker without waiting for the next
        // tick.
        pump();
    }

    void tick()
    {
        // An interval is also closed by the clock, not only by the next sample, so it is stored
        // even while the meter is silent.
        if (auto closed = m_intervals.closeIfEnded(formatSampleTime(toLocalTime(secondsOf(wallMs())))))
            storeInterval(*closed);
        if (m_options.retentionDays) {
            // The cast comes before the multiplication, so the product is computed as EpochMs and
            // not as int. 36500 days is 3,153,600,000,000 ms. At most kRetentionBatch rows go per
            // tick, which spreads a large first deletion over many seconds.
            const EpochMs cutoff = wallMs() - static_cast<EpochMs>(*m_options.retentionDays) * 86400000;
            if (!m_store.deleteSamplesBefore(cutoff, kRetentionBatch))
                storeTrouble();
        }
        commit();
        pump();
    }

    void storeInterval(const IntervalLevel& level)
    {
        // The interval's start text is parsed back to seconds; an interval whose start cannot be
        // parsed is dropped without a message.
        const auto start = parseTimeText(level.start);
        if (!start)
            return;
        // Statistics the interval lacks are stored as NaN, so every row has all five columns.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const IntervalRecord row{0,
                                 m_options.station,
                                 *start * 1000,
                                 static_cast<int>(m_options.interval),
                                 level.count,
                                 level.unit,
                                 level.leq.value_or(nan),
                                 level.max.value_or(nan),
                                 level.min.value_or(nan),
                                 level.l10.value_or(nan),
                                 level.l90.value_or(nan)};
        if (!m_store.appendInterval(row, publishState()))
            storeTrouble();
    }

    void commit()
    {
        // Samples appended since the last commit reach the disk here. A success after reported
        // trouble says so and re-arms the trouble message.
        if (!m_store.commit())
            storeTrouble();
        else if (m_storeTroubleSaid) {
            say("the store " + m_store.path() + " takes samples again");
            m_storeTroubleSaid = false;
        }
    }

    void pump()
    {
        if (!m_pump)
            return;
        const OutboxPump::Result r = m_pump->pump();
        // An error from the pump counts as store trouble, with the pump's own text in place of the
        // store's.
        if (!r.error.empty())
            storeTrouble(r.error);
        for (const MqttEvent& e : r.notices)
            report(e);
    }

    void report(const MqttEvent& e)
    {
        // Only reached through pump(), which needs m_pump, and m_pump exists only when
        // m_options.mqtt is set.
        const std::string broker = m_options.mqtt->host + ":" + std::to_string(m_options.mqtt->port);
        std::string text;
        switch (e.kind) {
        case MqttEvent::Kind::Connected:
            text = "connected to the MQTT broker " + broker;
            break;
        case MqttEvent::Kind::ConnectFailed:
            // A refusal by the broker and a broker that cannot be reached get different wording;
            // the error text follows either one.
            text = (e.refused ? "the MQTT broker " + broker + " refused the connection: "
                              : "cannot reach the MQTT broker " + broker + ": ")
                 + e.text + "; trying again, samples wait in the store";
            break;
        case MqttEvent::Kind::Disconnected:
            text = "lost the MQTT broker " + broker + ": " + e.text + "; samples wait in the store";
            break;
        case MqttEvent::Kind::Acknowledged:
            // Acknowledgements are routine and never printed.
            return;
        }
        // The same trouble over and over is said once.
        if (text == m_lastMqttNotice)
            return;
        // Only the last text is remembered. After "connected to ...", a following failure differs
        // from the last notice and is said again; ten identical retries in a row print once.
        m_lastMqttNotice = text;
        say(text);
    }

    std::int64_t waiting()
    {
        const auto levels = m_store.waitingCount(OutboxKind::Level);
        const auto intervals = m_store.waitingCount(OutboxKind::Interval);
        // If either count cannot be read, the total is 0, which also ends the flush loop in
        // finish().
        return levels && intervals ? *levels + *intervals : 0;
    }

    void storeTrouble(const std::string& error = {})
    {
        // The exit code flag stays set. The message is said once per trouble spell and only
        // commit() clears m_storeTroubleSaid.
        m_storeTrouble = true;
        if (m_storeTroubleSaid)
            return;
        m_storeTroubleSaid = true;
        say((error.empty() ? m_store.error() : error) + " Sampling goes on; what cannot be written is lost.");
    }

    // Rows are Waiting for the outbox with a broker, and NoBroker without one.
    PublishState publishState() const { return m_options.mqtt ? PublishState::Waiting : PublishState::NoBroker; }

    // A reference: the options must outlive the Logger, as the parsed result in runLog does.
    const LogOptions& m_options;
    Store& m_store;
    LogMeter m_meter;
    IntervalBuilder m_intervals;
    MqttTopics m_topics;
    // Members are destroyed in reverse order, so the notifier on the publisher's descriptor goes
    // first, then the pump, then the publisher it uses.
    std::unique_ptr<MqttPublisher> m_publisher;
    std::unique_ptr<OutboxPump> m_pump;
    std::unique_ptr<QSocketNotifier> m_mqttEvents;
    QTimer m_tick;
    std::string m_lastMqttNotice;
    bool m_storeTrouble = false;
    bool m_storeTroubleSaid = false;
};

}  // namespace

const CommandHelp& logHelp()
{
    // Built once. Its option table is also what the option parser and the config file reader check
    // names and value-taking against.
    static const CommandHelp help{
        .name = "log",
        .synopsis = "(--port PATH | --demo) --store FILE.sqlite [--rate SECONDS] [--interval SECONDS] [--station ID] "
                    "[--mqtt URL [--topic-prefix P] [--mqtt-user U --mqtt-password-file F] [--mqtt-ca FILE] "
                    "[--ha-discovery]] [--retention-days N] [--config FILE]",
        .summary = "log the meter into a store without limit, as a service, optionally publishing to MQTT",
        .description =
            "Samples the meter like a run, without a sample limit and without keeping a table in memory, "
            "into the SQLite store FILE.sqlite (created when missing), until SIGINT, SIGTERM, SIGHUP or SIGQUIT. "
            "Every second what was sampled is committed to disk with a full sync, so a crash or a power "
            "cut loses at most the last second. Each closed clock interval is stored too. A missing port "
            "or a meter that falls silent is said on standard error and the same port is opened again "
            "with a growing delay; nothing is sampled meanwhile.\n\n"
            "With --mqtt every sample and interval also goes to the broker (QoS 1) under P/ID/level and "
            "P/ID/interval, with P/ID/status \"online\" or \"offline\" (retained, also the last will). The "
            "store is the outbox: while the broker cannot be reached, rows wait and are sent in order "
            "later. At the end the outbox gets up to 5 seconds. Exit 0 once everything is on disk; 2 for "
            "wrong options; 4 when the store cannot be opened (in use by another log, a newer version).",
        .options = {
            {.name = "--port", .value = "PATH", .text = "the meter's serial device; best its /dev/serial/by-id path",
             .completion = Completion::SerialPorts},
            {.name = "--demo", .text = "log the built-in simulated meter"},
            {.name = "--store", .value = "FILE.sqlite", .text = "the store to write (one writer at a time)",
             .completion = Completion::Files},
            {.name = "--rate", .value = "SECONDS", .text = "seconds between samples (default 1)",
             .completion = Completion::Choices, .choices = "0.1 0.2 0.5 1 1.5 2 2.5 3 5 10"},
            {.name = "--interval", .value = "SECONDS",
             .text = "length of the clock-aligned intervals (default 60; it divides a day)"},
            {.name = "--station", .value = "ID", .text = "the station's id, of A-Z a-z 0-9 _ - (default the host name)"},
            {.name = "--mqtt", .value = "URL", .text = "publish to the broker at mqtt://HOST[:PORT] or mqtts://HOST[:PORT]"},
            {.name = "--topic-prefix", .value = "P", .text = "the topics' prefix (default slmeter)"},
            {.name = "--mqtt-user", .value = "U", .text = "the user name for the broker"},
            {.name = "--mqtt-password-file", .value = "F",
             .text = "the file whose first line is the password; refused without TLS to another machine",
             .completion = Completion::Files},
            {.name = "--mqtt-ca", .value = "FILE", .text = "the CA certificates to trust for mqtts:// (default the system's)",
             .completion = Completion::Files},
            {.name = "--ha-discovery", .text = "publish Home Assistant discovery configs for the level and the interval Leq"},
            {.name = "--retention-days", .value = "N",
             .text = "delete samples older than N days (never one still waiting for the broker); intervals stay"},
            {.name = "--config", .value = "FILE",
             .text = "read options from FILE: key = value lines, keys the option names without the dashes, flags "
                     "true or false, # starts a comment; the command line wins",
             .completion = Completion::Files},
        },
    };
    return help;
}

// slmeter log (--port PATH | --demo) --store FILE.sqlite [options]: samples the meter into the
// store until SIGINT, SIGTERM, SIGHUP or SIGQUIT, publishing to an MQTT broker when asked.
int runLog(const std::vector<std::string>& words)
{
    // On failure the message is already printed; only the exit code is returned.
    const LogOptionsResult parsed = parseLogOptions(words, hostName());
    if (parsed.exitCode)
        return *parsed.exitCode;
    const LogOptions& options = parsed.options;

    auto app = makeCoreApplication();
    // Before any thread starts (the simulated meter, the broker connection).
    SignalWatcher stopSignals;
    // openWriter refuses a store already held by another writer; its message is printed here and
    // the command exits with kExitFile.
    StoreOpenResult opened = Store::openWriter(options.store);
    if (!opened.ok()) {
        say(opened.message);
        return kExitFile;
    }
    Logger logger(options, *opened.store);
    if (const auto failed = logger.start())
        return *failed;
    // Any of the watched signals quits the event loop; finish() runs after exec returns, so every
    // stop goes through the same drain.
    QObject::connect(&stopSignals, &SignalWatcher::received, app.get(), [&app](int) { app->quit(); });
    app->exec();
    return logger.finish();
}

}  // namespace slm::cli
