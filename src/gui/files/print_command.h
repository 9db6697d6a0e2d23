#pragma once

#include "core/common/local_time.h"
#include "gui/files/print_job.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace slm {

class GraphView;
class SampleTable;
struct SampleStatistics;

// The "Print Graph" and "Print Data" commands of a window's graph: the print dialog (on Linux
// it also offers printing to a PDF file), the wait cursor, and a PrintJob on the chosen
// printer. One per graph, a child of it, made at the first print (of()); the printer and its
// settings stay with the graph, so the dialog opens with the last choice. GUI thread.
class PrintCommand : public QObject {
    Q_OBJECT

public:
    // Shows the print dialog for printer; true when the user chose to print.
    using PrinterChooser = std::function<bool(QPrinter& printer, QWidget* parent)>;

    explicit PrintCommand(QObject* parent = nullptr);
    ~PrintCommand() override;

    // The print command of graph, made as its child on first use.
    static PrintCommand* of(QWidget* graph);

    // Tests put their own dialog in; the standard one is QPrintDialog.
    void setPrinterChooser(PrinterChooser chooser);
    void setClock(std::function<WallSeconds()> now);

    // Nothing happens for an empty table (no dialog). Cancel prints nothing. A printer that
    // cannot be started is reported in a message box; "Time Format is wrong!" follows a graph
    // printout whose time labels could not all be made. Returns what was printed.
    // threshold: the level of the time above it in the acoustics line (and of the graph
    // page's threshold line); none when nullopt.
    PrintOutcome printData(QWidget* parent, const SampleTable& samples, const SampleStatistics& stats,
                           std::optional<double> threshold = std::nullopt);
    PrintOutcome printGraph(QWidget* parent, const GraphView& view, const SampleTable& table, const SampleStatistics& stats,
                            std::optional<double> threshold = std::nullopt);

private:
    bool choosePrinter(QWidget* parent);
    void reportFailure(QWidget* parent) const;

    std::unique_ptr<QPrinter> m_printer;
    PrinterChooser m_chooser;
    std::function<WallSeconds()> m_now;
};

}  // namespace slm
