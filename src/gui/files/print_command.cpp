#include "gui/files/print_command.h"

#include "core/samples/sample_table.h"

#include <QApplication>
#include <QMessageBox>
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

bool standardChooser(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

PrintCommand::PrintCommand(QObject* parent) : QObject(parent), m_chooser(standardChooser) {}

PrintCommand::~PrintCommand() = default;

PrintCommand* PrintCommand::of(QWidget* graph)
{
    if (auto* existing = graph->findChild<PrintCommand*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new PrintCommand(graph);
}

void PrintCommand::setPrinterChooser(PrinterChooser chooser)
{
    m_chooser = chooser ? std::move(chooser) : PrinterChooser(standardChooser);
}

void PrintCommand::setClock(std::function<WallSeconds()> now) { m_now = std::move(now); }

bool PrintCommand::choosePrinter(QWidget* parent)
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setDocName(kDocumentName);
    }
    return m_chooser(*m_printer, parent);
}

void PrintCommand::reportFailure(QWidget* parent) const
{
    const QString target = m_printer->outputFileName().isEmpty() ? m_printer->printerName() : m_printer->outputFileName();
    QMessageBox::warning(parent, QGuiApplication::applicationDisplayName(),
                         QString("The printout could not be started on %1.").arg(target));
}

PrintOutcome PrintCommand::printData(QWidget* parent, const SampleTable& samples, const SampleStatistics& stats,
                                     std::optional<double> threshold)
{
    if (samples.empty() || !choosePrinter(parent))
        return {};
    PrintOutcome outcome;
    {
        WaitCursor wait;
        outcome = PrintJob(m_now).printData(*m_printer, samples, stats, threshold);
    }
    if (!outcome.printed)
        reportFailure(parent);
    return outcome;
}

PrintOutcome PrintCommand::printGraph(QWidget* parent, const GraphView& view, const SampleTable& table,
                                      const SampleStatistics& stats, std::optional<double> threshold)
{
    if (table.empty() || !choosePrinter(parent))
        return {};
    PrintOutcome outcome;
    {
        WaitCursor wait;
        outcome = PrintJob(m_now).printGraph(*m_printer, view, table, stats, threshold);
    }
    if (!outcome.printed)
        reportFailure(parent);
    else if (outcome.timeFormatWrong) {
        QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), QStringLiteral("Time Format is wrong!"),
                        QMessageBox::Ok, parent);
        box.exec();
    }
    return outcome;
}

}  // namespace slm
