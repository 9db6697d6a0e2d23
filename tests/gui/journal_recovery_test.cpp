// The monitoring window's recovery journal: written while a run records, ended by Save and by
// the deliberate discards, kept by Stop and by a crash, and offered back at the next start.
#include "gui/main_window.h"
#include "gui/monitor_window.h"

#include "core/files/journal.h"
#include "core/files/sample_file.h"
#include "core/run/run_control.h"
#include "gui/graph/graph_panel.h"
#include "gui/graph/graph_widget.h"
#include "gui/run/readouts.h"
#include "io/file_io.h"
#include "link/meter_driver.h"
#include "sim/meter_simulator.h"
#include "support/sync_gate.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>

namespace slm {
namespace {

class NoPorts : public PortLister {
public:
    std::vector<SerialPortInfo> listPorts() override { return {}; }
};

// Answers every modal message box that shows while act() runs with button (a button the box
// lacks closes it as Escape does); returns the texts of the boxes in order, and their text
// formats in *formats.
QStringList answering(QMessageBox::StandardButton button, const std::function<void()>& act,
                      QList<Qt::TextFormat>* formats = nullptr)
{
    QStringList texts;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        texts << box->text();
        if (formats)
            *formats << box->textFormat();
        if (QAbstractButton* b = box->button(button))
            b->click();
        else
            box->reject();
    });
    timer.start();
    act();
    return texts;
}

bool lockable(const QString& path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

class JournalRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(journals.isValid()); }

    // A main window on the simulated meter, journaling into `journals`.
    std::unique_ptr<MainWindow> openWindow(FileDialogs dialogs = FileDialogs::standard())
    {
        MonitorWindow::Options o;
        o.portLister = std::make_unique<NoPorts>();
        o.watchDevices = false;
        o.simulator.profile = LevelProfile::wave(7);
        o.simulator.framesPerSecond = 20;
        o.journalFolder = journals.path();
        o.fileDialogs = std::move(dialogs);
        auto window = std::make_unique<MainWindow>(std::move(o));
        window->resize(1200, 800);
        window->show();
        return window;
    }

    static bool connect(MonitorWindow* m)
    {
        return m->startDemo() && QTest::qWaitFor([m] { return m->session().linkAlive(); }, 5000);
    }

    // Records a run of n samples at 0.1 s and waits for its end.
    static bool record(MonitorWindow* m, int n)
    {
        m->driver().session().runControl().setGroupNumber(n);
        m->statistics()->rateCombo()->setCurrentIndex(0);  // "0.1"
        m->run();
        return QTest::qWaitFor([m] { return !m->running(); }, 10000) && m->session().realTimeTable().size() == std::size_t(n);
    }

    QStringList journalFiles() const
    {
        return QDir(journals.path()).entryList({"*.journal"}, QDir::Files);
    }

    JournalReadResult onlyJournal() const
    {
        const QStringList files = journalFiles();
        if (files.size() != 1)
            return {};
        const FileReadResult f = readFile(journals.filePath(files.front()).toStdString());
        return readJournal(f.bytes);
    }

    QTemporaryDir journals;
};

TEST_F(JournalRecoveryTest, RunJournalsEverySampleStopKeepsItAndSaveEndsIt)
{
    QTemporaryDir saved;
    FileDialogs dialogs;
    dialogs.saveFileName = [&](QWidget*, const QString&, const QString&, const QString&) { return saved.filePath("run.txt"); };
    dialogs.openFileName = [](QWidget*, const QString&, const QString&) { return QString(); };
    auto window = openWindow(dialogs);
    MonitorWindow* m = window->monitor();
    ASSERT_TRUE(connect(m));
    EXPECT_TRUE(journalFiles().isEmpty());  // nothing before a run

    m->statistics()->rateCombo()->setCurrentIndex(0);
    m->run();
    ASSERT_TRUE(QTest::qWaitFor([m] { return m->session().realTimeTable().size() >= 3; }, 5000));
    ASSERT_EQ(journalFiles().size(), 1);
    const QString path = journals.filePath(journalFiles().front());
    EXPECT_FALSE(lockable(path));  // this window owns it
    m->stop();

    const JournalReadResult j = onlyJournal();
    ASSERT_TRUE(j.ok());
    EXPECT_EQ(j.samples, m->session().realTimeTable());
    EXPECT_EQ(j.header.sampleRate, 0.1);
    EXPECT_FALSE(j.tornTail);

    QTest::qWait(300);  // stopped: still there, unchanged
    EXPECT_EQ(onlyJournal().samples, m->session().realTimeTable());

    window->action("saveAs")->trigger();
    EXPECT_TRUE(QFileInfo::exists(saved.filePath("run.txt")));
    EXPECT_TRUE(journalFiles().isEmpty());
}

// The CSV file keeps the whole run (milliseconds included), so writing it saves the run as
// Save as does: the journal ends. The .xls export loses them and leaves the journal.
TEST_F(JournalRecoveryTest, ExportCsvSavesTheRunAndKeepsItsMilliseconds)
{
    QTemporaryDir files;
    QString name;
    FileDialogs dialogs;
    dialogs.saveFileName = [&](QWidget*, const QString&, const QString&, const QString&) { return files.filePath(name); };
    dialogs.openFileName = [](QWidget*, const QString&, const QString&) { return QString(); };
    auto window = openWindow(dialogs);
    MonitorWindow* m = window->monitor();
    ASSERT_TRUE(connect(m));
    ASSERT_TRUE(record(m, 8));
    const SampleTable& run = m->session().realTimeTable();
    ASSERT_TRUE(run[0].wallTime.has_value());

    name = "run.xls";
    window->action("export")->trigger();
    ASSERT_TRUE(QFileInfo::exists(files.filePath(name)));
    EXPECT_EQ(journalFiles().size(), 1);
    EXPECT_TRUE(m->realTimeUnsaved());

    name = "run.csv";
    window->action("exportCsv")->trigger();
    const FileReadResult csv = readFile(files.filePath(name).toStdString());
    ASSERT_TRUE(csv.ok());
    const DataFileReadResult back = readSampleFile(csv.bytes);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(back.samples, run);  // levels have one decimal: "%.2f" keeps them exactly
    EXPECT_TRUE(journalFiles().isEmpty());
    EXPECT_FALSE(m->realTimeUnsaved());  // closing asks nothing
}

// Every flush to disk is held while the run records for more than the flush interval, and at
// Stop: the window never waits for one, and every sample is in the journal file all along.
TEST_F(JournalRecoveryTest, ASlowDiskNeverHoldsTheWindow)
{
    test::SyncGate disk;
    auto window = openWindow();
    MonitorWindow* m = window->monitor();
    ASSERT_TRUE(connect(m));
    m->statistics()->rateCombo()->setCurrentIndex(0);
    m->run();
    ASSERT_TRUE(disk.waitForAFlush(std::chrono::seconds(5)));
    ASSERT_TRUE(QTest::qWaitFor([m] { return m->session().realTimeTable().size() >= 15; }, 10000));
    m->stop();
    EXPECT_EQ(disk.passed(), 0) << "the window waited for the disk";
    EXPECT_EQ(onlyJournal().samples, m->session().realTimeTable());
    disk.open();
}

TEST_F(JournalRecoveryTest, ClearAndRunWithDiscardEndTheJournalAndANewRunStartsAnother)
{
    auto window = openWindow();
    MonitorWindow* m = window->monitor();
    ASSERT_TRUE(connect(m));
    ASSERT_TRUE(record(m, 3));
    ASSERT_EQ(journalFiles().size(), 1);
    const QString first = journalFiles().front();

    // Clear asked and cancelled: nothing changes.
    EXPECT_EQ(answering(QMessageBox::Cancel, [m] { m->clearData(); }), QStringList{"Clear data"});
    EXPECT_EQ(journalFiles(), QStringList{first});

    // Run with data, Discard: the old journal goes, the new run has its own.
    EXPECT_EQ(answering(QMessageBox::Discard, [m] { m->run(); }), QStringList{"Save Current Data?"});
    ASSERT_TRUE(QTest::qWaitFor([m] { return !m->running(); }, 10000));
    ASSERT_EQ(journalFiles().size(), 1);
    EXPECT_EQ(onlyJournal().samples, m->session().realTimeTable());  // the new run's samples only

    answering(QMessageBox::Ok, [m] { m->clearData(); });
    EXPECT_TRUE(journalFiles().isEmpty());
}

TEST_F(JournalRecoveryTest, LeftJournalIsOfferedAndYesRestoresTheRunExactly)
{
    SampleTable recorded;
    SampleStatistics recordedStats;
    QString startTime;
    {
        auto crashed = openWindow();
        MonitorWindow* m = crashed->monitor();
        ASSERT_TRUE(connect(m));
        ASSERT_TRUE(record(m, 12));
        recorded = m->session().realTimeTable();
        recordedStats = m->session().runStatistics();
        startTime = QString::fromStdString(onlyJournal().header.startTime);
        // Gone without closing, as at a crash.
    }
    ASSERT_EQ(journalFiles().size(), 1);
    const QString path = journals.filePath(journalFiles().front());

    auto window = openWindow();
    MonitorWindow* m = window->monitor();
    bool restored = false;
    const QStringList asked = answering(QMessageBox::Yes, [&] { restored = m->offerRecovery(); });
    EXPECT_EQ(asked, QStringList{QString("Recover the unsaved run of %1 with 12 samples?").arg(startTime)});
    ASSERT_TRUE(restored);

    EXPECT_EQ(m->session().realTimeTable(), recorded);
    EXPECT_EQ(m->session().runStatistics(), recordedStats);
    EXPECT_EQ(m->statistics()->count(), "12");
    EXPECT_EQ(m->statistics()->startTime().toStdString(), recorded[0].timeText);
    EXPECT_EQ(m->statistics()->maximumTime().toStdString(), recordedStats.maxTime);
    EXPECT_EQ(m->statistics()->minimumTime().toStdString(), recordedStats.minTime);
    EXPECT_EQ(m->statistics()->rateCombo()->currentText(), "0.1");
    EXPECT_EQ(m->dataList()->model()->rowCount(), 12);
    EXPECT_EQ(m->graphPanel()->graph()->table().size(), 12u);

    // Still unsaved: the journal stays, now held by this window; a second look offers nothing.
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(lockable(path));
    EXPECT_FALSE(m->offerRecovery());

    // The restored run is unsaved: closing asks to save it; Discard lets it go, and the journal with it.
    EXPECT_EQ(answering(QMessageBox::Discard, [&] { window->close(); }), QStringList{"Save Current Data?"});
    EXPECT_TRUE(journalFiles().isEmpty());
}

TEST_F(JournalRecoveryTest, NoRemovesTheJournalAndClosingTheQuestionKeepsIt)
{
    {
        auto crashed = openWindow();
        ASSERT_TRUE(connect(crashed->monitor()));
        ASSERT_TRUE(record(crashed->monitor(), 4));
    }
    ASSERT_EQ(journalFiles().size(), 1);

    auto window = openWindow();
    MonitorWindow* m = window->monitor();
    bool restored = true;
    // Escape (no such button here): decided nothing, offered again next time.
    EXPECT_EQ(answering(QMessageBox::Abort, [&] { restored = m->offerRecovery(); }).size(), 1);
    EXPECT_FALSE(restored);
    EXPECT_TRUE(m->session().realTimeTable().empty());
    EXPECT_EQ(journalFiles().size(), 1);

    EXPECT_EQ(answering(QMessageBox::No, [&] { restored = m->offerRecovery(); }).size(), 1);
    EXPECT_FALSE(restored);
    EXPECT_TRUE(m->session().realTimeTable().empty());
    EXPECT_TRUE(journalFiles().isEmpty());
}

// Journals are anyone's files: the question shows a placed start time as the text it is, and
// a journal no run could have written (more records than a run's samples) is set aside, said
// once in the status bar, and never offered.
TEST_F(JournalRecoveryTest, PlacedJournalsAreShownAsPlainTextOrSetAside)
{
    const std::string record = formatJournalRecord(Sample{61.5, "08-12-2026,04:05:10", "dBA", 0, 0.1});
    std::string overfull = formatJournalHeader({"08-12-2026,04:05:09", 0.1});
    for (int i = 0; i <= RunControl::kMaxGroupNumber; ++i)
        overfull += record;
    const auto put = [&](const QString& name, const std::string& bytes) {
        QFile f(journals.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    };
    put("run-1.journal", formatJournalHeader({"<b>08-12-2026</b>,<i>04:05:09</i>", 0.1}) + record + record);
    put("run-2.journal", overfull);

    auto window = openWindow();
    MonitorWindow* m = window->monitor();
    QSignalSpy status(m, &MonitorWindow::lastingMessage);
    QList<Qt::TextFormat> formats;
    const QStringList asked = answering(QMessageBox::No, [&] { m->offerRecovery(); }, &formats);
    EXPECT_EQ(asked, QStringList{"Recover the unsaved run of <b>08-12-2026</b>,<i>04:05:09</i> with 2 samples?"});
    EXPECT_EQ(formats, QList<Qt::TextFormat>{Qt::PlainText});

    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status[0][0].toString(),
              "A recovery journal no run could have written was set aside: " + journals.filePath("run-2.journal.set-aside"));
    EXPECT_EQ(QDir(journals.path()).entryList(QDir::Files), QStringList{"run-2.journal.set-aside"});
    EXPECT_FALSE(m->offerRecovery());
    EXPECT_EQ(status.size(), 1);
}

TEST_F(JournalRecoveryTest, JournalHeldByAnotherWindowIsNotOffered)
{
    auto owner = openWindow();
    MonitorWindow* recording = owner->monitor();
    ASSERT_TRUE(connect(recording));
    ASSERT_TRUE(record(recording, 2));
    ASSERT_EQ(journalFiles().size(), 1);

    auto other = openWindow();
    bool restored = true;
    EXPECT_TRUE(answering(QMessageBox::Yes, [&] { restored = other->monitor()->offerRecovery(); }).isEmpty());
    EXPECT_FALSE(restored);
    EXPECT_EQ(journalFiles().size(), 1);
}

TEST_F(JournalRecoveryTest, UnwritableJournalFolderIsReportedOnceAndRecordingGoesOn)
{
    // A folder below a plain file cannot be made, whoever runs the test.
    QFile plain(journals.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    MonitorWindow::Options o;
    o.portLister = std::make_unique<NoPorts>();
    o.watchDevices = false;
    o.simulator.framesPerSecond = 20;
    o.journalFolder = journals.filePath("plain/journals");
    MainWindow window(std::move(o));
    window.show();
    MonitorWindow* m = window.monitor();
    ASSERT_TRUE(connect(m));
    ASSERT_TRUE(record(m, 15));

    const QList<QMessageBox*> warnings = m->findChildren<QMessageBox*>("journalWarning");
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.front()->text().contains("Cannot write " + journals.filePath("plain/journals") + "/run-"))
        << warnings.front()->text().toStdString();
    EXPECT_TRUE(warnings.front()->text().contains(".journal: Not a directory."));
    EXPECT_FALSE(warnings.front()->isModal());
}

}  // namespace
}  // namespace slm
