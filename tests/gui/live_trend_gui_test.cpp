/*
 * Follows the live trend through its whole use in the main window. Before any meter is connected
 * the graph holds no trend. Once the simulated meter reports a constant 62 dB, a flat line runs to
 * the right edge. A run empties the trend, and clearing the run brings the kept trend back. The
 * View menu switch hides it, and that choice is saved in the settings folder, so a new window
 * starts with it off. trendPixels checks the pixels actually drawn, not only the trend's points.
 */
#include "gui/main_window.h"
#include "gui/monitor_window.h"

#include "core/settings/ini_document.h"
#include "gui/graph/graph_panel.h"
#include "gui/graph/graph_widget.h"
#include "gui/graph/live_trend_feed.h"
#include "gui/gui_test_support.h"
#include "gui/remembered_settings_store.h"
#include "gui/run/readouts.h"
#include "gui/settings_file.h"
#include "link/meter_driver.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace slm {
namespace {

// Pixels of the trend's colour inside the plot area of the graph as shown.
int trendPixels(GraphWidget* graph)
{
    // Converting to RGB32 makes each pixel() value directly comparable with trendColor().rgb().
    const QImage image = graph->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const GraphView& v = graph->view();
    const QRgb colour = graph->trendColor().rgb();
    int n = 0;
    // Both loops start one past the margin and stop before margin plus plot size, so the plot's
    // border rows and columns are never counted.
    for (int y = GraphView::kTopMargin + 1; y < GraphView::kTopMargin + v.plotHeight(); ++y)
        for (int x = GraphView::kLeftMargin + 1; x < GraphView::kLeftMargin + v.plotWidth(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

class LiveTrendGuiTest : public ::testing::Test {
protected:
    std::unique_ptr<MainWindow> open()
    {
        // Every window shares the one temporary settings folder, so the second window reads what
        // the first one stored.
        auto window = std::make_unique<MainWindow>(test::quietOptions(62.0, config.path()));
        window->resize(1000, 700);
        window->show();
        return window;
    }

    QTemporaryDir config;
};

TEST_F(LiveTrendGuiTest, ShownBeforeARunReplacedByTheRunAndSwitchedOffInTheViewMenu)
{
    {
        auto window = open();
        MonitorWindow* monitor = window->monitor();
        GraphWidget* graph = monitor->graphPanel()->graph();
        EXPECT_TRUE(window->action("liveTrend")->isChecked());
        EXPECT_TRUE(graph->trend().empty());  // no meter, no trend
        ASSERT_TRUE(monitor->startDemo());

        ASSERT_TRUE(QTest::qWaitFor([&] { return graph->trend().size() >= 2; }, 5000));
        EXPECT_TRUE(monitor->liveTrend()->shown());
        // The simulated meter says 62.0 dB all along: the line lies at that level and ends at the right edge.
        for (const CanvasPoint& p : graph->trend())
            EXPECT_EQ(p.y, graph->view().levelY(62.0));
        // The last point must lie within two pixels of the plot's right edge.
        EXPECT_GE(graph->trend().back().x, GraphView::kLeftMargin + graph->view().plotWidth() - 2);
        EXPECT_GT(trendPixels(graph), 0);
        // Setting SLM_TREND_SHOT saves a picture of the window to that path; without it nothing is
        // written.
        if (const char* shot = std::getenv("SLM_TREND_SHOT"))
            window->grab().save(shot);
        EXPECT_TRUE(monitor->session().realTimeTable().empty());  // nothing recorded

        // A group number of 3 at the 0.1 s rate gives a short run that ends by itself, which the
        // wait for running() to turn false relies on.
        monitor->driver().session().runControl().setGroupNumber(3);
        monitor->statistics()->rateCombo()->setCurrentIndex(0);
        window->action("run")->trigger();
        ASSERT_TRUE(monitor->running());
        EXPECT_TRUE(graph->trend().empty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor->running(); }, 5000));
        QTest::qWait(600);  // a refresh after the run: the table holds the run, no trend
        EXPECT_TRUE(graph->trend().empty());
        EXPECT_EQ(trendPixels(graph), 0);

        // Clearing data opens a confirmation box, so the answer is set up first; its 20 ms timer
        // clicks Ok once the box shows.
        test::answerMessageBox(QMessageBox::Ok);
        window->action("clearData")->trigger();
        ASSERT_TRUE(monitor->session().realTimeTable().empty());
        EXPECT_FALSE(graph->trend().empty());  // the ten minutes were kept all along

        window->action("liveTrend")->trigger();
        EXPECT_FALSE(window->action("liveTrend")->isChecked());
        EXPECT_TRUE(graph->trend().empty());
        QTest::qWait(600);
        EXPECT_EQ(trendPixels(graph), 0);
    }
    // This is read after the block has ended and the window is gone, so the switch-off must
    // already be in the file.
    EXPECT_EQ(IniDocument::parse(readSettingsFile(RememberedSettingsStore::pathIn(config.path()))).value("Graph", "LiveTrend"), "0");
    auto window = open();
    EXPECT_FALSE(window->action("liveTrend")->isChecked());
}

}  // namespace
}  // namespace slm
