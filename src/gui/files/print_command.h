#pragma once

#include "core/common/local_time.h"
#include "gui/files/print_job.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace slm {

class GraphView;
class SampleTable;
struct SampleStatistics;

// The "Print Graph" and "Print Data" commands of a window's graph: the print dialog (on Linux
// it also offers printing to a PDF file), the wait cursor, and a PrintJob on the chosen
// printer. One per graph, a child of it, made at the first print (of()). Each job gets a
// fresh printer that starts with the settings of the last one, so the dialog opens with the
// last choice. A PDF file is drawn in memory and then replaced atomically (writeFileAtomically):
// a failed job leaves an earlier file as it was. The dialog's page range is honoured
// ("Page -n-" footers keep their numbers). GUI thread.
class PrintCommand : public QObject {
    Q_OBJECT

public:
    // Shows the print dialog for printer; true when the user chose to print. lastPage: the
    // printout's last page when it is known (the range offered), 0 when not.
    using PrinterChooser = std::function<bool(QPrinter& printer, QWidget* parent, int lastPage)>;

    explicit PrintCommand(QObject* parent = nullptr);
    ~PrintCommand() override;

    // The print command of graph, made as its child on first use.
    static PrintCommand* of(QWidget* graph);

    // Tests put their own dialog in; the standard one is QPrintDialog.
    void setPrinterChooser(PrinterChooser chooser);
    void setClock(std::function<WallSeconds()> now);

    // Nothing happens for an empty table (no dialog). Cancel prints nothing. A printer that
    // cannot be started, a PDF file that cannot be written (named, with the reason), a printer
    // reporting an error after the job and a page range without a page of the printout are
    // reported in a message box ("ERROR"); outcome.printed is then false. "Time Format is
    // wrong!" follows a graph printout whose time labels could not all be made.
    // threshold: the level of the time above it in the acoustics line (and of the graph
    // page's threshold line); none when nullopt.
    PrintOutcome printData(QWidget* parent, const SampleTable& samples, const SampleStatistics& stats,
                           std::optional<double> threshold = std::nullopt);
    PrintOutcome printGraph(QWidget* parent, const GraphView& view, const SampleTable& table, const SampleStatistics& stats,
                            std::optional<double> threshold = std::nullopt);

private:
    using Draw = std::function<PrintOutcome(QPagedPaintDevice& device, const QPageRanges& pages)>;
    PrintOutcome print(QWidget* parent, int lastPage, const Draw& draw);

    std::unique_ptr<QPrinter> m_last;  // the last job's printer: only its settings are used again
    PrinterChooser m_chooser;
    std::function<WallSeconds()> m_now;
};

}  // namespace slm
