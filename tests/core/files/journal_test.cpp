/*
 * Checks the journal format. formatJournalHeader and formatJournalRecord each write one
 * tab-separated line ending in a tab, the eight lowercase hex digits of journalChecksum over the
 * body, and a newline. readJournal turns such bytes back into a header and a SampleTable, judging
 * every line on its own checksum and fields. A bad line followed by a good one is skipped and
 * counted as damaged, while bad bytes after the last good line are dropped as a torn tail.
 * validBytes reports where the last good line ends. sealedLine forges lines with a correct
 * checksum to reach the field checks that come after it.
 */
#include "core/files/journal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace slm {
namespace {

using Status = JournalReadResult::Status;

// The start time text and a sampling rate of 0.5; headers read back are compared to it.
const JournalHeader kHeader{"08-12-2026,04:05:09", 0.5};

// The levels need exact text to survive: 0.1 + 0.2 is not the double 0.3, -0.0 has its sign bit
// set, and 1e-300 is tiny, so a lossy number format would fail the round trip. Two samples share
// one time text.
std::vector<Sample> someSamples()
{
    return {
        {45.3, "08-12-2026,04:05:09", "dBA", 0, 0.5},
        {0.1 + 0.2, "08-12-2026,04:05:10", "dBC", 0, 0.5},
        {130.0, "08-12-2026,04:05:10", "dBA", 0, 0.5},
        {-0.0, "31-12-2026,23:59:59", "dBA", 0, 0.5},
        {1e-300, "01-01-2027,00:00:00", "dBA", 0, 0.5},
    };
}

// The header line, then one record line per sample in order; kHeader unless another header is
// given.
std::string journalOf(const std::vector<Sample>& samples, const JournalHeader& header = kHeader)
{
    std::string bytes = formatJournalHeader(header);
    for (const Sample& s : samples)
        bytes += formatJournalRecord(s);
    return bytes;
}

// A line with a correct checksum around any body, to forge records that pass the check.
std::string sealedLine(const std::string& body)
{
    // Nine bytes hold the eight hex digits plus snprintf's terminating zero. %08x keeps leading
    // zeros and writes lowercase letters.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", journalChecksum(body));
    return body + "\t" + crc + "\n";
}

TEST(Journal, ChecksumAndLineFormatAreFixed)
{
    // The CRC-32 check value of the standard.
    EXPECT_EQ(journalChecksum("123456789"), 0xCBF43926u);
    EXPECT_EQ(journalChecksum(""), 0u);
    // Journals written by one version are read by the next: the layout must not drift.
    EXPECT_EQ(formatJournalHeader(kHeader), sealedLine("slmeter journal\t2\t08-12-2026,04:05:09\t0.5"));
    // A sample without a wall time ends in two empty fields, and 45.3 and 0.1 appear as their
    // shortest text.
    EXPECT_EQ(formatJournalRecord({45.3, "08-12-2026,04:05:09", "dBA", 0, 0.1}),
              sealedLine("S\t08-12-2026,04:05:09\t45.3\tdBA\t0.1\t\t"));
    // With a WallTime, the two trailing fields carry its two integers in decimal.
    EXPECT_EQ(formatJournalRecord({45.3, "08-12-2026,14:05:09", "dBA", 0, 0.1, WallTime{1796735109300, 3600}}),
              sealedLine("S\t08-12-2026,14:05:09\t45.3\tdBA\t0.1\t1796735109300\t3600"));
    // Tab, newline, backslash, CR and byte 0x01 in text fields become \t, \n, \\, \r and \x01, so
    // no field holds the tab or newline that split records. Level 1.0 prints as 1 and rate 10 as
    // 10.
    EXPECT_EQ(formatJournalRecord({1.0, "a\tb\nc\\d\x01", "dB\r", 0, 10}),
              sealedLine("S\ta\\tb\\nc\\\\d\\x01\t1\tdB\\r\t10\t\t"));
}

TEST(Journal, RoundTripGivesEverySampleExactly)
{
    std::vector<Sample> samples = someSamples();
    // The added samples carry every escaped character, DEL and a two-byte UTF-8 sequence, empty
    // time and unit, and wall times including a negative one. All of them must come back
    // unchanged.
    samples.push_back({47.25, "tab\there, line\nend, back\\slash, \x7f and \xc3\xa9", "unit\x1b", 0, 0.1});
    samples.push_back({60.0, "", "", 0, 10.0});
    samples.push_back({51.0, "08-12-2026,14:05:09", "dBA", 0, 0.1, WallTime{1796735109300, 3600}});
    samples.push_back({52.0, "31-12-1969,23:59:59", "dBC", 0, 0.1, WallTime{-1, 0}});
    const std::string bytes = journalOf(samples);

    const JournalReadResult r = readJournal(bytes);
    ASSERT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.header, kHeader);
    EXPECT_FALSE(r.headerDamaged);
    EXPECT_EQ(r.samples, SampleTable(samples));
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the fourth level's sign is checked on its own.
    EXPECT_TRUE(std::signbit(r.samples[3].value));
    EXPECT_FALSE(r.tornTail);
    EXPECT_EQ(r.damagedRecords, 0);
    // With nothing torn or damaged, validBytes covers the whole input.
    EXPECT_EQ(r.validBytes, bytes.size());
}

TEST(Journal, JournalOfTheFirstVersionStillRecovers)
{
    // Written before samples had a wall time: version 1 header, five-field records. A writer
    // that took it over appended a record of the current layout after them.
    const std::string bytes = sealedLine("slmeter journal\t1\t08-12-2026,04:05:09\t0.5")
                              + sealedLine("S\t08-12-2026,04:05:09\t45.3\tdBA\t0.5")
                              + sealedLine("S\t08-12-2026,04:05:10\t46\tdBC\t0.5")
                              + sealedLine("S\t08-12-2026,04:05:10\t47.5\tdBA\t0.5\t1796702710500\t0");
    // The version 1 header reads into the same JournalHeader as a version 2 one. The five-field
    // records come back without a wall time, and the seven-field record keeps its own.
    const JournalReadResult r = readJournal(bytes);
    ASSERT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.header, kHeader);
    EXPECT_EQ(r.samples, SampleTable(std::vector<Sample>{{45.3, "08-12-2026,04:05:09", "dBA", 0, 0.5},
                                                         {46.0, "08-12-2026,04:05:10", "dBC", 0, 0.5},
                                                         {47.5, "08-12-2026,04:05:10", "dBA", 0, 0.5,
                                                          WallTime{1796702710500, 0}}}));
    EXPECT_EQ(r.damagedRecords, 0);
    EXPECT_EQ(r.validBytes, bytes.size());
}

TEST(Journal, RecordWithABadClockIsDamaged)
{
    // Two sealed records with unreadable wall-time fields, one "12x" and one missing its second
    // number, come before the normal records. substr drops the second header so that only record
    // lines follow.
    const std::string bytes = journalOf({}) + sealedLine("S\t08-12-2026,04:05:09\t45.3\tdBA\t0.5\t12x\t0")
                              + sealedLine("S\t08-12-2026,04:05:09\t45.3\tdBA\t0.5\t1000\t")
                              + journalOf(someSamples()).substr(formatJournalHeader(kHeader).size());
    const JournalReadResult r = readJournal(bytes);
    ASSERT_EQ(r.status, Status::Ok);
    // Both forged lines count as damaged, and every later record is still read.
    EXPECT_EQ(r.damagedRecords, 2);
    EXPECT_EQ(r.samples, SampleTable(someSamples()));
}

TEST(Journal, HeaderAloneIsAJournalWithoutSamples)
{
    // A complete header line with no records is Ok and empty. The same header without its newline
    // is Empty (see below).
    const std::string bytes = formatJournalHeader(kHeader);
    const JournalReadResult r = readJournal(bytes);
    EXPECT_EQ(r.status, Status::Ok);
    EXPECT_EQ(r.header, kHeader);
    EXPECT_TRUE(r.samples.empty());
    EXPECT_EQ(r.validBytes, bytes.size());
}

// A crash in mid-write leaves the last record cut anywhere: only that record is dropped.
TEST(Journal, TornLastRecordIsDroppedAtEveryByteOffset)
{
    const std::vector<Sample> samples = someSamples();
    // kept is every sample but the last. Its journal, before, differs from whole only by the last
    // record's lastSize bytes.
    const std::vector<Sample> kept(samples.begin(), samples.end() - 1);
    const std::string whole = journalOf(samples);
    const std::string before = journalOf(kept);
    const std::size_t lastSize = whole.size() - before.size();
    // cut runs from 0 to lastSize - 1, so the last record is never complete. At cut 0 the input
    // ends on a line end and nothing counts as torn.
    for (std::size_t cut = 0; cut < lastSize; ++cut) {
        SCOPED_TRACE("bytes of the last record present: " + std::to_string(cut));
        const JournalReadResult r = readJournal(std::string_view(whole).substr(0, before.size() + cut));
        ASSERT_EQ(r.status, Status::Ok);
        EXPECT_EQ(r.samples, SampleTable(kept));
        EXPECT_EQ(r.tornTail, cut > 0);
        EXPECT_EQ(r.damagedRecords, 0);
        // validBytes stops at the end of the last whole record, not at the end of the input.
        EXPECT_EQ(r.validBytes, before.size());
    }
}

TEST(Journal, WhatAPowerLossLeavesAtTheEndIsDropped)
{
    const std::vector<Sample> samples = someSamples();
    const std::string whole = journalOf(samples);
    const struct {
        const char* name;
        std::string tail;
    } cases[] = {
        {"zeros where the last writes did not reach the disk", std::string(300, '\0')},
        {"zeros ending in a line end", std::string(40, '\0') + "\n"},
        {"a line whose checksum fails", "S\t08-12-2026,04:05:11\t45.3\tdBA\t0.5\t00000000\n"},
        {"a record cut and another cut after it", "S\t08-12\nS\t08-12-2026,04"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each tail follows a complete journal. Whatever it holds, even a whole line with a bad
        // checksum, it counts as a torn tail and not as damage, since no good record comes after
        // it.
        const JournalReadResult r = readJournal(whole + c.tail);
        ASSERT_EQ(r.status, Status::Ok);
        EXPECT_EQ(r.samples, SampleTable(samples));
        EXPECT_TRUE(r.tornTail);
        EXPECT_EQ(r.damagedRecords, 0);
        EXPECT_EQ(r.validBytes, whole.size());
    }
}

// A damaged record in the middle is skipped: every record checks itself, so the ones after it
// are as trustworthy as the ones before, and stopping there would throw them away.
TEST(Journal, DamagedMiddleRecordIsSkippedAtEveryByte)
{
    const std::vector<Sample> samples = someSamples();
    // head is the journal up to samples[2]'s record, so head.size() + i is byte i of that record
    // within whole.
    const std::string head = journalOf({samples[0], samples[1]});
    const std::string middle = formatJournalRecord(samples[2]);
    const std::string whole = journalOf(samples);
    std::vector<Sample> expected = samples;
    expected.erase(expected.begin() + 2);
    for (std::size_t i = 0; i + 1 < middle.size(); ++i) {  // not its line end (see below)
        SCOPED_TRACE("byte " + std::to_string(i) + " of the middle record changed");
        std::string bytes = whole;
        // XOR with 0x04 always changes the byte. The line must then be rejected while the records
        // after it are still read and validBytes still reaches the end.
        bytes[head.size() + i] ^= 0x04;
        const JournalReadResult r = readJournal(bytes);
        ASSERT_EQ(r.status, Status::Ok);
        EXPECT_EQ(r.samples, SampleTable(expected));
        EXPECT_EQ(r.damagedRecords, 1);
        EXPECT_FALSE(r.tornTail);
        EXPECT_EQ(r.validBytes, whole.size());
    }
    // A lost line end joins the record to the next one: both go, as one damaged line.
    std::string joined = whole;
    // Replacing the middle record's newline with a blank merges it with samples[3]'s line. The
    // merged line fails, so samples 2 and 3 are lost but counted once.
    joined[head.size() + middle.size() - 1] = ' ';
    const JournalReadResult r = readJournal(joined);
    EXPECT_EQ(r.samples, SampleTable({samples[0], samples[1], samples[4]}));
    EXPECT_EQ(r.damagedRecords, 1);
}

TEST(Journal, RecordsThatPassTheChecksumButDoNotReadAreSkipped)
{
    const std::vector<Sample> samples = someSamples();
    const std::string bad[] = {
        sealedLine("X\t08-12-2026,04:05:09\t45.3\tdBA\t0.5"),         // unknown record tag
        sealedLine("S\t08-12-2026,04:05:09\t45.3\tdBA"),              // a field missing
        sealedLine("S\t08-12-2026,04:05:09\t45.3\tdBA\t0.5\textra"),  // a field too many
        sealedLine("S\t08-12-2026,04:05:09\tinf\tdBA\t0.5"),          // level not finite
        sealedLine("S\t08-12-2026,04:05:09\t45.3x\tdBA\t0.5"),        // level with trailing text
        sealedLine("S\t08-12-2026,04:05:09\t\tdBA\t0.5"),             // no level
        sealedLine("S\t08-12-2026,04:05:09\t45.3\tdBA\tnan"),         // rate not a number
        sealedLine("S\t08-12\\q-2026\t45.3\tdBA\t0.5"),               // unknown escape
        sealedLine("S\t08-12-2026\\x4\t45.3\tdBA\t0.5"),              // escape cut short
        std::string("S\t08-12-2026,04:05:09\t45.3\tdBA\t0.5\t") + "CBF43926\n",  // upper-case digits
        "\n",                                                         // empty line
    };
    for (const std::string& line : bad) {
        SCOPED_TRACE(line);
        // Each bad line sits between two good records, so it counts as one damaged record rather
        // than a torn tail, and both good samples are read.
        const JournalReadResult r = readJournal(journalOf({samples[0]}) + line + formatJournalRecord(samples[1]));
        ASSERT_EQ(r.status, Status::Ok);
        EXPECT_EQ(r.samples, SampleTable({samples[0], samples[1]}));
        EXPECT_EQ(r.damagedRecords, 1);
    }
}

TEST(Journal, WhatIsNotAJournalOfThisVersion)
{
    const std::string header = formatJournalHeader(kHeader);
    // Empty covers no bytes, or a journal header cut before its newline. NotAJournal covers other
    // text or binary, including a data file. Unsupported covers a correctly sealed header of
    // version 3. None of them yields samples.
    const struct {
        const char* name;
        std::string bytes;
        Status status;
    } cases[] = {
        {"no bytes", "", Status::Empty},
        {"the magic cut short", "slmeter jour", Status::Empty},
        {"the header without its line end", header.substr(0, header.size() - 1), Status::Empty},
        {"a data file", "TQ710 Sound Level Meter SamplingRate: 0.5;\r\n08-12-2026,04:05:09, 45.30, dBA\r\n",
         Status::NotAJournal},
        {"text without a line end", "hello", Status::NotAJournal},
        {"the magic without its tab", "slmeter journal 1\n", Status::NotAJournal},
        {"binary", std::string("\x00\xff\x10\n\x01", 5), Status::NotAJournal},
        {"a later format", sealedLine("slmeter journal\t3\twhatever\tcomes") + "S\tanything\n", Status::Unsupported},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JournalReadResult r = readJournal(c.bytes);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.samples.empty());
    }
}

TEST(Journal, DamagedHeaderStillGivesTheSamples)
{
    const std::vector<Sample> samples = someSamples();
    std::string bytes = journalOf(samples);
    // find('\n') - 1 is the last checksum digit of the header line, and flipping its low bit makes
    // the header fail its check.
    bytes[bytes.find('\n') - 1] ^= 0x01;  // the header's checksum
    const JournalReadResult r = readJournal(bytes);
    ASSERT_EQ(r.status, Status::Ok);
    EXPECT_TRUE(r.headerDamaged);
    // With the header unusable, its fields are taken from the first sample's time text and rate.
    EXPECT_EQ(r.header, (JournalHeader{samples[0].timeText, samples[0].sampleRate}));
    EXPECT_EQ(r.samples, SampleTable(samples));

    // A sound checksum over a header with a field missing is damaged too, not a crash.
    const JournalReadResult shortHeader = readJournal(sealedLine("slmeter journal") + formatJournalRecord(samples[0]));
    ASSERT_EQ(shortHeader.status, Status::Ok);
    EXPECT_TRUE(shortHeader.headerDamaged);
    // The record after the short header is still read.
    EXPECT_EQ(shortHeader.samples.size(), 1u);
}

}  // namespace
}  // namespace slm
