#pragma once

#include <QAbstractTableModel>

namespace slm {

class SampleTable;

// The data list: columns "ID" (from 1), "Data Time", "Unit", "Value" ("%.2f") over a sample
// table it does not own. The owner reports growth (rowsAppended) and other changes (reset);
// rows are produced on demand, so 40,000 samples cost nothing until shown. GUI thread.
class SampleTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit SampleTableModel(const SampleTable& table, QObject* parent = nullptr);

    // The table grew by its last rows; call after appending.
    void rowsAppended();
    // The table changed otherwise (emptied, replaced).
    void reset();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const SampleTable& m_table;
    int m_rows = 0;
};

}  // namespace slm
