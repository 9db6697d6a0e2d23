/*
 * Drives the whole main window against the built-in meter simulator. The fixture opens a
 * MainWindow with no real serial ports, starts the demo and waits for the link. Tests then click
 * meter keys, run and stop recording, answer message boxes set up in advance, and save or export
 * through a stubbed file dialog, reading the file back. Recorded data is checked in three places
 * that must agree: the session's real-time table, the data list model and the statistics readouts.
 * Further tests cover graph cursors, the status bar's link and failure messages, the port dialog's
 * number range and the main window's actions.
 */
#include "gui/main_window.h"
#include "gui/monitor_window.h"

#include "gui/graph/graph_panel.h"
#include "gui/graph/graph_widget.h"
#include "gui/gui_test_support.h"
#include "gui/meter/meter_key.h"
#include "gui/meter/meter_panel.h"
#include "gui/ports/port_dialog.h"
#include "core/files/data_file.h"
#include "gui/run/readouts.h"
#include "link/meter_driver.h"
#include "sim/meter_simulator.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace slm {
namespace {

// No real ports: detection finds nothing, so only the simulated meter is ever opened.
class NoPorts : public PortLister {
public:
    // An empty list means automatic detection opens no device of the test machine.
    std::vector<SerialPortInfo> listPorts() override { return {}; }
};

// Shared by the fixture and MainWindowTest: a constant simulated level, so every recorded value
// equals it (45.30 by default), 20 frames a second and no device watching.
MonitorWindow::Options testOptions(double level = 45.3)
{
    MonitorWindow::Options o;
    o.portLister = std::make_unique<NoPorts>();
    o.watchDevices = false;
    o.simulator.profile = LevelProfile::constant(level);
    o.simulator.framesPerSecond = 20;
    return o;
}

class MonitorWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MonitorWindow::Options o = testOptions();
        o.journalFolder = journals.path();
        // The stub ignores its arguments and returns savePath as it is at call time, so a test
        // sets the answer by assigning savePath before triggering a save.
        o.fileDialogs.saveFileName = [this](QWidget*, const QString&, const QString&, const QString&) { return savePath; };
        window = std::make_unique<MainWindow>(std::move(o));
        window->resize(1200, 800);
        window->show();
        monitor = window->monitor();
        // The demo must start and the link come alive before any test body runs, or readings and
        // key presses would reach no meter.
        ASSERT_TRUE(monitor->startDemo());
        ASSERT_TRUE(QTest::qWaitFor([this] { return monitor->session().linkAlive(); }, 5000));
    }

    MeterSimulator& sim() { return *monitor->simulator(); }

    // Picks the first rate in the combo and stops once at least n samples exist; more may have
    // arrived by then, so callers read the actual size afterwards.
    void recordSome(std::size_t n)
    {
        monitor->statistics()->rateCombo()->setCurrentIndex(0);
        monitor->run();
        ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->session().realTimeTable().size() >= n; }, 5000));
        monitor->stop();
    }
    // Journals go to a temporary folder, so one file there means a run's journal is open and none
    // means it has ended.
    QStringList journalFiles() const { return QDir(journals.path()).entryList({"*.journal"}, QDir::Files); }

    QTemporaryDir journals;
    QString savePath;  // what the save dialog answers; empty: cancelled
    std::unique_ptr<MainWindow> window;
    MonitorWindow* monitor = nullptr;
};

TEST_F(MonitorWindowTest, PanelShowsTheMetersLevelAndFollowsAKey)
{
    MeterPanel* panel = monitor->meterPanel();
    EXPECT_TRUE(panel->linkAlive());
    // The panel's number text must reach the simulator's constant 45.3.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->display().numberText == "45.3"; }, 3000));
    ASSERT_TRUE(sim().indicators().fast);

    // The click travels through the driver to the simulator, which clears its fast flag; the
    // session sees the change in a later reading.
    QTest::mouseClick(panel->key(3), Qt::LeftButton);  // FastSlow
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sim().indicators().fast; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !monitor->session().reading().fast; }, 3000));
    // The first byte the simulator received must be 0x77, the code sent for this key.
    EXPECT_EQ(sim().keysReceived().front(), 0x77);
}

TEST_F(MonitorWindowTest, RunRecordsIntoTableListAndReadoutsUntilTheLimit)
{
    // A group number of 5 makes the run stop by itself after five samples, which the wait below
    // relies on.
    monitor->driver().session().runControl().setGroupNumber(5);
    monitor->statistics()->rateCombo()->setCurrentIndex(0);  // "0.1"
    // While running, the rate combo and the actions that would change the table or the meter are
    // disabled, and Stop is enabled.
    window->action("run")->trigger();
    EXPECT_TRUE(monitor->running());
    EXPECT_FALSE(monitor->statistics()->rateCombo()->isEnabled());
    EXPECT_FALSE(window->action("run")->isEnabled());
    EXPECT_FALSE(window->action("clearData")->isEnabled());
    EXPECT_FALSE(window->action("setup")->isEnabled());
    EXPECT_TRUE(window->action("stop")->isEnabled());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor->running(); }, 5000));
    EXPECT_EQ(monitor->session().realTimeTable().size(), 5u);
    EXPECT_EQ(monitor->dataList()->model()->rowCount(), 5);
    // Row 4 is the fifth sample: column 0 shows its 1-based number and column 3 its level with two
    // decimals.
    EXPECT_EQ(monitor->dataList()->model()->index(4, 0).data().toString(), "5");
    EXPECT_EQ(monitor->dataList()->model()->index(4, 3).data().toString(), "45.30");
    EXPECT_EQ(monitor->statistics()->count(), "5");
    EXPECT_EQ(monitor->statistics()->maximum(), "45.3");
    EXPECT_EQ(monitor->statistics()->minimum(), "45.3");
    EXPECT_EQ(monitor->statistics()->average(), "45.3");
    // The start time readout is the first sample's time text.
    EXPECT_EQ(monitor->statistics()->startTime().toStdString(), monitor->session().realTimeTable()[0].timeText);
    EXPECT_TRUE(monitor->statistics()->rateCombo()->isEnabled());
    EXPECT_TRUE(window->action("run")->isEnabled());
    EXPECT_TRUE(window->action("clearData")->isEnabled());
    EXPECT_TRUE(window->action("setup")->isEnabled());
    EXPECT_FALSE(window->action("stop")->isEnabled());
}

TEST_F(MonitorWindowTest, StopAndClearWithItsQuestion)
{
    monitor->statistics()->rateCombo()->setCurrentIndex(0);
    monitor->run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->session().realTimeTable().size() >= 2; }, 5000));
    window->action("stop")->trigger();
    EXPECT_FALSE(monitor->running());
    const std::size_t kept = monitor->session().realTimeTable().size();
    // After Stop no rows are added even though the simulator keeps sending.
    QTest::qWait(300);
    EXPECT_EQ(monitor->session().realTimeTable().size(), kept);

    QString text, title;
    QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
    // The answer is given before the call that opens the box; afterwards the test reads back the
    // box's text, title and default button.
    test::answerMessageBox(QMessageBox::Cancel, &text, &title, &byDefault);
    monitor->clearData();
    EXPECT_EQ(text, "Clear data");
    EXPECT_EQ(title, "Tips");
    EXPECT_EQ(byDefault, QMessageBox::Ok);
    // Ok is the default, but Cancel was answered, so the table is untouched.
    EXPECT_EQ(monitor->session().realTimeTable().size(), kept);

    test::answerMessageBox(QMessageBox::Ok);
    monitor->clearData();
    EXPECT_TRUE(monitor->session().realTimeTable().empty());
    EXPECT_EQ(monitor->dataList()->model()->rowCount(), 0);
    EXPECT_EQ(monitor->statistics()->count(), "");
}

TEST_F(MonitorWindowTest, RunWithDataAsksAndCancelKeepsEverything)
{
    monitor->statistics()->rateCombo()->setCurrentIndex(0);
    monitor->run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->session().realTimeTable().size() >= 2; }, 5000));
    monitor->stop();
    const std::size_t kept = monitor->session().realTimeTable().size();

    QString text;
    // Starting a run while samples are unsaved asks to save them first; Cancel leaves the run
    // unstarted and the table as it was.
    test::answerMessageBox(QMessageBox::Cancel, &text);
    monitor->run();
    EXPECT_EQ(text, "Save Current Data?");
    EXPECT_FALSE(monitor->running());
    EXPECT_EQ(monitor->session().realTimeTable().size(), kept);

    test::answerMessageBox(QMessageBox::Discard);
    monitor->run();
    EXPECT_TRUE(monitor->running());
    // Discard empties the old table before the new run starts; the check is "less than" because
    // the new run may already have added a sample.
    EXPECT_LT(monitor->session().realTimeTable().size(), kept);
}

TEST_F(MonitorWindowTest, SilenceStopsTheRunAndShowsNoConnection)
{
    monitor->statistics()->rateCombo()->setCurrentIndex(0);
    monitor->run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->session().realTimeTable().size() >= 1; }, 5000));
    // The link is declared lost while the meter is silent, which stops the run; the link comes
    // back once the simulator sends again.
    sim().silence(std::chrono::milliseconds(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor->running(); }, 5000));
    EXPECT_FALSE(monitor->session().linkAlive());
    EXPECT_FALSE(monitor->meterPanel()->linkAlive());
    // The meter talks again: the panel comes back, the run stays stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->meterPanel()->linkAlive(); }, 8000));
    // The link coming back does not restart recording.
    EXPECT_FALSE(monitor->running());
}

TEST_F(MonitorWindowTest, CloseWithAnUnsavedRunAsksToSaveIt)
{
    // With nothing recorded, close succeeds at once; the window is then shown again for the rest
    // of the test.
    EXPECT_TRUE(window->close());  // nothing recorded: no question
    window->show();
    recordSome(2);
    const std::size_t kept = monitor->session().realTimeTable().size();
    // Recording opens exactly one journal file.
    ASSERT_EQ(journalFiles().size(), 1);

    // Cancel, and Save with the file dialog cancelled, keep the window, the data and the journal.
    QString text, title;
    QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
    test::answerMessageBox(QMessageBox::Cancel, &text, &title, &byDefault);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(text, "Save Current Data?");
    EXPECT_EQ(title, "Tip");
    // The close question differs from the run question: its title is "Tip" and Save is the
    // default.
    EXPECT_EQ(byDefault, QMessageBox::Save);
    savePath.clear();
    test::answerMessageBox(QMessageBox::Save);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(monitor->session().realTimeTable().size(), kept);
    EXPECT_EQ(journalFiles().size(), 1);

    // A save that fails is reported and keeps everything too.
    savePath = journals.filePath("no/such/folder/run.txt");
    QStringList boxes;
    // close() opens two boxes one after the other, so a timer polls the active modal widget: the
    // save question gets Save and the error report gets Ok. The answered property stops a box that
    // is still open from being clicked twice.
    QTimer answers;
    answers.setInterval(20);
    QObject::connect(&answers, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        boxes << box->windowTitle() + ": " + box->text();
        box->button(boxes.size() == 1 ? QMessageBox::Save : QMessageBox::Ok)->click();
    });
    answers.start();
    EXPECT_FALSE(window->close());
    answers.stop();
    ASSERT_EQ(boxes.size(), 2);
    // The second box is the error report, titled ERROR and naming the path that could not be
    // written.
    EXPECT_TRUE(boxes[1].startsWith("ERROR: ") && boxes[1].contains(savePath)) << boxes[1].toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(monitor->session().realTimeTable().size(), kept);
    EXPECT_EQ(journalFiles().size(), 1);

    // Save writes the run where the dialog says; the window closes and the journal ends.
    savePath = journals.filePath("run.txt");
    test::answerMessageBox(QMessageBox::Save);
    EXPECT_TRUE(window->close());
    QFile saved(savePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The saved text must parse as a data file holding every recorded sample.
    const DataFileReadResult read = parseDataFile(saved.readAll().toStdString());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.samples.size(), kept);
    // A successful save on close ends the run's journal and removes its file.
    EXPECT_TRUE(journalFiles().isEmpty());
}

TEST_F(MonitorWindowTest, CloseDiscardEndsTheJournal)
{
    recordSome(1);
    // Discard closes without saving and removes the journal just as a save does.
    test::answerMessageBox(QMessageBox::Discard);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(journalFiles().isEmpty());
}

TEST_F(MonitorWindowTest, SavedRunAsksCloseWindowUntilItsNextSample)
{
    // Saved while recording: the samples that follow make the run unsaved again.
    monitor->statistics()->rateCombo()->setCurrentIndex(0);
    monitor->run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor->session().realTimeTable().empty(); }, 5000));
    savePath = journals.filePath("early.txt");
    // This save happens while recording, so the samples that arrive afterwards make the run
    // unsaved again.
    window->action("saveAs")->trigger();
    ASSERT_TRUE(QFile::exists(savePath));
    const std::size_t saved = monitor->session().realTimeTable().size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->session().realTimeTable().size() > saved; }, 5000));
    monitor->stop();
    EXPECT_TRUE(monitor->realTimeUnsaved());

    // Saved after the last sample (and not by the .xls export): "Close Window?", OK by default.
    savePath = journals.filePath("run.xls");
    // The .xls export writes its file but still leaves the run counted as unsaved.
    window->action("export")->trigger();
    ASSERT_TRUE(QFile::exists(savePath));
    EXPECT_TRUE(monitor->realTimeUnsaved());
    savePath = journals.filePath("run.txt");
    window->action("saveAs")->trigger();
    // After a text save that follows the last sample, close asks "Close Window?" instead of
    // offering to save.
    EXPECT_FALSE(monitor->realTimeUnsaved());
    QString text;
    QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
    test::answerMessageBox(QMessageBox::Cancel, &text, nullptr, &byDefault);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(text, "Close Window?");
    EXPECT_EQ(byDefault, QMessageBox::Ok);
    test::answerMessageBox(QMessageBox::Ok);
    EXPECT_TRUE(window->close());
}

TEST_F(MonitorWindowTest, NewRunClearAndDiscardDropTheCursors)
{
    GraphWidget* graph = monitor->graphPanel()->graph();
    CursorReadouts* c = monitor->cursors();
    // Clicks at the graph x of samples 1 and 3 at mid-height, asserts that both cursors are set (a
    // cursor reads -1 when unset), then fills the hover readouts from sample 2.
    const auto placeCursors = [&] {
        const SampleTable& t = monitor->session().realTimeTable();
        const QPoint a(graph->view().cursorX(1), graph->height() / 2);
        const QPoint b(graph->view().cursorX(3), graph->height() / 2);
        QTest::mouseDClick(graph, Qt::LeftButton, {}, a);
        QTest::mouseRelease(graph, Qt::LeftButton, {}, a);
        QTest::mouseClick(graph, Qt::LeftButton, {}, a);
        QTest::mouseClick(graph, Qt::LeftButton, {}, b);
        ASSERT_NE(graph->view().cursorA(), -1);
        ASSERT_NE(graph->view().cursorB(), -1);
        c->showHover(2, t);
        ASSERT_FALSE(c->text("cursorAValue").isEmpty());
        ASSERT_FALSE(c->text("hoverValue").isEmpty());
    };
    // After a clear or a discarding run, both cursors are -1 and every listed readout is empty.
    const auto expectNoCursors = [&](const char* after) {
        EXPECT_EQ(graph->view().cursorA(), -1) << after;
        EXPECT_EQ(graph->view().cursorB(), -1) << after;
        for (const char* name : {"cursorAValue", "cursorBValue", "averageBetween", "hoverValue", "hoverTime"})
            EXPECT_EQ(c->text(name), "") << after << " " << name;
    };

    // Five samples, so samples 1 to 3 used by placeCursors exist.
    recordSome(5);
    placeCursors();
    // Ok answers the clear question.
    test::answerMessageBox(QMessageBox::Ok);
    monitor->clearData();
    expectNoCursors("Clear");

    recordSome(5);
    placeCursors();
    // Discard answers the run's save question, which drops the table along with the cursors.
    test::answerMessageBox(QMessageBox::Discard);
    monitor->run();
    ASSERT_TRUE(monitor->running());
    expectNoCursors("Run, discarding the table");
    monitor->stop();
}

TEST_F(MonitorWindowTest, CursorsFeedTheReadouts)
{
    monitor->statistics()->rateCombo()->setCurrentIndex(0);
    // Ten samples, after which the run stops by itself.
    monitor->driver().session().runControl().setGroupNumber(10);
    monitor->run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor->running(); }, 5000));
    CursorReadouts* c = monitor->cursors();
    const SampleTable& t = monitor->session().realTimeTable();
    c->showCursor(-1, 2, t);
    // Every sample holds the constant 45.3, so any cursor value and the average between the
    // cursors read 45.3.
    EXPECT_EQ(c->text("cursorAValue"), "45.3");
    c->showCursor(-2, 3, t);
    EXPECT_EQ(c->text("quantityBetween"), "2");
    EXPECT_EQ(c->text("averageBetween"), "45.3");
    // Equal values: both extremes are cursor A's sample.
    EXPECT_EQ(c->text("maxBetweenTime").toStdString(), t[2].timeText);
    EXPECT_EQ(c->text("minBetweenTime").toStdString(), t[2].timeText);
    c->showCursor(-1, 1, t);
    EXPECT_EQ(c->text("cursorBValue"), "");
    EXPECT_EQ(c->text("quantityBetween"), "2");  // keeps its text
}

TEST_F(MonitorWindowTest, GraphAndListSwitch)
{
    // The graph is shown first; showList and showGraph swap which of the two is visible, and
    // listShown follows.
    EXPECT_FALSE(monitor->listShown());
    monitor->showList();
    EXPECT_TRUE(monitor->listShown());
    EXPECT_TRUE(monitor->dataList()->isVisible());
    EXPECT_FALSE(monitor->graphPanel()->isVisible());
    monitor->showGraph();
    EXPECT_FALSE(monitor->listShown());
    EXPECT_TRUE(monitor->graphPanel()->isVisible());
}

TEST_F(MonitorWindowTest, StatusBarTellsTheLinkAndKeepsWhatMatters)
{
    // While the demo runs, the link pane names the simulated meter.
    EXPECT_EQ(window->linkText(), "simulated meter");

    // A Manual port that cannot be opened: reported, and no meter is left connected.
    const QString missing = QDir::temp().filePath("no-such-tty-for-slmeter");
    // The port dialog that Manual opens is filled in and accepted; the failure box that follows is
    // answered Ok in advance.
    test::onNextDialog<PortDialog>([&](PortDialog* d) {
        d->setText(missing);
        d->accept();
    });
    test::answerMessageBox(QMessageBox::Ok);
    window->action("manual")->trigger();
    EXPECT_EQ(window->linkText(), "no meter connected");
    EXPECT_TRUE(window->messageText().contains(missing)) << window->messageText().toStdString();
    // The status bar must not still report a connection.
    EXPECT_FALSE(window->statusBar()->currentMessage().contains("connected")) << window->statusBar()->currentMessage().toStdString();

    // Run, Setup and DataLogger start nothing, without a box, and say why.
    for (const char* command : {"run", "setup", "dataLogger"}) {
        // Cleared first, so the message read back comes from this command.
        window->statusBar()->clearMessage();
        window->action(command)->trigger();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << command;
        EXPECT_EQ(window->statusBar()->currentMessage(), "No meter connected") << command;
    }
    EXPECT_FALSE(monitor->running());

    // The failure stays: a menu's prompt covers it only while it is shown, a passing notice
    // neither.
    const QString failure = window->messageText();
    // Actions send a status tip event while hovered and an empty one when the pointer leaves;
    // neither may replace the stored failure.
    QStatusTipEvent prompt("Open Data");
    QApplication::sendEvent(window.get(), &prompt);
    EXPECT_EQ(window->statusBar()->currentMessage(), "Open Data");
    QStatusTipEvent gone{QString()};
    QApplication::sendEvent(window.get(), &gone);
    EXPECT_EQ(window->messageText(), failure);
    // messagePane is the label holding the failure text.
    EXPECT_TRUE(window->statusBar()->findChild<QLabel*>("messagePane")->isVisible());

    // Auto brings back the meter that was in use, and says so.
    window->action("auto")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->session().linkAlive(); }, 5000));
    EXPECT_EQ(window->linkText(), "simulated meter");
    EXPECT_TRUE(window->messageText().startsWith("Reconnected to the meter on ")) << window->messageText().toStdString();
    // A recorded sample does not overwrite the reconnection message.
    recordSome(1);
    EXPECT_TRUE(window->messageText().startsWith("Reconnected to the meter on "));
}

// Bytes that are not frames keep the link alive but record nothing, and the status bar says
// why the table does not grow.
TEST_F(MonitorWindowTest, AMeterSendingNoReadingsIsNamedInTheStatusBar)
{
    monitor->statistics()->rateCombo()->setCurrentIndex(0);
    monitor->run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor->session().realTimeTable().empty(); }, 5000));
    sim().setNoiseOnly(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->messageText().contains("sends no readings"); }, 5000));
    // The message names the driver's current port path.
    EXPECT_EQ(window->messageText(), QString("The meter on %1 sends no readings").arg(monitor->driver().portPath()));
    const std::size_t kept = monitor->session().realTimeTable().size();
    // Half a second without new rows shows that noise records nothing while the run stays on.
    QTest::qWait(500);
    EXPECT_EQ(monitor->session().realTimeTable().size(), kept);
    EXPECT_TRUE(monitor->running());
    sim().setNoiseOnly(false);
    // Once frames arrive again, recording continues in the same run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor->session().realTimeTable().size() > kept; }, 5000));
    monitor->stop();
}

TEST(PortDialogTest, RefusesNumbersOutsideTheRange)
{
    PortDialog dialog;
    // 257 is refused, so accept() leaves the dialog open with result 0; 0 is accepted and maps to
    // /dev/ttyUSB0.
    dialog.setText("257");
    dialog.accept();
    EXPECT_EQ(dialog.result(), 0);  // still open
    dialog.setText("0");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.devicePath(), "/dev/ttyUSB0");
}

TEST(MainWindowTest, TitleMenusAndStatusBar)
{
    // Not shown and with no demo started: only the actions and their initial states are checked.
    MainWindow window(testOptions());
    EXPECT_EQ(window.windowTitle(), "Sound Level Meter");
    for (const char* name : {"open", "saveAs", "export", "printGraph", "printData", "exit", "run", "stop", "clearData",
                             "setup", "dataLogger", "manual", "auto", "toolBar", "statusBar", "colorSetting", "contents",
                             "about"})
        EXPECT_NE(window.action(name), nullptr) << name;
    EXPECT_EQ(window.action("run")->text(), "Run(&R)");
    EXPECT_EQ(window.action("run")->statusTip(), "Run Real Time Monitoring");
    EXPECT_EQ(window.action("open")->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(window.action("saveAs")->shortcut(), QKeySequence("Ctrl+S"));
    // Auto is checked and Manual is not, so a new window starts in automatic port mode.
    EXPECT_TRUE(window.action("auto")->isChecked());
    EXPECT_FALSE(window.action("manual")->isChecked());
    EXPECT_FALSE(window.action("stop")->isEnabled());
}

}  // namespace
}  // namespace slm
