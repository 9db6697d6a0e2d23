/*
 * Tests printing through PrintCommand, both from the main window's print actions and when called
 * directly. FakePrintDialog takes the place of the printer dialog, and its settings are read each
 * time a print starts. The MonitorPrinting fixture starts a demo session at a constant level and
 * installs the fake on the graph panel's command, which both the data and graph actions go
 * through. Each test records a run, triggers a print and reads the PDF back as text.
 * messagesDuring collects and dismisses the message boxes raised meanwhile, covering cancel, an
 * unwritable path, a disk filling mid-write, page ranges and unreadable sample times.
 */
#include "gui/files/print_command.h"

#include "core/graph/graph_view.h"
#include "core/samples/number_text.h"
#include "core/samples/sample_statistics.h"
#include "core/samples/sample_table.h"
#include "gui/graph/graph_panel.h"
#include "gui/graph/graph_widget.h"
#include "gui/main_window.h"
#include "gui/monitor_window.h"
#include "gui/run/readouts.h"
#include "link/meter_driver.h"
#include "io/file_faults.h"
#include "sim/meter_simulator.h"
#include "support/pdf_text.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace slm {
namespace {

// Lists no serial ports, so the window finds no meter of its own and the tests depend on the demo
// session alone.
class NoPorts : public PortLister {
public:
    std::vector<SerialPortInfo> listPorts() override { return {}; }
};

// Stands in for the print dialog: counts how often it is shown and prints to `output` as a
// PDF (pages from `from` to `to` when from > 0), or cancels while `output` is empty.
struct FakePrintDialog {
    int shown = 0;
    QPrinter* lastPrinter = nullptr;
    QString offeredOutput;  // the file the printer came with
    int lastPage = -1;      // the last page the dialog was told about
    QString output;
    int from = 0;
    int to = 0;

    // The lambda captures this, so output, from and to are read when the dialog would show; a test
    // changes them between prints without installing a new chooser.
    PrintCommand::PrinterChooser chooser()
    {
        return [this](QPrinter& printer, QWidget*, int last) {
            ++shown;
            lastPrinter = &printer;
            offeredOutput = printer.outputFileName();
            lastPage = last;
            // An empty output acts as a cancelled dialog: false is returned before the printer is
            // touched, so no file is written.
            if (output.isEmpty())
                return false;
            // A PDF file is what the pdfPages helper can read back as text.
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(output);
            // A zero from leaves the printer's range untouched, so the whole printout is printed.
            if (from > 0)
                printer.setFromTo(from, to);
            return true;
        };
    }
};

// Texts of the message boxes that show while `act` runs, each answered with OK.
template <typename Act>
QStringList messagesDuring(Act&& act)
{
    QStringList texts;
    QTimer timer;
    // The check runs every 20 ms inside the modal box's own event loop, which act enters when a
    // message is shown.
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A box can still be open on the next tick after its button was clicked; the slmSeen
        // property keeps it from being recorded twice.
        if (!box || box->property("slmSeen").toBool())
            return;
        box->setProperty("slmSeen", true);
        texts << box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // Started before act, because act blocks in the message box and only a running timer can
    // answer it.
    timer.start();
    act();
    return texts;
}

// Matches a whole folded line, so a line that only contains the text does not count.
bool hasLine(const std::string& page, const std::string& line)
{
    const auto lines = test::foldedLines(page);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class MonitorPrinting : public testing::Test {
protected:
    void SetUp() override
    {
        // Every test here reads the printout back with pdftotext, so without it they are skipped,
        // not failed.
        if (!test::havePdfToText())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        MonitorWindow::Options o;
        o.portLister = std::make_unique<NoPorts>();
        o.watchDevices = false;
        // With a constant 45.3 level, every value, the maximum, the minimum and the average print
        // as 45.30.
        o.simulator.profile = LevelProfile::constant(45.3);
        o.simulator.framesPerSecond = 20;
        window = std::make_unique<MainWindow>(std::move(o));
        window->resize(1200, 800);
        window->show();
        monitor = window->monitor();
        ASSERT_TRUE(monitor->startDemo());
        // Printing needs a recorded run, which needs the demo link up; wait up to 5 s for it.
        ASSERT_TRUE(QTest::qWaitFor([this] { return monitor->session().linkAlive(); }, 5000));
        // Both printData and printGraph go through this command, so one fake counts the dialogs of
        // both.
        PrintCommand::of(monitor->graphPanel()->graph())->setPrinterChooser(dialog.chooser());
    }

    std::unique_ptr<MainWindow> window;
    MonitorWindow* monitor = nullptr;
    FakePrintDialog dialog;
    QTemporaryDir dir;
};

TEST_F(MonitorPrinting, PrintsTheRunsTableAndGraphWithItsStatistics)
{
    // Before anything is recorded, neither action opens a dialog.
    window->action("printData")->trigger();
    window->action("printGraph")->trigger();
    EXPECT_EQ(dialog.shown, 0);  // nothing recorded: no dialog

    // A group number of 6 makes the run stop after six samples, as checked below.
    monitor->driver().session().runControl().setGroupNumber(6);
    // Rate choice 0 prints as "SampleRate 0.10" below.
    monitor->statistics()->rateCombo()->setCurrentIndex(0);
    monitor->run();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !monitor->running(); }, 10000));
    const SampleTable& table = monitor->session().realTimeTable();
    ASSERT_EQ(table.size(), 6u);

    // output is still empty here, so the fake cancels and the temporary folder stays empty.
    window->action("printData")->trigger();  // cancelled
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    dialog.output = dir.filePath("data.pdf");
    window->action("printData")->trigger();
    // The busy cursor set while printing must be gone once the print returns.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    auto pages = test::pdfPages(dialog.output.toStdString());
    ASSERT_TRUE(pages.has_value());
    ASSERT_EQ(pages->size(), 1u);
    EXPECT_EQ(test::dataRowNumbers((*pages)[0]), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(hasLine((*pages)[0], "6 " + table[5].timeText + " dBA 45.30"));
    // With all six levels equal, the maximum is the first sample to reach it, so its time is
    // table[0]'s.
    EXPECT_TRUE(hasLine((*pages)[0], "MaxNUM 45.30 " + table[0].timeText));
    EXPECT_TRUE(hasLine((*pages)[0], "SampleRate 0.10"));

    dialog.output = dir.filePath("graph.pdf");
    window->action("printGraph")->trigger();
    // The printer keeps the file chosen for the data print and offers it to the graph dialog.
    EXPECT_EQ(dialog.offeredOutput, dir.filePath("data.pdf"));  // the last choice offered again
    EXPECT_EQ(dialog.lastPage, 1);
    pages = test::pdfPages(dialog.output.toStdString());
    ASSERT_TRUE(pages.has_value());
    ASSERT_EQ(pages->size(), 1u);
    EXPECT_TRUE(hasLine((*pages)[0], "Standard Sound Level Meter RealTime Graph"));
    EXPECT_TRUE(hasLine((*pages)[0], "StartTime " + table[0].timeText));
    EXPECT_TRUE(hasLine((*pages)[0], "Average 45.30"));
    // Three dialogs: the cancelled data print, the data print and the graph print; the two
    // triggers before the run showed none.
    EXPECT_EQ(dialog.shown, 3);
}

TEST_F(MonitorPrinting, AnUnwritablePdfTargetIsReportedNamingIt)
{
    monitor->driver().session().runControl().setGroupNumber(2);
    monitor->statistics()->rateCombo()->setCurrentIndex(0);
    monitor->run();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !monitor->running(); }, 10000));

    // The folder does not exist, so the file cannot be created.
    dialog.output = dir.filePath("no/such/folder/data.pdf");
    const QStringList messages = messagesDuring([&] { window->action("printData")->trigger(); });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(dialog.output)) << messages[0].toStdString();
    // The cursor is restored on the failure path too.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A full disk while the PDF is written: the message names the file, the earlier printout stays
// as it was, and the next job on the same command writes a whole file again.
TEST_F(MonitorPrinting, AFailedPdfWriteKeepsTheEarlierFileAndIsReported)
{
    monitor->driver().session().runControl().setGroupNumber(3);
    monitor->statistics()->rateCombo()->setCurrentIndex(0);
    monitor->run();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !monitor->running(); }, 10000));
    dialog.output = dir.filePath("data.pdf");
    // A first, complete printout, kept to compare with after the failed one.
    window->action("printData")->trigger();
    QFile file(dialog.output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray earlier = file.readAll();
    file.close();
    ASSERT_GT(earlier.size(), 0);

    FileFaults::failNthStep(2, ENOSPC);  // the temporary file opens, its first write fails
    const QStringList messages = messagesDuring([&] { window->action("printData")->trigger(); });
    // Reset at once, so the later print in this test writes normally.
    FileFaults::reset();
    ASSERT_EQ(messages.size(), 1);
    // Worked: the message is exactly "Disk full while accessing " followed by the full path of
    // data.pdf.
    EXPECT_EQ(messages[0], QString("Disk full while accessing %1.").arg(dialog.output));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), earlier);
    file.close();
    // Hidden files are listed too, so a temporary file left behind with a dot name would also fail
    // this check.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"data.pdf"});

    dialog.output = dir.filePath("again.pdf");
    window->action("printData")->trigger();
    const auto pages = test::pdfPages(dialog.output.toStdString());
    ASSERT_TRUE(pages.has_value());
    EXPECT_EQ(test::dataRowNumbers((*pages)[0]), (std::vector<int>{1, 2, 3}));
}

// "Pages from 2 to 2" prints the second page alone, with its own rows and footer; a range past
// the printout's end prints nothing and says so.
TEST(PrintCommand, APageRangePrintsOnlyThosePages)
{
    if (!test::havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    SampleTable table;
    // 300 equal samples fill at least three pages, which the first print asserts.
    for (int i = 0; i < 300; ++i)
        table.append(Sample{50.0, "08-12-2026,14:05:09", "dBA", 0, 1.0});
    PrintCommand command;
    FakePrintDialog dialog;
    command.setPrinterChooser(dialog.chooser());

    dialog.output = dir.filePath("all.pdf");
    // A command without a window: printData gets a null parent widget and the table directly.
    ASSERT_TRUE(command.printData(nullptr, table, statisticsOf(table)).printed);
    const auto all = test::pdfPages(dialog.output.toStdString());
    ASSERT_TRUE(all.has_value());
    ASSERT_GE(all->size(), 3u);

    dialog.output = dir.filePath("second.pdf");
    dialog.from = dialog.to = 2;
    // outcome.pages counts the pages printed, not the pages of the whole printout.
    const PrintOutcome outcome = command.printData(nullptr, table, statisticsOf(table));
    EXPECT_EQ(outcome.pages, 1);
    const auto second = test::pdfPages(dialog.output.toStdString());
    ASSERT_TRUE(second.has_value());
    ASSERT_EQ(second->size(), 1u);
    // The second page alone holds the same rows as page 2 of the full printout.
    EXPECT_EQ(test::dataRowNumbers((*second)[0]), test::dataRowNumbers((*all)[1]));
    EXPECT_NE((*second)[0].find("Page -2-"), std::string::npos);

    dialog.output = dir.filePath("none.pdf");
    // Page 99 is past the end of a printout of a few pages, so nothing is in range.
    dialog.from = dialog.to = 99;
    PrintOutcome none;
    const QStringList messages = messagesDuring([&] { none = command.printData(nullptr, table, statisticsOf(table)); });
    EXPECT_FALSE(none.printed);
    EXPECT_EQ(messages.size(), 1);
    // Nothing in range means no file is created at all, along with one message and printed false.
    EXPECT_FALSE(QFile::exists(dialog.output));
}

TEST(PrintCommand, UnreadableTimeTextsPrintThePageThenSayTheFormatIsWrong)
{
    if (!test::havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    SampleTable table;
    for (int i = 0; i < 4; ++i)
        table.append(Sample{60.0, "yesterday,10:00:0" + std::to_string(i), "dBA", 0, 1.0});
    GraphView view;
    view.fitToCanvas(600, 300);

    PrintCommand command;
    FakePrintDialog dialog;
    dialog.output = dir.filePath("graph.pdf");
    command.setPrinterChooser(dialog.chooser());
    PrintOutcome outcome;
    const QStringList messages
        = messagesDuring([&] { outcome = command.printGraph(nullptr, view, table, statisticsOf(table)); });
    EXPECT_TRUE(outcome.printed);
    EXPECT_TRUE(outcome.timeFormatWrong);
    // The graph page is still written; only this one message follows it.
    EXPECT_EQ(messages, QStringList{"Time Format is wrong!"});
    const auto pages = test::pdfPages(dialog.output.toStdString());
    ASSERT_TRUE(pages.has_value());
    ASSERT_EQ(pages->size(), 1u);
    EXPECT_TRUE(hasLine((*pages)[0], "Average 60.00"));
}

}  // namespace
}  // namespace slm
