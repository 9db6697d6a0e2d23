/*
 * Ties the meter driver, port controller, recovery journal and remembered settings to the
 * monitoring window's widgets. The constructor builds the layout, wires driver signals to the
 * meter panel, graph, list model and read-outs, and loads colours and settings. A port is opened
 * only afterwards, by startRemembered, startOnPort or startDemo. Each appended sample goes first
 * to the journal, then to the list, graph and statistics. The journal stays until the data are
 * saved or discarded or the window closes, and offerRecovery can restore journals found at start.
 * Settings changes go through remember, which writes at once unless told to wait.
 */
#include "gui/monitor_window.h"

#include "core/samples/group_list.h"
#include "gui/acoustics/acoustics_panel.h"
#include "gui/acoustics/threshold_dialog.h"
#include "core/samples/sampling_rates.h"
#include "gui/files/print_command.h"
#include "gui/graph/color_settings_dialog.h"
#include "gui/graph/color_settings_store.h"
#include "gui/graph/graph_panel.h"
#include "gui/graph/graph_widget.h"
#include "gui/graph/live_trend_feed.h"
#include "gui/logger/data_logger_window.h"
#include "gui/logger/download_progress_dialog.h"
#include "gui/meter/meter_panel.h"
#include "gui/ports/port_controller.h"
#include "gui/run/readouts.h"
#include "gui/run/run_journal.h"
#include "gui/run/run_setup_dialog.h"
#include "gui/run/sample_table_model.h"
#include "io/journal_recovery.h"
#include "link/meter_driver.h"
#include "link/udev_port_lister.h"
#include "sim/meter_simulator.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>
#include <QTableView>
#include <QVBoxLayout>

namespace slm {

namespace {

const QColor kBackground(170, 175, 195);

}  // namespace

MonitorWindow::MonitorWindow(Options options, QWidget* parent)
    : QWidget(parent),
      m_files(std::move(options.fileDialogs)),
      m_watchDevices(options.watchDevices),
      m_simulatorOptions(std::move(options.simulator)),
      m_settingsStore(RememberedSettingsStore::pathIn(options.settingsFolder)),
      m_journal(std::make_unique<RunJournal>(options.journalFolder, this))
{
    connect(m_journal.get(), &RunJournal::problem, this, &MonitorWindow::lastingMessage);

    m_driver = std::make_unique<MeterDriver>(this);
    // A port lister passed in Options is used as given; without one the udev lister is built.
    std::unique_ptr<PortLister> lister = std::move(options.portLister);
    if (!lister)
        lister = std::make_unique<UdevPortLister>();
    m_ports = std::make_unique<PortController>(*m_driver, std::move(lister), this);
    connect(m_ports.get(), &PortController::autoPortChanged, this, &MonitorWindow::autoPortChanged);
    connect(m_ports.get(), &PortController::statusMessage, this, &MonitorWindow::lastingMessage);
    connect(m_ports.get(), &PortController::portChanged, this, [this] { emit linkChanged(linkText()); });

    // Order matters: buildLayout creates m_stats, m_graphPanel and the other widgets that
    // connectDriver and the settings steps below use.
    buildLayout();
    connectDriver();
    applyColors(ColorSettingsStore().load());
    m_settings = m_settingsStore.load();
    applyThreshold();
    // Set before the combo's signal is connected below, so restoring the remembered index does not
    // mark the settings changed.
    m_stats->rateCombo()->setCurrentIndex(m_settings.rateIndex);
    m_driver->session().runControl().setGroupNumber(m_settings.numberOfSamples);
    m_ports->setManualText(QString::fromStdString(m_settings.manualPort));
    connect(m_stats->rateCombo(), &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1, from a combo with no selection, is not stored. The change waits for the next
        // immediate write.
        if (index >= 0 && index != m_settings.rateIndex)
            remember([index](RememberedSettings& s) { s.rateIndex = index; }, true);
    });
    // The live trend shows only while the settings enable it, no run is going and the real-time
    // table is empty, so it never mixes with recorded samples.
    m_trend = new LiveTrendFeed(*m_driver, m_graphPanel->graph(), [this] {
        return m_settings.liveTrend && !running() && session().realTimeTable().empty();
    }, this);
    // The file dialogs read and store their last folder per dialog name through the remembered
    // settings; an unknown name gives an empty QString.
    m_files.setFolderMemory({[this](const QString& dialog) {
                                 const auto it = m_settings.lastFolders.find(dialog.toStdString());
                                 return it == m_settings.lastFolders.end() ? QString() : QString::fromStdString(it->second);
                             },
                             [this](const QString& dialog, const QString& folder) {
                                 // remember calls the change before returning, so capturing dialog
                                 // and folder by reference holds.
                                 remember([&](RememberedSettings& s) { s.lastFolders[dialog.toStdString()] = folder.toStdString(); });
                             }});
    m_graphPanel->graph()->fitToCanvas(m_driver->session().realTimeTable());
    m_acoustics->showTable(m_driver->session().realTimeTable());
}

bool MonitorWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Hiding the logger window, closing included, records its geometry as base64 text. The write
    // is deferred to the next immediate save.
    if (watched == m_loggerWindow && event->type() == QEvent::Hide) {
        const std::string geometry = m_loggerWindow->saveGeometry().toBase64().toStdString();
        remember([&](RememberedSettings& s) { s.loggerGeometry = geometry; }, true);
    }
    return QWidget::eventFilter(watched, event);
}

MonitorWindow::~MonitorWindow()
{
    // The logger window goes first. The driver's signals are then blocked, so closing the port
    // runs none of this window's slots, and the simulator stops last.
    delete m_loggerWindow;
    m_driver->blockSignals(true);
    m_driver->close();
    if (m_simulator)
        m_simulator->stop();
}

void MonitorWindow::buildLayout()
{
    setObjectName("monitorWindow");
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);
    setAutoFillBackground(true);

    m_panel = new MeterPanel(this);
    m_stats = new StatisticsReadouts(this);
    // The default rate; the constructor then sets the remembered one.
    m_stats->rateCombo()->setCurrentIndex(kDefaultRateIndex);
    m_cursors = new CursorReadouts(this);
    m_acoustics = new AcousticsPanel(m_files, this);
    m_graphPanel = new GraphPanel(this);

    m_undoZoom = new QPushButton("UnDo Zoom", this);
    auto* graphButton = new QPushButton("Graph", this);
    auto* listButton = new QPushButton("Data List", this);
    connect(m_undoZoom, &QPushButton::clicked, m_graphPanel, &GraphPanel::undoZoom);
    m_undoZoom->setToolTip("UnDo Zoom (Ctrl+Z); Backspace steps back one zoom");
    connect(graphButton, &QPushButton::clicked, this, &MonitorWindow::showGraph);
    connect(listButton, &QPushButton::clicked, this, &MonitorWindow::showList);

    // The model reads the session's real-time table directly; appends and resets reach it only
    // through rowsAppended and reset.
    m_model = new SampleTableModel(m_driver->session().realTimeTable(), this);
    m_list = new QTableView(this);
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setShowGrid(true);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(20);
    m_list->setColumnWidth(0, 70);
    m_list->setColumnWidth(1, 200);
    m_list->setColumnWidth(2, 80);
    m_list->setColumnWidth(3, 100);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_graphPanel);
    m_stack->addWidget(m_list);

    auto* group = new QGroupBox("Real Time Graph", this);
    auto* top = new QHBoxLayout;
    top->addWidget(m_undoZoom, 0, Qt::AlignTop);
    top->addSpacing(8);
    top->addWidget(m_stats, 0, Qt::AlignTop);
    top->addStretch(1);
    auto* right = new QVBoxLayout;
    auto* switches = new QHBoxLayout;
    switches->addWidget(graphButton);
    switches->addWidget(listButton);
    right->addLayout(switches);
    right->addWidget(m_cursors->indicationGroup());
    top->addLayout(right);

    auto* inner = new QVBoxLayout(group);
    inner->addLayout(top);
    inner->addWidget(m_acoustics);
    inner->addWidget(m_cursors->cursorGroup());
    inner->addWidget(m_stack, 1);
    m_cursors->hide();

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 8, 8);
    root->addWidget(m_panel, 0, Qt::AlignTop | Qt::AlignLeft);
    root->addWidget(group, 1);
}

void MonitorWindow::connectDriver()
{
    MeterDriver* d = m_driver.get();
    connect(d, &MeterDriver::readingChanged, this, [this] { m_panel->setReading(m_driver->session().reading()); });
    connect(d, &MeterDriver::linkAliveChanged, m_panel, &MeterPanel::setLinkAlive);
    connect(d, &MeterDriver::runStarted, this, [this] { onRunStarted(); });
    connect(d, &MeterDriver::runStopped, this, &MonitorWindow::onRunStopped);
    connect(d, &MeterDriver::sampleAppended, this, &MonitorWindow::onSampleAppended);
    connect(d, &MeterDriver::downloadProgress, this, [this](long received, int expected) {
        // m_progress is set only while dataLogger's progress dialog runs. received is capped at
        // expected: 5100 received of 5000 shows 5000 of 5000.
        if (m_progress)
            m_progress->setProgress(static_cast<int>(std::min<long>(received, expected)), expected);
    });
    connect(d, &MeterDriver::downloadEnded, this, &MonitorWindow::onDownloadEnded);
    connect(d, &MeterDriver::readingsMissingChanged, this, [this](bool missing) {
        // Only the onset of missing readings is reported; their return sends no message.
        if (missing)
            emit lastingMessage(QString("The meter on %1 sends no readings").arg(m_driver->portPath()));
    });
    connect(d, &MeterDriver::linkLost, this, [this](const QString& reason) {
        emit lastingMessage(QString("Lost the link to the meter: %1").arg(reason));
        emit linkChanged(linkText());
    });
    // Key presses go straight to the driver as their key index.
    connect(m_panel, &MeterPanel::keyPressed, this, [this](int key) { m_driver->pressKey(key); });
    connect(m_graphPanel, &GraphPanel::cursorChanged, this, [this](int which, int index) {
        m_cursors->showCursor(which, index, m_graphPanel->graph()->table());
        m_acoustics->showCursor(which, index);
    });
    connect(m_graphPanel, &GraphPanel::hovered, this,
            [this](int index) { m_cursors->showHover(index, m_graphPanel->graph()->table()); });
}

const MeterSession& MonitorWindow::session() const
{
    return m_driver->session();
}

bool MonitorWindow::running() const
{
    return m_driver->session().running();
}

bool MonitorWindow::autoPort() const
{
    return m_ports->autoPort();
}

QString MonitorWindow::linkText() const
{
    if (!m_driver->isOpen())
        return "no meter connected";
    // The simulated meter is recognised by comparing the open port's path with the simulator's
    // slave path.
    if (m_simulator && m_driver->portPath() == QString::fromStdString(m_simulator->slavePath()))
        return "simulated meter";
    return m_driver->portPath();
}

bool MonitorWindow::meterReady()
{
    // A live link decides, not merely an open port: a port open to a silent meter is refused too.
    if (session().linkAlive())
        return true;
    emit statusMessage("No meter connected");
    return false;
}

bool MonitorWindow::holdsData() const
{
    return !session().realTimeTable().empty() || !session().loggerTable().empty();
}

void MonitorWindow::startAutoDetection()
{
    if (m_watchDevices)
        m_ports->startWatching();
    m_ports->detectAndOpen();
}

void MonitorWindow::startRemembered()
{
    if (m_settings.autoPort || m_settings.manualPort.empty()) {
        startAutoDetection();
        return;
    }
    if (m_watchDevices)
        m_ports->startWatching();
    m_ports->openManual(QString::fromStdString(m_settings.manualPort));
}

void MonitorWindow::remember(const std::function<void(RememberedSettings&)>& change, bool later)
{
    // Example: a deferred rate change marks the settings unsaved without writing. A later
    // immediate call still writes, even if its own change altered nothing, because the flag stays
    // set until a write.
    const RememberedSettings before = m_settings;
    change(m_settings);
    m_settingsUnsaved = m_settingsUnsaved || m_settings != before;
    if (later || !m_settingsUnsaved)
        return;
    m_settingsUnsaved = false;
    QString error;
    if (!m_settingsStore.save(m_settings, &error))
        emit lastingMessage(QString("The settings could not be saved: %1").arg(error));
}

bool MonitorWindow::startOnPort(const QString& path)
{
    m_ports->setManual();
    return m_ports->openPort(path, path);
}

bool MonitorWindow::startDemo()
{
    if (m_watchDevices)
        m_ports->startWatching();
    // Each call builds a new simulator, replacing any earlier one. Once it runs, its slave path is
    // opened like any other port.
    m_simulator = std::make_unique<MeterSimulator>(m_simulatorOptions);
    std::string error;
    if (!m_simulator->start(&error)) {
        QMessageBox::warning(this, "Sound Level Meter",
                             QString("The simulated meter could not start: %1").arg(QString::fromStdString(error)));
        return false;
    }
    const QString path = QString::fromStdString(m_simulator->slavePath());
    if (!m_ports->openPort(path, path))
        return false;
    emit statusMessage("Demo: connected to the simulated meter on " + path);
    return true;
}

void MonitorWindow::onSampleAppended(qsizetype index, bool maxChanged, bool minChanged)
{
    const SampleTable& table = session().realTimeTable();
    // Into the journal before anything else, so a crash while drawing still keeps it.
    m_journal->append(table[static_cast<std::size_t>(index)]);
    // Set on every sample and cleared only by a save, a CSV export or a discard.
    m_realTimeUnsaved = true;
    const SampleStatistics& st = session().runStatistics();
    m_model->rowsAppended();
    m_list->scrollToBottom();
    m_graphPanel->graph()->redraw(table);
    m_acoustics->showTable(table);
    // index is zero-based, so the count shown is index + 1.
    m_stats->setCount(static_cast<long>(index) + 1);
    m_stats->setStartTime(QString::fromStdString(st.startTime));
    // Maximum and minimum are redrawn only when this sample changed them; the average is set on
    // every sample.
    if (maxChanged)
        m_stats->setMaximum(st.maxValue, QString::fromStdString(st.maxTime));
    if (minChanged)
        m_stats->setMinimum(st.minValue, QString::fromStdString(st.minTime));
    m_stats->setAverage(st.average);
}

void MonitorWindow::discardRealTimeData()
{
    // The journal ends before the session's table is emptied, so no journal is left for data
    // already let go.
    endJournal();
    m_realTimeUnsaved = false;
    m_driver->session().discardRealTimeData();
    m_model->reset();
    m_stats->setCount(-1);
    m_acoustics->showTable(session().realTimeTable());
    m_trend->refresh();
    // The emptied table is another generation: the graph drops its cursors with it.
    m_cursors->clear();
    m_graphPanel->graph()->redraw(session().realTimeTable());
}

void MonitorWindow::run()
{
    if (running() || !meterReady())
        return;
    // Samples already held must be saved or discarded first. Cancel or a failed save returns with
    // the table untouched; Discard and a successful save both empty it.
    if (!session().realTimeTable().empty()) {
        QMessageBox box(QMessageBox::Question, "Tip", "Save Current Data?", QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
        box.setDefaultButton(QMessageBox::Save);
        const int answer = box.exec();
        if (answer == QMessageBox::Cancel)
            return;
        // A cancelled or failed save keeps the data and starts nothing.
        if (answer == QMessageBox::Save && !saveRealTimeData())
            return;
        discardRealTimeData();
    }
    // currentIndex is -1 when the combo has no selection; max turns that into the first rate.
    const int index = std::max(0, m_stats->rateCombo()->currentIndex());
    m_driver->startRun(kSamplingRates[static_cast<std::size_t>(index)].seconds);
}

void MonitorWindow::onRunStarted()
{
    // The journal begins only when the driver reports that the run started, with that run's sample
    // rate.
    m_journal->begin(session().runControl().sampleRate(), session().realTimeTable());
    // The rate cannot change during a run; onRunStopped enables the combo again.
    m_stats->rateCombo()->setEnabled(false);
    m_cursors->clear();
    GraphWidget* graph = m_graphPanel->graph();
    graph->clearCursors();
    graph->setXMax(20);
    graph->resetZoom();
    graph->setRunning(true);
    m_trend->refresh();
    emit statusMessage(QString("Recording every %1 s").arg(m_stats->rateCombo()->currentText()));
    emit runningChanged(true);
}

void MonitorWindow::stop()
{
    m_driver->stopRun();
}

void MonitorWindow::onRunStopped(RunStop reason)
{
    // The journal stays until the data are saved or discarded; what it holds goes to disk now.
    m_journal->flush();
    m_stats->rateCombo()->setEnabled(true);
    m_graphPanel->graph()->setRunning(false);
    const long n = static_cast<long>(session().realTimeTable().size());
    // A stop by command or by the sample limit goes to the status line; a stop by HOLD or a lost
    // link uses a lasting message.
    switch (reason) {
    case RunStop::Command: emit statusMessage(QString("Recording stopped: %1 samples").arg(n)); break;
    case RunStop::LimitReached: emit statusMessage(QString("Recording finished: %1 samples").arg(n)); break;
    case RunStop::HoldNotice: emit lastingMessage(QString("Recording stopped: the meter is on HOLD (%1 samples)").arg(n)); break;
    case RunStop::LinkLost: emit lastingMessage(QString("Recording stopped: the link to the meter was lost (%1 samples)").arg(n)); break;
    }
    emit runningChanged(false);
}

void MonitorWindow::clearData()
{
    // Ok is the default; anything else, closing the box included, keeps the data.
    if (QMessageBox::question(this, "Tips", "Clear data", QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) != QMessageBox::Ok)
        return;
    discardRealTimeData();
    m_graphPanel->graph()->resetZoom();
}

void MonitorWindow::setup()
{
    if (running() || !meterReady())
        return;
    RunSetupDialog dialog(m_driver->session().runControl().groupNumber(), {}, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_driver->session().runControl().setGroupNumber(dialog.choice().groupNumber);
    m_stats->rateCombo()->setCurrentIndex(dialog.choice().rateIndex);
    // Only the group size is remembered here. The rate is remembered through the combo's own
    // signal, connected in the constructor.
    remember([&](RememberedSettings& s) { s.numberOfSamples = dialog.choice().groupNumber; });
    // run() checks again for a run and a live link and may still ask to save data already held.
    run();
}

void MonitorWindow::dataLogger()
{
    if (running()) {
        QMessageBox::information(this, "Tip", "Please stop the Real Time Runing!");
        return;
    }
    if (!meterReady())
        return;
    // The logger window drops its shown group before a download can replace the logger table.
    if (m_loggerWindow)
        m_loggerWindow->clearShownGroup();
    // Nothing more happens unless the session actually started a download.
    if (m_driver->startDownload() != MeterSession::DownloadStart::Started)
        return;
    DownloadProgressDialog progress(this);
    // The dialog lives on the stack, so m_progress points to it only while exec runs and is reset
    // right after.
    m_progress = &progress;
    m_downloadFailed = false;
    QString failure;
    // Connected with the dialog as context, so the connection ends with it. Every result closes
    // the dialog; only link silence, timeout and no answer set a failure text, which is shown
    // after exec returns.
    connect(m_driver.get(), &MeterDriver::downloadEnded, &progress, [&](DownloadResult result) {
        switch (result) {
        case DownloadResult::LinkSilent:
        case DownloadResult::TimedOut: failure = "Occur an error"; break;
        case DownloadResult::NoAnswer: failure = "Occur an error\nThe meter did not answer the download request."; break;
        default: break;
        }
        progress.accept();
    });
    progress.exec();
    m_progress = nullptr;
    // Still downloading after the dialog closed means the user left it, so the download is
    // cancelled.
    if (session().downloading())  // Escape
        m_driver->cancelDownload();
    if (!failure.isEmpty())
        QMessageBox::warning(this, "error", failure);
    // The logger window is shown whatever the outcome.
    showLoggerWindow();
}

void MonitorWindow::onDownloadEnded(DownloadResult result)
{
    // Skipped readings are reported only for a complete download.
    if (result == DownloadResult::Complete && session().skippedReadings().total() > 0)
        emit lastingMessage(QString::fromStdString(skippedReadingsText(session().skippedReadings())));
}

void MonitorWindow::showLoggerWindow()
{
    if (!m_loggerWindow) {
        // Created once and reused. It shows the session's logger table, which downloads and
        // openFile replace in place.
        m_loggerWindow = new DataLoggerWindow(m_driver->session().loggerTable(), m_files, this);
        if (!m_settings.loggerGeometry.empty())
            m_loggerWindow->restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(m_settings.loggerGeometry)));
        // Its size and place, kept whenever it is hidden (closed), written with the next write.
        m_loggerWindow->installEventFilter(this);
        m_loggerWindow->setColors(m_graphPanel->graph()->colors());
        m_loggerWindow->setThreshold(m_settings.threshold.active());
        // The logger window prints its shown group (its graph's table) with that group's statistics.
        connect(m_loggerWindow, &DataLoggerWindow::printGraphRequested, this, [this] {
            GraphWidget* graph = m_loggerWindow->graphPanel()->graph();
            PrintCommand::of(graph)->printGraph(m_loggerWindow, graph->view(), graph->table(), m_loggerWindow->shownGroup().stats,
                                                graph->threshold());
        });
        connect(m_loggerWindow, &DataLoggerWindow::printDataRequested, this, [this] {
            GraphWidget* graph = m_loggerWindow->graphPanel()->graph();
            PrintCommand::of(graph)->printData(m_loggerWindow, graph->table(), m_loggerWindow->shownGroup().stats,
                                               graph->threshold());
        });
    }
    m_loggerWindow->showTable();
}

void MonitorWindow::openFile()
{
    auto table = m_files.readDataFile(this);
    if (!table)
        return;
    if (m_loggerWindow)
        m_loggerWindow->clearShownGroup();
    // The file's table replaces the session's logger table by move; the logger window then shows
    // it.
    m_driver->session().loggerTable() = std::move(*table);
    showLoggerWindow();
}

bool MonitorWindow::saveRealTimeData()
{
    if (!m_files.saveDataFile(this, session().realTimeTable().samples()))
        return false;
    // Cleared only when the file was written; a cancelled dialog keeps the data marked unsaved.
    m_realTimeUnsaved = false;  // until the next sample
    return true;
}

void MonitorWindow::saveAs()
{
    // After a successful save outside a run, the journal is no longer needed.
    if (saveRealTimeData())
        endJournalUnlessRunning();
}

void MonitorWindow::endJournalUnlessRunning()
{
    // Saved while recording, the file lacks what comes next: the journal goes on.
    if (!running())
        endJournal();
}

bool MonitorWindow::confirmClose()
{
    // Unsaved samples ask Save, Discard or Cancel. Held data already saved ask only for
    // confirmation. With no data the window closes without asking.
    if (m_realTimeUnsaved) {
        QMessageBox box(QMessageBox::Question, "Tip", "Save Current Data?",
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
        box.setDefaultButton(QMessageBox::Save);
        const int answer = box.exec();
        if (answer == QMessageBox::Save) {
            if (!saveRealTimeData())
                return false;
        } else if (answer != QMessageBox::Discard) {
            return false;
        }
    } else if (holdsData()) {
        QMessageBox box(QMessageBox::Question, "Tip", "Close Window?", QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setDefaultButton(QMessageBox::Ok);
        if (box.exec() != QMessageBox::Ok)
            return false;
    }
    // The run is stopped and the journal ended only once the user agreed; returning false leaves
    // both as they were.
    stop();
    // The data were saved or let go (or there were none): the recovery journal ends cleanly.
    endJournal();
    return true;
}

void MonitorWindow::exportToExcel()
{
    // Unlike exportCsv, the spreadsheet export does not clear the unsaved mark or end the journal.
    m_files.exportSpreadsheet(this, session().realTimeTable().samples(), session().runStatistics(), SpreadsheetVariant::Monitoring);
}

void MonitorWindow::exportCsv()
{
    // The CSV file keeps every sample whole (milliseconds included): it saves the data as
    // Save as does.
    if (m_files.exportCsv(this, session().realTimeTable().samples())) {
        m_realTimeUnsaved = false;  // until the next sample
        endJournalUnlessRunning();
    }
}

void MonitorWindow::exportGraphImage()
{
    GraphWidget* graph = m_graphPanel->graph();
    // The file layer picks the format and size; the graph encodes its image on demand through the
    // callback.
    m_files.exportGraphImage(this, graph->canvasSize(), [graph](GraphImageFormat format, QSize size) {
        return graph->encodeGraphImage(format, size);
    });
}

void MonitorWindow::printGraph()
{
    GraphWidget* graph = m_graphPanel->graph();
    // Prints the table the graph shows, with the run's statistics.
    PrintCommand::of(graph)->printGraph(this, graph->view(), graph->table(), session().runStatistics(), graph->threshold());
}

void MonitorWindow::printData()
{
    GraphWidget* graph = m_graphPanel->graph();
    PrintCommand::of(graph)->printData(this, graph->table(), session().runStatistics(), graph->threshold());
}

void MonitorWindow::manualPort()
{
    m_ports->chooseManual();
    // Remembered at once, with auto detection off and whatever port the controller now holds as
    // its manual text.
    remember([this](RememberedSettings& s) {
        s.autoPort = false;
        s.manualPort = m_ports->manualText().toStdString();
    });
}

void MonitorWindow::autoPortCommand()
{
    m_ports->chooseAuto();
    remember([](RememberedSettings& s) { s.autoPort = true; });
}

void MonitorWindow::applyColors(const GraphColors& colors)
{
    m_graphPanel->graph()->setColors(colors);
}

void MonitorWindow::colorSetting()
{
    const auto colors = ColorSettingsDialog::edit(m_graphPanel->graph()->colors(), this);
    if (colors) {
        applyColors(*colors);
        QString error;
        // The colours stay applied even when saving them fails; the failure is shown as a lasting
        // message.
        if (!ColorSettingsStore().save(*colors, &error))
            emit lastingMessage(QString("The colours could not be saved: %1").arg(error));
    }
    update();
}

void MonitorWindow::applyThreshold()
{
    // The same optional level goes to the graph, the acoustics panel and, once it exists, the
    // logger window.
    const std::optional<double> level = m_settings.threshold.active();
    m_graphPanel->graph()->setThreshold(level);
    m_acoustics->setThreshold(level);
    if (m_loggerWindow)
        m_loggerWindow->setThreshold(level);
}

void MonitorWindow::thresholdSetting()
{
    const std::optional<ThresholdSetting> chosen = ThresholdDialog::edit(m_settings.threshold, this);
    if (!chosen)
        return;
    // Written at once, then applied to every view.
    remember([&](RememberedSettings& s) { s.threshold = *chosen; });
    applyThreshold();
}

void MonitorWindow::setLiveTrendShown(bool shown)
{
    remember([shown](RememberedSettings& s) { s.liveTrend = shown; });
    // refresh re-evaluates the trend condition set in the constructor.
    m_trend->refresh();
}

void MonitorWindow::showGraph()
{
    // m_listShown keeps repeated clicks from switching pages again.
    if (!m_listShown)
        return;
    m_stack->setCurrentWidget(m_graphPanel);
    m_listShown = false;
}

void MonitorWindow::showList()
{
    if (m_listShown)
        return;
    m_stack->setCurrentWidget(m_list);
    // The list is scrolled to the newest sample each time it is shown.
    m_list->scrollToBottom();
    m_listShown = true;
}

// ---- recovery journal

const QString& MonitorWindow::journalFolder() const
{
    return m_journal->folder();
}

void MonitorWindow::endJournal()
{
    m_journal->end();
}

bool MonitorWindow::offerRecovery()
{
    // Recovery is offered only to an idle window with no real-time data and no open journal, so a
    // restored run never mixes with other samples.
    if (running() || !session().realTimeTable().empty() || m_journal->isOpen())
        return false;
    std::vector<std::string> setAside;
    // claimLeftJournals returns the journals found in the folder and fills setAside with the paths
    // of files it will not offer; those are only reported.
    std::vector<LeftJournal> left = claimLeftJournals(m_journal->folder().toStdString(), &setAside);
    if (!setAside.empty()) {
        QStringList paths;
        for (const std::string& path : setAside)
            paths << QString::fromStdString(path);
        emit lastingMessage(QString("A recovery journal no run could have written was set aside: %1").arg(paths.join(", ")));
    }
    for (LeftJournal& journal : left) {
        // Asked from the header alone; the file is read in full only for Yes. Its texts are
        // anyone's: shown as plain text.
        const QString text = QString("Recover the unsaved run of %1 with %2 samples?")
                                 .arg(QString::fromStdString(journal.header().header.startTime))
                                 .arg(journal.recordLines());
        QMessageBox box(QMessageBox::Question, "Tip", text, QMessageBox::Yes | QMessageBox::No, this);
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::Yes);
        // Closing the question decides nothing: the journal is offered again at the next start.
        QPushButton* later = box.addButton("Later", QMessageBox::RejectRole);
        box.setEscapeButton(later);
        box.exec();
        // Yes restores the journal and stops asking. No deletes the journal and reports a failed
        // delete. Later and Escape leave it on disk.
        if (box.clickedButton() == box.button(QMessageBox::Yes)) {
            const JournalReadResult& content = journal.content();
            if (content.samples.empty()) {
                emit lastingMessage(QString("The recovery journal %1 holds no readable sample.")
                                       .arg(QString::fromStdString(journal.path())));
                // A journal with no readable sample is only reported; the loop offers the next
                // one.
                continue;
            }
            if (content.damagedRecords > 0)
                emit lastingMessage(QString("%1 damaged records in %2 could not be read.")
                                       .arg(content.damagedRecords)
                                       .arg(QString::fromStdString(journal.path())));
            restoreRealTimeData(content.samples);
            // The restored run is still unsaved: its journal now belongs to this window.
            m_journal->adopt(std::move(journal));
            // Any journals not yet asked about stay on disk for the next start.
            return true;
        }
        if (box.clickedButton() == box.button(QMessageBox::No)) {
            std::string error;
            if (!journal.discard(&error))
                QMessageBox::warning(this, "ERROR", QString::fromStdString(error));
        }
    }
    return false;
}

void MonitorWindow::restoreRealTimeData(const SampleTable& samples)
{
    m_driver->session().restoreRealTimeData(samples);
    // Restored samples count as unsaved, so closing the window asks to save them.
    m_realTimeUnsaved = !samples.empty();
    m_trend->refresh();
    const SampleTable& table = session().realTimeTable();
    m_model->reset();
    m_list->scrollToBottom();
    m_stats->showAll(session().runStatistics(), static_cast<long>(table.size()));
    if (!table.empty()) {
        // The rate combo follows the first sample's rate only when that rate is in the list.
        if (const std::optional<int> entry = sampleRateEntryIndex(table.front().sampleRate))
            m_stats->rateCombo()->setCurrentIndex(*entry);
    }
    m_cursors->clear();
    GraphWidget* graph = m_graphPanel->graph();
    graph->clearCursors();
    // The graph is refitted to the restored table before it is drawn.
    graph->fitToCanvas(table);
    graph->redraw(table);
    m_acoustics->showTable(table);
    emit lastingMessage(QString("Recovered %1 samples; they are not saved yet").arg(table.size()));
}

}  // namespace slm
