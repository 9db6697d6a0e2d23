// The real slmeter binary against the real slmeter-sim on a pseudo-terminal.
#include "e2e/process.h"

#include "core/common/local_time.h"
#include "core/files/csv_file.h"
#include "core/files/data_file.h"
#include "sim/logger_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <cstdio>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace slm::test {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.push_back(line);
    return out;
}

// A running slmeter-sim with the given options; skips the test when it cannot start.
class Simulator {
public:
    explicit Simulator(std::vector<std::string> args) : m_process(binary("slmeter-sim"), args)
    {
        if (auto line = m_process.firstLine(5s))
            m_path = *line;
    }
    const std::string& path() const { return m_path; }
    Process& process() { return m_process; }

private:
    Process m_process;
    std::string m_path;
};

// What a live frame carries that every frame carries: level, unit and the meter's minutes and
// seconds, written as the monitor's JSON shows them ("45.3 dBA 05:09").
std::string frameKey(const std::string& hex)
{
    auto byte = [&](std::size_t i) { return std::stoi(hex.substr(2 * i, 2), nullptr, 16); };
    const int hi = byte(2), lo = byte(3);
    const int tenths = (hi >> 4) * 1000 + (hi & 15) * 100 + (lo >> 4) * 10 + (lo & 15);
    char text[64];
    std::string mmss = "??:??";
    for (std::size_t i = 0; i + 4 < 20; ++i)
        if (byte(i) == 0xA5 && byte(i + 1) == 0x06)
            mmss = hex.substr(2 * (i + 3), 2) + ":" + hex.substr(2 * (i + 4), 2);
    std::snprintf(text, sizeof text, "%.1f %s %s", tenths / 10.0, byte(7) == 0x1B ? "dBA" : "dBC", mmss.c_str());
    return text;
}

std::string jsonField(const std::string& line, const std::string& key)
{
    const std::string tag = "\"" + key + "\":";
    const auto at = line.find(tag);
    if (at == std::string::npos)
        return {};
    auto start = at + tag.size();
    const bool quoted = line[start] == '"';
    if (quoted)
        ++start;
    const auto end = line.find(quoted ? '"' : ',', start);
    return line.substr(start, end - start);
}

// A monitor line as the key of the event it reports: a reading's key, or "HOLD" and the key of
// the reading shown with the notice (the frame before it).
std::string monitorKey(const std::string& json)
{
    const std::string stamp = jsonField(json, "stamp");
    const std::string key = jsonField(json, "level") + " " + jsonField(json, "unit") + " "
                          + (stamp.size() >= 5 ? stamp.substr(stamp.size() - 5) : stamp);
    return jsonField(json, "hold") == "true" ? "HOLD " + key : key;
}

// The simulator's frame log as event keys: each frame's, and "HOLD" with the frame before it
// for each hold notice.
std::vector<std::string> sentKeys(const std::string& frameLog)
{
    std::vector<std::string> sent;
    std::string lastFrame = "50.0 dBC ";
    for (const auto& hex : lines(frameLog)) {
        if (hex == "ff") {
            sent.push_back("HOLD " + lastFrame);
        } else {
            lastFrame = frameKey(hex);
            sent.push_back(lastFrame);
        }
    }
    return sent;
}

// Runs monitor --json against the simulator and checks that its lines are, one for one and in
// order, the events the simulator sent, each with the state at that event.
void expectEveryFrameDecoded(const std::vector<std::string>& simArgs)
{
    TempDir dir;
    std::vector<std::string> args = simArgs;
    args.insert(args.end(), {"--frame-log", dir.file("frames.log")});
    Simulator sim(args);
    ASSERT_FALSE(sim.path().empty()) << "slmeter-sim did not start";
    Process monitor(binary("slmeter"), {"monitor", "--port", sim.path(), "--count", "25", "--json"});
    ASSERT_EQ(monitor.wait(30s), 0) << monitor.err();
    sim.process().signal(SIGTERM);
    ASSERT_TRUE(sim.process().wait(5s).has_value());

    const auto decoded = lines(monitor.out());
    ASSERT_GE(decoded.size(), 25u);
    const std::vector<std::string> sent = sentKeys(readWholeFile(dir.file("frames.log")));
    // Frames sent before the monitor opened the port are flushed away; from the first one it
    // decoded on, every event sent must come out, in order, none lost or changed.
    std::size_t first = 0;
    while (first < sent.size() && !(sent[first] == monitorKey(decoded[0])
                                    && first + 1 < sent.size() && sent[first + 1] == monitorKey(decoded[1])))
        ++first;
    ASSERT_LT(first + decoded.size(), sent.size() + 1) << "the decoded readings are not a run of the frames sent";
    for (std::size_t i = 0; i < decoded.size(); ++i)
        EXPECT_EQ(monitorKey(decoded[i]), sent[first + i]) << "event " << i;
}

TEST(CliEndToEnd, MonitorDecodesEveryFrame)
{
    expectEveryFrameDecoded({"--rate", "20"});
}

TEST(CliEndToEnd, MonitorDecodesEveryFrameDespiteChunkingAndGarbage)
{
    expectEveryFrameDecoded({"--rate", "20", "--chunks", "--chunk-gap", "110", "--garbage", "--seed", "7"});
}

// Pieces of the stream hold the end of one frame, a notice and the start of the next, so one
// chunk may carry a reading and a notice: each line shows the state at its own event.
TEST(CliEndToEnd, MonitorShowsEachEventWithItsOwnState)
{
    expectEveryFrameDecoded({"--rate", "20", "--chunks", "--chunk-gap", "110", "--hold-every", "0.2", "--seed", "3"});
}

TEST(CliEndToEnd, MonitorReportsHoldNoticesAndEndsOnSilence)
{
    Simulator sim({"--rate", "10", "--hold-every", "1", "--silence-at", "2.5", "--silence-for", "30"});
    ASSERT_FALSE(sim.path().empty());
    Process monitor(binary("slmeter"), {"monitor", "--port", sim.path()});
    EXPECT_EQ(monitor.wait(15s), 3);
    EXPECT_NE(monitor.out().find("HOLD\n"), std::string::npos);
    EXPECT_NE(monitor.err().find("for 2 seconds"), std::string::npos) << monitor.err();
}

TEST(CliEndToEnd, ErrorsAndUsage)
{
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    };
    const Case cases[] = {
        {{"monitor", "--port", "/dev/does-not-exist"}, 3, "/dev/does-not-exist"},
        {{"monitor", "--demo", "--port", "/dev/ttyUSB0"}, 2, "either --port PATH or --demo"},
        {{"monitor"}, 2, "either --port PATH or --demo"},
        {{"monitor", "--demo", "--count", "0"}, 2, "--count"},
        {{"record", "--demo", "--rate", "0.3", "--count", "5", "--out", "/tmp/x.txt"}, 2, "--rate"},
        {{"record", "--demo", "--rate", "1", "--count", "40001", "--out", "/tmp/x.txt"}, 2, "--count"},
        {{"record", "--demo", "--rate", "1", "--count", "5"}, 2, "--out"},
        {{"download", "--demo"}, 2, "--out-dir"},
        {{"frobnicate"}, 2, "unknown subcommand"},
        {{"monitor", "--demo", "--bogus"}, 2, "unknown option --bogus"},
    };
    for (const Case& c : cases) {
        Process p(binary("slmeter"), c.args);
        EXPECT_EQ(p.wait(15s), c.exitCode) << c.args[0] << " " << p.err();
        EXPECT_NE(p.err().find(c.message), std::string::npos) << p.err();
    }
}

TEST(CliEndToEnd, RecordWritesTheExactFiles)
{
    Simulator sim({"--level", "45.3", "--rate", "20"});
    ASSERT_FALSE(sim.path().empty());
    TempDir dir;
    Process record(binary("slmeter"),
                   {"record", "--port", sim.path(), "--rate", "0.1", "--count", "12", "--out", dir.file("run.txt"), "--xls", dir.file("run.xls")});
    ASSERT_EQ(record.wait(30s), 0) << record.err();
    EXPECT_TRUE(record.out().empty());
    EXPECT_NE(record.err().find("12/12 samples"), std::string::npos);

    const std::string txt = readWholeFile(dir.file("run.txt"));
    const auto rows = lines(txt);
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows[0], "TQ710 Sound Level Meter SamplingRate:0.1;\r");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 19u + std::string(", 45.30, dBA\r").size()) << rows[i];
        EXPECT_TRUE(parseTimeText(rows[i].substr(0, 19)).has_value()) << rows[i];
        EXPECT_EQ(rows[i].substr(19), ", 45.30, dBA\r");
    }
    const DataFileReadResult back = parseDataFile(txt);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.samples.size(), 12u);

    const auto xls = lines(readWholeFile(dir.file("run.xls")));
    ASSERT_EQ(xls.size(), 18u);
    EXPECT_EQ(xls[1].substr(0, 10), "Max\t45.30 ");
    EXPECT_EQ(xls[3], "Average\t45.30\t\r");
    EXPECT_EQ(xls[4], "SampleRate\t0.10\t\r");
    EXPECT_EQ(xls[5], "ID\tUnit\tValue\tDateTime\t\r");
    EXPECT_EQ(xls[17].substr(0, 13), "12\tdBA\t45.30\t");
}

// Samples taken ten times a second share their whole-second time text but not their CSV time.
TEST(CliEndToEnd, RecordWritesCsvWithMillisecondTimes)
{
    Simulator sim({"--level", "45.3", "--rate", "20"});
    ASSERT_FALSE(sim.path().empty());
    TempDir dir;
    Process record(binary("slmeter"), {"record", "--port", sim.path(), "--rate", "0.1", "--count", "12", "--out",
                                       dir.file("run.txt"), "--csv", dir.file("run.csv")});
    ASSERT_EQ(record.wait(30s), 0) << record.err();

    const std::string csv = readWholeFile(dir.file("run.csv"));
    const auto rows = lines(csv);
    ASSERT_EQ(rows.size(), 13u) << csv;
    EXPECT_EQ(rows[0], "time,level,unit,rate\r");
    // "2026-12-08T14:05:09.300+01:00,45.30,dBA,0.1\r": the time's length is fixed.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 29u + std::string(",45.30,dBA,0.1\r").size()) << rows[i];
        EXPECT_EQ(rows[i][19], '.') << rows[i];
        EXPECT_EQ(rows[i].substr(29), ",45.30,dBA,0.1\r");
    }
    const DataFileReadResult back = parseCsvFile(csv);
    const DataFileReadResult txt = parseDataFile(readWholeFile(dir.file("run.txt")));
    ASSERT_TRUE(back.ok()) << back.error;
    ASSERT_TRUE(txt.ok());
    ASSERT_EQ(back.samples.size(), txt.samples.size());
    for (std::size_t i = 0; i < back.samples.size(); ++i) {
        ASSERT_TRUE(back.samples[i].wallTime.has_value());
        EXPECT_EQ(back.samples[i].timeText, txt.samples[i].timeText);
        if (i > 0) {
            const std::int64_t step = back.samples[i].wallTime->timeMs - back.samples[i - 1].wallTime->timeMs;
            EXPECT_GE(step, 50) << i;  // 100 ms apart, give or take the timer's jitter
            EXPECT_LE(step, 150) << i;
        }
    }
}

// Every recorded line holds the level the meter sent, however its frames are cut into pieces:
// no tick records before the first frame is decoded (the reading's initial values never reach
// the file).
TEST(CliEndToEnd, RecordHoldsOnlyLevelsTheMeterSent)
{
    const std::vector<std::vector<std::string>> chunkings = {
        {},
        {"--chunks"},
        {"--chunks", "--chunk-gap", "300", "--seed", "5"},
        {"--chunks", "--garbage", "--seed", "9"},
    };
    for (const auto& chunking : chunkings) {
        std::vector<std::string> simArgs{"--level", "80", "--rate", "2"};
        simArgs.insert(simArgs.end(), chunking.begin(), chunking.end());
        Simulator sim(simArgs);
        ASSERT_FALSE(sim.path().empty());
        TempDir dir;
        Process record(binary("slmeter"), {"record", "--port", sim.path(), "--rate", "0.1", "--count", "5", "--out", dir.file("r.txt")});
        ASSERT_EQ(record.wait(30s), 0) << chunking.size() << ": " << record.err();
        const auto rows = lines(readWholeFile(dir.file("r.txt")));
        ASSERT_EQ(rows.size(), 6u);
        for (std::size_t i = 1; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].substr(19), ", 80.00, dBA\r") << "chunking " << chunking.size() << ", line " << i + 1;
    }
}

// The outputs are checked before any sampling: a run of 40,000 samples at 0.1 s would last over an
// hour, so only a check made before it ends the command at once. Nothing is left behind.
TEST(CliEndToEnd, RecordRefusesOutputsItCouldNotWriteBeforeTheRun)
{
    TempDir dir;
    const std::string missing = dir.file("missing/run.txt");
    struct Case {
        std::string out;
        std::string xls;
        std::string named;
        std::string csv = {};
    };
    const Case cases[] = {
        {missing, "", missing},
        {dir.file("run.txt"), dir.file("missing/run.xls"), dir.file("missing/run.xls")},
        {dir.path(), "", dir.path()},
        {dir.file("run.txt"), dir.path(), dir.path()},
        {dir.file("run.txt"), dir.file("run.xls"), dir.file("missing/run.csv"), dir.file("missing/run.csv")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"record", "--demo", "--rate", "0.1", "--count", "40000", "--out", c.out};
        if (!c.xls.empty())
            args.insert(args.end(), {"--xls", c.xls});
        if (!c.csv.empty())
            args.insert(args.end(), {"--csv", c.csv});
        Process record(binary("slmeter"), args);
        EXPECT_EQ(record.wait(10s), 4) << c.out << " " << c.xls << ": " << record.err();
        EXPECT_NE(record.err().find(c.named), std::string::npos) << record.err();
        EXPECT_EQ(record.err().find("samples"), std::string::npos) << "sampling began: " << record.err();
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            left.push_back(entry.path().filename().string());
        EXPECT_TRUE(left.empty()) << "left behind: " << left.front();
    }
}

TEST(CliEndToEnd, RecordKeepsWhatWasRecordedWhenTheLinkIsLostOrInterrupted)
{
    {
        Simulator sim({"--level", "60", "--hang-up-at", "2"});
        ASSERT_FALSE(sim.path().empty());
        TempDir dir;
        Process record(binary("slmeter"), {"record", "--port", sim.path(), "--rate", "0.1", "--count", "40000", "--out", dir.file("a.txt")});
        EXPECT_EQ(record.wait(20s), 3) << record.err();
        const DataFileReadResult back = parseDataFile(readWholeFile(dir.file("a.txt")));
        ASSERT_TRUE(back.ok()) << record.err();
        EXPECT_GT(back.samples.size(), 3u);
    }
    // A closed terminal or remote session (SIGHUP) and Ctrl-\\ (SIGQUIT) stop it as Ctrl-C does:
    // OUT and the export are written.
    for (const int stopSignal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        Simulator sim({"--level", "60"});
        ASSERT_FALSE(sim.path().empty());
        TempDir dir;
        Process record(binary("slmeter"), {"record", "--port", sim.path(), "--rate", "0.1", "--count", "40000",
                                           "--out", dir.file("b.txt"), "--xls", dir.file("b.xls")});
        std::this_thread::sleep_for(1500ms);
        record.signal(stopSignal);
        EXPECT_EQ(record.wait(10s), 130) << strsignal(stopSignal) << ": " << record.err();
        const DataFileReadResult back = parseDataFile(readWholeFile(dir.file("b.txt")));
        ASSERT_TRUE(back.ok()) << strsignal(stopSignal) << ": " << record.err();
        EXPECT_GT(back.samples.size(), 3u);
        EXPECT_EQ(lines(readWholeFile(dir.file("b.xls"))).size(), back.samples.size() + 6) << strsignal(stopSignal);
    }
}

// Runs command through bash, so that a pipeline can close its standard output or error early;
// exits with the command's own exit code.
std::optional<int> runInShell(const std::string& pipeline, std::vector<std::string> args, std::string* err = nullptr)
{
    args.insert(args.begin(), {"-c", "\"$0\" \"$@\" " + pipeline + "; exit ${PIPESTATUS[0]}", binary("slmeter")});
    Process shell("/bin/bash", args);
    const std::optional<int> code = shell.wait(20s);
    if (err)
        *err = shell.err();
    return code;
}

// A reader that goes away ends nothing it should not: a closed standard error (the progress
// line's reader) is ignored and the run written; a closed standard output ends monitor with 0.
TEST(CliEndToEnd, CommandsOutliveTheReadersOfTheirOutput)
{
    TempDir dir;
    std::string err;
    EXPECT_EQ(runInShell("2>&1 >/dev/null | true",
                         {"record", "--demo", "--rate", "0.1", "--count", "15", "--out", dir.file("r.txt")}, &err),
              0) << err;
    const DataFileReadResult back = parseDataFile(readWholeFile(dir.file("r.txt")));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.samples.size(), 15u);

    for (const bool json : {false, true}) {
        std::vector<std::string> args{"monitor", "--demo"};
        if (json)
            args.push_back("--json");
        EXPECT_EQ(runInShell("| head -1 >/dev/null", args, &err), 0) << "json " << json << ": " << err;
    }
    // Standard output that cannot be written (a full disk): monitor ends with 0, a command whose
    // output is its result ends as interrupted.
    EXPECT_EQ(runInShell(">/dev/full", {"monitor", "--demo"}, &err), 0) << err;
    EXPECT_EQ(runInShell(">/dev/full", {"stats", std::string(SLM_TEST_DATA_DIR) + "/data_file_good.txt"}, &err), 130) << err;
}

// Outputs that are not files: a device or a pipe is written to in place (so /dev/stdout and
// /dev/null work), and stays what it was; a folder is refused, naming it.
TEST(CliEndToEnd, OutputsThatAreNotFilesAreWrittenInPlaceOrRefused)
{
    const std::string input = std::string(SLM_TEST_DATA_DIR) + "/data_file_good.txt";
    const std::string expected = readWholeFile(std::string(SLM_TEST_DATA_DIR) + "/data_file_good.xls");
    TempDir dir;
    {
        Process convert(binary("slmeter"), {"convert", input, "--xls", "/dev/stdout"});
        ASSERT_EQ(convert.wait(10s), 0) << convert.err();
        EXPECT_EQ(convert.out(), expected);
    }
    {
        const std::string fifo = dir.file("fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::string readBack;
        std::thread reader([&] { readBack = readWholeFile(fifo); });
        Process convert(binary("slmeter"), {"convert", input, "--xls", fifo});
        EXPECT_EQ(convert.wait(10s), 0) << convert.err();
        reader.join();
        EXPECT_EQ(readBack, expected);
        struct stat st {};
        ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    {
        Process record(binary("slmeter"), {"record", "--demo", "--rate", "0.1", "--count", "2", "--out", dir.file("r.txt"), "--xls", "/dev/null"});
        EXPECT_EQ(record.wait(20s), 0) << record.err();
        struct stat st {};
        ASSERT_EQ(::stat("/dev/null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    {
        Process convert(binary("slmeter"), {"convert", input, "--xls", dir.path()});
        EXPECT_EQ(convert.wait(10s), 4);
        EXPECT_NE(convert.err().find(dir.path()), std::string::npos) << convert.err();
    }
}

// The group list and the files a logger holding groups must give, computed from its contents.
struct ExpectedDownload {
    std::string listing;
    std::vector<std::string> files;
};

ExpectedDownload expectedDownload(const std::vector<LoggerGroup>& groups)
{
    ExpectedDownload e;
    e.listing = "ID\tData Time\tUnit\tSampling Rate\tNums\n";
    int id = 0;
    for (const LoggerGroup& g : groups) {
        ++id;
        const WallSeconds start = *fromLocalTime(g.start);
        std::vector<Sample> samples;
        for (std::size_t k = 0; k < g.levels.size(); ++k) {
            const double level = static_cast<double>(static_cast<long>(g.levels[k] * 10 + 0.5)) / 10;
            samples.push_back(Sample{level, formatLoggerTime(toLocalTime(start + static_cast<WallSeconds>(k) * g.intervalSeconds)),
                                     g.weightingA ? "dBA" : "dBC", id, static_cast<double>(g.intervalSeconds)});
        }
        char row[160];
        std::snprintf(row, sizeof row, "%d\t%s\t%s\t%.2f\t%zu\n", id, samples[0].timeText.c_str(), samples[0].unit.c_str(),
                      samples[0].sampleRate, samples.size());
        e.listing += row;
        e.files.push_back(formatDataFile(samples));
    }
    return e;
}

ExpectedDownload expectedDemoDownload()
{
    return expectedDownload(demoLoggerGroups());
}

TEST(CliEndToEnd, DownloadWritesTheExactGroups)
{
    const ExpectedDownload expected = expectedDemoDownload();
    for (const char* requests : {"1", "2"}) {
        Simulator sim({"--logger", "demo", "--requests", requests});
        ASSERT_FALSE(sim.path().empty());
        TempDir dir;
        Process download(binary("slmeter"), {"download", "--port", sim.path(), "--out-dir", dir.path()});
        ASSERT_EQ(download.wait(30s), 0) << download.err();
        EXPECT_EQ(download.out(), expected.listing) << "requests needed: " << requests;
        for (std::size_t i = 0; i < expected.files.size(); ++i)
            EXPECT_EQ(readWholeFile(dir.file("group-" + std::to_string(i + 1) + ".txt")), expected.files[i]) << i + 1;
    }
}

TEST(CliEndToEnd, DownloadOfAnEmptyLoggerAndOfAMeterThatNeverAnswers)
{
    {
        Simulator sim({"--logger", "empty"});
        ASSERT_FALSE(sim.path().empty());
        TempDir dir;
        Process download(binary("slmeter"), {"download", "--port", sim.path(), "--out-dir", dir.path()});
        ASSERT_EQ(download.wait(30s), 0) << download.err();
        EXPECT_EQ(download.out(), "ID\tData Time\tUnit\tSampling Rate\tNums\n");
        EXPECT_FALSE(fileExists(dir.file("group-1.txt")));
    }
    {
        Simulator sim({"--logger", "none"});
        ASSERT_FALSE(sim.path().empty());
        TempDir dir;
        Process download(binary("slmeter"), {"download", "--port", sim.path(), "--out-dir", dir.path()});
        EXPECT_EQ(download.wait(30s), 3);
        EXPECT_NE(download.err().find("did not answer"), std::string::npos) << download.err();
        EXPECT_TRUE(download.out().empty());
    }
}

// A damaged dump: the reading before the first group header and the one that is not decimal
// are left out and counted on standard error; the rest is stored and the command succeeds.
TEST(CliEndToEnd, DownloadReportsTheReadingsItSkipped)
{
    std::vector<LoggerGroup> groups = demoLoggerGroups();
    groups[0].levels.erase(groups[0].levels.begin());  // its time slot passes: the group starts later
    groups[0].start = toLocalTime(*fromLocalTime(groups[0].start) + groups[0].intervalSeconds);
    const ExpectedDownload expected = expectedDownload(groups);

    Simulator sim({"--logger", "damaged"});
    ASSERT_FALSE(sim.path().empty());
    TempDir dir;
    Process download(binary("slmeter"), {"download", "--port", sim.path(), "--out-dir", dir.path()});
    ASSERT_EQ(download.wait(30s), 0) << download.err();
    EXPECT_NE(download.err().find("2 logger readings were skipped: 1 before the first group header, 1 not decimal"),
              std::string::npos)
        << download.err();
    EXPECT_EQ(download.out(), expected.listing);
    for (std::size_t i = 0; i < expected.files.size(); ++i)
        EXPECT_EQ(readWholeFile(dir.file("group-" + std::to_string(i + 1) + ".txt")), expected.files[i]) << i + 1;
}

// DIR is checked before the request and made only after a download succeeded; group files
// already there are kept unless --overwrite, which replaces exactly those.
TEST(CliEndToEnd, DownloadChecksItsFolderFirstAndReplacesOnlyGroupFiles)
{
    TempDir dir;
    {
        Process download(binary("slmeter"), {"download", "--port", "/dev/does-not-exist", "--out-dir", dir.file("new/sub")});
        EXPECT_EQ(download.wait(10s), 3) << download.err();
        EXPECT_FALSE(fileExists(dir.file("new")));
    }
    {
        const std::string plainFile = dir.file("plain");
        std::FILE* f = std::fopen(plainFile.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        Process download(binary("slmeter"), {"download", "--demo", "--out-dir", plainFile});
        EXPECT_EQ(download.wait(10s), 4);
        EXPECT_NE(download.err().find(plainFile), std::string::npos) << download.err();
        EXPECT_EQ(download.err().find("requesting"), std::string::npos) << download.err();
    }
    const std::string folder = dir.file("groups");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    for (const char* name : {"group-9.txt", "notes.txt"}) {
        std::FILE* f = std::fopen((folder + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("earlier\n", f);
        std::fclose(f);
    }
    {
        Process download(binary("slmeter"), {"download", "--demo", "--out-dir", folder});
        EXPECT_EQ(download.wait(10s), 4);
        EXPECT_NE(download.err().find(folder), std::string::npos) << download.err();
        EXPECT_NE(download.err().find("--overwrite"), std::string::npos) << download.err();
        EXPECT_EQ(download.err().find("requesting"), std::string::npos) << download.err();
        EXPECT_EQ(readWholeFile(folder + "/group-9.txt"), "earlier\n");
    }
    {
        const ExpectedDownload expected = expectedDemoDownload();
        Process download(binary("slmeter"), {"download", "--demo", "--out-dir", folder, "--overwrite"});
        ASSERT_EQ(download.wait(30s), 0) << download.err();
        EXPECT_EQ(download.out(), expected.listing);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"group-1.txt", "group-2.txt", "group-3.txt", "notes.txt"}));
        EXPECT_EQ(readWholeFile(folder + "/group-1.txt"), expected.files[0]);
        EXPECT_EQ(readWholeFile(folder + "/notes.txt"), "earlier\n");
    }
}

// A hang-up while the download waits for its answer is told once, as the lost link it is.
TEST(CliEndToEnd, DownloadCutOffByAHangUpSaysSoOnce)
{
    Simulator sim({"--logger", "none", "--hang-up-at", "1.5"});
    ASSERT_FALSE(sim.path().empty());
    TempDir dir;
    Process download(binary("slmeter"), {"download", "--port", sim.path(), "--out-dir", dir.file("d")});
    EXPECT_EQ(download.wait(20s), 3);
    EXPECT_NE(download.err().find("lost the link"), std::string::npos) << download.err();
    EXPECT_EQ(download.err().find("silent"), std::string::npos) << download.err();
    EXPECT_FALSE(fileExists(dir.file("d")));
}

// The README's example of the simulator with monitor, run as written with the built programs
// first on PATH: it must end by itself.
TEST(CliEndToEnd, ReadmeMonitorExampleRunsAsWritten)
{
    const std::string readme = readWholeFile(std::string(SLM_TEST_DATA_DIR) + "/../../README.md");
    const std::size_t intro = readme.find("`slmeter-sim` prints its device path");
    ASSERT_NE(intro, std::string::npos);
    const std::size_t begin = readme.find("```bash\n", intro);
    ASSERT_NE(begin, std::string::npos);
    const std::size_t end = readme.find("```", begin + 8);
    ASSERT_NE(end, std::string::npos);
    const std::string script = readme.substr(begin + 8, end - begin - 8);
    ASSERT_NE(script.find("slmeter monitor"), std::string::npos) << script;

    const std::string bin = binary("slmeter").substr(0, binary("slmeter").rfind('/'));
    Process shell("/bin/bash", {"-c", "export PATH=\"$0:$PATH\"; set -e\n" + script, bin});
    ASSERT_EQ(shell.wait(30s), 0) << script << "\n" << shell.err();
    const auto printed = lines(shell.out());
    ASSERT_EQ(printed.size(), 10u) << shell.out();
    EXPECT_NE(printed[0].find(" dB"), std::string::npos) << printed[0];
}

}  // namespace
}  // namespace slm::test
