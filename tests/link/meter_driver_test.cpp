/*
 * Runs MeterDriver against a MeterSimulator on a pseudo-terminal and records its signals as
 * strings, so a test can check both which signals came and in what order. Each test opens the
 * simulator's slave path and waits for the session's link to come alive before it calls
 * startRun(0.1). The second test switches the simulator between noise and real frames during a run
 * and watches the session's sample table, its stale-tick count and the readings-missing signal.
 */
#include "link/meter_driver.h"

#include "link_test_support.h"
#include "sim/meter_simulator.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace slm {
namespace {

using namespace std::chrono_literals;

// A pulled cable: listeners hear the loss and its reason before what it did to the session, so
// that nobody reports it as mere silence; the session ends up dead with the run stopped.
TEST(MeterDriverLoss, TheLossIsReportedBeforeItsConsequences)
{
    SimulatorOptions options;
    options.framesPerSecond = 50;
    MeterSimulator meter(options);
    std::string error;
    if (!meter.start(&error))
        GTEST_SKIP() << "no pseudo-terminal: " << error;
    MeterDriver driver;
    QStringList events;
    QObject::connect(&driver, &MeterDriver::linkLost, [&](const QString& reason) {
        events << "lost";
        EXPECT_TRUE(reason.contains(QString::fromStdString(meter.slavePath()))) << reason.toStdString();
    });
    QObject::connect(&driver, &MeterDriver::runStopped, [&](RunStop r) {
        events << (r == RunStop::LinkLost ? "run stopped: link lost" : "run stopped: other");
    });
    // All three connections are made before open, so the first "alive" is recorded; the expected
    // list starts with it.
    QObject::connect(&driver, &MeterDriver::linkAliveChanged, [&](bool alive) { events << (alive ? "alive" : "dead"); });

    ASSERT_TRUE(driver.open(QString::fromStdString(meter.slavePath()))) << driver.errorString().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return driver.session().linkAlive(); }, 3s));
    ASSERT_TRUE(driver.startRun(0.1));
    // The wait below ends when the link goes dead, which the expected order puts last, after the
    // run has stopped.
    meter.hangUp();
    ASSERT_TRUE(test::waitUntil([&] { return !driver.session().linkAlive(); }, 3s));
    EXPECT_EQ(events, (QStringList{"alive", "lost", "run stopped: link lost", "dead"}));
    EXPECT_FALSE(driver.session().running());
    EXPECT_FALSE(driver.isOpen());
}

// The simulated meter sends bytes but no frame, then frames every half second (0.1 s sampling
// ticks between them), then no frame again: samples come only from current readings.
TEST(MeterDriverReadings, ARunRecordsOnlyWhileTheMeterSendsReadings)
{
    SimulatorOptions options;
    options.framesPerSecond = 2;
    options.noiseOnly = true;
    MeterSimulator meter(options);
    std::string error;
    if (!meter.start(&error))
        GTEST_SKIP() << "no pseudo-terminal: " << error;
    MeterDriver driver;
    QStringList missing;
    QObject::connect(&driver, &MeterDriver::readingsMissingChanged, [&](bool m) { missing << (m ? "missing" : "back"); });
    const MeterSession& session = driver.session();

    ASSERT_TRUE(driver.open(QString::fromStdString(meter.slavePath()))) << driver.errorString().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return session.linkAlive(); }, 3s));
    ASSERT_TRUE(driver.startRun(0.1));
    // With noiseOnly the simulator sends bytes that hold no frame, so the link is alive while
    // readingsMissing turns true.
    ASSERT_TRUE(test::waitUntil([&] { return session.readingsMissing(); }, 3s));
    // Five 0.1 s ticks pass with events running, and none of them may add a sample.
    test::runEventsFor(500ms);
    EXPECT_TRUE(session.realTimeTable().empty()) << "a sample before the first frame";
    EXPECT_TRUE(session.running());

    meter.setNoiseOnly(false);
    ASSERT_TRUE(test::waitUntil([&] { return !session.realTimeTable().empty(); }, 3s));
    // Snapshot taken at the first sample: from here on the meter is healthy, so this count must
    // not grow.
    const long staleBefore = session.staleTicks();
    // 25 samples at 0.1 s span about 2.5 s, about five frames at two per second, so the ticks
    // between frames must never count as stale.
    ASSERT_TRUE(test::waitUntil([&] { return session.realTimeTable().size() >= 25; }, 6s));
    EXPECT_EQ(session.staleTicks(), staleBefore) << "ticks lost between frames of a healthy meter";
    // Exactly one pair: the gap at the start and its end; the second gap has not begun yet.
    EXPECT_EQ(missing, (QStringList{"missing", "back"}));

    meter.setNoiseOnly(true);
    ASSERT_TRUE(test::waitUntil([&] { return session.readingsMissing(); }, 4s));
    const std::size_t kept = session.realTimeTable().size();
    test::runEventsFor(1s);
    // Missing readings stop new samples but, unlike a lost link, leave the run going.
    EXPECT_EQ(session.realTimeTable().size(), kept) << "samples while no frame arrives";
    EXPECT_TRUE(session.running());
}

}  // namespace
}  // namespace slm
