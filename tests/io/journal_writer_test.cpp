#include "io/journal_recovery.h"
#include "io/journal_writer.h"

#include "core/run/run_control.h"

#include "io/file_faults.h"
#include "io/file_io.h"
#include "support/private_tmpfs.h"
#include "support/sync_gate.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace slm {
namespace {

namespace fs = std::filesystem;

const JournalHeader kHeader{"08-12-2026,04:05:09", 0.1};
constexpr WallSeconds kStartedAt = 1796702709;

Sample sampleNo(int i)
{
    return Sample{40.0 + i * 0.1, "08-12-2026,04:05:" + std::to_string(10 + i % 50), i % 2 ? "dBC" : "dBA", 0, 0.1};
}

std::vector<Sample> samplesUpTo(int n)
{
    std::vector<Sample> v;
    for (int i = 0; i < n; ++i)
        v.push_back(sampleNo(i));
    return v;
}

std::string sealedLine(const std::string& body)
{
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", journalChecksum(body));
    return body + "\t" + crc + "\n";
}

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

JournalReadResult journalAt(const std::string& path)
{
    const FileReadResult f = readFile(path);
    return f.ok() ? readJournal(f.bytes) : JournalReadResult{};
}

std::set<std::string> entriesOf(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.insert(e.path().filename().string());
    return names;
}

// True when another open file description can take the file's lock now.
bool lockable(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

class JournalWriterTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "slm-journal-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    std::string folder() const { return (m_dir / "journals").string(); }

    // Writes a journal file of the given bytes directly into the journal folder.
    std::string put(const std::string& name, const std::string& bytes) const
    {
        fs::create_directories(folder());
        const std::string p = folder() + "/" + name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    static std::string journalBytes(const std::vector<Sample>& samples)
    {
        std::string bytes = formatJournalHeader(kHeader);
        for (const Sample& s : samples)
            bytes += formatJournalRecord(s);
        return bytes;
    }

    fs::path m_dir;
};

TEST_F(JournalWriterTest, EveryRecordIsInTheFileAsSoonAsItIsAppended)
{
    JournalWriter w;
    w.begin(folder() + "/", kHeader, kStartedAt, 0);  // the folder does not exist yet
    ASSERT_TRUE(w.isOpen());
    EXPECT_EQ(w.takeError(), "");
    EXPECT_EQ(fs::path(w.path()).parent_path(), fs::path(folder()));
    EXPECT_EQ(fs::path(w.path()).extension(), ".journal");
    EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(contentOf(w.path()), formatJournalHeader(kHeader));

    const std::vector<Sample> samples = samplesUpTo(5);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        w.append(samples[i], 100 + static_cast<SteadyMs>(i));
        // Read by another file description, as a crash would leave it.
        const JournalReadResult r = journalAt(w.path());
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.samples.size(), i + 1);
    }
    EXPECT_EQ(w.recordsInFile(), 5);
    EXPECT_EQ(w.recordsHeldBack(), 0);
    EXPECT_TRUE(w.healthy());
    EXPECT_EQ(journalAt(w.path()).samples, SampleTable(samples));
    EXPECT_EQ(journalAt(w.path()).header, kHeader);
    // Nothing else in the folder: no hidden file from the creation.
    EXPECT_EQ(entriesOf(folder()), std::set<std::string>{fs::path(w.path()).filename().string()});
}

// A flush is asked for at most once a second, and within a second of every record's write.
// The disk is held (every flush waits at the gate), so what is in flight is known.
TEST_F(JournalWriterTest, FlushesAtMostOnceASecondAndNoLaterThanASecond)
{
    test::SyncGate disk;
    JournalWriter w;
    w.begin(folder(), kHeader, kStartedAt, 0);  // the header's flush is asked for at once
    EXPECT_EQ(w.nextDue(), SteadyMs{JournalWriter::kSyncCheckMs});  // to hear how it ends
    w.append(sampleNo(0), 100);
    EXPECT_EQ(w.nextDue(), SteadyMs{1000});
    w.append(sampleNo(1), 600);
    EXPECT_EQ(w.nextDue(), SteadyMs{1000});
    w.poll(999);
    EXPECT_EQ(w.nextDue(), SteadyMs{1000});
    w.poll(1000);
    EXPECT_EQ(w.nextDue(), SteadyMs{1000 + JournalWriter::kSyncCheckMs});
    // The appends never waited for the disk: the records are in the file, not flushed yet.
    EXPECT_EQ(journalAt(w.path()).samples.size(), 2u);
    EXPECT_EQ(disk.passed(), 0);

    disk.open();
    ASSERT_TRUE(w.flushAndWait(1010));
    w.poll(1050);
    EXPECT_EQ(w.nextDue(), std::nullopt);
    w.append(sampleNo(2), 1500);
    EXPECT_EQ(w.nextDue(), SteadyMs{2000});  // a second after the flush asked for at 1000
    w.append(sampleNo(3), 9000);  // long after the last flush: at once
    EXPECT_TRUE(w.nextDue() == std::nullopt || w.nextDue() == SteadyMs{9000 + JournalWriter::kSyncCheckMs});
    w.append(sampleNo(4), 9100);
    EXPECT_TRUE(w.flushAndWait(9100));  // Stop: now, whatever the interval
    EXPECT_EQ(w.nextDue(), std::nullopt);
    EXPECT_EQ(journalAt(w.path()).samples.size(), 5u);
}

// Every file step of a journal's life fails in turn (creating, writing, flushing, closing):
// the failure is reported naming the journal, and driven as its owner drives it, the journal
// still holds every record appended, with nothing half-made beside it.
TEST_F(JournalWriterTest, EachFailingStepLosesNoRecord)
{
    const std::vector<Sample> samples = samplesUpTo(8);
    long n = 1;
    for (;; ++n) {
        fs::remove_all(folder());
        std::string error;
        FileFaults::failNthStep(n, EIO);
        {
            JournalWriter w;
            SteadyMs now = 0;
            w.begin(folder(), kHeader, kStartedAt, now);
            for (const Sample& s : samples) {
                w.append(s, now += 300);
                if (const auto due = w.nextDue(); due && *due <= now)
                    w.poll(now);
                error += w.takeError();
            }
            for (int tries = 0; tries < 3 && !w.flushAndWait(now); ++tries)
                now += JournalWriter::kSyncIntervalMs;  // the retry time
            error += w.takeError();
            EXPECT_TRUE(w.healthy()) << "step " << n;
        }  // closed, as at a crash: the file stays
        const long steps = FileFaults::stepsTaken();
        FileFaults::reset();

        if (!error.empty()) {
            EXPECT_EQ(error.rfind("Cannot write " + folder() + "/run-", 0), 0u) << "step " << n << ": " << error;
        }
        std::vector<LeftJournal> left = claimLeftJournals(folder());
        ASSERT_EQ(left.size(), 1u) << "step " << n;
        EXPECT_EQ(left[0].content().samples, SampleTable(samples)) << "step " << n;
        EXPECT_EQ(entriesOf(folder()).size(), 1u) << "step " << n;
        if (steps < n)
            break;
    }
    EXPECT_GE(n, 10);  // creation, eight appends, flushes and the close took their turns
}

TEST_F(JournalWriterTest, OpenJournalIsLockedAndNeverClaimed)
{
    JournalWriter w;
    w.begin(folder(), kHeader, kStartedAt, 0);
    w.append(sampleNo(0), 10);
    EXPECT_FALSE(lockable(w.path()));
    EXPECT_TRUE(claimLeftJournals(folder()).empty());
    EXPECT_TRUE(fs::exists(w.path()));
}

TEST_F(JournalWriterTest, CleanEndRemovesTheFileAndCloseKeepsIt)
{
    JournalWriter ended;
    ended.begin(folder(), kHeader, kStartedAt, 0);
    ended.append(sampleNo(0), 10);
    const std::string endedPath = ended.path();
    EXPECT_TRUE(ended.end());
    EXPECT_FALSE(ended.isOpen());
    EXPECT_FALSE(fs::exists(endedPath));
    EXPECT_TRUE(ended.end());  // nothing open: nothing to do
    ended.append(sampleNo(1), 20);  // ignored
    EXPECT_TRUE(entriesOf(folder()).empty());

    std::string keptPath;
    {
        JournalWriter crashed;  // destroyed without the clean end, as at a crash
        crashed.begin(folder(), kHeader, kStartedAt, 0);
        for (const Sample& s : samplesUpTo(3))
            crashed.append(s, 10);
        keptPath = crashed.path();
    }
    EXPECT_TRUE(lockable(keptPath));
    std::vector<LeftJournal> left = claimLeftJournals(folder());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].path(), keptPath);
    EXPECT_EQ(left[0].content().samples, SampleTable(samplesUpTo(3)));
    EXPECT_EQ(left[0].content().header, kHeader);
}

TEST_F(JournalWriterTest, TwoRunsOfOneProcessInTheSameSecondGetTheirOwnFiles)
{
    JournalWriter a;
    JournalWriter b;
    a.begin(folder(), kHeader, kStartedAt, 0);
    b.begin(folder(), kHeader, kStartedAt, 0);
    a.append(sampleNo(0), 1);
    b.append(sampleNo(1), 1);
    ASSERT_NE(a.path(), b.path());
    EXPECT_EQ(journalAt(a.path()).samples, SampleTable({sampleNo(0)}));
    EXPECT_EQ(journalAt(b.path()).samples, SampleTable({sampleNo(1)}));
}

TEST_F(JournalWriterTest, ClaimingCleansUpAndLeavesWhatIsNotOurs)
{
    const std::string older = put("run-20261208-040509-1.journal", journalBytes(samplesUpTo(2)));
    const std::string newer = put("run-20261209-101010-1.journal", journalBytes(samplesUpTo(4)) + "S\t09-12");
    put("run-20261207-000000-1.journal", "");                          // crash before the header
    put("run-20261207-000001-1.journal", formatJournalHeader(kHeader));  // no sample recorded
    put(".run-20261207-000002-1.journal.tmp", "slmeter jour");          // crash while creating
    put("notes.journal", "my own notes\n");                             // not a journal
    put("run-later.journal", sealedLine("slmeter journal\t3\tx") + "whatever it holds\n");  // a later version's
    put("readme.txt", "hello");
    fs::create_symlink(older, folder() + "/link.journal");

    std::vector<LeftJournal> left = claimLeftJournals(folder());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].path(), older);  // oldest first
    EXPECT_EQ(left[0].content().samples, SampleTable(samplesUpTo(2)));
    EXPECT_EQ(left[1].path(), newer);
    EXPECT_EQ(left[1].content().samples, SampleTable(samplesUpTo(4)));
    EXPECT_TRUE(left[1].content().tornTail);
    EXPECT_EQ(entriesOf(folder()),
              (std::set<std::string>{"run-20261208-040509-1.journal", "run-20261209-101010-1.journal", "notes.journal",
                                     "run-later.journal", "readme.txt", "link.journal"}));
    EXPECT_EQ(contentOf(folder() + "/notes.journal"), "my own notes\n");

    // Held by this process: a second look (another instance) finds nothing to offer.
    EXPECT_TRUE(claimLeftJournals(folder()).empty());
    std::string error;
    EXPECT_TRUE(left[0].discard(&error)) << error;
    EXPECT_FALSE(fs::exists(older));
    left.clear();  // released: the newer one is offered again
    const std::vector<LeftJournal> again = claimLeftJournals(folder());
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].path(), newer);

    EXPECT_TRUE(claimLeftJournals((m_dir / "missing").string()).empty());
}

// A journal is anyone's file: one that no run could have written (more records than a run's
// 40,000 samples, or larger than any input read) is set aside under a new name, never offered
// and never deleted. One at the limit is offered, asked about from its header and line count,
// and read in full only when its content is asked for.
TEST_F(JournalWriterTest, ClaimingSetsAsideJournalsNoRunCouldHaveWritten)
{
    std::string full = formatJournalHeader(kHeader);
    const std::string record = formatJournalRecord(sampleNo(1));
    for (int i = 0; i < RunControl::kMaxGroupNumber; ++i)
        full += record;
    const std::string atLimit = put("run-20261201-000000-1.journal", full);
    const std::string overLimit = put("run-20261202-000000-1.journal", full + record);
    const std::string huge = put("run-20261203-000000-1.journal", journalBytes(samplesUpTo(3)));
    fs::resize_file(huge, kMaxReadBytes + 1);  // sparse: the header and records, then zeros
    const std::string rich = put("run-20261204-000000-1.journal",
                                 formatJournalHeader({"<img src=x><b>08-12-2026</b>", 0.1}) + record + "S\tdamaged\n");

    std::vector<std::string> setAside;
    std::vector<LeftJournal> left = claimLeftJournals(folder(), &setAside);
    EXPECT_EQ(setAside, (std::vector<std::string>{overLimit + ".set-aside", huge + ".set-aside"}));
    EXPECT_EQ(entriesOf(folder()),
              (std::set<std::string>{"run-20261201-000000-1.journal", "run-20261202-000000-1.journal.set-aside",
                                     "run-20261203-000000-1.journal.set-aside", "run-20261204-000000-1.journal"}));
    EXPECT_EQ(fs::file_size(overLimit + ".set-aside"), full.size() + record.size());

    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].path(), atLimit);
    EXPECT_EQ(left[0].header().header, kHeader);
    EXPECT_EQ(left[0].recordLines(), RunControl::kMaxGroupNumber);
    EXPECT_EQ(left[0].content().samples.size(), static_cast<std::size_t>(RunControl::kMaxGroupNumber));
    EXPECT_EQ(left[1].path(), rich);
    EXPECT_EQ(left[1].header().header.startTime, "<img src=x><b>08-12-2026</b>");
    EXPECT_EQ(left[1].recordLines(), 2);  // counted, not read: one of them does not read
    EXPECT_EQ(left[1].content().samples.size(), 1u);

    // Set aside once: the next look finds nothing more to set aside.
    left.clear();
    setAside.clear();
    EXPECT_EQ(claimLeftJournals(folder(), &setAside).size(), 2u);
    EXPECT_TRUE(setAside.empty());
}

TEST_F(JournalWriterTest, AdoptedJournalLosesItsTornTailAndGoesOn)
{
    const std::string bytes = journalBytes(samplesUpTo(3));
    const std::string path = put("run-20261208-040509-1.journal", bytes + "S\t08-12-2026,04:0");
    std::vector<LeftJournal> left = claimLeftJournals(folder());
    ASSERT_EQ(left.size(), 1u);

    JournalWriter w;
    ASSERT_TRUE(w.adopt(std::move(left[0]), 0));
    EXPECT_EQ(w.path(), path);
    EXPECT_EQ(w.recordsInFile(), 3);
    EXPECT_EQ(contentOf(path), bytes);
    EXPECT_FALSE(lockable(path));
    w.append(sampleNo(3), 10);
    const JournalReadResult r = journalAt(path);
    EXPECT_EQ(r.samples, SampleTable(samplesUpTo(4)));
    EXPECT_FALSE(r.tornTail);
    EXPECT_TRUE(w.end());
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(JournalWriterTest, FolderRule)
{
    const char* saved = std::getenv("SLMETER_JOURNAL_DIR");
    const std::string keep = saved ? saved : "";
    ::setenv("SLMETER_JOURNAL_DIR", "/elsewhere", 1);
    EXPECT_EQ(journalFolder("/home/u/.local/share/slmeter"), "/elsewhere");
    ::setenv("SLMETER_JOURNAL_DIR", "", 1);
    EXPECT_EQ(journalFolder("/home/u/.local/share/slmeter"), "/home/u/.local/share/slmeter");
    ::unsetenv("SLMETER_JOURNAL_DIR");
    EXPECT_EQ(journalFolder("/home/u/.local/share/slmeter"), "/home/u/.local/share/slmeter");
    if (saved)
        ::setenv("SLMETER_JOURNAL_DIR", keep.c_str(), 1);
}

// ---- a full disk and a folder that cannot be written, on a small tmpfs mounted in a private
// mount namespace of a child process (as root, or in a user namespace otherwise).

std::string describe(const fs::path& folder)
{
    std::string names;
    for (const std::string& n : entriesOf(folder))
        names += n + ";";
    return names;
}

TEST_F(JournalWriterTest, CreatedOnAFullDiskOnceThereIsRoomAgain)
{
    const std::string mountPoint = m_dir.string();
    const auto [status, out] = test::inPrivateTmpfs(mountPoint, "size=64k", [&] {
        fs::create_directories(folder());
        const std::string filler = test::fillFileSystem(folder());
        std::string log;
        JournalWriter w;
        w.begin(folder(), kHeader, kStartedAt, 0);
        const std::string path = w.path();
        log += w.takeError() + "\n";
        for (int i = 0; i < 3; ++i)
            w.append(sampleNo(i), 100 + i);
        log += "again:" + w.takeError() + "\n";  // reported once
        log += "held:" + std::to_string(w.recordsHeldBack()) + " healthy:" + std::to_string(w.healthy()) + "\n";
        log += "folder:" + describe(folder()) + "\n";  // nothing half-made
        log += "due:" + std::to_string(w.nextDue().value_or(-1)) + "\n";
        fs::remove(filler);
        w.poll(500);  // not before the retry time
        log += "early:" + std::to_string(fs::exists(path)) + "\n";
        w.poll(1000);
        log += "healthy:" + std::to_string(w.healthy()) + " in file:" + std::to_string(w.recordsInFile()) + "\n";
        log += "same:" + std::to_string(journalAt(path).samples == SampleTable(samplesUpTo(3))) + "\n";
        return log;
    });
    if (status == test::kNoPrivateTmpfs)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root or user namespaces)";
    ASSERT_EQ(status, 0);
    const std::string name = "run-" + [] {
        const LocalTime lt = toLocalTime(kStartedAt);
        char text[32];
        std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", lt.year, lt.month, lt.day, lt.hour, lt.minute, lt.second);
        return std::string(text);
    }();
    EXPECT_EQ(out.substr(0, out.find('\n')).rfind("Disk full while accessing " + folder() + "/" + name, 0), 0u) << out;
    EXPECT_NE(out.find(".journal.\nagain:\nheld:3 healthy:0\nfolder:filler;\ndue:1000\nearly:0\nhealthy:1 in file:3\nsame:1\n"),
              std::string::npos)
        << out;
}

TEST_F(JournalWriterTest, DiskFullInTheMiddleHoldsRecordsBackAndLeavesNoPartOfOne)
{
    const std::string mountPoint = m_dir.string();
    const auto [status, out] = test::inPrivateTmpfs(mountPoint, "size=64k", [&] {
        fs::create_directories(folder());
        std::string log;
        JournalWriter w;
        w.begin(folder(), kHeader, kStartedAt, 0);
        const std::string filler = test::fillFileSystem(folder());
        const std::vector<Sample> samples = samplesUpTo(400);  // more than the journal's block holds
        std::vector<std::string> errors;
        SteadyMs now = 0;
        for (const Sample& s : samples) {
            w.append(s, now += 10);
            if (std::string e = w.takeError(); !e.empty())
                errors.push_back(e);
        }
        log += "errors:" + std::to_string(errors.size()) + " " + (errors.empty() ? "" : errors[0]) + "\n";
        const JournalReadResult partial = journalAt(w.path());
        const long inFile = w.recordsInFile();
        log += "split:" + std::to_string(inFile > 0 && inFile < 400 && inFile + w.recordsHeldBack() == 400) + "\n";
        log += "file:" + std::to_string(partial.samples == SampleTable(std::vector<Sample>(samples.begin(), samples.begin() + inFile)))
            + " torn:" + std::to_string(partial.tornTail) + "\n";
        fs::remove(filler);
        w.poll(now + JournalWriter::kSyncIntervalMs);
        const JournalReadResult whole = journalAt(w.path());
        log += "after:" + std::to_string(whole.samples == SampleTable(samples)) + " torn:" + std::to_string(whole.tornTail)
            + " damaged:" + std::to_string(whole.damagedRecords) + " healthy:" + std::to_string(w.healthy()) + "\n";
        // Full again later: a new run of failures is reported again.
        const std::string filler2 = test::fillFileSystem(folder());
        for (int i = 0; i < 200; ++i)
            w.append(sampleNo(i), now += 10);
        log += "new error:" + std::to_string(!w.takeError().empty()) + "\n";
        return log;
    });
    if (status == test::kNoPrivateTmpfs)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root or user namespaces)";
    ASSERT_EQ(status, 0);
    EXPECT_NE(out.find("errors:1 Disk full while accessing " + folder() + "/run-"), std::string::npos) << out;
    EXPECT_NE(out.find("split:1\nfile:1 torn:0\nafter:1 torn:0 damaged:0 healthy:1\nnew error:1\n"), std::string::npos) << out;
}

TEST_F(JournalWriterTest, UnwritableFolderIsReportedAndLeavesNothing)
{
    const std::string mountPoint = m_dir.string();
    const auto [status, out] = test::inPrivateTmpfs(mountPoint, "size=64k,ro", [&] {
        JournalWriter w;
        w.begin(mountPoint, kHeader, kStartedAt, 0);
        w.append(sampleNo(0), 10);
        return w.takeError() + "|" + std::to_string(w.recordsHeldBack()) + "|" + describe(mountPoint);
    });
    if (status == test::kNoPrivateTmpfs)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root or user namespaces)";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(out.rfind("Cannot write " + mountPoint + "/run-", 0), 0u) << out;
    EXPECT_NE(out.find(".journal: Read-only file system.|1|"), std::string::npos) << out;
}

}  // namespace
}  // namespace slm
