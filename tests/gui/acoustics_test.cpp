// The "Acoustics" group, the interval view with its CSV export, the threshold line and its
// remembered setting, in the real widgets and windows.
#include "core/acoustics/acoustics_reference.h"
#include "gui/acoustics/acoustics_panel.h"
#include "gui/acoustics/interval_levels_dialog.h"
#include "gui/acoustics/threshold_dialog.h"
#include "gui/files/file_commands.h"
#include "gui/graph/graph_panel.h"
#include "gui/graph/graph_widget.h"
#include "gui/gui_test_support.h"
#include "gui/logger/data_logger_window.h"
#include "gui/main_window.h"
#include "gui/run/readouts.h"
#include "gui/monitor_window.h"
#include "link/meter_driver.h"
#include "sim/meter_simulator.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace slm {
namespace {

using test::referenceLeq;
using test::referencePercentile;
using test::sampleAt;
using test::timeText;

// The one-decimal fixed form that the panel's read-outs are compared against, so 57.72 becomes
// "57.7".
QString oneDecimal(double v)
{
    return QString::number(v, 'f', 1);
}

// Levels one a second from 10:00:00, rate 1 s.
SampleTable tableOf(const std::vector<double>& levels, const char* unit = "dBA")
{
    // Every sample gets the same unit, so a whole table has a single weighting.
    return SampleTable(test::samplesOf(levels, 1.0, unit));
}

std::vector<double> slice(const std::vector<double>& v, std::size_t first, std::size_t last)
{
    // The slice includes last: slice(v, 1, 4) holds v[1] to v[4], which is four levels. Needs
    // first <= last < v.size().
    return std::vector<double>(v.begin() + static_cast<std::ptrdiff_t>(first), v.begin() + static_cast<std::ptrdiff_t>(last) + 1);
}

// The row's read-outs against the reference figures of levels.
void expectRow(const AcousticsPanel& panel, const QString& row, const std::vector<double>& levels, double threshold)
{
    // expectRow runs for both the "table" and the "range" row, so the trace names the row that
    // failed.
    SCOPED_TRACE(row.toStdString());
    EXPECT_EQ(panel.text(row + "Leq"), oneDecimal(referenceLeq(levels)));
    EXPECT_EQ(panel.text(row + "L10"), oneDecimal(referencePercentile(levels, 10)));
    EXPECT_EQ(panel.text(row + "L50"), oneDecimal(referencePercentile(levels, 50)));
    EXPECT_EQ(panel.text(row + "L90"), oneDecimal(referencePercentile(levels, 90)));
    // SEL is Leq + 10·log10(duration). That equals the sample count here only because tableOf
    // gives each sample 1 s: four samples add 6.02 dB.
    EXPECT_EQ(panel.text(row + "Sel"), oneDecimal(referenceLeq(levels) + 10 * std::log10(static_cast<double>(levels.size()))));
    long above = 0;
    // Only levels strictly above the threshold count. For the first six levels at 65, the 65.0
    // sample is left out, which leaves 71.0 and 80.2: "2.0 s (33.3 %)".
    for (double l : levels)
        above += l > threshold;
    EXPECT_EQ(panel.text(row + "Above"),
              QString("%1 s (%2 %)").arg(oneDecimal(above * 1.0), oneDecimal(100.0 * above / static_cast<double>(levels.size()))));
}

TEST(AcousticsPanel, WholeTableFollowsAGrowingTableAndTheRangeFollowsTheCursors)
{
    const FileCommands files;
    AcousticsPanel panel(files);
    // A threshold set before any table is already shown in the header.
    panel.setThreshold(65.0);
    EXPECT_EQ(panel.text("aboveHeader"), "Above 65.0 dB");

    std::vector<double> levels = {52.3, 71.0, 64.9, 65.0, 80.2, 58.8};
    SampleTable table = tableOf(levels);
    panel.showTable(table);
    EXPECT_EQ(panel.text("leqHeader"), "LAeq");
    expectRow(panel, "table", levels, 65.0);
    // With no cursors placed, the range row stays blank.
    EXPECT_EQ(panel.text("rangeLeq"), "");

    // The two cursors, A (-1) and B (-2), land on samples 1 and 4. The range row then covers those
    // samples and the ones between them.
    panel.showCursor(-1, 1);
    panel.showCursor(-2, 4);
    expectRow(panel, "range", slice(levels, 1, 4), 65.0);

    // A run goes on: the new samples join the whole-table figures, the range stays.
    for (double l : {90.1, 45.5, 66.6}) {
        levels.push_back(l);
        // Times are seconds since midnight, with 36000 at 10:00:00. The appended samples come
        // after the cursors, which hold sample positions 1 and 4.
        table.append(sampleAt(l, timeText(8, 36000 + static_cast<int>(levels.size())), "dBA", 1.0));
    }
    panel.showTable(table);
    expectRow(panel, "table", levels, 65.0);
    expectRow(panel, "range", slice(levels, 1, 4), 65.0);

    // Another threshold changes the time above of both rows.
    panel.setThreshold(70.0);
    // At 70 the whole table has three samples above the threshold (71.0, 80.2 and 90.1), and the
    // range has two.
    expectRow(panel, "table", levels, 70.0);
    expectRow(panel, "range", slice(levels, 1, 4), 70.0);

    // Placing cursor A again empties the range; a new table starts over.
    panel.showCursor(-1, 2);
    // After cursor A is placed again, the range stays blank until B is placed.
    EXPECT_EQ(panel.text("rangeL50"), "");
    panel.showCursor(-2, 3);
    EXPECT_NE(panel.text("rangeL50"), "");
    // Showing an emptied table blanks the whole-table row and the range row alike.
    table.clear();
    panel.showTable(table);
    EXPECT_EQ(panel.text("tableLeq"), "");
    EXPECT_EQ(panel.text("rangeL50"), "");

    // std::nullopt removes the threshold, and the header says so.
    panel.setThreshold(std::nullopt);
    EXPECT_EQ(panel.text("aboveHeader"), "Above (no threshold)");
}

TEST(AcousticsPanel, MixedWeightingsAndCWeighting)
{
    const FileCommands files;
    AcousticsPanel panel(files);
    SampleTable mixed = tableOf({60.0, 70.0});
    mixed.append(sampleAt(65.0, timeText(8, 36010), "dBC", 1.0));
    panel.showTable(mixed);
    // A table mixing dBA and dBC gets "mixed" for Leq and blanks for the percentiles and SEL.
    EXPECT_EQ(panel.text("tableLeq"), "mixed");
    EXPECT_EQ(panel.text("tableL50"), "");
    EXPECT_EQ(panel.text("tableSel"), "");

    const SampleTable c = tableOf({60.0, 60.0}, "dBC");
    panel.showTable(c);
    // The Leq header follows the table's weighting: LAeq for dBA, LCeq for dBC.
    EXPECT_EQ(panel.text("leqHeader"), "LCeq");
    EXPECT_EQ(panel.text("tableLeq"), "60.0");
}

class IntervalView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        FileDialogs dialogs;
        // The save dialog is replaced by a lambda. It records the suggested name and the filter
        // with its suffix, then returns m_savePath, so each test picks where the export goes.
        dialogs.saveFileName = [this](QWidget*, const QString& suggested, const QString& filter, const QString& suffix) {
            m_suggested = suggested;
            m_filter = filter + " " + suffix;
            return m_savePath;
        };
        // The clock is fixed at 2026-12-8 10:30, which sets the suggested file name checked later.
        // The dereference expects fromLocalTime to succeed.
        m_files = std::make_unique<FileCommands>(dialogs, [] { return *fromLocalTime(LocalTime{2026, 12, 8, 10, 30, 0}); });
    }

    QTemporaryDir m_dir;
    QString m_savePath;
    QString m_suggested;
    QString m_filter;
    std::unique_ptr<FileCommands> m_files;
};

TEST_F(IntervalView, RowsForEachIntervalAndTheirCsv)
{
    // 60 dB through 10:00, 70 dB from 10:01:00, 80 dB from 10:05:00.
    SampleTable table;
    // This makes ten samples 30 s apart from 10:00:30 to 10:05:00: one at 60 dB, eight at 70 dB
    // (10:01:00–10:04:30) and one at 80 dB.
    for (int s = 30; s < 330; s += 30) {
        const int t = 36000 + s;
        table.append(sampleAt(s < 60 ? 60.0 : s < 300 ? 70.0 : 80.0, timeText(8, t), "dBA", 30.0));
    }
    IntervalLevelsDialog dialog(table, *m_files);
    EXPECT_EQ(dialog.windowTitle(), "Interval levels");
    EXPECT_EQ(dialog.intervalMinutes(), 1);
    // One-minute rows hold 1, 2, 2, 2, 2 and 1 samples. Minute 10:00 has only the 10:00:30 sample,
    // and minute 10:05 has only the 10:05:00 sample.
    ASSERT_EQ(dialog.list()->rowCount(), 6);
    EXPECT_EQ(dialog.list()->item(0, 0)->text(), "08-12-2026,10:00:00");
    EXPECT_EQ(dialog.list()->item(0, 1)->text(), "1");
    EXPECT_EQ(dialog.list()->item(1, 2)->text(), "70.0");
    EXPECT_EQ(dialog.list()->item(5, 0)->text(), "08-12-2026,10:05:00");

    // Five-minute rows put the first nine samples in 10:00 and the 80 dB sample alone in 10:05.
    dialog.setIntervalMinutes(5);
    ASSERT_EQ(dialog.list()->rowCount(), 2);
    EXPECT_EQ(dialog.list()->item(0, 1)->text(), "9");
    // 1 sample at 60 dB and 8 at 70 dB: 10·log10((10^6 + 8·10^7) / 9) = 10·log10(9,000,000) = 69.542…
    EXPECT_EQ(dialog.list()->item(0, 2)->text(), "69.5");

    m_savePath = m_dir.filePath("levels.csv");
    // The click runs the export through the replaced save dialog.
    QTest::mouseClick(dialog.exportButton(), Qt::LeftButton);
    EXPECT_EQ(m_suggested, "2026-12-8 10-30.csv");
    EXPECT_EQ(m_filter, "CSV File(*.csv) csv");
    QFile file(m_savePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    // L10 of 60, 70 × 8: h = 8 · 0.9 = 7.2, between x7 = x8 = 70; L90: h = 0.8, 60 + 0.8 · 10 = 68.
    EXPECT_TRUE(csv.startsWith("start,count,leq,max,min,l10,l90\r\n\"08-12-2026,10:00:00\",9,69.54242509439325,70,60,70,68")) << csv.toStdString();
    EXPECT_TRUE(csv.endsWith("\r\n\"08-12-2026,10:05:00\",1,80,80,80,80,80\r\n")) << csv.toStdString();
    // The header and two rows, each ending in CRLF, including the last.
    EXPECT_EQ(csv.count("\r\n"), 3);
}

TEST_F(IntervalView, ExportIntoAMissingFolderSaysSoAndWritesNothing)
{
    const SampleTable table = tableOf({60.0});
    IntervalLevelsDialog dialog(table, *m_files);
    // The save path points into folders that do not exist.
    m_savePath = m_dir.filePath("no/such/levels.csv");
    QString text;
    // This is arranged before exportCsv, so that the error box the export raises gets answered
    // with Ok and its text is recorded.
    test::answerMessageBox(QMessageBox::Ok, &text);
    EXPECT_FALSE(dialog.exportCsv());
    EXPECT_TRUE(text.contains(m_savePath)) << text.toStdString();
    EXPECT_FALSE(QFile::exists(m_savePath));

    const SampleTable empty;
    // An empty table gives no rows and a disabled export button.
    IntervalLevelsDialog none(empty, *m_files);
    EXPECT_EQ(none.list()->rowCount(), 0);
    EXPECT_FALSE(none.exportButton()->isEnabled());
}

// The plot pixels on the threshold level's row that carry the line's colour.
int thresholdPixels(GraphWidget& graph, double level)
{
    // Renders off screen with paintGraph. It then counts pixels exactly equal to the line colour
    // on the threshold's row, from one past the left margin across the plot width.
    QImage image(graph.size(), QImage::Format_RGB32);
    graph.paintGraph(image);
    const int y = graph.view().levelY(level);
    int n = 0;
    for (int x = GraphView::kLeftMargin + 1; x < GraphView::kLeftMargin + graph.view().plotWidth(); ++x)
        n += image.pixelColor(x, y) == QColor(255, 120, 0);
    return n;
}

TEST(ThresholdLine, DrawnAcrossThePlotAtItsLevel)
{
    GraphWidget graph;
    // The widget needs a size before the graph is fitted, since the pixel count depends on the
    // plot width.
    graph.resize(600, 300);
    const SampleTable table = tableOf({50.0, 55.0});
    graph.fitToCanvas(table);
    // Before any threshold is set, the row at 66 carries none of the line's colour.
    EXPECT_EQ(thresholdPixels(graph, 66.0), 0);
    graph.setThreshold(66.0);
    // A dashed line: most of the row, not all of it.
    const int plotWidth = graph.view().plotWidth();
    EXPECT_GT(thresholdPixels(graph, 66.0), plotWidth / 3);
    EXPECT_LT(thresholdPixels(graph, 66.0), plotWidth);
    // The row at 40 stays clear, so the line is drawn only at its own level.
    EXPECT_EQ(thresholdPixels(graph, 40.0), 0);
    graph.setThreshold(std::nullopt);
    EXPECT_EQ(thresholdPixels(graph, 66.0), 0);
}

// A port lister that reports no serial ports.
class NoPorts : public PortLister {
public:
    std::vector<SerialPortInfo> listPorts() override { return {}; }
};

class ThresholdSettingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_config.isValid()); }

    // Each window gets a file dialog that answers with m_openPath, no ports, no device watching,
    // and a simulator held at one level at 20 frames a second. Settings live in the test's
    // temporary folder, so windows opened in one test share them and each test starts with none.
    std::unique_ptr<MainWindow> openWindow(double level = 45.3)
    {
        MonitorWindow::Options o;
        o.fileDialogs.openFileName = [this](QWidget*, const QString&, const QString&) { return m_openPath; };
        o.portLister = std::make_unique<NoPorts>();
        o.watchDevices = false;
        o.simulator.profile = LevelProfile::constant(level);
        o.simulator.framesPerSecond = 20;
        o.settingsFolder = m_config.path();
        auto window = std::make_unique<MainWindow>(std::move(o));
        window->resize(1200, 800);
        window->show();
        return window;
    }

    QTemporaryDir m_config;
    QString m_openPath;
};

TEST_F(ThresholdSettingTest, SetInTheViewMenuShownOnBothGraphsAndRememberedAcrossSessions)
{
    {
        auto window = openWindow();
        MonitorWindow* monitor = window->monitor();
        EXPECT_EQ(monitor->graphPanel()->graph()->threshold(), std::nullopt);

        // onNextDialog handles the next ThresholdDialog to open. Rejecting it leaves the threshold
        // unset and writes no Settings.ini.
        test::onNextDialog<ThresholdDialog>([](ThresholdDialog* d) { d->reject(); });
        window->action("threshold")->trigger();
        EXPECT_EQ(monitor->graphPanel()->graph()->threshold(), std::nullopt);
        EXPECT_FALSE(QFile::exists(m_config.filePath("Settings.ini")));

        test::onNextDialog<ThresholdDialog>([](ThresholdDialog* d) {
            // The click turns the line on, as ThresholdShown=1 in the file confirms.
            QTest::mouseClick(d->shownBox(), Qt::LeftButton);
            d->levelBox()->setValue(72.5);
            d->accept();
        });
        window->action("threshold")->trigger();
        EXPECT_EQ(monitor->graphPanel()->graph()->threshold(), 72.5);
        EXPECT_EQ(monitor->acoustics()->threshold(), 72.5);
        EXPECT_EQ(monitor->acoustics()->text("aboveHeader"), "Above 72.5 dB");
        QFile ini(m_config.filePath("Settings.ini"));
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
        // The threshold is saved in the [Graph] section as a shown flag and a level.
        EXPECT_TRUE(ini.readAll().startsWith("[Graph]\nThresholdShown=1\nThreshold=72.5\n"));
    }
    // The first window is destroyed with its block. This new window reads the same settings folder
    // and restores 72.5.
    auto window = openWindow();
    EXPECT_EQ(window->monitor()->graphPanel()->graph()->threshold(), 72.5);
}

TEST_F(ThresholdSettingTest, ALiveRunOfOneLevelGivesThatLevelAndTheLoggerWindowSharesTheThreshold)
{
    auto window = openWindow(61.7);
    MonitorWindow* monitor = window->monitor();
    // The demo link must come alive and report the simulator's constant level before the run
    // starts.
    ASSERT_TRUE(monitor->startDemo());
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->session().linkAlive(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->session().reading().level == 61.7; }, 5000));
    // Group number 4 makes the run stop after four samples, taken 0.1 s apart at rate index 0.
    monitor->driver().session().runControl().setGroupNumber(4);
    monitor->statistics()->rateCombo()->setCurrentIndex(0);  // "0.1"
    window->action("run")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor->running(); }, 5000));
    ASSERT_EQ(monitor->session().realTimeTable().size(), 4u);
    const AcousticsPanel* acoustics = monitor->acoustics();
    EXPECT_EQ(acoustics->text("tableLeq"), "61.7");
    EXPECT_EQ(acoustics->text("tableL10"), "61.7");
    EXPECT_EQ(acoustics->text("tableL90"), "61.7");
    // 4 samples every 0.1 s: 61.7 + 10·log10(0.4) = 57.72 dB.
    EXPECT_EQ(acoustics->text("tableSel"), "57.7");

    test::onNextDialog<ThresholdDialog>([](ThresholdDialog* d) {
        d->shownBox()->setChecked(true);
        d->levelBox()->setValue(60.0);
        d->accept();
    });
    window->action("threshold")->trigger();
    // All four 61.7 dB samples are above 60, each counting 0.1 s, which gives 0.4 s and 100 %.
    EXPECT_EQ(acoustics->text("tableAbove"), "0.4 s (100.0 %)");

    // A file opened in the data-logger window: its group's figures, against the same threshold.
    m_openPath = m_config.filePath("two.txt");
    QFile file(m_openPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A two-sample file at a sampling rate of 2 s: 58 and 62 dB.
    file.write("TQ710 Sound Level Meter SamplingRate:2.0;\r\n08-12-2026,10:00:00, 58.00, dBA\r\n"
               "08-12-2026,10:00:02, 62.00, dBA\r\n");
    file.close();
    monitor->openFile();
    DataLoggerWindow* logger = monitor->loggerWindow();
    ASSERT_NE(logger, nullptr);
    // The data-logger window opened for the file takes the threshold already set in the monitor.
    EXPECT_EQ(logger->graphPanel()->graph()->threshold(), 60.0);
    // The group's figures appear only once the group at row 0 is shown.
    ASSERT_TRUE(logger->showGroupAtRow(0));
    // 10·log10((10^5.8 + 10^6.2) / 2) = 10·log10(1,107,925) = 60.445…; 2 samples × 2 s:
    // SEL = that + 10·log10(4) = 66.466.
    EXPECT_EQ(logger->acoustics()->text("tableLeq"), "60.4");
    EXPECT_EQ(logger->acoustics()->text("tableSel"), "66.5");
    // The median of two samples lies halfway between 58 and 62.
    EXPECT_EQ(logger->acoustics()->text("tableL50"), "60.0");
    // Only the 62 dB sample exceeds 60: one sample × 2 s, which is half of the samples.
    EXPECT_EQ(logger->acoustics()->text("tableAbove"), "2.0 s (50.0 %)");
    logger->close();
}

}  // namespace
}  // namespace slm
