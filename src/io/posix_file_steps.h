#pragma once

// Messages and small POSIX steps shared by the file adapters of src/io. Internal to src/io.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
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

// Flushes a folder's entries (a new, renamed or removed name) to disk. File systems that
// refuse it keep the change anyway, so the result does not matter.
inline void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

}  // namespace slm::posix_file_steps
