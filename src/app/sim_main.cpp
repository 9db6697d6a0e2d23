// slmeter-sim: a simulated sound level meter on a pseudo-terminal.
// Prints the device path on its first line, then runs until SIGINT or SIGTERM.
#include "sim/meter_simulator.h"
#include "sim/simulator_arguments.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Fractional seconds are converted to the clock's own duration; for example, 1.5 gives start plus
// 1500 ms.
Clock::time_point after(Clock::time_point start, double seconds)
{
    return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    // argv[0] is left out; on failure, error holds the message that is printed together with the
    // help.
    auto args = slm::parseSimulatorArguments(std::vector<std::string>(argv + 1, argv + argc), &error);
    if (!args) {
        std::fprintf(stderr, "slmeter-sim: %s\n%s", error.c_str(), slm::formatProgramHelp(slm::simulatorHelp()).c_str());
        return 2;
    }
    if (args->help) {
        std::fputs(slm::formatProgramHelp(slm::simulatorHelp()).c_str(), stdout);
        return 0;
    }
    if (args->version) {
        std::fputs(slm::formatVersion(slm::simulatorHelp()).c_str(), stdout);
        return 0;
    }

    // Signals are taken synchronously below; the meter's thread inherits the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // The mask must be set before meter.start creates the thread. If it is not, a SIGINT could be
    // delivered to that thread with its default action and never reach sigtimedwait.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // With SIGPIPE ignored, a write to a closed pipe or FIFO returns an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::FILE* frameLog = nullptr;
    std::uint64_t holdNoticesSent = 0;  // written on the simulator's thread, read after it stopped
    // frameLog is captured by reference, so the callback sees the file opened below even though
    // the callback is set first.
    args->options.onHoldNoticeSent = [&holdNoticesSent, &frameLog] {
        ++holdNoticesSent;
        if (frameLog) {
            std::fputs("ff\n", frameLog);
            std::fflush(frameLog);
        }
    };
    if (!args->frameLog.empty()) {
        frameLog = std::fopen(args->frameLog.c_str(), "w");
        if (!frameLog) {
            std::fprintf(stderr, "slmeter-sim: cannot write %s: %s\n", args->frameLog.c_str(), std::strerror(errno));
            return 1;
        }
        // Called on the simulator's thread only; the file is closed after the simulator stops.
        // Each line is flushed whole: a reader following the file (or a FIFO) sees every frame
        // as soon as it has been sent.
        args->options.onFrameSent = [frameLog](std::span<const std::uint8_t> frame) {
            // Each byte becomes two lowercase hex digits; for example, bytes 0x1f, 0xa0 give
            // "1fa0\n".
            static constexpr char kHex[] = "0123456789abcdef";
            std::string line;
            line.reserve(2 * frame.size() + 1);
            for (std::uint8_t b : frame) {
                line += kHex[b >> 4];
                line += kHex[b & 15];
            }
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), frameLog);
            std::fflush(frameLog);
        };
    }
    // Both callbacks are already in the options at this point, before the meter is built and
    // started.
    slm::MeterSimulator meter(args->options);
    if (!meter.start(&error)) {
        std::fprintf(stderr, "slmeter-sim: cannot create the pseudo-terminal: %s\n", error.c_str());
        return 1;
    }
    // The path is flushed right away, so a parent reading stdout through a pipe gets the first
    // line without waiting.
    std::printf("%s\n", meter.slavePath().c_str());
    std::fflush(stdout);

    const Clock::time_point start = Clock::now();
    // A disabled timer is set to time_point::max, so it never fires and never wins the minimum
    // below. Hold needs a period above 0, while silence and hang-up accept 0, which means at once.
    Clock::time_point nextHold = args->holdEverySeconds > 0 ? after(start, args->holdEverySeconds) : Clock::time_point::max();
    Clock::time_point silenceAt = args->silenceAtSeconds >= 0 ? after(start, args->silenceAtSeconds) : Clock::time_point::max();
    const Clock::time_point hangUpAt = args->hangUpAtSeconds >= 0 ? after(start, args->hangUpAtSeconds) : Clock::time_point::max();
    std::size_t keysReported = 0;
    int requestsReported = 0;

    for (;;) {
        const Clock::time_point now = Clock::now();
        if (now >= nextHold) {
            meter.sendHoldNotice();
            // The next hold time advances from the scheduled time, not from now, so the period
            // does not drift. After a stall, overdue notices go out one per loop turn with zero
            // waits.
            nextHold = after(nextHold, args->holdEverySeconds);
        }
        if (now >= silenceAt) {
            // This is a one-shot: silenceAt is set back to max afterwards. A value of 2.5 s
            // becomes 2500 ms.
            meter.silence(std::chrono::milliseconds(std::llround(args->silenceForSeconds * 1000.0)));
            silenceAt = Clock::time_point::max();
        }
        // Hang-up ends the program with status 0 without waiting for a signal.
        if (now >= hangUpAt) {
            meter.hangUp();
            meter.stop();
            if (frameLog)
                std::fclose(frameLog);
            std::fputs("slmeter-sim: hung up\n", stderr);
            return 0;
        }
        if (args->verbose) {
            const auto keys = meter.keysReceived();
            // The counters remember how many items have been printed, so each loop turn prints
            // only the new keys and requests.
            for (; keysReported < keys.size(); ++keysReported)
                std::fprintf(stderr, "slmeter-sim: key 0x%02x\n", keys[keysReported]);
            const int requests = meter.downloadRequests();
            for (; requestsReported < requests; ++requestsReported)
                std::fputs("slmeter-sim: download request\n", stderr);
        }

        // The wait ends at the earliest timer; with verbose it ends after at most 100 ms, so keys
        // are reported promptly.
        Clock::time_point wake = std::min({nextHold, silenceAt, hangUpAt});
        if (args->verbose)
            wake = std::min(wake, now + std::chrono::milliseconds(100));
        timespec timeout{};
        // With nothing scheduled, the loop waits up to an hour and then simply goes round again.
        if (wake == Clock::time_point::max()) {
            timeout.tv_sec = 3600;
        } else {
            // An overdue wake is clamped to 0; for example, 1.25 s splits into tv_sec 1 and
            // tv_nsec 250000000.
            const auto ns = std::max<long long>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(wake - now).count());
            timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        }
        // On timeout or interruption this returns -1, which just starts the next loop turn.
        const int sig = sigtimedwait(&signals, nullptr, &timeout);
        if (sig == SIGINT || sig == SIGTERM)
            break;
    }
    // The meter stops first, so its thread has finished writing to the frame log before the file
    // is closed.
    meter.stop();
    if (frameLog)
        std::fclose(frameLog);
    // The totals are printed only when the simulator sends unpaced.
    if (args->options.unpaced)
        std::fprintf(stderr, "slmeter-sim: sent %llu bytes: %llu frames, %llu hold notices\n",
                     static_cast<unsigned long long>(meter.bytesSent()),
                     static_cast<unsigned long long>(meter.framesSent()),
                     static_cast<unsigned long long>(holdNoticesSent));
    return 0;
}
