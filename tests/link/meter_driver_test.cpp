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
    QObject::connect(&driver, &MeterDriver::linkAliveChanged, [&](bool alive) { events << (alive ? "alive" : "dead"); });

    ASSERT_TRUE(driver.open(QString::fromStdString(meter.slavePath()))) << driver.errorString().toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return driver.session().linkAlive(); }, 3s));
    ASSERT_TRUE(driver.startRun(0.1));
    meter.hangUp();
    ASSERT_TRUE(test::waitUntil([&] { return !driver.session().linkAlive(); }, 3s));
    EXPECT_EQ(events, (QStringList{"alive", "lost", "run stopped: link lost", "dead"}));
    EXPECT_FALSE(driver.session().running());
    EXPECT_FALSE(driver.isOpen());
}

}  // namespace
}  // namespace slm
