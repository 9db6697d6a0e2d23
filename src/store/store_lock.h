#pragma once

#include <string>

namespace slm {

// The one-writer lock of a store: a lock file beside it (path + ".lock") held with
// flock(LOCK_EX | LOCK_NB) for the writer's life, holding the writer's process id. The
// kernel releases it when the process ends in any way (kill -9 included), so a stale lock
// file never blocks. Readers take no lock.
class StoreLock {
public:
    enum class Result { Locked, InUse, Failed };

    StoreLock() = default;
    ~StoreLock();  // releases the lock; the file stays
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // Takes the lock at once or says why not: InUse when another writer holds it (error()
    // names the store and that writer's process), Failed when the lock file cannot be
    // created or locked (error() names the lock file and the system's reason).
    Result acquire(const std::string& storePath);
    void release();

    static std::string lockPath(const std::string& storePath) { return storePath + ".lock"; }
    const std::string& error() const { return m_error; }

private:
    int m_fd = -1;
    std::string m_error;
};

}  // namespace slm
