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
#include "sim/meter_simulator.h"
#include "support/pdf_text.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace slm {
namespace {

class NoPorts : public PortLister {
public:
    std::vector<SerialPortInfo> listPorts() override { return {}; }
};

// Stands in for the print dialog: counts how often it is shown and prints to `output` as a
// PDF, or cancels while `output` is empty.
struct FakePrintDialog {
    int shown = 0;
    QPrinter* lastPrinter = nullptr;
    QString output;

    PrintCommand::PrinterChooser chooser()
    {
        return [this](QPrinter& printer, QWidget*) {
            ++shown;
            lastPrinter = &printer;
            if (output.isEmpty())
                return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(output);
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
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->property("slmSeen").toBool())
            return;
        box->setProperty("slmSeen", true);
        texts << box->text();
        box->button(QMessageBox::Ok)->click();
    });
    timer.start();
    act();
    return texts;
}

bool hasLine(const std::string& page, const std::string& line)
{
    const auto lines = test::foldedLines(page);
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class MonitorPrinting : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test::havePdfToText())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        MonitorWindow::Options o;
        o.portLister = std::make_unique<NoPorts>();
        o.watchDevices = false;
        o.simulator.profile = LevelProfile::constant(45.3);
        o.simulator.framesPerSecond = 20;
        window = std::make_unique<MainWindow>(std::move(o));
        window->resize(1200, 800);
        window->show();
        monitor = window->monitor();
        ASSERT_TRUE(monitor->startDemo());
        ASSERT_TRUE(QTest::qWaitFor([this] { return monitor->session().linkAlive(); }, 5000));
        PrintCommand::of(monitor->graphPanel()->graph())->setPrinterChooser(dialog.chooser());
    }

    std::unique_ptr<MainWindow> window;
    MonitorWindow* monitor = nullptr;
    FakePrintDialog dialog;
    QTemporaryDir dir;
};

TEST_F(MonitorPrinting, PrintsTheRunsTableAndGraphWithItsStatistics)
{
    window->action("printData")->trigger();
    window->action("printGraph")->trigger();
    EXPECT_EQ(dialog.shown, 0);  // nothing recorded: no dialog

    monitor->driver().session().runControl().setGroupNumber(6);
    monitor->statistics()->rateCombo()->setCurrentIndex(0);
    monitor->run();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !monitor->running(); }, 10000));
    const SampleTable& table = monitor->session().realTimeTable();
    ASSERT_EQ(table.size(), 6u);

    window->action("printData")->trigger();  // cancelled
    EXPECT_EQ(dialog.shown, 1);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    QPrinter* first = dialog.lastPrinter;

    dialog.output = dir.filePath("data.pdf");
    window->action("printData")->trigger();
    EXPECT_EQ(dialog.lastPrinter, first);  // the same printer and settings again
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    auto pages = test::pdfPages(dialog.output.toStdString());
    ASSERT_TRUE(pages.has_value());
    ASSERT_EQ(pages->size(), 1u);
    EXPECT_EQ(test::dataRowNumbers((*pages)[0]), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(hasLine((*pages)[0], "6 " + table[5].timeText + " dBA 45.30"));
    EXPECT_TRUE(hasLine((*pages)[0], "MaxNUM 45.30 " + table[0].timeText));
    EXPECT_TRUE(hasLine((*pages)[0], "SampleRate 0.10"));

    dialog.output = dir.filePath("graph.pdf");
    window->action("printGraph")->trigger();
    pages = test::pdfPages(dialog.output.toStdString());
    ASSERT_TRUE(pages.has_value());
    ASSERT_EQ(pages->size(), 1u);
    EXPECT_TRUE(hasLine((*pages)[0], "Standard Sound Level Meter RealTime Graph"));
    EXPECT_TRUE(hasLine((*pages)[0], "StartTime " + table[0].timeText));
    EXPECT_TRUE(hasLine((*pages)[0], "Average 45.30"));
    EXPECT_EQ(dialog.shown, 3);
}

TEST_F(MonitorPrinting, APrinterThatCannotStartIsReported)
{
    monitor->driver().session().runControl().setGroupNumber(2);
    monitor->statistics()->rateCombo()->setCurrentIndex(0);
    monitor->run();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !monitor->running(); }, 10000));

    dialog.output = dir.filePath("no/such/folder/data.pdf");
    const QStringList messages = messagesDuring([&] { window->action("printData")->trigger(); });
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("could not be started")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(dialog.output)) << messages[0].toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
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
    EXPECT_EQ(messages, QStringList{"Time Format is wrong!"});
    const auto pages = test::pdfPages(dialog.output.toStdString());
    ASSERT_TRUE(pages.has_value());
    ASSERT_EQ(pages->size(), 1u);
    EXPECT_TRUE(hasLine((*pages)[0], "Average 60.00"));
}

}  // namespace
}  // namespace slm
