// The real slmeter binary converting to CSV and drawing the graph into image files.
#include "e2e/process.h"
#include "support/comma_locale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace slm::test {
namespace {

using namespace std::chrono_literals;

// Reads the four bytes starting at offset at as one unsigned integer, most significant byte first,
// which is how PNG stores its header fields; at + 4 must lie within bytes. Example: the bytes 00
// 00 04 00 give 1024.
std::uint32_t bigEndian32(const std::string& bytes, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

class FormatsEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        // The input times carry no offset, so the program places them in this zone: the winter
        // sample gets +01:00 and the summer samples +02:00, which the expected CSV checks.
        setenv("TZ", "Europe/Berlin", 1);  // inherited by the program
        // The header's SamplingRate becomes the rate column of every CSV row, and the lines end in
        // CRLF as the meter writes them.
        std::ofstream(in, std::ios::binary) << "TQ710 Sound Level Meter SamplingRate:0.5;\r\n"
                                               "08-12-2026,14:05:09, 62.40, dBA\r\n"
                                               "01-07-2026,12:00:00, 88.50, dBA\r\n"
                                               "01-07-2026,12:00:01,  9.50, dBC\r\n";
    }
    void TearDown() override { setenv("TZ", "UTC", 1); }

    TempDir dir;
    std::string in = dir.file("in.txt");
};

TEST_F(FormatsEndToEnd, ConvertWritesCsvThatReadsBackToTheSameFiles)
{
    const Finished csv = slmeter({"convert", in, "--csv", dir.file("out.csv")});
    ASSERT_EQ(csv.exit, 0) << csv.err;
    EXPECT_EQ(readWholeFile(dir.file("out.csv")), "time,level,unit,rate\r\n"
                                                  "2026-12-08T14:05:09+01:00,62.40,dBA,0.5\r\n"
                                                  "2026-07-01T12:00:00+02:00,88.50,dBA,0.5\r\n"
                                                  "2026-07-01T12:00:01+02:00,9.50,dBC,0.5\r\n");
    // From the CSV, both outputs at once, in a locale with a decimal comma: the same bytes.
    const auto locales = test::commaLocaleFolder();
    // Without a comma-decimal locale the second conversion still runs, in the C locale, and the
    // test is marked skipped only after all its checks have run.
    const bool german = locales.has_value();
    if (german) {
        setenv("LOCPATH", locales->c_str(), 1);
        setenv("LC_ALL", test::kCommaLocale, 1);
    }
    // A child inherits the environment at fork, so LOCPATH and LC_ALL must be set before this
    // Process is made, and they are dropped right after so the reference XLS below is made in the
    // default locale.
    Process p(binary("slmeter"), {"convert", dir.file("out.csv"), "--xls", dir.file("b.xls"), "--csv", dir.file("b.csv")});
    const std::optional<int> code = p.wait(30s);
    unsetenv("LC_ALL");
    unsetenv("LOCPATH");
    ASSERT_EQ(code, 0) << p.err();
    // Made from the original text file rather than the CSV, so equal XLS bytes show that the round
    // trip through CSV lost nothing.
    const Finished xls = slmeter({"convert", in, "--xls", dir.file("a.xls")});
    ASSERT_EQ(xls.exit, 0) << xls.err;
    EXPECT_EQ(readWholeFile(dir.file("b.csv")), readWholeFile(dir.file("out.csv")));
    EXPECT_EQ(readWholeFile(dir.file("b.xls")), readWholeFile(dir.file("a.xls")));
    if (!german)
        GTEST_SKIP() << "no de_DE locale could be made; the conversion ran in the C locale";
}

TEST_F(FormatsEndToEnd, ReportDrawsPngAndSvgOfTheAskedSize)
{
    const Finished png = slmeter({"report", in, "--graph", "--png", dir.file("g.png"), "--size", "1024x576"});
    ASSERT_EQ(png.exit, 0) << png.err;
    const std::string image = readWholeFile(dir.file("g.png"));
    // The signature, the IHDR length and type, and the width and height read below need 24 bytes
    // in all.
    ASSERT_GT(image.size(), 24u);
    EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // Bytes 8 to 11 hold the IHDR chunk's length; its type is at 12 and its width and height at 16
    // and 20.
    EXPECT_EQ(image.substr(12, 4), "IHDR");
    EXPECT_EQ(bigEndian32(image, 16), 1024u);
    EXPECT_EQ(bigEndian32(image, 20), 576u);

    const Finished svg = slmeter({"report", in, "--graph", "--svg", dir.file("g.svg")});
    ASSERT_EQ(svg.exit, 0) << svg.err;
    const std::string drawing = readWholeFile(dir.file("g.svg"));
    EXPECT_EQ(drawing.rfind("<?xml", 0), 0u);
    // No --size is given for the SVG, so the expected canvas is 1600 by 900.
    EXPECT_NE(drawing.find("viewBox=\"0 0 1600 900\""), std::string::npos);
    EXPECT_NE(drawing.find("</svg>"), std::string::npos);

    // --data together with --svg is a usage error: exit code 2, and the output file must not be
    // created at all.
    const Finished misuse = slmeter({"report", in, "--data", "--svg", dir.file("x.svg")});
    EXPECT_EQ(misuse.exit, 2);
    EXPECT_FALSE(fileExists(dir.file("x.svg")));
}

}  // namespace
}  // namespace slm::test
