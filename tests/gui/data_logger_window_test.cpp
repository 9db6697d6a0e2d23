/*
 * Drives a full MainWindow against the meter simulator to test the data logger window. start()
 * builds the window with no serial ports, a constant-level simulator that holds the given logger
 * groups, and file dialogs that return m_savePath and m_openPath; it then starts the demo and
 * waits for a live link. Tests then download groups, read the group list, double-click rows to
 * show a group, and check the statistics and graph table. Other tests cover silence, Escape, a run
 * in progress, open and import of saved files, CSV round trips, close versus Escape, and printing
 * to PDF. MessageBoxWatcher records and answers every modal box, so blocking calls can return.
 */
#include "gui/logger/data_logger_window.h"

#include "core/samples/sample_table.h"
#include "gui/files/print_command.h"
#include "gui/graph/graph_panel.h"
#include "gui/graph/graph_widget.h"
#include "gui/gui_test_support.h"
#include "gui/logger/download_progress_dialog.h"
#include "gui/main_window.h"
#include "gui/monitor_window.h"
#include "gui/run/readouts.h"
#include "link/meter_driver.h"
#include "sim/meter_simulator.h"
#include "support/pdf_text.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPrinter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace slm {
namespace {

class NoPorts : public PortLister {
public:
    // With an empty list, no real serial port is offered to the window.
    std::vector<SerialPortInfo> listPorts() override { return {}; }
};

// Every message box that shows while it lives: its caption and text, answered with OK.
class MessageBoxWatcher {
public:
    struct Box {
        QString title;
        QString text;
    };

    MessageBoxWatcher()
    {
        // Polls every 20 ms; the timer still fires inside the modal box's own event loop, which is
        // what lets the watcher close it.
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The slmSeen mark keeps a box that is still on screen from being recorded twice by
            // later ticks.
            if (!box || box->property("slmSeen").toBool())
                return;
            box->setProperty("slmSeen", true);
            m_boxes.push_back({box->windowTitle(), box->text()});
            // Boxes with no OK button are rejected instead, so none stays open.
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        });
        m_timer.start();
    }

    const std::vector<Box>& boxes() const { return m_boxes; }

private:
    QTimer m_timer;
    std::vector<Box> m_boxes;
};

// Runs act on the download progress dialog once it shows.
void onProgressDialog(std::function<void(DownloadProgressDialog*)> act)
{
    test::onNextDialog<DownloadProgressDialog>(std::move(act));
}

std::vector<LoggerGroup> twoGroups()
{
    // Group 1 is dBA (true), starts at 9:05:00, has rate 1 and three readings; group 2 is dBC, has
    // rate 2 and two readings. Together they fill the logger table with five rows.
    return {
        LoggerGroup{true, LocalTime{2024, 3, 15, 9, 5, 0}, 1, {60.0, 70.5, 65.2}},
        LoggerGroup{false, LocalTime{2024, 3, 15, 14, 30, 0}, 2, {80.0, 81.0}},
    };
}

class DataLoggerWindowTest : public testing::Test {
protected:
    void start(std::vector<LoggerGroup> groups = twoGroups(), int requestsBeforeAnswer = 1)
    {
        MonitorWindow::Options o;
        o.portLister = std::make_unique<NoPorts>();
        o.watchDevices = false;
        o.simulator.profile = LevelProfile::constant(45.3);
        o.simulator.framesPerSecond = 20;
        o.simulator.loggerGroups = std::move(groups);
        // This is the number of download requests the simulator needs before it answers; 2 models
        // a meter that must be asked twice.
        o.simulator.requestsBeforeAnswer = requestsBeforeAnswer;
        o.simulator.damagedLogger = damagedLogger;
        // The dialogs return whatever the test last stored, so a test sets m_savePath or
        // m_openPath before triggering the action.
        o.fileDialogs.saveFileName = [this](QWidget*, const QString&, const QString&, const QString&) { return m_savePath; };
        o.fileDialogs.openFileName = [this](QWidget*, const QString&, const QString&) { return m_openPath; };
        window = std::make_unique<MainWindow>(std::move(o));
        window->resize(1200, 800);
        window->show();
        monitor = window->monitor();
        ASSERT_TRUE(monitor->startDemo());
        // Each test acts only after the demo link is up, waiting at most 5 s.
        ASSERT_TRUE(QTest::qWaitFor([this] { return monitor->session().linkAlive(); }, 5000));
    }

    MeterSimulator& sim() { return *monitor->simulator(); }
    DataLoggerWindow* logger() { return monitor->loggerWindow(); }

    bool damagedLogger = false;  // the simulator's worn logger memory (set before start())

    std::vector<QStringList> listRows()
    {
        std::vector<QStringList> rows;
        QTableWidget* list = logger()->groupList();
        for (int r = 0; r < list->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < list->columnCount(); ++c)
                cells << (list->item(r, c) ? list->item(r, c)->text() : QString());
            rows.push_back(cells);
        }
        return rows;
    }

    // As the user does it: a click, then the second press that the system turns into a double click.
    void doubleClickAt(QPoint pos)
    {
        QWidget* viewport = logger()->groupList()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, pos);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, pos);
        // The click and double click leave the button pressed, so a final release completes the
        // gesture.
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, pos);
    }

    void doubleClickRow(int row)
    {
        QTableWidget* list = logger()->groupList();
        // The list must be on screen before visualItemRect returns real geometry to click on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(logger()));
        const QRect cell = list->visualItemRect(list->item(row, 0));
        doubleClickAt(cell.center());
    }

    // Records a short run at 0.1 s; returns its table.
    const SampleTable& record(int samples)
    {
        // The group number is used as the run's sample count; rate index 0 is the 0.1 s rate.
        monitor->driver().session().runControl().setGroupNumber(samples);
        monitor->statistics()->rateCombo()->setCurrentIndex(0);
        monitor->run();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !monitor->running(); }, 10000));
        // The reference points into the session, so a later run or clear changes what the caller
        // sees.
        return monitor->session().realTimeTable();
    }

    std::unique_ptr<MainWindow> window;
    MonitorWindow* monitor = nullptr;
    QString m_savePath;
    QString m_openPath;
};

TEST_F(DataLoggerWindowTest, DownloadListsTheGroupsAndADoubleClickShowsOne)
{
    start();
    MessageBoxWatcher boxes;
    window->action("dataLogger")->trigger();
    ASSERT_NE(logger(), nullptr);
    EXPECT_TRUE(logger()->isVisible());
    EXPECT_TRUE(boxes.boxes().empty());
    // Columns are group number, start time, unit, rate with two decimals, and reading count.
    EXPECT_EQ(listRows(), (std::vector<QStringList>{
                              {"1", "15-03-2024,9:05:00", "dBA", "1.00", "3"},
                              {"2", "15-03-2024,14:30:00", "dBC", "2.00", "2"},
                          }));
    EXPECT_EQ(sim().downloadRequests(), 1);

    // No group shown yet: the graph is empty and the rate list is free.
    EXPECT_TRUE(logger()->graphPanel()->graph()->table().empty());
    // Before any double click, the statistics show an empty count.
    EXPECT_EQ(logger()->statistics()->count(), "");

    doubleClickRow(0);
    StatisticsReadouts* st = logger()->statistics();
    EXPECT_EQ(st->count(), "3");
    EXPECT_EQ(st->maximum(), "70.5");
    // 70.5 is the second reading at rate 1, so it is stamped 9:05:00 plus 1 s; the average
    // (60+70.5+65.2)/3 = 65.23 shows as 65.2.
    EXPECT_EQ(st->maximumTime(), "15-03-2024,9:05:01");
    EXPECT_EQ(st->minimum(), "60.0");
    EXPECT_EQ(st->minimumTime(), "15-03-2024,9:05:00");
    EXPECT_EQ(st->average(), "65.2");
    EXPECT_EQ(st->startTime(), "15-03-2024,9:05:00");
    EXPECT_EQ(st->rateCombo()->currentText(), "1");
    // The rate list shows the group's own rate and is locked while a group is shown.
    EXPECT_FALSE(st->rateCombo()->isEnabled());
    const SampleTable& shown = logger()->graphPanel()->graph()->table();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].value, 70.5);

    doubleClickRow(1);
    EXPECT_EQ(st->count(), "2");
    EXPECT_EQ(st->rateCombo()->currentText(), "2");
    EXPECT_EQ(logger()->graphPanel()->graph()->table().size(), 2u);
    // 81.0 is the second reading at rate 2, so it is stamped 14:30:00 plus 2 s.
    EXPECT_EQ(logger()->shownGroup().stats.maxTime, "15-03-2024,14:30:02");

    // Below the last row: nothing changes.
    QTableWidget* list = logger()->groupList();
    const QRect last = list->visualItemRect(list->item(1, 0));
    // There must be empty list space 30 px below the last row for the miss-click to land in.
    ASSERT_LT(last.bottom() + 30, list->viewport()->height());
    doubleClickAt(QPoint(last.center().x(), last.bottom() + 30));
    EXPECT_EQ(st->count(), "2");
    EXPECT_EQ(logger()->graphPanel()->graph()->table().size(), 2u);
}

// A reading before the first group header and one that is not decimal: the status bar says so
// with their reasons and counts, and keeps saying it.
TEST_F(DataLoggerWindowTest, SkippedReadingsAreReportedWithTheirReasons)
{
    damagedLogger = true;
    start();
    window->action("dataLogger")->trigger();
    ASSERT_NE(logger(), nullptr);
    EXPECT_EQ(window->messageText(), "2 logger readings were skipped: 1 before the first group header, 1 not decimal");
    // The damaged first group still lists its two valid readings.
    EXPECT_EQ(listRows().front().last(), "2");  // the first group keeps its two good readings
}

TEST_F(DataLoggerWindowTest, MeterThatNeedsTheRequestTwiceStillDownloads)
{
    start(twoGroups(), 2);
    MessageBoxWatcher boxes;
    monitor->dataLogger();
    // At least two requests, because the simulator ignores the first one.
    EXPECT_GE(sim().downloadRequests(), 2);
    EXPECT_EQ(listRows().size(), 2u);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(DataLoggerWindowTest, EmptyLoggerOpensAnEmptyListWithoutAMessage)
{
    start({});
    MessageBoxWatcher boxes;
    monitor->dataLogger();
    ASSERT_NE(logger(), nullptr);
    EXPECT_TRUE(logger()->isVisible());
    EXPECT_TRUE(listRows().empty());
    EXPECT_EQ(sim().downloadsAnswered(), 1);
    // The 100 ms wait gives a late message box time to appear before checking that none did.
    QTest::qWait(100);
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(DataLoggerWindowTest, SilenceInTheMiddleOfTheDumpEndsWithOneErrorMessage)
{
    // 300 readings cycling from 50 to 89 make the dump long enough to arrive in several pieces.
    std::vector<double> levels(300);
    for (std::size_t i = 0; i < levels.size(); ++i)
        levels[i] = 50.0 + static_cast<double>(i % 40);
    start({LoggerGroup{true, LocalTime{2024, 3, 15, 9, 5, 0}, 1, levels}});
    // The dump comes in pieces with pauses between them; the meter falls silent after the
    // first piece that carries readings.
    sim().setRandomChunks(true);
    bool silenced = false;
    int progressSeen = 0;
    // Every 5 ms, checks whether progress has passed zero; at that point it silences the meter for
    // 6 s and stops polling. The locals captured by reference stay alive because dataLogger()
    // blocks until the download ends.
    onProgressDialog([&](DownloadProgressDialog* dialog) {
        auto* poll = new QTimer(dialog);
        QObject::connect(poll, &QTimer::timeout, [&, dialog, poll] {
            if (silenced || dialog->value() <= 0)
                return;
            progressSeen = dialog->value();
            sim().silence(std::chrono::milliseconds(6000));
            silenced = true;
            poll->stop();
        });
        poll->start(5);
    });
    MessageBoxWatcher boxes;
    monitor->dataLogger();
    ASSERT_TRUE(silenced) << "the dump arrived before the silence";
    EXPECT_GT(progressSeen, 0);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].title, "error");
    EXPECT_EQ(boxes.boxes()[0].text, "Occur an error");
    EXPECT_FALSE(monitor->session().downloading());
    ASSERT_NE(logger(), nullptr);
    EXPECT_TRUE(logger()->isVisible());
    EXPECT_TRUE(listRows().empty());
    // After 200 ms there must still be a single box, so the failure is reported only once.
    QTest::qWait(200);
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(DataLoggerWindowTest, EscapeDuringTheDownloadOpensAnEmptyList)
{
    start();
    // With the meter not answering, the download cannot finish before Escape reaches the progress
    // dialog.
    sim().setAnswersDownloads(false);
    onProgressDialog([](DownloadProgressDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    MessageBoxWatcher boxes;
    monitor->dataLogger();
    EXPECT_FALSE(monitor->session().downloading());
    ASSERT_NE(logger(), nullptr);
    EXPECT_TRUE(logger()->isVisible());
    EXPECT_TRUE(listRows().empty());
    EXPECT_TRUE(boxes.boxes().empty());
    // The meter is answered again afterwards: a new download works.
    sim().setAnswersDownloads(true);
    // The second download must list both groups again.
    monitor->dataLogger();
    EXPECT_EQ(listRows().size(), 2u);
}

TEST_F(DataLoggerWindowTest, DataLoggerDuringARunOnlyAsksToStopIt)
{
    start();
    monitor->statistics()->rateCombo()->setCurrentIndex(0);
    monitor->run();
    ASSERT_TRUE(monitor->running());
    MessageBoxWatcher boxes;
    window->action("dataLogger")->trigger();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].title, "Tip");
    EXPECT_EQ(boxes.boxes()[0].text, "Please stop the Real Time Runing!");
    EXPECT_TRUE(monitor->running());
    EXPECT_EQ(logger(), nullptr);
    QTest::qWait(200);
    const std::vector<std::uint8_t> sent = sim().received();
    // Scans every byte sent to the meter for the pair 0x5A 0xAC, which the test treats as a
    // download request.
    for (std::size_t i = 0; i + 1 < sent.size(); ++i)
        EXPECT_FALSE(sent[i] == 0x5A && sent[i + 1] == 0xAC) << "download request at byte " << i;
    EXPECT_EQ(sim().downloadRequests(), 0);
    // The run is stopped so the test does not end with a recording still going.
    monitor->stop();
}

TEST_F(DataLoggerWindowTest, OpenAndImportShowASavedFileAsGroupZero)
{
    start();
    QTemporaryDir dir;
    // Five samples at 0.1 s are saved, then opened again; the file comes back as one group
    // numbered 0, with the first sample's time and a count of 5.
    const SampleTable& run = record(5);
    ASSERT_EQ(run.size(), 5u);
    m_savePath = dir.filePath("run.txt");
    window->action("saveAs")->trigger();
    ASSERT_TRUE(QFile::exists(m_savePath));

    m_openPath = m_savePath;
    window->action("open")->trigger();
    ASSERT_NE(logger(), nullptr);
    const auto rows = listRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "0");
    EXPECT_EQ(rows[0][1].toStdString(), run[0].timeText);
    EXPECT_EQ(rows[0][4], "5");
    doubleClickRow(0);
    const SampleTable& shown = logger()->graphPanel()->graph()->table();
    ASSERT_EQ(shown.size(), run.size());
    for (std::size_t i = 0; i < run.size(); ++i) {
        EXPECT_EQ(shown[i].timeText, run[i].timeText);
        EXPECT_DOUBLE_EQ(shown[i].value, run[i].value);
        EXPECT_EQ(shown[i].unit, run[i].unit);
        EXPECT_EQ(shown[i].group, 0);
    }

    // Import rebuilds the list and shows no group.
    logger()->importData();
    EXPECT_EQ(listRows().size(), 1u);
    EXPECT_TRUE(logger()->graphPanel()->graph()->table().empty());
    EXPECT_EQ(monitor->session().loggerTable().size(), 5u);
}

// A run exported as CSV opens as group 0 with its milliseconds, and the logger window's export
// of it gives the same file again.
TEST_F(DataLoggerWindowTest, CsvOfARunOpensWholeAndExportsTheSameBytes)
{
    start();
    QTemporaryDir dir;
    const SampleTable& run = record(5);
    ASSERT_EQ(run.size(), 5u);
    m_savePath = dir.filePath("run.csv");
    window->action("exportCsv")->trigger();
    ASSERT_TRUE(QFile::exists(m_savePath));

    m_openPath = m_savePath;
    window->action("open")->trigger();
    ASSERT_NE(logger(), nullptr);
    ASSERT_EQ(listRows().size(), 1u);
    doubleClickRow(0);
    // The whole table must match, including millisecond times, units and rates.
    EXPECT_EQ(logger()->graphPanel()->graph()->table(), run);

    m_savePath = dir.filePath("again.csv");
    logger()->exportCsv();
    QFile first(dir.filePath("run.csv"));
    QFile again(m_savePath);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly) && again.open(QIODevice::ReadOnly));
    const QByteArray bytes = first.readAll();
    EXPECT_EQ(again.readAll(), bytes);
    // The file starts with this header line, ending in CRLF.
    EXPECT_TRUE(bytes.startsWith("time,level,unit,rate\r\n")) << bytes.left(40).toStdString();
}

TEST_F(DataLoggerWindowTest, WrongFileChangesNothing)
{
    start();
    monitor->dataLogger();
    ASSERT_EQ(listRows().size(), 2u);
    doubleClickRow(1);
    // The state before the bad file: two groups listed, group 2 shown with two readings.
    const SampleTable before = monitor->session().loggerTable();

    m_openPath = QString(SLM_TEST_DATA_DIR) + "/data_file_wrong_header.txt";
    // Both commands are run in turn, each with a fresh watcher, and every check must find that
    // state unchanged.
    for (const char* command : {"open", "import"}) {
        SCOPED_TRACE(command);
        MessageBoxWatcher boxes;
        if (std::string(command) == "open")
            window->action("open")->trigger();
        else
            logger()->importData();
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].title, "ERROR");
        EXPECT_EQ(boxes.boxes()[0].text, "Data Format is wrong!");
        EXPECT_EQ(monitor->session().loggerTable(), before);
        EXPECT_EQ(listRows().size(), 2u);
        EXPECT_EQ(logger()->statistics()->count(), "2");
        EXPECT_EQ(logger()->graphPanel()->graph()->table().size(), 2u);
    }
}

TEST_F(DataLoggerWindowTest, CloseBoxEmptiesTheLoggerTableEscapeOnlyHides)
{
    start();
    monitor->dataLogger();
    ASSERT_FALSE(monitor->session().loggerTable().empty());

    // Escape only hides the window; the table keeps all 5 rows (3 + 2).
    QTest::keyClick(logger(), Qt::Key_Escape);
    EXPECT_FALSE(logger()->isVisible());
    EXPECT_EQ(monitor->session().loggerTable().size(), 5u);

    monitor->dataLogger();
    doubleClickRow(0);
    ASSERT_EQ(logger()->graphPanel()->graph()->table().size(), 3u);
    // Closing through the close box clears the logger table, the graph and the list.
    EXPECT_TRUE(logger()->close());
    EXPECT_FALSE(logger()->isVisible());
    EXPECT_TRUE(monitor->session().loggerTable().empty());
    EXPECT_TRUE(logger()->graphPanel()->graph()->table().empty());
    EXPECT_TRUE(listRows().empty());
}

// Printing from the logger window prints the shown group with its own statistics.
TEST_F(DataLoggerWindowTest, PrintsTheShownGroup)
{
    if (!test::havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    start();
    monitor->dataLogger();
    QTemporaryDir dir;
    int dialogs = 0;
    QString output;
    PrintCommand* print = PrintCommand::of(logger()->graphPanel()->graph());
    // Counts every call; an empty output path means the user cancelled.
    print->setPrinterChooser([&](QPrinter& printer, QWidget*, int) {
        ++dialogs;
        if (output.isEmpty())
            return false;  // cancelled
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        return true;
    });

    // With no group shown, neither print command reaches the chooser.
    logger()->printData();  // no group shown: no dialog
    logger()->printGraph();
    EXPECT_EQ(dialogs, 0);

    doubleClickRow(1);
    logger()->printData();  // cancelled
    EXPECT_EQ(dialogs, 1);
    // The cancelled print wrote no file.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    output = dir.filePath("data.pdf");
    logger()->printData();
    auto pages = test::pdfPages(output.toStdString());
    ASSERT_TRUE(pages.has_value());
    ASSERT_EQ(pages->size(), 1u);
    // Data rows are numbered 1 and 2, one for each reading of group 2.
    EXPECT_EQ(test::dataRowNumbers((*pages)[0]), (std::vector<int>{1, 2}));
    const auto lines = test::foldedLines((*pages)[0]);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "2 15-03-2024,14:30:02 dBC 81.00"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "MaxNUM 81.00 15-03-2024,14:30:02"), lines.end());
    EXPECT_NE((*pages)[0].find("Page -1-"), std::string::npos);

    output = dir.filePath("graph.pdf");
    logger()->printGraph();
    pages = test::pdfPages(output.toStdString());
    ASSERT_TRUE(pages.has_value());
    ASSERT_EQ(pages->size(), 1u);
    const auto graphLines = test::foldedLines((*pages)[0]);
    EXPECT_NE(std::find(graphLines.begin(), graphLines.end(), "StartTime 15-03-2024,14:30:00"), graphLines.end());
    EXPECT_NE(std::find(graphLines.begin(), graphLines.end(), "SampleRate 2.00"), graphLines.end());
    // Three chooser calls: the cancelled one, the data print and the graph print.
    EXPECT_EQ(dialogs, 3);
}

}  // namespace
}  // namespace slm
