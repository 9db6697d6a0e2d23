// Many unplug/replug cycles through automatic reconnection leave nothing behind.
#include "gui/ports/port_controller.h"

#include "gui/reconnect_test_support.h"
#include "link/meter_driver.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/resource.h>

namespace slm {
namespace {

// Counts the entries until the first error, so an unreadable folder counts as 0.
long entriesIn(const char* dir)
{
    long n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

long processCpuMs()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    // User plus system time in milliseconds: the seconds fields times 1000, plus the microsecond
    // fields divided by 1000.
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000L + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000L;
}

TEST(ReconnectCycles, AHundredHangUpsAndReopensLeakNoDescriptorOrThreadAndLeaveTheProcessIdle)
{
    constexpr int kCycles = 100;
    test::PluggableMeter meter(false);
    std::string error;
    // The fake meter needs a pseudo-terminal; without one the test is skipped.
    if (!meter.plugIn(&error))
        GTEST_SKIP() << "no pseudo-terminal: " << error;
    MeterDriver driver;
    PortController::Timing timing;
    timing.reopenDelayMs = 5;
    timing.retry = {20, 200};
    PortController controller(driver, meter.lister(), nullptr, timing);
    controller.detectAndOpen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.session().linkAlive(); }, 5000));

    long fds = 0;
    long threads = 0;
    // Cycle 0 runs before the baseline is taken, and cycles 1 to 100 are then measured against it.
    for (int cycle = 0; cycle <= kCycles; ++cycle) {
        if (cycle == 1) {  // the first cycle warms up whatever is created once
            fds = entriesIn("/proc/self/fd");
            threads = entriesIn("/proc/self/task");
        }
        meter.unplug();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !driver.isOpen() && !driver.session().linkAlive(); }, 3000)) << "cycle " << cycle;
        ASSERT_TRUE(meter.plugIn(&error)) << error;
        controller.deviceChanged();
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.session().linkAlive(); }, 5000)) << "cycle " << cycle;
        // Each reconnection must reopen the replugged meter's own path.
        ASSERT_EQ(driver.portPath(), meter.path());
    }
    EXPECT_EQ(entriesIn("/proc/self/fd"), fds) << "descriptors leaked over " << kCycles << " cycles";
    EXPECT_EQ(entriesIn("/proc/self/task"), threads) << "threads left over " << kCycles << " cycles";

    // Unplugged for good: the controller keeps looking, at its longest interval, but idles.
    meter.unplug();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !driver.isOpen() && !driver.session().linkAlive(); }, 3000));
    // The first second lets the retry delays grow to their longest, so the second second measures
    // only idle waiting.
    QTest::qWait(1000);  // past the growing delays
    const long cpuBefore = processCpuMs();
    QTest::qWait(1000);
    const long cpuUsed = processCpuMs() - cpuBefore;
    EXPECT_LT(cpuUsed, 100) << "CPU time over one idle second, in ms";
    // Still idle, but a next attempt is always scheduled.
    EXPECT_TRUE(controller.nextAttemptInMs().has_value());
}

}  // namespace
}  // namespace slm
