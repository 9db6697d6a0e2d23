/*
 * Shows the sound levels of a sample table per clock interval in a read-only list and exports
 * them. The constructor builds the interval choice from kMinutes, the seven-column list and the
 * buttons, then calls recompute once. After that, every change of the combo box index calls
 * recompute again. recompute replaces m_rows with intervalLevels over the table's samples and
 * rebuilds the list from them. exportCsv hands that same m_rows to FileCommands, so the file holds
 * exactly what the list shows.
 */
#include "gui/acoustics/interval_levels_dialog.h"

#include "core/samples/sample_table.h"
#include "gui/files/file_commands.h"
#include "gui/run/readouts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace slm {

namespace {

constexpr int kDefaultChoice = 0;  // 1 minute

// Text of one level cell: the level as levelText writes it, or "-" when the interval has no value
// for that column.
QString cell(const std::optional<double>& level)
{
    return level ? levelText(*level) : QStringLiteral("-");
}

}  // namespace

IntervalLevelsDialog::IntervalLevelsDialog(const SampleTable& table, const FileCommands& files, QWidget* parent)
    : QDialog(parent), m_table(table), m_files(files)
{
    setWindowTitle("Interval levels");
    m_interval = new QComboBox(this);
    m_interval->setObjectName("interval");
    for (int minutes : kMinutes)
        m_interval->addItem(QString("%1 min").arg(minutes));
    // This runs before the currentIndexChanged connection exists, so it does not trigger
    // recompute; the constructor's last line computes the first rows once.
    m_interval->setCurrentIndex(kDefaultChoice);

    // Seven columns, matching the seven cells recompute fills in each row; the row count starts at
    // zero and recompute sets it.
    m_list = new QTableWidget(0, 7, this);
    m_list->setObjectName("intervalList");
    m_list->setHorizontalHeaderLabels({"Start", "Count", "Leq", "Max", "Min", "L10", "L90"});
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->verticalHeader()->hide();
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->verticalHeader()->setDefaultSectionSize(20);

    m_export = new QPushButton("Export CSV...", this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(m_export, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_export, &QPushButton::clicked, this, &IntervalLevelsDialog::exportCsv);
    // Each index change rebuilds the rows, whether the user made it or setIntervalMinutes did.
    connect(m_interval, &QComboBox::currentIndexChanged, this, [this] { recompute(); });

    auto* choice = new QHBoxLayout;
    choice->addWidget(new QLabel("Interval", this));
    choice->addWidget(m_interval);
    choice->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choice);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(620, 480);
    recompute();
}

void IntervalLevelsDialog::setIntervalMinutes(int minutes)
{
    // A value not in kMinutes is ignored and the current choice stays; e.g. 15 is found at index
    // 2, and selecting index 2 recomputes through the signal only if the index actually changes.
    const auto it = std::find(std::begin(kMinutes), std::end(kMinutes), minutes);
    if (it != std::end(kMinutes))
        m_interval->setCurrentIndex(static_cast<int>(it - std::begin(kMinutes)));
}

int IntervalLevelsDialog::intervalMinutes() const
{
    // currentIndex is -1 when the combo box has no current item; std::max turns that into 0 so the
    // lookup stays inside kMinutes.
    return kMinutes[std::max(0, m_interval->currentIndex())];
}

void IntervalLevelsDialog::recompute()
{
    // The interval is passed in seconds, e.g. 15 minutes gives 900; the long literal makes the
    // product a long.
    m_rows = intervalLevels(m_table.samples(), intervalMinutes() * 60L);
    // clearContents deletes the old items but keeps the header labels; setRowCount then fits the
    // list to the new rows.
    m_list->clearContents();
    m_list->setRowCount(static_cast<int>(m_rows.size()));
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
        const IntervalLevel& row = m_rows[static_cast<std::size_t>(r)];
        const QString cells[] = {QString::fromStdString(row.start), QString::number(row.count), cell(row.leq), cell(row.max),
                                 cell(row.min),                     cell(row.l10),              cell(row.l90)};
        for (int c = 0; c < 7; ++c)
            m_list->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    m_list->resizeColumnsToContents();
    // Export is offered only when there are rows, matching exportIntervalLevels, which returns
    // false for an empty list.
    m_export->setEnabled(!m_rows.empty());
}

bool IntervalLevelsDialog::exportCsv()
{
    // False when there are no rows, the user cancels, or the write fails; FileCommands shows any
    // write error itself.
    return m_files.exportIntervalLevels(this, m_rows);
}

}  // namespace slm
