/*
 * Tests the sample CSV format. formatCsvFile writes a header and one row per sample with ISO 8601
 * times. readSampleFile tells CSV from the text format by the first line, reads either into a
 * SampleTable, and refuses the whole file on any bad row. The fixture pins the zone to
 * Europe/Berlin, so samples without a stored wall time get that zone's offset. The tests cover
 * round trips, daylight-saving edges, quoting, BOMs, malformed rows and a decimal-comma locale.
 */
#include "core/files/csv_file.h"

#include "core/files/sample_file.h"
#include "support/comma_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace slm {
namespace {

using Status = DataFileReadResult::Status;

class CsvFileTest : public ::testing::Test {
protected:
    // Local-time conversion in the code under test follows TZ, so the zone is set and reloaded
    // before each test.
    void SetUp() override
    {
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override
    {
        // UTC is set rather than the earlier value, so later tests in the process always run in
        // UTC.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// 2026-12-08 13:05:09.300 UTC (14:05:09.300 in Berlin, +01:00) and 2026-07-01 10:00:00.045
// UTC (12:00:00.045 in Berlin, +02:00), computed apart from this code.
constexpr std::int64_t kDecember = 1796735109300;
constexpr std::int64_t kJuly = 1782900000045;

// Samples with a WallTime write their stored millisecond instant and offset. The others are
// converted from their time text in the fixture's zone and carry whole seconds only.
std::vector<Sample> mixedSamples()
{
    return {
        Sample{62.4, "08-12-2026,14:05:09", "dBA", 0, 0.1, WallTime{kDecember, 3600}},
        Sample{9.5, "08-12-2026,14:05:10", "dBC", 0, 0.5},           // text file: whole seconds
        Sample{101.306, "01-07-2026,12:00:00", "dBA", 0, 10.0, WallTime{kJuly, 7200}},
        Sample{45.0, "01-07-2026,12:00:01", "dBA", 0, 2.0},          // summer: the zone's +02:00
        Sample{30.0, "08-12-2026,08:05:09", "dBA", 0, 0.2, WallTime{kDecember, -5 * 3600}},
    };
}

// Levels are written with two decimals, so 101.306 becomes 101.31, and rates with at least one.
// The -05:00 sample keeps its own offset instead of the zone's.
const std::string kMixedCsv = "time,level,unit,rate\r\n"
                              "2026-12-08T14:05:09.300+01:00,62.40,dBA,0.1\r\n"
                              "2026-12-08T14:05:10+01:00,9.50,dBC,0.5\r\n"
                              "2026-07-01T12:00:00.045+02:00,101.31,dBA,10.0\r\n"
                              "2026-07-01T12:00:01+02:00,45.00,dBA,2.0\r\n"
                              "2026-12-08T08:05:09.300-05:00,30.00,dBA,0.2\r\n";

TEST_F(CsvFileTest, WritesHeaderAndOneRowPerSampleToTheByte)
{
    EXPECT_EQ(formatCsvFile(mixedSamples()), kMixedCsv);
    // An empty sample list still gives the header line.
    EXPECT_EQ(formatCsvFile({}), "time,level,unit,rate\r\n");
    // A logger sample's hour without its leading zero is the same wall time.
    EXPECT_EQ(formatCsvFile(std::vector<Sample>{{70.0, "08-12-2026,4:05:09", "dBA", 2, 1.0}}),
              "time,level,unit,rate\r\n2026-12-08T04:05:09+01:00,70.00,dBA,1.0\r\n");
}

TEST_F(CsvFileTest, ReadingWhatWasWrittenGivesTheSameTable)
{
    std::vector<Sample> samples = mixedSamples();
    // The level went to the file rounded, so the expected table must hold the rounded value for
    // the comparison to pass.
    samples[2].value = 101.31;  // written with two decimals
    const DataFileReadResult r = readSampleFile(formatCsvFile(samples));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.samples, SampleTable(samples));
    // The reported rate matches the first row's 0.1.
    EXPECT_DOUBLE_EQ(r.sampleRate, 0.1);
}

// Time texts around the changes of daylight saving in Berlin: the hour skipped in March and the
// hour that repeats in October keep their text.
TEST_F(CsvFileTest, TimeTextsWhereTheClockChangesReadBackUnchanged)
{
    const std::vector<Sample> samples{
        {50.0, "29-03-2026,01:59:59", "dBA", 0, 1.0},
        {50.0, "29-03-2026,02:30:00", "dBA", 0, 1.0},  // does not exist on the local clock
        {50.0, "29-03-2026,03:00:00", "dBA", 0, 1.0},
        {50.0, "25-10-2026,02:30:00", "dBA", 0, 1.0},  // exists twice
    };
    const std::string csv = formatCsvFile(samples);
    // The rows either side of the skipped hour get the winter and summer offsets.
    EXPECT_NE(csv.find("\r\n2026-03-29T01:59:59+01:00,"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\n2026-03-29T03:00:00+02:00,"), std::string::npos) << csv;
    const DataFileReadResult r = readSampleFile(csv);
    ASSERT_TRUE(r.ok()) << r.error;
    // Comparing whole tables checks that the time which never occurs and the one that occurs twice
    // come back as their original text.
    EXPECT_EQ(r.samples, SampleTable(samples));
}

TEST_F(CsvFileTest, ReadsQuotedFieldsBomAndLfOnlyLines)
{
    const std::string bytes = "\xEF\xBB\xBFtime,level,unit,rate\n"
                              "\"2026-12-08T14:05:09.300+01:00\",\"62.4\",\"dBA\",0.1\n"
                              "2026-12-08T13:05:10Z,9.5,dBC,0.5\n"
                              "2026-12-08T14:05:11,1e1,dBA,0.5\n"  // no offset: a local time
                              "\n"
                              "anything after an empty line is not read\n";
    const DataFileReadResult r = readSampleFile(bytes);
    ASSERT_TRUE(r.ok()) << r.error;
    // Only the first row, which has milliseconds and a numeric offset, is expected to carry a
    // WallTime.
    EXPECT_EQ(r.samples, SampleTable(std::vector<Sample>{
                             {62.4, "08-12-2026,14:05:09", "dBA", 0, 0.1, WallTime{kDecember, 3600}},
                             {9.5, "08-12-2026,13:05:10", "dBC", 0, 0.5},  // the wall time as written
                             {10.0, "08-12-2026,14:05:11", "dBA", 0, 0.5},
                         }));
}

TEST_F(CsvFileTest, BadRowsAreNamedWithTheirLineAndNothingIsRead)
{
    // A valid row placed before the bad ones, so error line numbers must count past good lines.
    const std::string good = "2026-12-08T14:05:09+01:00,62.40,dBA,0.1\r\n";
    // Where error is null, only the status and line number are checked.
    const struct {
        const char* name;
        std::string rows;
        int line;
        const char* error;
    } cases[] = {
        {"three fields", good + "2026-12-08T14:05:09+01:00,62.40,dBA\r\n", 3,
         "Line 3: \"2026-12-08T14:05:09+01:00,62.40,dBA\" is not a sample row (time, level, unit, rate)."},
        {"the text file's time", "08-12-2026,14:05:09,62.40,dBA,0.1\r\n", 2, nullptr},
        {"no such day", good + good + "2026-02-30T14:05:09+01:00,62.40,dBA,0.1\r\n", 4,
         "Line 4: \"2026-02-30T14:05:09+01:00\" is not a valid time (ISO 8601, e.g. 2026-12-08T14:05:09+01:00)."},
        {"before 1900", "1899-12-31T23:59:59+00:00,62.40,dBA,0.1\r\n", 2, nullptr},
        {"a decimal comma", "2026-12-08T14:05:09+01:00,\"62,40\",dBA,0.1\r\n", 2,
         "Line 2: \"62,40\" is not a valid level."},
        {"a level with a tail", "2026-12-08T14:05:09+01:00,62.4dB,dBA,0.1\r\n", 2, nullptr},
        {"another unit", "2026-12-08T14:05:09+01:00,62.40,dBZ,0.1\r\n", 2,
         "Line 2: \"dBZ\" is not a unit (dBA or dBC)."},
        {"a negative rate", "2026-12-08T14:05:09+01:00,62.40,dBA,-1\r\n", 2,
         "Line 2: \"-1\" is not a valid rate in seconds."},
        {"a row with a quoted line end is named by its first line",
         good + "\"2026-12-08T14:05:09+01:00\",62.40,\"dBA\",0.1\r\n\"x\r\ny\",1,dBA,1\r\n", 4,
         "Line 4: \"x\\x0d\\x0ay\" is not a valid time (ISO 8601, e.g. 2026-12-08T14:05:09+01:00)."},
        {"an open quote", good + "\"2026-12-08T14:05:09+01:00,62.40,dBA,0.1\r\n", 3,
         "Line 3: a quoted field is not closed."},
        {"a quote inside a field", "2026-12-08T14:05:09+01:00,6\"2,dBA,0.1\r\n", 2,
         "Line 2: a quote inside a field that is not quoted as a whole."},
        {"a control byte is shown escaped", "2026-12-08T14:05:09+01:00,\x1b[2J,dBA,0.1\r\n", 2,
         "Line 2: \"\\x1b[2J\" is not a valid level."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DataFileReadResult r = readSampleFile("time,level,unit,rate\r\n" + c.rows);
        EXPECT_EQ(r.status, Status::BadLine);
        EXPECT_EQ(r.errorLine, c.line);
        if (c.error) {
            EXPECT_EQ(r.error, c.error);
        }
        // A bad row anywhere leaves the table empty, even after good rows.
        EXPECT_TRUE(r.samples.empty());
    }
}

TEST_F(CsvFileTest, FormatIsToldByTheFirstLine)
{
    // The header must be the exact first line, optionally after a BOM, with or without a line end.
    // Anything else, including an empty file, is Unknown.
    const struct {
        const char* name;
        std::string bytes;
        SampleFileFormat format;
    } cases[] = {
        {"text file", "TQ710 Sound Level Meter SamplingRate:0.5;\r\n08-12-2026,14:05:09, 62.40, dBA\r\n",
         SampleFileFormat::Text},
        {"csv", "time,level,unit,rate\r\n", SampleFileFormat::Csv},
        {"csv without line end", "time,level,unit,rate", SampleFileFormat::Csv},
        {"csv with bom", "\xEF\xBB\xBFtime,level,unit,rate\n", SampleFileFormat::Csv},
        {"another header", "time,level,unit\r\n", SampleFileFormat::Unknown},
        {"header not first", "\r\ntime,level,unit,rate\r\n", SampleFileFormat::Unknown},
        {"the .xls export", "StartTime\t08-12-2026,14:05:09\t\r\n", SampleFileFormat::Unknown},
        {"nothing", "", SampleFileFormat::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detectSampleFileFormat(c.bytes), c.format);
        const DataFileReadResult r = readSampleFile(c.bytes);
        if (c.format == SampleFileFormat::Unknown) {
            // Every unknown format gives the same message.
            EXPECT_EQ(r.status, Status::WrongFormat);
            EXPECT_EQ(r.error, "Data Format is wrong!");
        } else {
            EXPECT_TRUE(r.ok()) << r.error;
        }
    }
    // A text-file row takes its rate from the SamplingRate value on the first line, here 0.5.
    EXPECT_EQ(readSampleFile("TQ710 Sound Level Meter SamplingRate:0.5;\r\n08-12-2026,14:05:09, 62.40, dBA\r\n").samples,
              SampleTable(std::vector<Sample>{{62.4, "08-12-2026,14:05:09", "dBA", 0, 0.5}}));
}

TEST_F(CsvFileTest, ADecimalCommaLocaleChangesNothing)
{
    // Written before the locale changes, so it is the reference output.
    const std::string written = formatCsvFile(mixedSamples());
    if (!test::useCommaLocale())
        GTEST_SKIP() << "no de_DE locale could be made (localedef and the de_DE source are needed)";
    // Confirms the switch really took effect, so that a pass shows the locale was ignored.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the locale does not use a decimal comma";

    EXPECT_EQ(formatCsvFile(mixedSamples()), written);
    const DataFileReadResult r = readSampleFile(written);
    // The C locale is restored before any ASSERT can return early and leave the comma locale set
    // for later tests.
    test::useCLocale();
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.samples.size(), 5u);
    EXPECT_DOUBLE_EQ(r.samples[0].value, 62.4);
    EXPECT_DOUBLE_EQ(r.samples[2].sampleRate, 10.0);
}

}  // namespace
}  // namespace slm
