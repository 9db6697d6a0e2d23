#include "cli/commands.h"

#include "cli/arguments.h"
#include "cli/exit_codes.h"
#include "cli/input_file.h"
#include "core/graph/graph_view.h"
#include "gui/files/print_job.h"
#include "io/file_io.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include <clocale>
#include <cstdio>
#include <memory>

namespace slm::cli {

namespace {

// The graph is printed as a window of this size would show the whole table.
constexpr int kCanvasWidth = 1000;
constexpr int kCanvasHeight = 400;
constexpr int kPdfResolution = 300;  // dots per inch
constexpr double kPdfMarginMm = 6.35;  // a printer's usual unprintable border

// Fonts and painting need a QGuiApplication; a report needs no screen, so it runs on the
// "offscreen" platform unless the user chose one. An application that already runs is used.
class GuiApplication {
public:
    GuiApplication()
    {
        if (QCoreApplication::instance())
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "slmeter";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QGuiApplication>(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
    }

    bool usable() const { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

private:
    std::unique_ptr<QGuiApplication> m_app;
};

}  // namespace

const CommandHelp& reportHelp()
{
    static const CommandHelp help{
        .name = "report",
        .synopsis = "IN.txt (--data|--graph) --pdf OUT.pdf",
        .summary = "print a data file's table or graph to PDF",
        .description = "Reads the text data file IN.txt as File > Open does and prints its data table "
                       "(paginated, with the statistics) or its graph (the whole run at full scale) to OUT.pdf, "
                       "A4 at 300 dpi, as the print commands of the desktop program do. Needs no display.",
        .options = {
            {.name = "--data", .text = "print the data table"},
            {.name = "--graph", .text = "print the graph"},
            {.name = "--pdf", .value = "OUT.pdf", .text = "the PDF file to write", .completion = Completion::Files},
        },
        .operands = Completion::Files,
    };
    return help;
}

// slmeter report IN.txt (--data | --graph) --pdf OUT.pdf: reads IN as the Open command does
// (one group, ID 0) and prints its data table or its graph page, the whole table at full
// scale, to a PDF (A4, 300 dpi). OUT is replaced only by a complete document.
int runReport(const std::vector<std::string>& words)
{
    std::string problem;
    const auto args = Arguments::parse(words, reportHelp(), &problem);
    if (!args)
        return usageError("report", problem);
    if (const std::string input = checkSingleInput(*args); !input.empty())
        return usageError("report", input);
    const bool data = args->has("--data");
    if (data == args->has("--graph"))
        return usageError("report", "give one of --data and --graph");
    const auto out = args->value("--pdf");
    if (!out)
        return usageError("report", "--pdf OUT.pdf is required");
    const std::string& in = args->positional().front();

    const auto shown = readInputGroup("report", in, "print");
    if (!shown)
        return kExitFile;
    const ShownGroup& group = *shown;
    GraphView view;
    view.fitToCanvas(kCanvasWidth, kCanvasHeight);
    view.prepareRedraw(group.samples);

    GuiApplication app;
    if (!app.usable())
        return fileProblem("report", "printing needs a graphical application, and another kind is running");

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
    if (!outcome.printed)
        return fileProblem("report", *out + ": the document could not be drawn.");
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
