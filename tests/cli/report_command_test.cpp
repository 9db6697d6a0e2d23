/*
 * Tests the report subcommand in this process. Data tables and graph pages are written as PDF and
 * read back to text with pdftotext through the pdf_text helpers; those tests skip when pdftotext
 * is missing. Graph images are written as PNG or SVG and checked for their size and for blue curve
 * pixels or a blue stroke. Text checks compare whole lines after test::foldedLines, so a layout
 * change that moves words between lines makes them fail. Failure cases check kExitFile or
 * kExitUsage, an unchanged earlier document and an empty folder.
 */
#include "cli/command_test_support.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "support/pdf_text.h"

#include <QImage>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace slm::cli {
namespace {

namespace fs = std::filesystem;

using test::contentOf;
using test::fixture;
using test::Outcome;

// True only when some folded line of the page equals line exactly; a line that merely contains it
// does not count.
bool hasLine(const std::string& page, const std::string& line)
{
    const auto lines = test::foldedLines(page);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ReportCommand : public test::CommandTest {
protected:
    ReportCommand() : CommandTest("out.pdf") {}

    static Outcome report(const std::vector<std::string>& words) { return test::runCaptured(runReport, words); }

    // Returns the page texts of m_out. An unreadable PDF records a failure and yields no pages, so
    // the later page-count checks fail instead of indexing an empty vector.
    std::vector<std::string> pdfText()
    {
        const auto pages = test::pdfPages(m_out);
        EXPECT_TRUE(pages.has_value()) << "not a readable PDF: " << m_out;
        return pages.value_or(std::vector<std::string>{});
    }
};

TEST_F(ReportCommand, DataTableOfAFileIsOnePagePdf)
{
    // Skips rather than fails where pdftotext is not installed, because the PDF text cannot be
    // read there.
    if (!test::havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const Outcome o = report({fixture("data_file_good.txt"), "--data", "--pdf", m_out});
    ASSERT_EQ(o.exitCode, kExitOk) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.find("slmeter report"), std::string::npos) << o.err;
    const auto pages = pdfText();
    ASSERT_EQ(pages.size(), 1u);
    // The table must list rows 1, 2 and 3, one for each sample of the fixture.
    EXPECT_EQ(test::dataRowNumbers(pages[0]), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(hasLine(pages[0], "3 08-12-2026,14:05:11 dBC 9.50"));
    EXPECT_TRUE(hasLine(pages[0], "MaxNUM 88.50 08-12-2026,14:05:10"));
    // Pages are footed "Page -N-", so a one-page document carries Page -1-.
    EXPECT_NE(pages[0].find("Page -1-"), std::string::npos);
    // Only the finished document is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(ReportCommand, LongFileSpansPagesWithEveryRowOnce)
{
    if (!test::havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const std::string in = (m_dir / "long.txt").string();
    {
        std::ofstream f(in, std::ios::binary);
        f << "TQ710 Sound Level Meter SamplingRate:1.0;\r\n";
        for (int i = 0; i < 300; ++i) {
            char line[64];
            // There are 300 one-second samples: i / 60 gives the minute and i % 60 the second, so
            // i = 125 is 10:02:05. Levels cycle from 50 to 86 through i % 37.
            std::snprintf(line, sizeof line, "09-12-2026,10:%02d:%02d, %5.2f, dBA\r\n", i / 60, i % 60, 50.0 + i % 37);
            f << line;
        }
    }
    const Outcome o = report({in, "--pdf", m_out, "--data"});
    ASSERT_EQ(o.exitCode, kExitOk) << o.err;
    const auto pages = pdfText();
    // 300 rows must need at least three pages, and every row must appear exactly once, in order,
    // across them.
    ASSERT_GE(pages.size(), 3u);
    std::vector<int> rows;
    for (const std::string& page : pages) {
        const auto onPage = test::dataRowNumbers(page);
        rows.insert(rows.end(), onPage.begin(), onPage.end());
    }
    ASSERT_EQ(rows.size(), 300u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(rows[static_cast<std::size_t>(i)], i + 1);
    // The last page's footer carries the page count, for example Page -3- when there are three
    // pages.
    const std::string last = "Page -" + std::to_string(pages.size()) + "-";
    EXPECT_NE(pages.back().find(last), std::string::npos) << last;
}

TEST_F(ReportCommand, GraphPageShowsTheWholeTable)
{
    if (!test::havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // --graph comes before the input here, so the kind and the input must be accepted in either
    // order.
    const Outcome o = report({"--graph", fixture("data_file_good.txt"), "--pdf", m_out});
    ASSERT_EQ(o.exitCode, kExitOk) << o.err;
    EXPECT_EQ(o.out, "");
    const auto pages = pdfText();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(hasLine(pages[0], "Standard Sound Level Meter RealTime Graph"));
    // Three samples at 0.5 s on a span of 20 positions: sample 0's time, then 4 positions
    // (2 s) per tick.
    EXPECT_TRUE(hasLine(pages[0], "14:05:09 14:05:11 14:05:13 14:05:15 14:05:17 14:05:19"));
    EXPECT_TRUE(hasLine(pages[0], "StartTime 08-12-2026,14:05:09"));
    EXPECT_TRUE(hasLine(pages[0], "MinNUM 9.50 08-12-2026,14:05:11"));
    EXPECT_TRUE(hasLine(pages[0], "SampleRate 0.50"));
    EXPECT_TRUE(hasLine(pages[0], "Average 53.47"));
}

TEST_F(ReportCommand, BothPagesCarryTheAcousticFigures)
{
    if (!test::havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // 60, 80, 60, 80 dBA every 0.5 s: LAeq = 10·log10((10^6 + 10^8) / 2) = 77.03; sorted 60 60 80 80:
    // L10 (h = 2.7) 80, L50 (h = 1.5) 70, L90 (h = 0.3) 60; SEL = 77.03 + 10·log10(4 × 0.5) = 80.04.
    const std::string in = (m_dir / "two.txt").string();
    // Four samples share only two timestamps, two per second at a sampling rate of 0.5 s.
    std::ofstream(in, std::ios::binary) << "TQ710 Sound Level Meter SamplingRate:0.5;\r\n"
                                           "09-12-2026,10:00:00, 60.00, dBA\r\n09-12-2026,10:00:00, 80.00, dBA\r\n"
                                           "09-12-2026,10:00:01, 60.00, dBA\r\n09-12-2026,10:00:01, 80.00, dBA\r\n";
    // The figures line must read the same on the data page and on the graph page.
    for (const char* kind : {"--data", "--graph"}) {
        SCOPED_TRACE(kind);
        const Outcome o = report({in, kind, "--pdf", m_out});
        ASSERT_EQ(o.exitCode, kExitOk) << o.err;
        const auto pages = pdfText();
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_TRUE(hasLine(pages[0], "LAeq 77.03 dB L10 80.00 L50 70.00 L90 60.00 SEL 80.04 dB")) << pages[0];
    }
}

TEST_F(ReportCommand, FileProblemsExitWithFourAndWriteNothing)
{
    const std::string missing = (m_dir / "missing.txt").string();
    const std::string noFolder = (m_dir / "no/such/out.pdf").string();
    const struct {
        const char* name;
        std::string input;
        std::string output;
        std::string message;
    } cases[] = {
        {"WrongHeader", fixture("data_file_wrong_header.txt"), m_out,
         fixture("data_file_wrong_header.txt") + ": Data Format is wrong!"},
        {"BadLine", fixture("data_file_bad_line.txt"), m_out,
         fixture("data_file_bad_line.txt") + ": Line 4: \"08-12-2026,25:05:11\" is not a valid time"},
        {"NoSamples", fixture("data_file_header_only.txt"), m_out,
         fixture("data_file_header_only.txt") + ": the file holds no samples"},
        {"MissingInput", missing, m_out, "Cannot read " + missing + ": No such file or directory."},
        {"UnwritableOutput", fixture("data_file_good.txt"), noFolder,
         "Cannot write " + noFolder + ": No such file or directory."},
    };
    for (const auto& c : cases) {
        // Every case runs once per kind, so both kinds must reject the same inputs with the same
        // message after "slmeter report: ".
        for (const char* kind : {"--data", "--graph"}) {
            SCOPED_TRACE(testing::Message() << c.name << " " << kind);
            const Outcome o = report({c.input, kind, "--pdf", c.output});
            EXPECT_EQ(o.exitCode, kExitFile);
            EXPECT_EQ(o.out, "");
            EXPECT_NE(o.err.find("slmeter report: " + c.message), std::string::npos) << o.err;
            EXPECT_FALSE(fs::exists(c.output));
            // An empty folder means that neither the PDF nor any temporary file was left behind.
            EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 0);
        }
    }
}

// Pixels of the curve's colour (the default blue) inside the plot, whose margins are 45 px left
// and right, 10 px on top and 20 px below.
int curvePixelsInPlot(const QImage& image)
{
    int count = 0;
    // Only the area inside the margins is walked, and only exact pure-blue pixels count. Axes and
    // labels outside that area add nothing, and neither do antialiased edges of the curve.
    for (int y = 10; y < image.height() - 20; ++y)
        for (int x = 45; x < image.width() - 45; ++x)
            count += image.pixelColor(x, y) == QColor(0, 0, 255) ? 1 : 0;
    return count;
}

TEST_F(ReportCommand, GraphPngHasTheSizeAndShowsTheCurve)
{
    const std::string png = (m_dir / "graph.png").string();
    const struct {
        std::vector<std::string> size;
        int width;
        int height;
    } cases[] = {{{}, 1600, 900}, {{"--size", "640x360"}, 640, 360}, {{"--size", "200x120"}, 200, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // The input is the CSV fixture, so the graph must also draw from CSV input.
        std::vector<std::string> words{fixture("data_file_good.csv"), "--graph", "--png", png};
        words.insert(words.end(), c.size.begin(), c.size.end());
        const Outcome o = report(words);
        ASSERT_EQ(o.exitCode, kExitOk) << o.err;
        EXPECT_EQ(o.err.find("slmeter report"), std::string::npos) << o.err;
        QImage image;
        // Loading with the PNG format named checks that the file really is a PNG, not just a file
        // named .png.
        ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
        EXPECT_EQ(image.size(), QSize(c.width, c.height));
        EXPECT_GT(curvePixelsInPlot(image), 0);
    }
}

TEST_F(ReportCommand, GraphSvgIsAWellFormedDrawingOfTheSizeWithTheCurve)
{
    const std::string svg = (m_dir / "graph.svg").string();
    const Outcome o = report({fixture("data_file_good.txt"), "--graph", "--svg", svg, "--size", "800x450"});
    ASSERT_EQ(o.exitCode, kExitOk) << o.err;
    QXmlStreamReader xml(QByteArray::fromStdString(contentOf(svg)));
    QString viewBox;
    bool blueStroke = false;
    int texts = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // viewBox is taken from the svg root. Every start element is checked for a blue stroke,
        // and text elements are counted.
        if (xml.name() == u"svg")
            viewBox = xml.attributes().value("viewBox").toString();
        blueStroke = blueStroke || xml.attributes().value("stroke") == u"#0000ff";
        texts += xml.name() == u"text" ? 1 : 0;
    }
    // Checking hasError after the loop catches malformed XML that ended the reading early.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // --size 800x450 must give a drawing coordinate space of exactly that size.
    EXPECT_EQ(viewBox, "0 0 800 450");
    EXPECT_TRUE(blueStroke);
    EXPECT_GE(texts, 11);  // the level labels at least
}

TEST_F(ReportCommand, FailureLeavesAnEarlierDocumentAsItWas)
{
    std::ofstream(m_out) << "earlier report";
    // A bad input must leave the earlier file at m_out unchanged, byte for byte.
    const Outcome o = report({fixture("data_file_bad_line.txt"), "--graph", "--pdf", m_out});
    EXPECT_EQ(o.exitCode, kExitFile);
    EXPECT_EQ(contentOf(m_out), "earlier report");
}

TEST_F(ReportCommand, UsageErrorsExitWithTwoAndShowTheUsage)
{
    const std::string in = fixture("data_file_good.txt");
    // --size is accepted only with --graph to PNG or SVG, and only as WxH within limits. 199x120
    // and 8193x100 are both rejected, so widths start at 200 and stop at or below 8192.
    const struct {
        const char* name;
        std::vector<std::string> words;
    } cases[] = {
        {"Nothing", {}},
        {"NoKind", {in, "--pdf", m_out}},
        {"BothKinds", {in, "--data", "--graph", "--pdf", m_out}},
        {"NoOutput", {in, "--data"}},
        {"NoInput", {"--data", "--pdf", m_out}},
        {"OptionWithoutValue", {in, "--data", "--pdf"}},
        {"TwoInputs", {in, in, "--data", "--pdf", m_out}},
        {"UnknownOption", {in, "--data", "--pdf", m_out, "--xls", "x.xls"}},
        {"PngWithData", {in, "--data", "--png", m_out}},
        {"SizeWithData", {in, "--data", "--pdf", m_out, "--size", "800x600"}},
        {"SizeWithPdf", {in, "--graph", "--pdf", m_out, "--size", "800x600"}},
        {"PngAndSvg", {in, "--graph", "--png", m_out, "--svg", m_out}},
        {"PdfAndPng", {in, "--graph", "--pdf", m_out, "--png", m_out}},
        {"SizeWithoutX", {in, "--graph", "--png", m_out, "--size", "800"}},
        {"SizeTooSmall", {in, "--graph", "--png", m_out, "--size", "199x120"}},
        {"SizeTooLarge", {in, "--graph", "--png", m_out, "--size", "8193x100"}},
        {"SizeNotANumber", {in, "--graph", "--svg", m_out, "--size", "-800x600"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = report(c.words);
        EXPECT_EQ(o.exitCode, kExitUsage);
        EXPECT_EQ(o.err.rfind("slmeter report: ", 0), 0u) << o.err;
        EXPECT_NE(o.err.find("usage:"), std::string::npos);
        // m_out is never created before these runs, so its absence shows that no usage error wrote
        // output, not even the cases that name m_out twice.
        EXPECT_FALSE(fs::exists(m_out));
    }
}

}  // namespace
}  // namespace slm::cli
