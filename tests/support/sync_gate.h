#pragma once

// Holds every flush to disk of the file adapters (src/io) until the test lets them through,
// as a disk that takes its time would: through the FileFaults seam. Counts the flushes that
// went through. A flush held for longer than the limit goes through anyway (so that a thread
// that waits for the disk, which it should not, shows as a flush passed instead of a hang).

#include "io/file_faults.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace slm::test {

class SyncGate {
public:
    explicit SyncGate(std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        FileFaults::setSyncHook([this, limit] {
            std::unique_lock lock(m_mutex);
            ++m_waiting;
            m_changed.notify_all();
            m_changed.wait_for(lock, limit, [this] { return m_open; });
            --m_waiting;
            ++m_passed;
        });
    }
    ~SyncGate()
    {
        open();
        FileFaults::reset();
    }
    SyncGate(const SyncGate&) = delete;
    SyncGate& operator=(const SyncGate&) = delete;

    // Lets every flush through, now and later.
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Waits (up to timeout) until a flush waits at the gate; false if none came.
    bool waitForAFlush(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [this] { return m_waiting > 0; });
    }
    int waiting() const
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }
    int passed() const
    {
        std::lock_guard lock(m_mutex);
        return m_passed;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
    int m_passed = 0;
};

}  // namespace slm::test
