#pragma once

#include "core/samples/group_list.h"
#include "core/settings/graph_colors.h"

#include <QDialog>

#include <optional>

class QTableWidget;

namespace slm {

class AcousticsPanel;
class CursorReadouts;
class FileCommands;
class GraphPanel;
class SampleTable;
class StatisticsReadouts;

// "DATALOGGER": the groups of the logger table (a download, or a file that was opened), one
// row per run of a group number; a double click shows that group's statistics, graph and
// cursor read-outs. Its menu imports a data file, exports, saves or prints the shown group.
// Modeless. Closing it with the close box empties the logger table; Escape only hides it.
// GUI thread.
class DataLoggerWindow : public QDialog {
    Q_OBJECT

public:
    // loggerTable and files belong to the monitoring window and outlive this window.
    DataLoggerWindow(SampleTable& loggerTable, const FileCommands& files, QWidget* parent = nullptr);
    ~DataLoggerWindow() override;

    // Rebuilds the group list from the logger table, shows no group, and shows the window.
    void showTable();
    // Forgets the shown group (the logger table is about to change) and draws the empty graph.
    void clearShownGroup();
    // The graph's colours (taken once, when the window is first built).
    void setColors(const GraphColors& colors);
    // The threshold line's level (dB) on the graph and of the time above it; none when nullopt.
    void setThreshold(std::optional<double> level);

    // Shows the group of the list's row; false when there is no such row.
    bool showGroupAtRow(int row);

    const ShownGroup& shownGroup() const { return m_shown; }
    QTableWidget* groupList() const { return m_list; }
    GraphPanel* graphPanel() const { return m_graphPanel; }
    StatisticsReadouts* statistics() const { return m_stats; }
    CursorReadouts* cursors() const { return m_cursors; }
    AcousticsPanel* acoustics() const { return m_acoustics; }

public slots:
    void importData();
    void exportToExcel();
    void exportCsv();
    void saveSelected();
    void printGraph();
    void printData();

signals:
    void printGraphRequested();
    void printDataRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildGroupList();

    SampleTable& m_loggerTable;
    const FileCommands& m_files;
    ShownGroup m_shown;
    QTableWidget* m_list = nullptr;
    GraphPanel* m_graphPanel = nullptr;
    StatisticsReadouts* m_stats = nullptr;
    CursorReadouts* m_cursors = nullptr;
    AcousticsPanel* m_acoustics = nullptr;
};

}  // namespace slm
