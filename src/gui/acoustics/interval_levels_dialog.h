#pragma once

#include "core/acoustics/interval_levels.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace slm {

class FileCommands;
class SampleTable;

// "Interval levels": one row per clock interval of 1, 5, 15 or 60 minutes that holds samples
// of a table (start, count, Leq, max, min, L10, L90), and "Export CSV..." of those rows.
// The rows are computed when the dialog opens and when the interval changes. GUI thread.
class IntervalLevelsDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kMinutes[] = {1, 5, 15, 60};

    // table and files must outlive the dialog.
    IntervalLevelsDialog(const SampleTable& table, const FileCommands& files, QWidget* parent = nullptr);

    // One of kMinutes.
    void setIntervalMinutes(int minutes);
    int intervalMinutes() const;

    const std::vector<IntervalLevel>& rows() const { return m_rows; }
    QTableWidget* list() const { return m_list; }
    QComboBox* intervalChoice() const { return m_interval; }
    QPushButton* exportButton() const { return m_export; }

public slots:
    // Asks for a file name and writes the rows as CSV; true when written.
    bool exportCsv();

private:
    void recompute();

    const SampleTable& m_table;
    const FileCommands& m_files;
    std::vector<IntervalLevel> m_rows;
    QComboBox* m_interval = nullptr;
    QTableWidget* m_list = nullptr;
    QPushButton* m_export = nullptr;
};

}  // namespace slm
