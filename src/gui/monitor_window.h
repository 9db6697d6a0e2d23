#pragma once

#include "core/run/meter_session.h"
#include "core/settings/graph_colors.h"
#include "core/settings/remembered_settings.h"
#include "gui/files/file_commands.h"
#include "gui/remembered_settings_store.h"
#include "link/port_lister.h"
#include "sim/simulator_options.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;

namespace slm {

class AcousticsPanel;
class CursorReadouts;
class DataLoggerWindow;
class GraphPanel;
class LiveTrendFeed;
class MeterDriver;
class MeterPanel;
class MeterSimulator;
class PortController;
class RunJournal;
class SampleTableModel;
class StatisticsReadouts;

// The monitoring window: the meter replica on the left; on the right the "Real Time Graph"
// group with the run's statistics, the rate choice, the cursor and indication read-outs, and
// the graph with its scroll bars or the data list. It owns the meter link (through a
// MeterDriver, whose session holds both sample tables) and carries out the commands of the
// main window's menus. GUI thread.
class MonitorWindow : public QWidget {
    Q_OBJECT

public:
    struct Options {
        std::unique_ptr<PortLister> portLister;  // null: the machine's ports (udev)
        FileDialogs fileDialogs = FileDialogs::standard();
        bool watchDevices = true;  // follow hot-plug events
        SimulatorOptions simulator;  // how the simulated meter of startDemo() behaves
        // Where the recovery journals of real-time runs go; empty: $SLMETER_JOURNAL_DIR, or
        // else QStandardPaths::AppDataLocation.
        QString journalFolder;
        // Where the remembered settings ("Settings.ini") are kept; empty: beside the colours
        // (QStandardPaths::AppConfigLocation).
        QString settingsFolder;
    };

    explicit MonitorWindow(Options options, QWidget* parent = nullptr);
    ~MonitorWindow() override;

    // What the program does at start: detect the meter and open its port (Auto mode).
    void startAutoDetection();
    // Start-up without --port or --demo: Auto mode (startAutoDetection) or the manual port,
    // as the settings remember them.
    void startRemembered();
    // Opens the named port at start and leaves Auto mode; false (reported) when it fails.
    bool startOnPort(const QString& path);
    // Starts the simulated meter in this process and opens it; false (reported) when it fails.
    bool startDemo();
    MeterSimulator* simulator() const { return m_simulator.get(); }

    MeterDriver& driver() { return *m_driver; }
    const MeterSession& session() const;
    bool running() const;
    bool autoPort() const;
    // The meter link as the status bar tells it: the open port's path, "simulated meter",
    // or "no meter connected".
    QString linkText() const;
    // Either table holds samples (closing the program would lose them).
    bool holdsData() const;
    // The real-time table holds samples that were not saved, since it last changed, in a
    // format that Open reads back (the .xls export does not count).
    bool realTimeUnsaved() const { return m_realTimeUnsaved; }
    // Asks what becomes of the data before the program closes: with unsaved real-time data
    // "Save Current Data?" (Save, Discard, Cancel; Save by default), otherwise, while either
    // table holds samples, "Close Window?" (OK by default). True when the window may close;
    // then the recovery journal has ended. Cancel, or a save that is cancelled or fails,
    // returns false and keeps everything.
    bool confirmClose();

    MeterPanel* meterPanel() const { return m_panel; }
    GraphPanel* graphPanel() const { return m_graphPanel; }
    StatisticsReadouts* statistics() const { return m_stats; }
    CursorReadouts* cursors() const { return m_cursors; }
    QTableView* dataList() const { return m_list; }
    bool listShown() const { return m_listShown; }
    DataLoggerWindow* loggerWindow() const { return m_loggerWindow; }
    AcousticsPanel* acoustics() const { return m_acoustics; }
    LiveTrendFeed* liveTrend() const { return m_trend; }
    const RememberedSettings& settings() const { return m_settings; }
    // Changes the remembered settings and writes them to "Settings.ini" (with `later`, at the
    // next write or when the main window closes: the write waits for the disk, which a run
    // must never do). A failure to write is reported in the status bar and the change still
    // holds for this session.
    void remember(const std::function<void(RememberedSettings&)>& change, bool later = false);

    // ---- recovery journal
    // Every sample of a real-time run goes to a journal file as it is recorded; saving the
    // run or discarding it ends the journal (the file goes), Stop keeps it. At start-up a
    // journal that a crash or a power loss left behind is offered back: "Yes" restores the
    // run exactly as recorded, "No" removes the journal, closing the question keeps it for
    // the next start. Does nothing while a run is on or the real-time table holds samples.
    // True when a run was restored.
    bool offerRecovery();
    // The clean end: the data the journal holds were saved or deliberately discarded.
    void endJournal();
    const QString& journalFolder() const;

public slots:
    // Menu "Real Time(&R)".
    void run();
    void stop();
    void clearData();
    void setup();
    // Top-level "DataLogger(&D)".
    void dataLogger();
    // Menu "File(&F)".
    void openFile();
    void saveAs();
    void exportToExcel();
    void exportCsv();
    void exportGraphImage();
    void printGraph();
    void printData();
    // Menu "Com Port(&C)".
    void manualPort();
    void autoPortCommand();
    // "Color Setting".
    void colorSetting();
    // "Threshold": the threshold line of both graphs and the time above it, remembered.
    void thresholdSetting();
    // "Live Trend": the live level of the last ten minutes on the graph before a run, remembered.
    void setLiveTrendShown(bool shown);
    // "Graph" / "Data List".
    void showGraph();
    void showList();

signals:
    void runningChanged(bool running);
    void autoPortChanged(bool autoPort);
    // A passing notice for the status bar (a menu prompt may cover it).
    void statusMessage(const QString& text);
    // A message that matters (a lost link, a stopped run, recovered samples, a failure): it
    // stays on show until the next such message.
    void lastingMessage(const QString& text);
    // The link changed: linkText() tells what is connected now.
    void linkChanged(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void connectDriver();
    void onSampleAppended(qsizetype index, bool maxChanged, bool minChanged);
    void onRunStarted();
    void onRunStopped(RunStop reason);
    void onDownloadEnded(DownloadResult result);
    void discardRealTimeData();
    // A live meter for Run, Setup and DataLogger; without one the status bar says so (a
    // passing notice: the dialogs stay silent).
    bool meterReady();
    // Saves the real-time table as a text data file (asks for the name); true when written.
    // Any save in a format that Open reads back marks the table saved the same way.
    bool saveRealTimeData();
    // After the real-time data were saved: the recovery journal ends unless a run still records.
    void endJournalUnlessRunning();
    void showLoggerWindow();
    void applyColors(const GraphColors& colors);
    void applyThreshold();
    void restoreRealTimeData(const SampleTable& samples);

    std::unique_ptr<MeterDriver> m_driver;
    std::unique_ptr<MeterSimulator> m_simulator;
    std::unique_ptr<PortController> m_ports;
    FileCommands m_files;
    bool m_watchDevices;
    SimulatorOptions m_simulatorOptions;

    MeterPanel* m_panel = nullptr;
    GraphPanel* m_graphPanel = nullptr;
    StatisticsReadouts* m_stats = nullptr;
    CursorReadouts* m_cursors = nullptr;
    AcousticsPanel* m_acoustics = nullptr;
    RememberedSettingsStore m_settingsStore;
    RememberedSettings m_settings;
    bool m_settingsUnsaved = false;
    QTableView* m_list = nullptr;
    SampleTableModel* m_model = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_undoZoom = nullptr;
    LiveTrendFeed* m_trend = nullptr;
    DataLoggerWindow* m_loggerWindow = nullptr;
    class DownloadProgressDialog* m_progress = nullptr;
    bool m_listShown = false;
    bool m_downloadFailed = false;
    bool m_realTimeUnsaved = false;

    std::unique_ptr<RunJournal> m_journal;
};

}  // namespace slm
