// What the main window's status bar says when the meter is lost during a run and comes back.
#include "gui/main_window.h"

#include "gui/reconnect_test_support.h"
#include "gui/run/readouts.h"
#include "link/meter_driver.h"

#include <QComboBox>
#include <QLabel>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace slm {
namespace {

// Joins the text of every label in the status bar with " | ", so contains() finds a message
// whichever pane shows it.
QString statusText(QMainWindow& window)
{
    QStringList texts;
    for (const QLabel* label : window.statusBar()->findChildren<QLabel*>())
        texts << label->text();
    return texts.join(" | ");
}

TEST(ReconnectStatus, ARunStoppedByAPulledCableSaysSoAndTheReconnectionKeepsSaying)
{
    // No by-id name (false); where no pseudo-terminal can be opened the test is skipped, not
    // failed.
    test::PluggableMeter meter(false);
    std::string error;
    if (!meter.plugIn(&error))
        GTEST_SKIP() << "no pseudo-terminal: " << error;
    MonitorWindow::Options options;
    options.portLister = meter.lister();
    // Device watching is off, so only the periodic reconnection attempts can find the meter again.
    options.watchDevices = false;
    MainWindow window(std::move(options));
    MonitorWindow* monitor = window.monitor();
    monitor->startAutoDetection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->session().linkAlive(); }, 5000));

    // The 0.1 s rate makes three samples arrive well inside the five-second wait.
    monitor->statistics()->rateCombo()->setCurrentIndex(0);  // 0.1 s
    monitor->run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->session().realTimeTable().size() >= 3; }, 5000));
    meter.unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !monitor->running(); }, 3000));
    // Counted once the run has stopped, so both the stop message and the later reconnect message
    // must carry this same number.
    const auto samples = monitor->session().realTimeTable().size();
    EXPECT_TRUE(statusText(window).contains(QString("Recording stopped: the link to the meter was lost (%1 samples)").arg(samples)))
        << statusText(window).toStdString();

    // Plugged back in: found by the periodic attempts (no device-change event here).
    ASSERT_TRUE(meter.plugIn(&error)) << error;
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->session().linkAlive(); }, 8000));
    EXPECT_TRUE(statusText(window).contains(QString("Reconnected to the meter on %1.").arg(meter.path())))
        << statusText(window).toStdString();
    EXPECT_TRUE(statusText(window).contains(QString("Recording stopped when the link was lost (%1 samples).").arg(samples)))
        << statusText(window).toStdString();
    // Reconnection restores the link only; the run stays stopped.
    EXPECT_FALSE(monitor->running());
}

}  // namespace
}  // namespace slm
