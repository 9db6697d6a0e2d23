/*
 * Tests PortController's reconnection against a pseudo-terminal meter that can be unplugged and
 * plugged back in. The fixture pairs a MeterDriver whose wall clock can be pushed ahead with a
 * PluggableMeter and a controller that uses short delays. It also collects every status message in
 * order. The tests cover reopening the same meter by its by-id name after its node changes,
 * finding a new bridge by detection, reopening a silent port, manual mode, a device change while
 * the meter talks, and a failed attempt reported in the status bar. Every test calls start() first
 * and returns early when no pseudo-terminal can be made.
 */
#include "gui/ports/port_controller.h"

#include "gui/reconnect_test_support.h"
#include "link/meter_driver.h"

#include <QApplication>
#include <QDateTime>
#include <QTest>

#include <atomic>

#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace slm {
namespace {

// Short delays so that a test takes a fraction of a second per reconnection.
PortController::Timing quick()
{
    PortController::Timing t;
    // The longest retry delay here is 400 ms, which is why the manual-mode test waits 800 ms.
    t.reopenDelayMs = 50;
    t.retry = {100, 400};
    return t;
}

class PortControllerTest : public ::testing::Test {
protected:
    void start(bool withById)
    {
        meter = std::make_unique<test::PluggableMeter>(withById);
        std::string error;
        // GTEST_SKIP only returns from start(), so each test must check IsSkipped() itself before
        // going on.
        if (!meter->plugIn(&error))
            GTEST_SKIP() << "no pseudo-terminal: " << error;
        controller = std::make_unique<PortController>(driver, meter->lister(), nullptr, quick());
        // Messages are kept in order, so tests can check the last one.
        QObject::connect(controller.get(), &PortController::statusMessage, [this](const QString& m) { messages << m; });
    }

    // The PC's clock jumps ahead: the next watchdog tick finds the meter silent.
    void skipAhead(WallSeconds seconds) { clockOffset += seconds; }

    // True once the session reports a live link within the timeout, 5 s by default.
    bool talking(int timeoutMs = 5000)
    {
        return QTest::qWaitFor([this] { return driver.session().linkAlive(); }, timeoutMs);
    }

    // Seconds added by skipAhead; the clock below multiplies by 1000, so skipping 10 moves it
    // 10000 ms.
    std::atomic<WallSeconds> clockOffset{0};
    // The driver's wall clock counts milliseconds.
    MeterDriver driver{nullptr, [this] { return QDateTime::currentMSecsSinceEpoch() + clockOffset.load() * 1000; }};
    std::unique_ptr<test::PluggableMeter> meter;
    std::unique_ptr<PortController> controller;
    QStringList messages;
};

TEST_F(PortControllerTest, TheSameMeterPluggedBackInIsReopenedByItsById)
{
    start(true);
    if (IsSkipped())
        return;
    // Detection would pick the bridge listed last; the meter's by-id name must win.
    meter->listed().ports.push_back(test::bridgePort("/dev/ttyUSB-not-the-meter"));
    // The by-id name is passed as both arguments, and portPath must still equal it after each
    // reconnection.
    ASSERT_TRUE(controller->openPort(meter->byId(), meter->byId()));
    ASSERT_TRUE(talking());

    struct Case {
        const char* name;
        bool hotplugEvent;  // the watcher reports the device change; else only the back-off finds it
    };
    // Each case unplugs and plugs in once: the first reports the change through deviceChanged, the
    // second leaves it to the controller's retries.
    for (const Case c : {Case{"device change", true}, Case{"back-off alone", false}}) {
        // The link generation must grow with the reconnection.
        const std::uint64_t generation = driver.session().linkGeneration();
        const QString oldPath = meter->path();
        meter->unplug();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !driver.isOpen() && !driver.session().linkAlive(); }, 3000)) << c.name;
        // Something else takes the old node, so the meter comes back on a new one.
        std::vector<int> others;
        // Opens up to 16 pseudo-terminal pairs, stopping once one takes the meter's old name or
        // openpty fails, so the replugged meter gets a different node.
        for (int i = 0; i < 16; ++i) {
            int master = -1;
            int slave = -1;
            char name[128] = {};
            if (::openpty(&master, &slave, name, nullptr, nullptr) != 0)
                break;
            others.insert(others.end(), {master, slave});
            if (oldPath == name)
                break;
        }
        std::string error;
        const bool plugged = meter->plugIn(&error);
        const QString newPath = meter->path();
        if (plugged && c.hotplugEvent)
            controller->deviceChanged();
        // The extra pseudo-terminals stay open until the meter talks, so the old node stays taken
        // during reconnection.
        const bool reopened = plugged && talking();
        // Closed before the ASSERTs, which would return early and leave these descriptors open.
        for (int fd : others)
            ::close(fd);
        ASSERT_TRUE(plugged) << error;
        ASSERT_NE(newPath, oldPath) << "the old node was not taken";
        ASSERT_TRUE(reopened) << c.name;
        EXPECT_EQ(driver.portPath(), meter->byId()) << c.name;
        EXPECT_GT(driver.session().linkGeneration(), generation) << c.name;
        // No further attempt is pending once the meter talks.
        EXPECT_FALSE(controller->nextAttemptInMs().has_value()) << c.name << ": attempts go on while the meter talks";
        ASSERT_FALSE(messages.isEmpty()) << c.name;
        EXPECT_EQ(messages.last(), QString("Reconnected to the meter on %1.").arg(meter->byId())) << c.name;
    }
}

TEST_F(PortControllerTest, ANewBridgeIsFoundByDetectionAfterALoss)
{
    start(false);
    if (IsSkipped())
        return;
    // Detection uses the meter's lister, which lists its current node.
    controller->detectAndOpen();
    ASSERT_TRUE(talking());
    meter->unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !driver.isOpen() && !driver.session().linkAlive(); }, 3000));
    std::string error;
    ASSERT_TRUE(meter->plugIn(&error)) << error;
    // Without a by-id name, the replugged meter is found by detection, and portPath becomes its
    // new node.
    controller->deviceChanged();
    ASSERT_TRUE(talking());
    EXPECT_EQ(driver.portPath(), meter->path());
}

TEST_F(PortControllerTest, ASilentPortIsReopenedUntilTheMeterTalksAgain)
{
    start(false);
    if (IsSkipped())
        return;
    controller->detectAndOpen();
    ASSERT_TRUE(talking());
    const std::uint64_t generation = driver.session().linkGeneration();
    meter->sim().silence(std::chrono::milliseconds(2500));
    // Once frames already on their way have arrived, the clock jumps 10 s, so the next watchdog
    // tick finds the meter silent while the 2500 ms silence lasts.
    QTest::qWait(300);  // what was on its way has arrived
    skipAhead(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !driver.session().linkAlive(); }, 2000));
    // Reopened at least twice while it stays silent, the port held all along.
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.session().linkGeneration() >= generation + 2; }, 3000));
    EXPECT_TRUE(driver.isOpen());
    EXPECT_EQ(driver.portPath(), meter->path());
    ASSERT_TRUE(talking(5000));
    // After the silence ends, the link returns on the same path, and the last message names it.
    EXPECT_EQ(messages.last(), QString("Reconnected to the meter on %1.").arg(meter->path()));
}

TEST_F(PortControllerTest, ManualModeNeverReconnects)
{
    start(false);
    if (IsSkipped())
        return;
    // Manual mode is set before the port is opened, so losing it must start no detection, retry or
    // message.
    controller->setManual();
    ASSERT_TRUE(controller->openPort(meter->path(), meter->path()));
    ASSERT_TRUE(talking());
    meter->unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !driver.isOpen() && !driver.session().linkAlive(); }, 3000));
    std::string error;
    ASSERT_TRUE(meter->plugIn(&error)) << error;
    // listings counts calls to the lister; an unchanged count shows the device change started no
    // detection.
    const int listings = meter->listed().listings;
    controller->deviceChanged();
    QTest::qWait(800);  // twice the longest delay
    EXPECT_FALSE(driver.isOpen());
    EXPECT_FALSE(controller->nextAttemptInMs().has_value());
    EXPECT_EQ(meter->listed().listings, listings);
    EXPECT_TRUE(messages.isEmpty());

    // Auto again: detection opens it at once.
    controller->chooseAuto();
    // Switching back to automatic mode runs detection, which finds the plugged-in meter.
    EXPECT_TRUE(talking());
}

TEST_F(PortControllerTest, ADeviceChangeWhileTheMeterTalksOpensNothing)
{
    start(false);
    if (IsSkipped())
        return;
    controller->detectAndOpen();
    ASSERT_TRUE(talking());
    const std::uint64_t generation = driver.session().linkGeneration();
    controller->deviceChanged();
    QTest::qWait(300);
    // With the link alive, a device change does not reopen the port, so the generation stays the
    // same.
    EXPECT_EQ(driver.session().linkGeneration(), generation);
    EXPECT_FALSE(controller->nextAttemptInMs().has_value());
}

TEST_F(PortControllerTest, AFailedAttemptGoesToTheStatusBarWithTheStoppedRunNoBox)
{
    start(false);
    if (IsSkipped())
        return;
    controller->detectAndOpen();
    ASSERT_TRUE(talking());
    // Recording must be running when the meter is unplugged, so the report can include the stopped
    // run.
    ASSERT_TRUE(driver.startRun(0.1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.session().realTimeTable().size() >= 2; }, 3000));
    meter->unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !driver.session().running(); }, 3000));
    const auto samples = driver.session().realTimeTable().size();
    // What is listed now cannot be opened.
    meter->listed().ports.push_back(test::bridgePort("/dev/ttyUSB-gone-77"));
    bool boxShown = false;
    // Notes whether any modal box appears while waiting for the first status message.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        boxShown = boxShown || QApplication::activeModalWidget() != nullptr;
        return !messages.isEmpty();
    }, 3000));
    EXPECT_FALSE(boxShown);
    const QString m = messages.last();
    EXPECT_TRUE(m.contains("/dev/ttyUSB-gone-77")) << m.toStdString();
    EXPECT_TRUE(m.contains("Trying again in")) << m.toStdString();
    // One message names the failed port and the next attempt and says how many samples the stopped
    // run kept.
    EXPECT_TRUE(m.contains(QString("Recording stopped when the link was lost (%1 samples).").arg(samples))) << m.toStdString();
    EXPECT_TRUE(controller->nextAttemptInMs().has_value());
}

}  // namespace
}  // namespace slm
