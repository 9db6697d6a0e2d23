/*
 * Runs the print jobs for a graph's data and picture. print builds a fresh printer from the last
 * job's settings and lets the chooser, by default QPrintDialog, edit it. It keeps that printer for
 * the next job, then calls the draw function with the chosen page range. PDF output to a file is
 * drawn into a memory buffer and written atomically only when pages were drawn; printer output is
 * drawn directly and its state is checked afterwards. Every failure, and a range holding no page,
 * ends in a single message box, and the returned PrintOutcome tells whether anything was printed.
 */
#include "gui/files/print_command.h"

#include "core/samples/sample_table.h"
#include "gui/program_name.h"
#include "io/file_io.h"

#include <QApplication>
#include <QBuffer>
#include <QMessageBox>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

namespace slm {

namespace {

// The document name the print queue shows.
constexpr const char* kDocumentName = "Sound Level Meter";

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

bool standardChooser(QPrinter& printer, QWidget* parent, int lastPage)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    // When the last page is unknown, the offered range runs up to 9999: printData passes 0 and
    // gets 1 to 9999, while printGraph passes 1 and gets 1 to 1.
    dialog.setMinMax(1, lastPage > 0 ? lastPage : 9999);
    return dialog.exec() == QDialog::Accepted;
}

// A new printer with what the user chose last time (none: the defaults). The page range is
// chosen anew for each job.
std::unique_ptr<QPrinter> freshPrinter(const QPrinter* last)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The document name is set on each fresh printer, because it is not among the settings copied
    // from the last one.
    printer->setDocName(kDocumentName);
    if (!last)
        return printer;
    // An empty printer name is not copied, so the new printer keeps its default target.
    if (!last->printerName().isEmpty())
        printer->setPrinterName(last->printerName());
    printer->setOutputFormat(last->outputFormat());
    printer->setOutputFileName(last->outputFileName());
    // Page ranges are not copied, so each dialog starts with the full range.
    printer->setPageLayout(last->pageLayout());
    printer->setCopyCount(last->copyCount());
    printer->setCollateCopies(last->collateCopies());
    printer->setColorMode(last->colorMode());
    printer->setDuplex(last->duplex());
    printer->setPageOrder(last->pageOrder());
    return printer;
}

QString targetName(const QPrinter& printer)
{
    // When a file name is set, it is the target named in messages; otherwise the printer's name is
    // used.
    return printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
}

}  // namespace

PrintCommand::PrintCommand(QObject* parent) : QObject(parent), m_chooser(standardChooser) {}

PrintCommand::~PrintCommand() = default;

PrintCommand* PrintCommand::of(QWidget* graph)
{
    // Only direct children are searched, so a print command belonging to a nested widget is not
    // taken for this graph's; a new one is parented to graph and lives as long as it does.
    if (auto* existing = graph->findChild<PrintCommand*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new PrintCommand(graph);
}

void PrintCommand::setPrinterChooser(PrinterChooser chooser)
{
    // An empty chooser restores the standard dialog, so m_chooser is always callable.
    m_chooser = chooser ? std::move(chooser) : PrinterChooser(standardChooser);
}

void PrintCommand::setClock(std::function<WallSeconds()> now) { m_now = std::move(now); }

PrintOutcome PrintCommand::print(QWidget* parent, int lastPage, const Draw& draw)
{
    std::unique_ptr<QPrinter> printer = freshPrinter(m_last.get());
    const bool chosen = m_chooser(*printer, parent, lastPage);
    // The printer is kept before the answer is checked, so the next dialog shows this one's
    // choices even after a cancel.
    m_last = std::move(printer);
    if (!chosen)
        return {};
    QPrinter& p = *m_last;
    const QString target = targetName(p);
    const QPageRanges pages = p.pageRanges();

    PrintOutcome outcome;
    QString error;
    {
        WaitCursor wait;
        // Only PDF output to a named file goes through the memory buffer; everything else is drawn
        // straight onto the printer.
        if (p.outputFormat() == QPrinter::PdfFormat && !p.outputFileName().isEmpty()) {
            // Drawn in memory first: the file is written only once the whole document is there,
            // with every write and the flush to disk checked.
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            {
                // Scoped so the writer is gone before the buffer's bytes are taken.
                QPdfWriter writer(&buffer);
                writer.setResolution(p.resolution());
                writer.setPageLayout(p.pageLayout());
                writer.setTitle(p.docName());
                writer.setCreator(p.creator());
                outcome = draw(writer, pages);
            }
            // Nothing is written when drawing failed or no page fell in the range, so an earlier
            // file stays as it was.
            if (outcome.printed && outcome.pages > 0) {
                const FileWriteResult written = writeFileAtomically(target.toStdString(), buffer.data().toStdString());
                if (!written.ok()) {
                    error = QString::fromStdString(written.error);
                    outcome.printed = false;
                }
            }
        } else {
            outcome = draw(p, pages);
            // The drawing can succeed while the printer still ends in its error state; that case
            // counts as a failure.
            if (outcome.printed && p.printerState() == QPrinter::Error) {
                error = QString("The printer %1 reported an error; the printout may be incomplete.").arg(target);
                outcome.printed = false;
            }
        }
    }
    // A write or printer error already recorded is kept. Otherwise a failed draw reads "could not
    // be finished" if any page was drawn, and "could not be started" if none was.
    if (error.isEmpty() && !outcome.printed)
        error = outcome.pages > 0 ? QString("The printout to %1 could not be finished.").arg(target)
                                  : QString("The printout could not be started on %1.").arg(target);
    else if (error.isEmpty() && outcome.pages == 0) {
        // The drawing succeeded but produced zero pages, meaning the chosen range held no page of
        // the printout; this is reported as not printed.
        error = QString("The chosen pages hold no page of this printout; nothing was printed to %1.").arg(target);
        outcome.printed = false;
    }
    if (!error.isEmpty())
        QMessageBox::critical(parent, "ERROR", error);
    return outcome;
}

PrintOutcome PrintCommand::printData(QWidget* parent, const SampleTable& samples, const SampleStatistics& stats,
                                     std::optional<double> threshold)
{
    // Empty data opens no dialog and returns a default outcome.
    if (samples.empty())
        return {};
    return print(parent, 0, [&](QPagedPaintDevice& device, const QPageRanges& pages) {
        // A new PrintJob is made for each call, with the command's clock, which may be empty.
        return PrintJob(m_now).printData(device, samples, stats, threshold, pages);
    });
}

PrintOutcome PrintCommand::printGraph(QWidget* parent, const GraphView& view, const SampleTable& table,
                                      const SampleStatistics& stats, std::optional<double> threshold)
{
    if (table.empty())
        return {};
    const PrintOutcome outcome = print(parent, 1, [&](QPagedPaintDevice& device, const QPageRanges& pages) {
        return PrintJob(m_now).printGraph(device, view, table, stats, threshold, pages);
    });
    // The time-format note appears only after a successful graph printout, in a plain box
    // captioned with the program name.
    if (outcome.printed && outcome.timeFormatWrong) {
        QMessageBox box(QMessageBox::NoIcon, QString(kProgramName), QStringLiteral("Time Format is wrong!"),
                        QMessageBox::Ok, parent);
        box.exec();
    }
    return outcome;
}

}  // namespace slm
