/*
 * Lays out a group list beside a graph group and keeps one ShownGroup, m_shown, from which the
 * read-outs, the graph and the file commands all work. buildGroupList fills the list from the
 * logger table. A double click parses the row's ID back to a group number, and showGroupAtRow then
 * replaces m_shown with selectGroup's result and redraws each panel from it. clearShownGroup
 * empties m_shown before the table changes in importData and closeEvent, so no panel keeps samples
 * of the old table.
 */
#include "gui/logger/data_logger_window.h"

#include "core/samples/sample_table.h"
#include "gui/acoustics/acoustics_panel.h"
#include "gui/files/file_commands.h"
#include "gui/graph/graph_panel.h"
#include "gui/graph/graph_widget.h"
#include "gui/run/readouts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace slm {

namespace {

constexpr int kListMinimumWidth = 180;

const QColor kBackground(170, 175, 195);
// Narrowest widths of the group list's columns; wider when the texts need it.
constexpr int kColumnWidths[] = {31, 120, 55, 85, 45};

}  // namespace

DataLoggerWindow::DataLoggerWindow(SampleTable& loggerTable, const FileCommands& files, QWidget* parent)
    : QDialog(parent), m_loggerTable(loggerTable), m_files(files)
{
    setWindowTitle("DATALOGGER");
    setModal(false);
    setSizeGripEnabled(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* menu = new QMenuBar(this);
    menu->addAction("Import Data(&I)", this, &DataLoggerWindow::importData);
    menu->addAction("Export To Excel(&E)", this, &DataLoggerWindow::exportToExcel);
    menu->addAction("Export CSV(&V)", this, &DataLoggerWindow::exportCsv);
    QMenu* save = menu->addMenu("Save Data(&S)");
    save->addAction("Save Selected(&S)", this, &DataLoggerWindow::saveSelected);
    QMenu* print = menu->addMenu("Print(&P)");
    print->addAction("Print Graph(&G)", this, &DataLoggerWindow::printGraph);
    print->addAction("Print Data(&D)", this, &DataLoggerWindow::printData);

    m_list = new QTableWidget(0, 5, this);
    m_list->setObjectName("groupList");
    m_list->setHorizontalHeaderLabels({"ID", "Data Time", "Unit", "Sampling Rate", "Nums"});
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setShowGrid(true);
    // Starting widths; buildGroupList widens them to fit the texts but never narrows them below
    // these.
    for (int c = 0; c < 5; ++c)
        m_list->setColumnWidth(c, kColumnWidths[c]);
    // As wide as its columns (the size hint follows them) unless the window is narrower than
    // that: then it scrolls sideways.
    m_list->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_list->setMinimumWidth(kListMinimumWidth);
    // Only a double click shows a group; selecting a row alone changes nothing.
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { showGroupAtRow(row); });

    m_stats = new StatisticsReadouts(this);
    m_cursors = new CursorReadouts(this);
    m_acoustics = new AcousticsPanel(m_files, this);
    m_graphPanel = new GraphPanel(this);
    auto* undo = new QPushButton("UnDo Zoom", this);
    connect(undo, &QPushButton::clicked, m_graphPanel, &GraphPanel::undoZoom);
    // A cursor move updates both the cursor read-outs and the acoustics panel. The read-outs look
    // the index up in the samples of the group shown now.
    connect(m_graphPanel, &GraphPanel::cursorChanged, this, [this](int which, int index) {
        m_cursors->showCursor(which, index, m_shown.samples);
        m_acoustics->showCursor(which, index);
    });
    connect(m_graphPanel, &GraphPanel::hovered, this, [this](int index) { m_cursors->showHover(index, m_shown.samples); });

    auto* group = new QGroupBox("Real Time Graph", this);
    auto* top = new QHBoxLayout;
    top->addWidget(undo, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addWidget(m_stats, 0, Qt::AlignTop);
    top->addStretch(1);
    top->addWidget(m_cursors->indicationGroup(), 0, Qt::AlignTop);
    auto* inner = new QVBoxLayout(group);
    inner->addLayout(top);
    inner->addWidget(m_acoustics);
    inner->addWidget(m_graphPanel, 1);
    inner->addWidget(m_cursors->cursorGroup());
    // Only its two group boxes are placed in the layouts above; the CursorReadouts widget itself
    // stays hidden.
    m_cursors->hide();

    // The group takes what the list leaves: the list narrows only when the window must.
    group->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Under the Ignored policy the group could be squeezed below its contents, so its minimum
    // width is pinned to what they need.
    group->setMinimumWidth(group->minimumSizeHint().width());
    auto* root = new QHBoxLayout(this);
    root->setMenuBar(menu);
    root->addWidget(m_list);
    root->addWidget(group, 1);
    // Room for the whole group list and the graph group, within the screen.
    const QRect available = screen() ? screen()->availableGeometry() : QRect(0, 0, 1200, 720);
    // For example, an available area of 1920 x 1040 gives 1200 x 720, and one of 1024 x 600 gives
    // 1024 x 600.
    resize(std::min(1200, available.width()), std::min(720, available.height()));

    // m_shown is still empty here, so this fits the graph to no samples.
    m_graphPanel->graph()->fitToCanvas(m_shown.samples);
}

DataLoggerWindow::~DataLoggerWindow() = default;

void DataLoggerWindow::setColors(const GraphColors& colors)
{
    m_graphPanel->graph()->setColors(colors);
}

void DataLoggerWindow::setThreshold(std::optional<double> level)
{
    m_graphPanel->graph()->setThreshold(level);
    m_acoustics->setThreshold(level);
}

void DataLoggerWindow::showTable()
{
    clearShownGroup();
    buildGroupList();
    show();
    raise();
    activateWindow();
}

void DataLoggerWindow::clearShownGroup()
{
    m_shown = ShownGroup{};
    m_graphPanel->graph()->clearCursors();
    m_graphPanel->graph()->fitToCanvas(m_shown.samples);
    m_acoustics->showTable(m_shown.samples);
    m_cursors->clear();
    m_stats->clear();
    // The rate combo is enabled again and shows no entry, undoing the lock that showGroupAtRow
    // puts on it.
    m_stats->rateCombo()->setEnabled(true);
    m_stats->rateCombo()->setCurrentIndex(-1);
}

void DataLoggerWindow::buildGroupList()
{
    // The qualified name reaches the free function of the same name, not this member.
    const std::vector<GroupRow> rows = slm::buildGroupList(m_loggerTable);
    m_list->clearContents();
    m_list->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const GroupRow& row = rows[static_cast<std::size_t>(r)];
        const QString cells[] = {QString::number(row.group), QString::fromStdString(row.timeText),
                                 QString::fromStdString(row.unit), fixedText(row.sampleRate, 2),
                                 QString::number(row.count)};
        for (int c = 0; c < 5; ++c)
            m_list->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    // The columns are fitted to their texts, then given 6 pixels of padding but never less than
    // their minimums: a Unit text 100 wide gives 106, and one 20 wide keeps 55.
    m_list->resizeColumnsToContents();
    for (int c = 0; c < 5; ++c)
        m_list->setColumnWidth(c, std::max(kColumnWidths[c], m_list->columnWidth(c) + 6));
    // The list's size hint follows its columns, so the layout has to be told to read it again.
    m_list->updateGeometry();
    m_graphPanel->refreshScrollBars();
}

bool DataLoggerWindow::showGroupAtRow(int row)
{
    // A row out of range, or one without an ID cell, is refused before m_shown changes.
    if (row < 0 || row >= m_list->rowCount() || !m_list->item(row, 0))
        return false;
    bool ok = false;
    // The group number comes back from the ID cell's text, so a cell that does not parse as an
    // integer shows nothing.
    const int group = m_list->item(row, 0)->text().toInt(&ok);
    if (!ok)
        return false;
    m_shown = selectGroup(m_loggerTable, group);
    m_stats->showAll(m_shown.stats, static_cast<long>(m_shown.samples.size()));
    m_stats->rateCombo()->setEnabled(true);
    // The combo shows the group's rate entry, or none when rateEntry is empty, and stays disabled
    // while the group is shown.
    m_stats->rateCombo()->setCurrentIndex(m_shown.rateEntry ? *m_shown.rateEntry : -1);
    m_stats->rateCombo()->setEnabled(false);
    m_cursors->clear();
    // Old cursors are cleared before the graph is fitted to the new samples, since their indexes
    // belonged to the group shown before.
    m_graphPanel->graph()->clearCursors();
    m_graphPanel->graph()->fitToCanvas(m_shown.samples);
    m_acoustics->showTable(m_shown.samples);
    return true;
}

void DataLoggerWindow::importData()
{
    // An empty result from the read leaves the table, the list and the shown group as they were.
    auto table = m_files.readDataFile(this);
    if (!table)
        return;
    clearShownGroup();
    m_loggerTable = std::move(*table);
    buildGroupList();
}

void DataLoggerWindow::exportToExcel()
{
    // These file commands act only on the shown group, not on the whole logger table; with no
    // group shown they get empty samples.
    m_files.exportSpreadsheet(this, m_shown.samples.samples(), m_shown.stats, SpreadsheetVariant::DataLogger);
}

void DataLoggerWindow::exportCsv()
{
    m_files.exportCsv(this, m_shown.samples.samples());
}

void DataLoggerWindow::saveSelected()
{
    m_files.saveDataFile(this, m_shown.samples.samples());
}

void DataLoggerWindow::printGraph()
{
    // Printing itself is left to whoever handles the signal, and is not requested at all while no
    // group is shown.
    if (!m_shown.samples.empty())
        emit printGraphRequested();
}

void DataLoggerWindow::printData()
{
    if (!m_shown.samples.empty())
        emit printDataRequested();
}

void DataLoggerWindow::closeEvent(QCloseEvent* event)
{
    m_graphPanel->graph()->clearCursors();
    clearShownGroup();
    m_loggerTable.clear();
    // The list's rows go with the table, so that no row names a group that no longer exists.
    m_list->setRowCount(0);
    QDialog::closeEvent(event);
}

}  // namespace slm
