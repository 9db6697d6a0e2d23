/*
 * Presents a sample table it does not own as a four-column list model. m_rows is the row count the
 * attached views were last told about. rowsAppended compares it with the table's size, data reads
 * samples on demand, and rows at or beyond m_rows are never read.
 */
#include "gui/run/sample_table_model.h"

#include "core/samples/sample_table.h"
#include "gui/run/readouts.h"

namespace slm {

SampleTableModel::SampleTableModel(const SampleTable& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_rows(static_cast<int>(table.size()))
{
}

void SampleTableModel::rowsAppended()
{
    const int size = static_cast<int>(m_table.size());
    // A table that did not grow, whether it shrank or stayed the same size, gets a full reset. For
    // example, with m_rows at 100, a size of 100 or 40 resets, while 105 inserts rows 100 to 104.
    if (size <= m_rows) {
        reset();
        return;
    }
    beginInsertRows({}, m_rows, size - 1);
    m_rows = size;
    endInsertRows();
}

void SampleTableModel::reset()
{
    beginResetModel();
    m_rows = static_cast<int>(m_table.size());
    endResetModel();
}

int SampleTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SampleTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant SampleTableModel::data(const QModelIndex& index, int role) const
{
    // Rows beyond m_rows are ones the views have not yet been told about, so they give no data.
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows)
        return {};
    const Sample& s = m_table[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    // The ID is the zero-based row plus one.
    case 0: return QString::number(index.row() + 1);
    case 1: return QString::fromStdString(s.timeText);
    case 2: return QString::fromStdString(s.unit);
    case 3: return fixedText(s.value, 2);
    default: return {};
    }
}

QVariant SampleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const titles[] = {"ID", "Data Time", "Unit", "Value"};
    return section >= 0 && section < 4 ? QVariant(titles[section]) : QVariant();
}

}  // namespace slm
