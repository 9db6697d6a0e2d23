#include "io/file_io.h"

#include "io/posix_file_steps.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace slm {

namespace {

using posix_file_steps::reasonText;
using posix_file_steps::syncFolder;
using posix_file_steps::writeError;


std::string readError(const std::string& path, const std::string& reason)
{
    return "Cannot read " + path + ": " + reason + ".";
}

// The file a write to path lands in: the target of a symbolic link, else path itself.
std::string resolveTarget(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr)
            return resolved;
    }
    return path;
}

// Opens a new, exclusive temporary file beside target. Returns the descriptor (or -1 with
// errno set) and its name in tempPath.
int createTemporary(const std::string& target, std::string& tempPath)
{
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = folder + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, std::string_view bytes)
{
    constexpr std::size_t kChunk = 1u << 20;
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size() < kChunk ? bytes.size() : kChunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The rename has already put the new file in place; a folder that cannot be flushed does
// not undo that, so the result is not reported.
void syncFolderOf(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    syncFolder(slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash));
}

}  // namespace

FileWriteResult writeFileAtomically(const std::string& path, std::string_view bytes)
{
    if (path.empty())
        return {writeError(path, ENOENT)};
    if (path.back() == '/')
        return {writeError(path, EISDIR)};
    const std::string target = resolveTarget(path);

    std::string tempPath;
    const int fd = createTemporary(target, tempPath);
    if (fd < 0)
        return {writeError(path, errno)};

    auto fail = [&](int err, bool open) {
        if (open)
            ::close(fd);
        ::unlink(tempPath.c_str());
        return FileWriteResult{writeError(path, err)};
    };

    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0)
        return fail(errno, true);
    if (!writeAll(fd, bytes))
        return fail(errno, true);
    if (::fsync(fd) != 0)
        return fail(errno, true);
    if (::close(fd) != 0 && errno != EINTR)
        return fail(errno, false);
    if (::rename(tempPath.c_str(), target.c_str()) != 0)
        return fail(errno, false);
    syncFolderOf(target);
    return {};
}

FileReadResult readFile(const std::string& path, std::size_t maxBytes)
{
    FileReadResult r;
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below anyway.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        r.error = readError(path, reasonText(errno));
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        r.error = readError(path, reasonText(errno));
    } else if (S_ISDIR(st.st_mode)) {
        r.error = readError(path, reasonText(EISDIR));
    } else if (!S_ISREG(st.st_mode)) {
        r.error = readError(path, "not a regular file");
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        r.error = readError(path, "the file is too large (" + std::to_string(st.st_size) + " bytes; at most "
                                      + std::to_string(maxBytes) + " are read)");
    }
    if (!r.error.empty()) {
        ::close(fd);
        return r;
    }

    r.bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t filled = 0;
    for (;;) {
        if (filled == r.bytes.size()) {
            // The file may have grown since fstat; read on until the end or the bound.
            if (r.bytes.size() > maxBytes)
                break;
            r.bytes.resize(std::min(maxBytes + 1, r.bytes.size() + 65536));
            if (filled == r.bytes.size())
                break;
        }
        const ssize_t n = ::read(fd, r.bytes.data() + filled, r.bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            r.error = readError(path, reasonText(errno));
            break;
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (r.error.empty() && filled > maxBytes)
        r.error = readError(path, "the file is too large (more than " + std::to_string(maxBytes) + " bytes)");
    if (!r.error.empty()) {
        r.bytes.clear();
        return r;
    }
    r.bytes.resize(filled);
    return r;
}

}  // namespace slm
