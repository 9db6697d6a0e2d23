// slmeter log and slmeter query, the real binary against the simulated meter, a real store
// and a real mosquitto broker started here.
#include "e2e/process.h"

#include "store/store.h"
#include "support/mosquitto_broker.h"
#include "support/mqtt_test_client.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace slm::test {
namespace {

using namespace std::chrono_literals;

// The samples of station north; a store that cannot be read fails the test unless it may
// still be in the making.
std::vector<LevelRecord> samplesOf(const std::string& storePath, bool mayBeMissing = false)
{
    // Reads every sample of station north over the whole time range through a reader handle; with
    // mayBeMissing, a store that fails to open gives an empty list instead of a test failure, so
    // polling can begin before log has created the file.
    std::vector<LevelRecord> rows;
    StoreOpenResult r = Store::openReader(storePath);
    EXPECT_TRUE(r.ok() || mayBeMissing) << r.message;
    if (r.ok())
        r.store->forEachSample("north", INT64_MIN, INT64_MAX, [&](const LevelRecord& row) {
            rows.push_back(row);
            return true;
        });
    return rows;
}

// Waits until the store holds at least n samples of station north.
bool waitForSamples(const std::string& storePath, std::size_t n, std::chrono::milliseconds timeout)
{
    // The store is reopened on each poll, every 100 ms, so rows the writer has committed since
    // become visible; false means the deadline passed first.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (samplesOf(storePath, true).size() >= n)
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// Milliseconds since the epoch on the wall clock, the same scale as LevelRecord::timeMs, so
// moments in the test can be compared with sample times.
std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Starts slmeter log without waiting for it; the caller must signal or wait, since the Process
// destructor otherwise kills it.
Process runLog(const std::vector<std::string>& args)
{
    std::vector<std::string> words{"log"};
    words.insert(words.end(), args.begin(), args.end());
    return Process(binary("slmeter"), words);
}

// Runs slmeter query to completion within 30 s and returns its exit code, or -1 on timeout, with
// its standard error; standard output is copied into out when one is given.
std::pair<int, std::string> runQuery(const std::vector<std::string>& args, std::string* out = nullptr)
{
    std::vector<std::string> words{"query"};
    words.insert(words.end(), args.begin(), args.end());
    Process p(binary("slmeter"), words);
    const auto code = p.wait(30s);
    if (out)
        *out = p.out();
    return {code.value_or(-1), p.err()};
}

TEST(LogEndToEnd, LogsUntilASignalWhileQueryReadsAndASecondLogIsRefused)
{
    // The scenario repeats with a fresh folder and store for each signal, since each of the three
    // must end log cleanly with exit 0.
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        const std::string store = dir.file("noise.sqlite");
        Process log = runLog({"--demo", "--store", store, "--rate", "0.1", "--station", "north"});
        // Fifteen samples at 0.1 s mean the first log has been writing for about 1.5 s before the
        // second one tries.
        ASSERT_TRUE(waitForSamples(store, 15, 10s)) << log.err();

        Process second = runLog({"--demo", "--store", store, "--station", "north"});
        // A second writer on the same store must be refused with exit 4 while the first keeps
        // running.
        EXPECT_EQ(second.wait(5s), 4);
        EXPECT_NE(second.err().find("in use by another writer"), std::string::npos) << second.err();

        std::string json;
        // Both queries read the store while log is still writing to it.
        const auto [code, err] = runQuery({"--store", store, "--stats", "--json"}, &json);
        EXPECT_EQ(code, 0) << err;
        EXPECT_EQ(json.rfind("{\"count\":", 0), 0u) << json;
        EXPECT_EQ(runQuery({"--store", store, "--txt", dir.file("out.txt")}).first, 0);
        EXPECT_EQ(readWholeFile(dir.file("out.txt")).rfind("TQ710 Sound Level Meter SamplingRate:0.1;\r\n", 0), 0u);

        // Taken just before the signal, so the check after the wait bounds the shutdown to under 5
        // s, although the wait itself allows 10.
        const auto signalled = std::chrono::steady_clock::now();
        log.signal(sig);
        ASSERT_EQ(log.wait(10s), 0) << log.err();
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, 5s);
        // Everything sampled is on disk, 0.1 s apart, recorded without a broker.
        const auto rows = samplesOf(store);
        ASSERT_GE(rows.size(), 15u);
        for (std::size_t i = 1; i < rows.size(); ++i) {
            // Consecutive sequence numbers show no sample was dropped or repeated; the gap may
            // stray 60 ms from the 100 ms step, so anything from 40 to 160 ms passes.
            EXPECT_EQ(rows[i].seq, rows[i - 1].seq + 1);
            EXPECT_NEAR(static_cast<double>(rows[i].timeMs - rows[i - 1].timeMs), 100.0, 60.0);
        }
        // No --mqtt was given, so no stored sample may be waiting in the outbox; opening a writer
        // here also needs the first log to have let go of the store.
        EXPECT_EQ(Store::openWriter(store).store->waitingCount(OutboxKind::Level), 0);
    }
}

TEST(LogEndToEnd, UsageAndStoreErrors)
{
    TempDir dir;
    { std::ofstream(dir.file("bad.conf")) << "store = x.sqlite\nrate 5\n"; }
    { std::ofstream(dir.file("password")) << "secret\n"; }
    {
        // A store stamped with schema version 2 by a single step that does nothing; both log and
        // query must refuse it with exit 4 and a message naming that version.
        const StoreSchema v2{2, {[](SqliteDb&) { return true; }}};
        ASSERT_TRUE(Store::openWriter(dir.file("newer.sqlite"), v2).ok());
    }
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string says;
    };
    // Usage mistakes must give exit 2 and file or store problems exit 4; each case names a piece
    // of text that standard error must contain.
    const Case cases[] = {
        {{"--demo", "--store", dir.file("a.sqlite"), "--station", "north/1"}, 2, "station id \"north/1\""},
        {{"--demo", "--store", dir.file("a.sqlite"), "--station", "n", "--mqtt", "mqtt://192.0.2.1", "--mqtt-user", "u",
          "--mqtt-password-file", dir.file("password")},
         2, "without TLS to 192.0.2.1"},
        {{"--demo", "--store", dir.file("a.sqlite"), "--station", "n", "--rate", "0.3"}, 2, "--rate must be one of"},
        {{"--demo", "--store", dir.file("a.sqlite"), "--station", "n", "--interval", "7"}, 2, "divides a day"},
        {{"--demo", "--port", "/dev/null", "--store", dir.file("a.sqlite")}, 2, "either --port PATH or --demo"},
        {{"--config", dir.file("bad.conf"), "--demo"}, 2, dir.file("bad.conf") + " line 2: expected key = value"},
        {{"--config", dir.file("missing.conf"), "--demo"}, 4, dir.file("missing.conf")},
        {{"--demo", "--store", dir.file("newer.sqlite"), "--station", "n"}, 4, "schema version 2"},
        {{"--demo", "--store", dir.file("nowhere/a.sqlite"), "--station", "n"}, 4, dir.file("nowhere/a.sqlite")},
    };
    for (const Case& c : cases) {
        Process log = runLog(c.args);
        EXPECT_EQ(log.wait(10s), c.exit) << c.says;
        EXPECT_NE(log.err().find(c.says), std::string::npos) << log.err();
    }
    const auto [code, err] = runQuery({"--store", dir.file("newer.sqlite"), "--stats"});
    EXPECT_EQ(code, 4);
    EXPECT_NE(err.find("schema version 2"), std::string::npos) << err;
}

TEST(LogEndToEnd, AConfigFileGivesTheOptionsAndTheCommandLineWins)
{
    TempDir dir;
    {
        std::ofstream conf(dir.file("north.conf"));
        // The file sets port, store, rate and station; the command line adds --demo and --station,
        // so the file's port must give way to --demo without an either-or error and its station to
        // north, while store and rate still come from the file.
        conf << "# the north fence\nport = /dev/does-not-exist\nstore = " << dir.file("conf.sqlite")
             << "\nrate = 0.2\nstation = from-file\n";
    }
    Process log = runLog({"--config", dir.file("north.conf"), "--demo", "--station", "north"});
    // samplesOf looks only at station north, so finding samples at all shows the command-line
    // station won over the file's.
    ASSERT_TRUE(waitForSamples(dir.file("conf.sqlite"), 5, 10s)) << log.err();
    log.signal(SIGTERM);
    ASSERT_EQ(log.wait(10s), 0) << log.err();
    const auto rows = samplesOf(dir.file("conf.sqlite"));
    ASSERT_FALSE(rows.empty());
    // The file's 0.2 is the only rate given anywhere, so the stored rate shows it was taken from
    // the file.
    EXPECT_EQ(rows.front().rate, 0.2);
}

TEST(LogEndToEnd, QueryChoosesAStationAndARange)
{
    TempDir dir;
    const std::string store = dir.file("two.sqlite");
    {
        // The writer handle lives only inside this block, so the store is closed before the
        // queries open it.
        auto w = Store::openWriter(store).store;
        // 2026-12-08 14:00:00 and 14:00:01 at +01:00, one row per station and second.
        for (const char* station : {"north", "south"})
            for (int i = 0; i < 4; ++i)
                w->appendSample(LevelRecord{0, station, 1796734800000 + 1000 * i, 3600, 60.0 + i, "dBA", 1.0}, PublishState::NoBroker);
    }
    // With two stations stored and no --station, query refuses with exit 2 and names both.
    auto [code, err] = runQuery({"--store", store, "--stats"});
    EXPECT_EQ(code, 2);
    EXPECT_NE(err.find("several stations (north, south)"), std::string::npos) << err;
    std::tie(code, err) = runQuery({"--store", store, "--station", "east", "--stats"});
    EXPECT_EQ(code, 2);
    EXPECT_NE(err.find("it holds north, south"), std::string::npos) << err;
    // The range keeps its start but not its end: of the four south rows at seconds 0 to 3, --from
    // second 1 and --to second 3 keep only seconds 1 and 2, with levels 61 and 62.
    std::tie(code, err) = runQuery({"--store", store, "--station", "south", "--from", "2026-12-08T14:00:01+01:00", "--to",
                                    "2026-12-08T14:00:03+01:00", "--txt", dir.file("s.txt")});
    EXPECT_EQ(code, 0) << err;
    EXPECT_EQ(readWholeFile(dir.file("s.txt")), "TQ710 Sound Level Meter SamplingRate:1.0;\r\n"
                                                "08-12-2026,14:00:01, 61.00, dBA\r\n"
                                                "08-12-2026,14:00:02, 62.00, dBA\r\n");
    // The CSV keeps each sample's milliseconds and the offset it was recorded with.
    std::tie(code, err) = runQuery({"--store", store, "--station", "north", "--from", "2026-12-08T13:00:02Z", "--csv",
                                    dir.file("n.csv")});
    // The --from given in UTC is the same instant as second 2 at +01:00, so only the rows from
    // second 2 on are expected, written with the offset they were stored with.
    EXPECT_EQ(code, 0) << err;
    EXPECT_EQ(readWholeFile(dir.file("n.csv")), "time,level,unit,rate\r\n"
                                                "2026-12-08T14:00:02.000+01:00,62.00,dBA,1.0\r\n"
                                                "2026-12-08T14:00:03.000+01:00,63.00,dBA,1.0\r\n");
    // --csv and --stats together ask for two outputs, which is a usage error with exit 2.
    std::tie(code, err) = runQuery({"--store", store, "--station", "north", "--csv", dir.file("x.csv"), "--stats"});
    EXPECT_EQ(code, 2);
    EXPECT_NE(err.find("give one of --txt OUT.txt, --csv OUT.csv or --stats"), std::string::npos) << err;
    // A malformed --from is rejected as usage with exit 2.
    std::tie(code, err) = runQuery({"--store", store, "--from", "2026-12-8T14:00", "--stats"});
    EXPECT_EQ(code, 2);
    EXPECT_NE(err.find("--from needs an ISO 8601 local time"), std::string::npos) << err;
}

// The broker is not running while log samples; log is killed outright; the store then holds
// every sample up to the last second, all waiting, and the next log sends them all.
TEST(LogEndToEnd, AKilledLogLosesNothingAndItsOutboxResumes)
{
    if (mosquittoBinary().empty())
        GTEST_SKIP() << "mosquitto is not installed (scripts/install-deps installs it)";
    TempDir dir;
    const std::string store = dir.file("outbox.sqlite");
    MosquittoBroker::Options options;
    options.persistence = true;
    // The broker gets its port here but is started only later, so the first log finds nothing
    // listening there.
    MosquittoBroker broker(options);
    const std::string url = "mqtt://127.0.0.1:" + std::to_string(broker.port());
    {
        Process log = runLog({"--demo", "--store", store, "--rate", "0.1", "--station", "north", "--mqtt", url});
        // Thirty samples at 0.1 s are about 3 s of logging with the broker unreachable.
        ASSERT_TRUE(waitForSamples(store, 30, 10s)) << log.err();
        const std::int64_t killedAt = nowMs();
        // SIGKILL gives log no chance to flush or shut down, so only what it had already committed
        // survives.
        log.signal(SIGKILL);
        log.wait(5s);
        EXPECT_NE(log.err().find("cannot reach the MQTT broker 127.0.0.1:" + std::to_string(broker.port())),
                  std::string::npos)
            << log.err();
        const auto rows = samplesOf(store);
        ASSERT_GE(rows.size(), 30u);
        // The last stored sample may be at most 1.5 s older than the kill, so no more than about
        // the last second of sampling is lost.
        EXPECT_GT(rows.back().timeMs, killedAt - 1500) << "more than the last second lost";
        // Nothing could be sent, so every stored sample must still be waiting in the outbox.
        EXPECT_EQ(Store::openReader(store).store->waitingCount(OutboxKind::Level), static_cast<std::int64_t>(rows.size()));
    }
    // Counted after the killed log's Process was destroyed at the end of the block above.
    const std::size_t kept = samplesOf(store).size();

    ASSERT_TRUE(broker.start()) << broker.log();
    // Subscribed before the second log starts, so none of its messages are missed.
    MqttTestClient subscriber("e2e-watcher", true);
    ASSERT_TRUE(subscriber.subscribe(broker.port(), {"slmeter/north/level", "slmeter/north/status"}));
    Process log = runLog({"--demo", "--store", store, "--rate", "0.1", "--station", "north", "--mqtt", url});
    // Twenty new samples take about 2 s, giving the new log time to send its backlog as well.
    ASSERT_TRUE(waitForSamples(store, kept + 20, 10s)) << log.err();
    log.signal(SIGTERM);
    ASSERT_EQ(log.wait(10s), 0) << log.err();
    // After a clean stop the outbox must be empty: the backlog of the killed run and the new
    // samples were all sent.
    EXPECT_EQ(Store::openReader(store).store->waitingCount(OutboxKind::Level), 0) << log.err();
    const std::size_t all = samplesOf(store).size();
    ASSERT_TRUE(subscriber.waitForMessages(
        [&](const auto& messages) {
            // A level payload starts with its sequence number, ending at the first comma;
            // collecting distinct numbers tolerates repeated deliveries, and one per stored sample
            // must arrive.
            std::set<std::string> seqs;
            for (const auto& m : messages)
                if (m.topic == "slmeter/north/level")
                    seqs.insert(m.payload.substr(0, m.payload.find(',')));
            return seqs.size() == all;
        },
        10s));
    // The last message received must be "offline", which comes after all the levels.
    EXPECT_TRUE(subscriber.waitForMessages(
        [](const auto& messages) { return !messages.empty() && messages.back().payload == "offline"; }, 5s));
}

// The meter's cable is pulled and plugged in again under the same name (a by-id link): log
// says so, opens the same path again and samples on, inventing nothing for the gap.
TEST(LogEndToEnd, ReopensTheSamePortAfterTheMeterWasGone)
{
    TempDir dir;
    const std::string link = dir.file("usb-meter-if00-port0");
    const std::string store = dir.file("replug.sqlite");
    // The simulator prints the path of its device as its first line; a symlink to it stands in for
    // the by-id link that log is given.
    auto simulator = std::make_unique<Process>(binary("slmeter-sim"), std::vector<std::string>{});
    const auto first = simulator->firstLine(5s);
    ASSERT_TRUE(first);
    std::filesystem::create_symlink(*first, link);
    Process log = runLog({"--port", link, "--store", store, "--rate", "0.5", "--station", "north"});
    ASSERT_TRUE(waitForSamples(store, 4, 10s)) << log.err();

    // Destroying the Process kills the simulator, so its device vanishes under the running log.
    simulator.reset();  // the meter is gone
    const std::int64_t goneAt = nowMs();
    // The meter stays gone for 3 s, long enough for log to notice before it returns.
    std::this_thread::sleep_for(3s);
    const std::size_t before = samplesOf(store).size();
    simulator = std::make_unique<Process>(binary("slmeter-sim"), std::vector<std::string>{});
    const auto second = simulator->firstLine(5s);
    ASSERT_TRUE(second);
    std::filesystem::remove(link);
    // The link is pointed at the new simulator's device, so log finds the meter again under the
    // same path.
    std::filesystem::create_symlink(*second, link);
    const std::int64_t backAt = nowMs();
    // Four more samples at 0.5 s need about 2 s once the port is open again; the 40 s leave room
    // for log to find it.
    ASSERT_TRUE(waitForSamples(store, before + 4, 40s)) << log.err();
    log.signal(SIGTERM);
    ASSERT_EQ(log.wait(10s), 0);
    // Both the loss and the return of the meter must be reported on standard error.
    EXPECT_NE(log.err().find("lost the link to the meter"), std::string::npos) << log.err();
    EXPECT_NE(log.err().find("talks again"), std::string::npos) << log.err();
    // The hang-up ends sampling at once; the link watchdog's two seconds bound it in any case.
    for (const LevelRecord& r : samplesOf(store))
        EXPECT_FALSE(r.timeMs > goneAt + 2500 && r.timeMs < backAt)
            << "a sample at " << r.timeMs << " while the meter was gone from " << goneAt << " to " << backAt;
}

}  // namespace
}  // namespace slm::test
