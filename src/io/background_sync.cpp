/*
 * Requests go into one queue under a mutex, and the worker thread started by the constructor
 * serves them in order. Each file request holds a duplicate descriptor and a rising ticket, and
 * reports into the shared Results. Folder requests carry ticket 0 and report nothing.
 */
#include "io/background_sync.h"

#include "io/posix_file_steps.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace slm {

namespace {

// Two descriptors are the same file when both device and inode match; if either fstat fails, they
// count as different files.
bool sameFile(int a, int b)
{
    struct stat sa {};
    struct stat sb {};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

BackgroundSync::BackgroundSync() : m_thread([this] { run(); }) {}

BackgroundSync::~BackgroundSync()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

std::uint64_t BackgroundSync::syncFileData(int fd)
{
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // errno is saved at once, before later calls can overwrite it.
    const int err = errno;
    std::lock_guard lock(m_mutex);
    const std::uint64_t ticket = ++m_nextTicket;
    if (copy < 0) {
        // Nothing to flush with: the request fails, in order with the others.
        m_tasks.push_back(Task{kNoDescriptor, {}, ticket, err});
        m_wake.notify_one();
        return ticket;
    }
    // Example: request 4 for a file is still queued when request 5 for the same file arrives. The
    // queued task takes ticket 5 and the new duplicate is closed; the flush has not begun, so it
    // still covers writes made before request 5.
    if (!m_tasks.empty() && m_tasks.back().fd >= 0 && sameFile(m_tasks.back().fd, copy)) {
        ::close(copy);
        m_tasks.back().ticket = ticket;
        return ticket;
    }
    m_tasks.push_back(Task{copy, {}, ticket, 0});
    m_wake.notify_one();
    return ticket;
}

void BackgroundSync::syncFolder(const std::string& folder)
{
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(Task{kNoDescriptor, folder, 0, 0});
    m_wake.notify_one();
}

BackgroundSync::Results BackgroundSync::results() const
{
    std::lock_guard lock(m_mutex);
    return m_results;
}

void BackgroundSync::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_tasks.empty() && !m_busy; });
}

void BackgroundSync::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        // Stopping is honoured only when the queue is empty, so the destructor's join waits for
        // every request made before it.
        if (m_tasks.empty()) {
            if (m_stopping)
                return;
            continue;
        }
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_busy = true;
        // The mutex is released during the flush so requests can be queued meanwhile. m_busy keeps
        // waitUntilIdle waiting for the task in hand.
        lock.unlock();
        int error = task.error;
        if (task.fd >= 0) {
            if (posix_file_steps::syncFile(task.fd, true) != 0)
                error = errno;
            ::close(task.fd);
        } else if (task.ticket == 0) {
            posix_file_steps::syncFolder(task.folder);
        }
        lock.lock();
        m_busy = false;
        if (task.ticket > 0) {
            if (error != 0) {
                m_results.lastFailed = task.ticket;
                m_results.error = error;
            }
            m_results.finished = task.ticket;
        }
        if (m_tasks.empty())
            m_idle.notify_all();
    }
}

}  // namespace slm
