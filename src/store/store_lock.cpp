/*
 * Takes and gives up a store's one-writer lock. acquire opens or creates the lock file without
 * following a symlink, then tries a non-blocking exclusive flock. On success it keeps the
 * descriptor in m_fd and writes this process's id into the file. When the lock is busy, it reads
 * the holder's id back for the message. The lock lasts only while m_fd stays open, so release and
 * the destructor end it just by closing the descriptor.
 */
#include "store/store_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace slm {

namespace {

// The process id a writer left in its lock file, or "" when there is none to read.
std::string writerPid(int fd)
{
    char buf[32] = {};
    // Reads at most 31 bytes from offset 0, so buf always keeps a terminating zero; an empty file
    // gives n == 0 and so "".
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0)
        return {};
    std::string text(buf, static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    // Trailing newlines and spaces are trimmed first; text with any other character, such as
    // "12a", gives "", so the InUse message then names no process.
    return text.find_first_not_of("0123456789") == std::string::npos ? text : std::string();
}

}  // namespace

StoreLock::~StoreLock()
{
    release();
}

StoreLock::Result StoreLock::acquire(const std::string& storePath)
{
    // Drops any lock this object already holds, so a second acquire never leaks the earlier
    // descriptor.
    release();
    const std::string path = lockPath(storePath);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        m_error = "Cannot create the lock file " + path + ": " + std::strerror(errno) + ".";
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            const std::string pid = writerPid(fd);
            m_error = "The store " + storePath + " is in use by another writer"
                    + (pid.empty() ? std::string() : " (process " + pid + ")") + "; its lock file is " + path + ".";
            ::close(fd);
            return Result::InUse;
        }
        m_error = "Cannot lock " + path + ": " + std::strerror(err) + ".";
        ::close(fd);
        return Result::Failed;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
        // The process id is only for the message a second writer gets; the lock holds.
    }
    m_fd = fd;
    m_error.clear();
    return Result::Locked;
}

void StoreLock::release()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

}  // namespace slm
