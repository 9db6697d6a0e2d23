/*
 * Prints a data file to PDF, or draws its graph to PNG or SVG, without a display. runReport checks
 * the option combination. It then either hands image output to writeGraphImage or reads the input
 * group, sizes a GraphView to the fixed canvas and lets PrintJob paint the table or graph into an
 * in-memory PDF. Both paths read the input before creating a GuiApplication, which starts an
 * offscreen Qt GUI when no application runs. Both also write the finished bytes with
 * writeFileAtomically, so OUT is replaced only after the whole document is drawn.
 */
#include "cli/commands.h"

#include "cli/arguments.h"
#include "cli/exit_codes.h"
#include "cli/input_file.h"
#include "core/graph/graph_view.h"
#include "gui/files/print_job.h"
#include "gui/graph/graph_image.h"
#include "gui/graph/graph_painter.h"
#include "io/file_io.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <clocale>
#include <cstdio>
#include <memory>

namespace slm::cli {

namespace {

// The graph is printed as a window of this size would show the whole table.
constexpr int kCanvasWidth = 1000;
constexpr int kCanvasHeight = 400;
// At 300 dpi an A4 page is about 2480 by 3508 dots.
constexpr int kPdfResolution = 300;  // dots per inch
constexpr double kPdfMarginMm = 6.35;  // a printer's usual unprintable border
// Graph images: the default size and the limits of --size, in pixels.
constexpr int kImageWidth = 1600;
constexpr int kImageHeight = 900;
constexpr int kImageMinWidth = 200;
constexpr int kImageMinHeight = 120;
constexpr int kImageMaxSide = 8192;

// "WIDTHxHEIGHT" within the limits; nullopt otherwise.
std::optional<QSize> parseImageSize(const std::string& text)
{
    // The separator needs digits on both sides, so an x at either end, or no x at all, is refused;
    // 1600x900x5 fails because the height part holds an x.
    const std::size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == text.size())
        return std::nullopt;
    const auto side = [](const std::string& digits) -> std::optional<int> {
        // At most five digits keeps std::stoi within int range; the limits are checked afterwards,
        // e.g. 1920x1080 passes and 150x100 fails on its width.
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return std::stoi(digits);
    };
    const auto w = side(text.substr(0, x));
    const auto h = side(text.substr(x + 1));
    if (!w || !h || *w < kImageMinWidth || *h < kImageMinHeight || *w > kImageMaxSide || *h > kImageMaxSide)
        return std::nullopt;
    return QSize(*w, *h);
}

// Fonts and painting need a QGuiApplication; a report needs no screen, so it runs on the
// "offscreen" platform unless the user chose one. An application that already runs is used.
class GuiApplication {
public:
    GuiApplication()
    {
        // An existing application of any kind is kept; usable() tells afterwards whether it can
        // paint.
        if (QCoreApplication::instance())
            return;
        // A platform the user set in QT_QPA_PLATFORM wins; otherwise offscreen is used, so no
        // display is needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static, since the application keeps the argc and argv it is given and they must outlive
        // it.
        static int argc = 1;
        static char name[] = "slmeter";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QGuiApplication>(argc, argv);
        // Set after construction, so numbers printed with the C library use a decimal point.
        std::setlocale(LC_NUMERIC, "C");
    }

    // False when a non-GUI core application was already running, because fonts and painting cannot
    // work under it.
    bool usable() const { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

private:
    // Null when an application already existed; otherwise it owns the one made here and destroys
    // it with this object.
    std::unique_ptr<QGuiApplication> m_app;
};

// report --graph --png/--svg: the graph at full scale on a canvas of size pixels.
int writeGraphImage(const std::string& in, const std::string& out, GraphImageFormat format, QSize size)
{
    // The input is read before any GUI application exists, so a bad file fails without starting
    // Qt's GUI.
    const auto shown = readInputGroup("report", in, "draw");
    if (!shown)
        return kExitFile;
    GraphView view;
    // Sizing the view to the image makes the whole run fill the picture at full scale.
    view.fitToCanvas(size.width(), size.height());
    view.prepareRedraw(shown->samples);

    GuiApplication app;
    if (!app.usable())
        return fileProblem("report", "drawing needs a graphical application, and another kind is running");
    GraphPainter painter;
    const GraphColors colors;
    bool timesRead = true;
    // An empty result means drawing failed; timesRead is cleared when some time labels could not
    // be read.
    const QByteArray bytes = encodeGraphImage(
        format, size, size, [&](QPainter& p) {
            p.setFont(graphFont());  // as the window's graph
            return painter.paint(p, view, shown->samples, colors);
        }, &timesRead);
    if (bytes.isEmpty())
        return fileProblem("report", out + ": the image could not be drawn.");
    // A time-label problem is only a warning: the image is still written.
    if (!timesRead)
        std::fprintf(stderr, "slmeter report: %s: Time Format is wrong! Some time labels are left out.\n", in.c_str());
    const FileWriteResult written
        = writeFileAtomically(out, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!written.ok())
        return fileProblem("report", written.error);
    return kExitOk;
}

}  // namespace

const CommandHelp& reportHelp()
{
    static const CommandHelp help{
        .name = "report",
        .synopsis = "IN.txt (--data --pdf OUT.pdf | --graph (--pdf OUT.pdf | --png OUT.png | --svg OUT.svg) [--size WxH])",
        .summary = "print a data file's table or graph to PDF, or the graph to PNG or SVG",
        .description = "Reads the data file IN.txt (text or CSV) as File > Open does and prints its data table "
                       "(paginated, with the statistics) or its graph (the whole run at full scale) to OUT.pdf, "
                       "A4 at 300 dpi, as the print commands of the desktop program do; or draws the graph as "
                       "the monitoring window shows it into a PNG image or an SVG drawing of WxH pixels "
                       "(1600x900 unless --size is given). Needs no display.",
        .options = {
            {.name = "--data", .text = "print the data table"},
            {.name = "--graph", .text = "print or draw the graph"},
            {.name = "--pdf", .value = "OUT.pdf", .text = "the PDF file to write", .completion = Completion::Files},
            {.name = "--png", .value = "OUT.png", .text = "the graph as a PNG image (with --graph)",
             .completion = Completion::Files},
            {.name = "--svg", .value = "OUT.svg", .text = "the graph as an SVG drawing (with --graph)",
             .completion = Completion::Files},
            {.name = "--size", .value = "WxH",
             .text = "the image's width and height in pixels, 200x120 to 8192x8192 (with --png or --svg; default 1600x900)"},
        },
        .operands = Completion::Files,
    };
    return help;
}

// slmeter report IN.txt (--data | --graph) --pdf OUT.pdf: reads IN as the Open command does
// (one group, ID 0) and prints its data table or its graph page, the whole table at full
// scale, to a PDF (A4, 300 dpi). --graph --png/--svg OUT [--size WxH] draws the graph at full
// scale on a canvas of that size instead. OUT is replaced only by a complete document.
int runReport(const std::vector<std::string>& words)
{
    std::string problem;
    const auto args = Arguments::parse(words, reportHelp(), &problem);
    if (!args)
        return usageError("report", problem);
    if (const std::string input = checkSingleInput(*args); !input.empty())
        return usageError("report", input);
    const bool data = args->has("--data");
    // Equal flags mean that both or neither was given, and each is a usage error.
    if (data == args->has("--graph"))
        return usageError("report", "give one of --data and --graph");
    const int outputs = int(args->has("--pdf")) + int(args->has("--png")) + int(args->has("--svg"));
    // Checked before the count, so --data given with --pdf and --png is told which options belong
    // to --graph.
    if (data && (args->has("--png") || args->has("--svg") || args->has("--size")))
        return usageError("report", "--png, --svg and --size go only with --graph");
    // Exactly one of --pdf, --png and --svg is needed; with --data, only --pdf can remain after
    // the check above.
    if (outputs != 1)
        return usageError("report", data ? "--pdf OUT.pdf is required" : "give one of --pdf, --png and --svg");
    if (args->has("--pdf") && args->has("--size"))
        return usageError("report", "--size goes only with --png or --svg");
    // 1600x900 unless --size replaces it; the PDF path never reads it, since --size with --pdf was
    // refused.
    QSize imageSize(kImageWidth, kImageHeight);
    if (const auto size = args->value("--size")) {
        const auto parsed = parseImageSize(*size);
        if (!parsed)
            return usageError("report", "--size must be WIDTHxHEIGHT in pixels, 200x120 to 8192x8192, not \"" + *size + "\"");
        imageSize = *parsed;
    }
    const std::string& in = args->positional().front();
    // With no --pdf the output is an image, and whichever of --png and --svg was given picks both
    // the path and the format.
    if (!args->has("--pdf"))
        return writeGraphImage(in, args->has("--png") ? *args->value("--png") : *args->value("--svg"),
                               args->has("--png") ? GraphImageFormat::Png : GraphImageFormat::Svg, imageSize);
    const auto out = args->value("--pdf");

    const auto shown = readInputGroup("report", in, "print");
    if (!shown)
        return kExitFile;
    const ShownGroup& group = *shown;
    GraphView view;
    // The PDF graph uses this fixed canvas rather than --size, which was refused with --pdf.
    view.fitToCanvas(kCanvasWidth, kCanvasHeight);
    view.prepareRedraw(group.samples);

    GuiApplication app;
    if (!app.usable())
        return fileProblem("report", "printing needs a graphical application, and another kind is running");

    // The PDF is built in memory, so OUT is touched only after the document is complete.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    PrintOutcome outcome;
    {
        QPdfWriter writer(&pdf);
        writer.setTitle("Sound Level Meter");
        writer.setCreator("slmeter");
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(kPdfMarginMm, kPdfMarginMm, kPdfMarginMm, kPdfMarginMm),
                                         QPageLayout::Millimeter));
        const PrintJob job;
        outcome = data ? job.printData(writer, group.samples, group.stats)
                       : job.printGraph(writer, view, group.samples, group.stats);
    }
    pdf.close();
    // A document that could not be drawn is reported as a file problem, and nothing is written.
    if (!outcome.printed)
        return fileProblem("report", *out + ": the document could not be drawn.");
    // As on the image path, wrong time labels only warn; the PDF is still written.
    if (outcome.timeFormatWrong)
        std::fprintf(stderr, "slmeter report: %s: Time Format is wrong! Some time labels are left out.\n", in.c_str());

    const QByteArray& bytes = pdf.data();
    const FileWriteResult written
        = writeFileAtomically(*out, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!written.ok())
        return fileProblem("report", written.error);
    return kExitOk;
}

}  // namespace slm::cli
