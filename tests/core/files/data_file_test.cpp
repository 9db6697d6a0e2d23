/*
 * Checks the text data file that formatDataFile writes and parseDataFile reads, plus the default
 * file name. Writing puts out a header line that carries the first sample's rate, then one CR LF
 * ended line per sample with time, level and unit. Reading checks the header prefix and reads
 * lines until an empty line or the end. It returns either every sample, or none with the failing
 * line named. Round-trip tests feed the writer's output straight to the reader, so both sides are
 * held to one layout. Most reading rules are named ParseCase rows run through one parameterised
 * test.
 */
#include "core/files/data_file.h"

#include "core/common/local_time.h"
#include "core/files/spreadsheet_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace slm {
namespace {

using Status = DataFileReadResult::Status;

// A well-formed header with rate 0.5, used as the first line of most parse inputs, so data lines
// after it are numbered from 2.
const std::string kHeader = "TQ710 Sound Level Meter SamplingRate:0.5;\r\n";

// The rates differ (0.1, 0.5, 2.0) and the third level needs more than five characters, so the
// writer's use of only the first rate and its padding both show.
std::vector<Sample> threeSamples()
{
    return {
        Sample{62.4, "08-12-2026,14:05:09", "dBA", 0, 0.1},
        Sample{9.5, "08-12-2026,14:05:10", "dBC", 0, 0.5},
        Sample{101.3, "08-12-2026,4:05:11", "dBA", 3, 2.0},
    };
}

TEST(FormatDataFile, WritesHeaderWithFirstRateAndPaddedLevels)
{
    // After the time come ", " and the level with two decimals, right-aligned in five characters.
    // 62.4 fills them as "62.40", 9.5 is padded to " 9.50", and 101.3 runs over as "101.30". Only
    // the first sample's rate 0.1 reaches the header, and neither group nor the later rates are
    // written.
    EXPECT_EQ(formatDataFile(threeSamples()),
              "TQ710 Sound Level Meter SamplingRate:0.1;\r\n"
              "08-12-2026,14:05:09, 62.40, dBA\r\n"
              "08-12-2026,14:05:10,  9.50, dBC\r\n"
              "08-12-2026,4:05:11, 101.30, dBA\r\n");
}

TEST(FormatDataFile, HeaderRateHasOneDecimal)
{
    // In every case below the rate is printed with one decimal, so 1.0 stays "1.0" and 10.0 gives
    // "10.0".
    const struct {
        double rate;
        const char* header;
    } cases[] = {
        {0.1, "TQ710 Sound Level Meter SamplingRate:0.1;\r\n"},
        {0.5, "TQ710 Sound Level Meter SamplingRate:0.5;\r\n"},
        {1.0, "TQ710 Sound Level Meter SamplingRate:1.0;\r\n"},
        {10.0, "TQ710 Sound Level Meter SamplingRate:10.0;\r\n"},
    };
    for (const auto& c : cases) {
        const std::vector<Sample> one = {Sample{50.0, "01-01-2026,00:00:00", "dBA", 0, c.rate}};
        const std::string file = formatDataFile(one);
        // find('\n') + 1 keeps the whole header line with its CR LF for the comparison.
        EXPECT_EQ(file.substr(0, file.find('\n') + 1), c.header) << c.rate;
    }
}

TEST(DataFileRoundTrip, ReadsBackTimesLevelsAndUnitsInGroupZeroWithTheHeaderRate)
{
    // The two extra samples have group 7 and rate 10.0. Every sample read back has group 0 and the
    // header's rate 0.1, which came from the first written sample.
    std::vector<Sample> written = threeSamples();
    written.push_back(Sample{0.0, "31-12-2025,23:59:59", "dBC", 7, 10.0});
    written.push_back(Sample{130.0, "01-01-2026,0:00:00", "dBA", 7, 10.0});
    const DataFileReadResult r = parseDataFile(formatDataFile(written));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.sampleRate, 0.1);
    ASSERT_EQ(r.samples.size(), written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.samples[i].timeText, written[i].timeText);
        // Exact equality is expected because each level here has at most two decimals, so its
        // printed text names the same double as its literal.
        EXPECT_EQ(r.samples[i].value, written[i].value);
        EXPECT_EQ(r.samples[i].unit, written[i].unit);
        EXPECT_EQ(r.samples[i].group, 0);
        EXPECT_EQ(r.samples[i].sampleRate, 0.1);
    }
}

TEST(DataFileRoundTrip, LevelsKeepTwoDecimals)
{
    // 62.456 is printed with two decimals as 62.46, so the rounded value comes back, not the
    // original.
    const std::vector<Sample> written = {Sample{62.456, "08-12-2026,14:05:09", "dBA", 0, 0.5}};
    const DataFileReadResult r = parseDataFile(formatDataFile(written));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.samples[0].value, 62.46);
}

TEST(ParseDataFile, LfOnlyReadsLikeCrLf)
{
    std::string crlf = formatDataFile(threeSamples());
    std::string lf;
    // Dropping every '\r' turns each CR LF into a bare LF, and both forms must give the same
    // samples and rate.
    for (char c : crlf)
        if (c != '\r')
            lf += c;
    const DataFileReadResult a = parseDataFile(crlf);
    const DataFileReadResult b = parseDataFile(lf);
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_EQ(a.sampleRate, b.sampleRate);
}

// One row of the table-driven parse test: the input bytes, the expected status, and the sample
// count and error line that go with it; fields a status does not use stay 0.
struct ParseCase {
    const char* name;
    std::string bytes;
    Status status;
    std::size_t samples;  // Ok: samples read
    int errorLine;        // BadLine: the line named
};

class ParseDataFileCases : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseDataFileCases, ReadsWholeFileOrNothing)
{
    const ParseCase& c = GetParam();
    // Both samples.size() and errorLine are compared whatever the status. So a BadLine result must
    // carry no samples even after good lines, and Ok and WrongFormat results must carry errorLine
    // 0.
    const DataFileReadResult r = parseDataFile(c.bytes);
    ASSERT_EQ(r.status, c.status) << r.error;
    EXPECT_EQ(r.samples.size(), c.samples);
    EXPECT_EQ(r.errorLine, c.errorLine);
    if (c.status == Status::WrongFormat) {
        EXPECT_EQ(r.error, "Data Format is wrong!");
    } else if (c.status == Status::BadLine) {
        EXPECT_EQ(r.error.rfind("Line " + std::to_string(c.errorLine) + ": ", 0), 0u) << r.error;
    }
}

// One valid CR LF ended data line, used to fill inputs before and after the line under test.
const std::string kLine = "08-12-2026,14:05:09, 62.40, dBA\r\n";

// Rows are named by their name field. The header prefix must match case-sensitively on the very
// first line, and anything after the prefix passes. An empty line, CR LF or bare LF, stops reading
// and leaves what follows unread, while a line holding one blank is an error. The NUL row passes
// an explicit length of 35 so that the zero byte and the text after it stay in the input.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseDataFileCases,
    testing::Values(
        ParseCase{"Empty", "", Status::WrongFormat, 0, 0},
        ParseCase{"LowerCaseHeader", "tq710 sound level meter samplingrate:0.5;\r\n" + kLine, Status::WrongFormat, 0, 0},
        ParseCase{"ShortHeader", "TQ710 Sound Level Meter Sampling\r\n", Status::WrongFormat, 0, 0},
        ParseCase{"HeaderOnLaterLine", "\r\n" + kHeader + kLine, Status::WrongFormat, 0, 0},
        ParseCase{"HeaderWithAnythingAfter", "TQ710 Sound Level Meter SamplingRate whatever\r\n" + kLine, Status::Ok, 1, 0},
        ParseCase{"HeaderOnlyNoLineEnd", "TQ710 Sound Level Meter SamplingRate:0.5;", Status::Ok, 0, 0},
        ParseCase{"HeaderOnly", kHeader, Status::Ok, 0, 0},
        ParseCase{"LastLineWithoutLineEnd", kHeader + kLine + "08-12-2026,14:05:10, 62.50, dBA", Status::Ok, 2, 0},
        ParseCase{"EmptyLineEndsReading", kHeader + kLine + "\r\n" + kLine + "garbage\r\n", Status::Ok, 1, 0},
        ParseCase{"EmptyLfLineEndsReading", kHeader + kLine + kLine + "\n" + "garbage\n", Status::Ok, 2, 0},
        ParseCase{"BlankLineIsNotEmpty", kHeader + kLine + " \r\n", Status::BadLine, 0, 3},
        ParseCase{"NoCommas", kHeader + "hello\r\n", Status::BadLine, 0, 2},
        ParseCase{"OneComma", kHeader + "08-12-2026,14:05:09\r\n", Status::BadLine, 0, 2},
        ParseCase{"TimeNotANumber", kHeader + kLine + "xx-12-2026,14:05:09, 62.40, dBA\r\n", Status::BadLine, 0, 3},
        ParseCase{"DayOutOfRange", kHeader + kLine + kLine + "32-12-2026,14:05:09, 62.40, dBA\r\n", Status::BadLine, 0, 4},
        ParseCase{"MonthOutOfRange", kHeader + "08-13-2026,14:05:09, 62.40, dBA\r\n", Status::BadLine, 0, 2},
        ParseCase{"HourOutOfRange", kHeader + "08-12-2026,24:05:09, 62.40, dBA\r\n", Status::BadLine, 0, 2},
        ParseCase{"TimeMissingSecond", kHeader + "08-12-2026,14:05, 62.40, dBA\r\n", Status::BadLine, 0, 2},
        ParseCase{"TimeWithNulByte", kHeader + std::string("08-12-2026,14:05:09\0x, 62.40, dBA\r\n", 35), Status::BadLine, 0, 2},
        // The time field is exactly D-M-YYYY,h:mm:ss on the calendar, nothing before or after.
        ParseCase{"ShortestTimeFields", kHeader + "8-2-2026,4:05:09, 62.40, dBA\r\n", Status::Ok, 1, 0},
        ParseCase{"LeapDay", kHeader + "29-02-2024,14:05:09, 62.40, dBA\r\n", Status::Ok, 1, 0},
        ParseCase{"NoLeapDay", kHeader + "29-02-2026,14:05:09, 62.40, dBA\r\n", Status::BadLine, 0, 2},
        ParseCase{"DayNotInTheMonth", kHeader + kLine + "31-04-2026,14:05:09, 62.40, dBA\r\n", Status::BadLine, 0, 3},
        ParseCase{"TextAfterTheSeconds", kHeader + "08-12-2026,14:05:09" + std::string(4096, 'x') + ", 62.40, dBA\r\n",
                  Status::BadLine, 0, 2},
        ParseCase{"BlankAfterTheSeconds", kHeader + "08-12-2026,14:05:09 , 62.40, dBA\r\n", Status::BadLine, 0, 2},
        ParseCase{"BlankBeforeTheDay", kHeader + " 08-12-2026,14:05:09, 62.40, dBA\r\n", Status::BadLine, 0, 2},
        ParseCase{"SignedField", kHeader + "08-+1-2026,14:05:09, 62.40, dBA\r\n", Status::BadLine, 0, 2},
        ParseCase{"TwoDigitYear", kHeader + "08-12-26,14:05:09, 62.40, dBA\r\n", Status::BadLine, 0, 2},
        ParseCase{"ThreeDigitDay", kHeader + "008-12-2026,14:05:09, 62.40, dBA\r\n", Status::BadLine, 0, 2},
        ParseCase{"OneDigitMinute", kHeader + "08-12-2026,14:5:09, 62.40, dBA\r\n", Status::BadLine, 0, 2},
        ParseCase{"SecondOutOfRange", kHeader + "08-12-2026,14:05:60, 62.40, dBA\r\n", Status::BadLine, 0, 2},
        // Levels from 0 to 200 dB; no meter measures outside them.
        ParseCase{"LevelsAtTheLimits", kHeader + "08-12-2026,14:05:09,  0.00, dBA\r\n08-12-2026,14:05:10,200.00, dBA\r\n",
                  Status::Ok, 2, 0},
        ParseCase{"LevelBelowZero", kHeader + "08-12-2026,14:05:09, -0.01, dBA\r\n", Status::BadLine, 0, 2},
        ParseCase{"LevelAbove200", kHeader + kLine + "08-12-2026,14:05:09, 200.01, dBA\r\n", Status::BadLine, 0, 3},
        ParseCase{"LevelHuge", kHeader + "08-12-2026,14:05:09, 1.7e308, dBA\r\n", Status::BadLine, 0, 2},
        ParseCase{"LevelNotANumber", kHeader + "08-12-2026,14:05:09, loud, dBA\r\n", Status::BadLine, 0, 2},
        ParseCase{"LevelEmpty", kHeader + "08-12-2026,14:05:09,, dBA\r\n", Status::BadLine, 0, 2},
        ParseCase{"LevelWithTrailingText", kHeader + "08-12-2026,14:05:09, 62.40 dB, dBA\r\n", Status::BadLine, 0, 2},
        ParseCase{"LevelNotFinite", kHeader + "08-12-2026,14:05:09, nan, dBA\r\n", Status::BadLine, 0, 2},
        ParseCase{"BadLineAfterManyGoodOnes", kHeader + kLine + kLine + kLine + kLine + "oops\r\n", Status::BadLine, 0, 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseDataFile, SplitsTimeLevelAndUnitAtTheCommas)
{
    // The time is the text before the second comma. The level is read from the second comma up to
    // the third comma or the line end.
    const struct {
        const char* line;
        const char* time;
        double level;
        const char* unit;
    } cases[] = {
        {"08-12-2026,14:05:09, 62.40, dBA", "08-12-2026,14:05:09", 62.40, "dBA"},
        {"08-12-2026,14:05:09,  9.50, dBC", "08-12-2026,14:05:09", 9.5, "dBC"},
        // The unit is the last four characters less one leading blank, whatever they are.
        {"08-12-2026,4:05:09,101.30,dBA", "08-12-2026,4:05:09", 101.3, ",dBA"},
        {"08-12-2026,14:05:09, 62.40, dBA, x", "08-12-2026,14:05:09", 62.40, "A, x"},
        {"08-12-2026,14:05:09, 62.40", "08-12-2026,14:05:09", 62.40, "2.40"},
        {"08-12-2026,14:05:09, 62.40, dBA\r", "08-12-2026,14:05:09", 62.40, "dBA"},
    };
    for (const auto& c : cases) {
        // Each line is parsed as the only data line after kHeader, ended by a bare LF.
        const DataFileReadResult r = parseDataFile(kHeader + c.line + "\n");
        ASSERT_TRUE(r.ok()) << c.line << ": " << r.error;
        ASSERT_EQ(r.samples.size(), 1u);
        EXPECT_EQ(r.samples[0].timeText, c.time) << c.line;
        EXPECT_EQ(r.samples[0].value, c.level) << c.line;
        EXPECT_EQ(r.samples[0].unit, c.unit) << c.line;
    }
}

TEST(ParseDataFile, HeaderRateReadAsAtofBetweenColonAndSemicolon)
{
    // The rate comes from the text between the colon and the following semicolon. Leading blanks
    // and trailing text such as " s" are ignored. A missing semicolon, a semicolon before the
    // colon, text that is no number, nan and a value out of double range all give 0.0, and the
    // file still reads Ok.
    const struct {
        const char* header;
        double rate;
    } cases[] = {
        {"TQ710 Sound Level Meter SamplingRate:0.5;", 0.5},
        {"TQ710 Sound Level Meter SamplingRate:10.0;", 10.0},
        {"TQ710 Sound Level Meter SamplingRate: 2.5 s;", 2.5},
        {"TQ710 Sound Level Meter SamplingRate:0.1", 0.0},
        {"TQ710 Sound Level Meter SamplingRate:abc;", 0.0},
        {"TQ710 Sound Level Meter SamplingRate;:5", 0.0},
        {"TQ710 Sound Level Meter SamplingRate:nan;", 0.0},
        {"TQ710 Sound Level Meter SamplingRate:1e999;", 0.0},
    };
    for (const auto& c : cases) {
        const DataFileReadResult r = parseDataFile(std::string(c.header) + "\r\n" + kLine);
        ASSERT_TRUE(r.ok()) << c.header;
        EXPECT_EQ(r.sampleRate, c.rate) << c.header;
        // Every sample takes the header rate, even when that rate is 0.0.
        EXPECT_EQ(r.samples[0].sampleRate, c.rate) << c.header;
    }
}

TEST(ParseDataFile, ErrorNamesTheLineAndTheTextWithoutControlCharacters)
{
    // "\x1b[2J" puts an escape byte in front of the time field. The message quotes the field with
    // that byte written out as the four characters \x1b, so the error text holds no control
    // characters.
    const DataFileReadResult r = parseDataFile(kHeader + kLine + "\x1b[2J08-12-2026,14:05:09, 62.40, dBA\r\n");
    ASSERT_EQ(r.status, Status::BadLine);
    EXPECT_EQ(r.error, "Line 3: \"\\x1b[2J08-12-2026,14:05:09\" is not a valid time (day-month-year,hour:minute:second).");

    const DataFileReadResult level = parseDataFile(kHeader + "08-12-2026,14:05:09, 6x, dBA\r\n");
    // The quoted level field keeps its leading blank. A level that does not read as a number and
    // one outside 0 to 200 dB give different messages.
    EXPECT_EQ(level.error, "Line 2: \" 6x\" is not a valid level.");
    const DataFileReadResult loud = parseDataFile(kHeader + "08-12-2026,14:05:09, 1.7e308, dBA\r\n");
    EXPECT_EQ(loud.error, "Line 2: \" 1.7e308\" is not a level from 0 to 200 dB.");
}

TEST(DefaultFileName, UsesLocalTimeWithoutLeadingZeros)
{
    // 4:30:05 on 8 December 2026 shows month, day and hour without zero padding, and the seconds
    // left out of the name. Only the extension differs between the two kinds of file.
    const LocalTime lt{2026, 12, 8, 4, 30, 5};
    EXPECT_EQ(defaultFileName(lt, kDataFileExtension), "2026-12-8 4-30.txt");
    EXPECT_EQ(defaultFileName(lt, kSpreadsheetExtension), "2026-12-8 4-30.xls");
}

}  // namespace
}  // namespace slm
