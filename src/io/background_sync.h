#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace slm {

// Flushes files and folders to disk on a thread of its own, so that the thread that writes
// them never waits for the disk. Requests are carried out in order; a flush of a file takes
// in everything written to it before the request. Each request takes a duplicate of the
// descriptor, so the caller may close its own at once (a lock on the file, taken with flock,
// is then held until the flush is done).
//
// Any thread may call the methods; the flushes run on the object's thread, which the
// destructor joins after the requests made so far are done.
class BackgroundSync {
public:
    BackgroundSync();
    ~BackgroundSync();
    BackgroundSync(const BackgroundSync&) = delete;
    BackgroundSync& operator=(const BackgroundSync&) = delete;

    // Asks for fdatasync of the file open at fd; returns the request's ticket (1, 2, ...).
    // A request not begun yet for the same file is served by this one.
    std::uint64_t syncFileData(int fd);
    // Asks for fsync of a folder (a new, renamed or removed name in it); the result is not
    // reported: file systems that refuse it keep the change anyway.
    void syncFolder(const std::string& folder);

    struct Results {
        std::uint64_t finished = 0;   // every file flush up to this ticket is over
        std::uint64_t lastFailed = 0; // the latest ticket whose flush failed (0: none)
        int error = 0;                // errno of that failure
    };
    Results results() const;
    // Waits until every request made so far is done.
    void waitUntilIdle();

private:
    static constexpr int kNoDescriptor = -1;

    struct Task {
        int fd = kNoDescriptor;    // the duplicate to flush; none for a folder
        std::string folder;        // ticket 0: the folder to flush
        std::uint64_t ticket = 0;  // a file flush's ticket
        int error = 0;             // a file flush that failed before it began (no duplicate)
    };

    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Task> m_tasks;
    bool m_busy = false;
    bool m_stopping = false;
    std::uint64_t m_nextTicket = 0;
    Results m_results;
    std::thread m_thread;
};

}  // namespace slm
