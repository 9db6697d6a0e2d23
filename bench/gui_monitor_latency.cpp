// How quickly a live frame reaches the meter panel on screen, and what the monitoring window
// costs while it only watches the meter: the desktop program's main window on the offscreen
// platform, fed by the simulated meter.
//   latency: from the moment a frame's last byte is written to the pseudo-terminal to the end
//            of the first panel paint after it (median and 99th percentile, microseconds),
//            while only monitoring and while a run records (the panel then shares the
//            window's repaints with the graph and the read-outs);
//   idle CPU: the process's CPU time over wall time while it monitors a meter sending 10 frames
//            per second (the meter runs as a separate slmeter-sim process so its work is not
//            counted).
#include "gui/main_window.h"
#include "gui/meter/meter_panel.h"
#include "gui/run/readouts.h"
#include "link/port_lister.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <span>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class NoPorts : public slm::PortLister {
public:
    std::vector<slm::SerialPortInfo> listPorts() override { return {}; }
};

// Frames sent (simulator thread) and panel paints (GUI thread), each with the level text it
// carries or shows, so a paint is matched to its frame by content: the simulator notes the
// time of a frame only after its write returned, and by then the frame may already be on
// screen.
struct Stamp {
    Clock::time_point time;
    std::string level;
};
struct Stamps {
    std::mutex mutex;
    std::vector<Stamp> sent;
    std::vector<Stamp> painted;
};

class PaintWatcher : public QObject {
public:
    PaintWatcher(Stamps& stamps, const slm::MeterPanel& panel) : m_stamps(stamps), m_panel(panel) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        static_cast<QObject*>(watched)->event(event);  // paint now, then note the time
        const auto t = Clock::now();
        std::lock_guard lock(m_stamps.mutex);
        m_stamps.painted.push_back(Stamp{t, m_panel.display().numberText});
        return true;
    }

private:
    Stamps& m_stamps;
    const slm::MeterPanel& m_panel;
};

// "%.1f" of the level a frame carries (BCD in bytes 2 and 3).
std::string levelText(std::span<const std::uint8_t> frame)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d%d%d.%d", frame[2] >> 4, frame[2] & 15, frame[3] >> 4, frame[3] & 15);
    std::string s = text;
    return s[0] == '0' ? s.substr(1) : s;
}

// Runs the event loop for ms (QTest::qWait would sleep between event rounds and add latency).
void runEventLoop(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}

void FrameToPanelLatency(benchmark::State& state)
{
    Stamps stamps;
    for (auto _ : state) {
        slm::MonitorWindow::Options options;
        options.portLister = std::make_unique<NoPorts>();
        options.watchDevices = false;
        options.simulator.framesPerSecond = 10;
        // Without display tags every frame's level shows in the digits, so every frame repaints.
        options.simulator.displayTags = slm::LiveFrameWriter::DisplayTags::None;
        // Only frames whose level differs from the one before change the display (and so
        // repaint it); the others are not counted.
        options.simulator.onFrameSent = [&stamps](std::span<const std::uint8_t> frame) {
            const auto t = Clock::now();
            std::lock_guard lock(stamps.mutex);
            std::string level = levelText(frame);
            if (!stamps.sent.empty() && stamps.sent.back().level == level)
                return;
            stamps.sent.push_back(Stamp{t, std::move(level)});
        };
        slm::MainWindow window(std::move(options));
        window.resize(1400, 900);
        window.show();
        PaintWatcher watcher(stamps, *window.monitor()->meterPanel());
        window.monitor()->meterPanel()->installEventFilter(&watcher);
        window.monitor()->startDemo();
        if (state.range(1) != 0) {  // recording every 0.1 s: each sample repaints the graph and read-outs
            runEventLoop(1000);
            window.monitor()->statistics()->rateCombo()->setCurrentIndex(0);
            window.monitor()->run();
        }

        runEventLoop(static_cast<int>(state.range(0)) * 1000);
        window.monitor()->meterPanel()->removeEventFilter(&watcher);
    }
    // Each frame's level appears in the first paint after the previous frame's paint that
    // shows it. A paint that ended before the frame's time was noted counts as 0 us.
    std::vector<double> latencies;
    std::lock_guard lock(stamps.mutex);
    std::size_t p = 0;
    long unmatched = 0;
    for (std::size_t i = 2; i < stamps.sent.size(); ++i) {  // the first frames open the link
        std::size_t q = p;
        while (q < stamps.painted.size() && stamps.painted[q].level != stamps.sent[i].level)
            ++q;
        if (q == stamps.painted.size()) {
            ++unmatched;
            continue;
        }
        p = q + 1;
        const double us = std::chrono::duration<double, std::micro>(stamps.painted[q].time - stamps.sent[i].time).count();
        latencies.push_back(std::max(0.0, us));
    }
    state.counters["unmatched"] = static_cast<double>(unmatched);
    state.counters["frames"] = static_cast<double>(latencies.size());
    state.counters["median_us"] = percentile(latencies, 0.5);
    state.counters["p99_us"] = percentile(latencies, 0.99);
    state.counters["max_us"] = latencies.empty() ? 0 : *std::max_element(latencies.begin(), latencies.end());
}
// Args: seconds measured, and 1 to record a run at 0.1 s meanwhile (0: only monitoring).
BENCHMARK(FrameToPanelLatency)->Args({20, 0})->Args({20, 1})->Iterations(1)->Unit(benchmark::kSecond);

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void IdleMonitoringCpu(benchmark::State& state)
{
    const std::string sim = QCoreApplication::applicationDirPath().toStdString() + "/slmeter-sim";
    int out[2];
    if (pipe(out) != 0) {
        state.SkipWithError("pipe");
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        execl(sim.c_str(), sim.c_str(), "--rate", "10", nullptr);
        _exit(127);
    }
    close(out[1]);
    char line[256] = {};
    FILE* f = fdopen(out[0], "r");
    if (!f || !fgets(line, sizeof line, f)) {
        state.SkipWithError("slmeter-sim did not start (build it next to this benchmark)");
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return;
    }
    std::string path(line);
    path.erase(path.find_last_not_of("\r\n") + 1);

    double cpu = 0, wall = 0;
    for (auto _ : state) {
        slm::MonitorWindow::Options options;
        options.portLister = std::make_unique<NoPorts>();
        options.watchDevices = false;
        slm::MainWindow window(std::move(options));
        window.resize(1400, 900);
        window.show();
        window.monitor()->startOnPort(QString::fromStdString(path));
        runEventLoop(3000);  // warm up: first paints, fonts, the meter picture
        const double c0 = cpuSeconds();
        QElapsedTimer t;
        t.start();
        runEventLoop(static_cast<int>(state.range(0)) * 1000);
        cpu = cpuSeconds() - c0;
        wall = static_cast<double>(t.elapsed()) / 1000.0;
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    fclose(f);
    state.counters["cpu_percent_of_one_core"] = wall > 0 ? 100.0 * cpu / wall : 0;
}
BENCHMARK(IdleMonitoringCpu)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
