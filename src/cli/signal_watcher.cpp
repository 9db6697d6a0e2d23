/*
 * Blocks the given signals in the calling thread and reads them from a nonblocking signalfd that a
 * QSocketNotifier watches, so each delivered signal becomes one received() emission on the
 * watcher's thread.
 */
#include "cli/signal_watcher.h"

#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace slm::cli {

SignalWatcher::SignalWatcher() : SignalWatcher({SIGINT, SIGTERM, SIGHUP, SIGQUIT})
{
}

SignalWatcher::SignalWatcher(std::initializer_list<int> numbers)
{
    sigset_t set;
    sigemptyset(&set);
    for (const int s : numbers)
        sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    // If signalfd fails, the signals stay blocked but no notifier exists, so received() is never
    // emitted.
    if (m_fd < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        signalfd_siginfo info;
        // One activation can cover several queued signals, so this drains them all; the
        // nonblocking read stops the loop once none is left.
        while (::read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            emit received(static_cast<int>(info.ssi_signo));
    });
}

SignalWatcher::~SignalWatcher()
{
    // The notifier goes before its descriptor is closed.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

}  // namespace slm::cli
