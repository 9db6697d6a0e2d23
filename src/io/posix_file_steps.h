#pragma once

// Messages and small POSIX steps shared by the file adapters of src/io. Internal to src/io.
// The open, write, sync, rename and close steps go through FileFaults (a test seam).

#include "io/file_faults.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace slm::posix_file_steps {

// The system's text for an error number.
inline std::string reasonText(int err)
{
    char buf[256];
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return strerror_r(err, buf, sizeof buf);
#else
    if (strerror_r(err, buf, sizeof buf) != 0)
        return "error " + std::to_string(err);
    return buf;
#endif
}

// "Disk full while accessing <path>." for a full file system or quota, otherwise
// "Cannot write <path>: <reason>."
inline std::string writeError(const std::string& path, int err)
{
    if (err == ENOSPC || err == EDQUOT)
        return "Disk full while accessing " + path + ".";
    return "Cannot write " + path + ": " + reasonText(err) + ".";
}

inline int openFile(const char* path, int flags, mode_t mode = 0)
{
    if (FileFaults::failsNow(FileFaults::Step::Open))
        return -1;
    return ::open(path, flags, mode);
}

inline ssize_t writeSome(int fd, const void* data, std::size_t size)
{
    if (FileFaults::failsNow(FileFaults::Step::Write))
        return -1;
    return ::write(fd, data, size);
}

// Writes all of bytes, going on after EINTR and short writes. written counts what went out,
// also on failure (errno set then).
inline bool writeAll(int fd, std::string_view bytes, std::size_t& written)
{
    written = 0;
    while (written < bytes.size()) {
        const ssize_t n = writeSome(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// fsync (dataOnly: fdatasync).
inline int syncFile(int fd, bool dataOnly)
{
    if (FileFaults::failsNow(FileFaults::Step::Sync))
        return -1;
    return dataOnly ? ::fdatasync(fd) : ::fsync(fd);
}

inline int renameFile(const char* from, const char* to)
{
    if (FileFaults::failsNow(FileFaults::Step::Rename))
        return -1;
    return ::rename(from, to);
}

// Closes fd in any case; -1 with errno when the close reported an error (EINTR is not one:
// the descriptor is gone then).
inline int closeFile(int fd)
{
    const bool fail = FileFaults::failsNow(FileFaults::Step::Close);
    const int err = errno;
    const int r = ::close(fd);
    if (fail) {
        errno = err;
        return -1;
    }
    return r != 0 && errno == EINTR ? 0 : r;
}

// Flushes a folder's entries (a new, renamed or removed name) to disk. File systems that
// refuse it keep the change anyway, so the result does not matter.
inline void syncFolder(const std::string& folder)
{
    const int fd = openFile(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)syncFile(fd, false);
    (void)closeFile(fd);
}

// The folder part of path ("." for a bare name, "/" for a name in the root).
inline std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace slm::posix_file_steps
