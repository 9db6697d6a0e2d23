#include "io/file_io.h"

#include "io/posix_file_steps.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace slm {

namespace {

using posix_file_steps::closeFile;
using posix_file_steps::folderOf;
using posix_file_steps::openFile;
using posix_file_steps::reasonText;
using posix_file_steps::renameFile;
using posix_file_steps::syncFile;
using posix_file_steps::syncFolder;
using posix_file_steps::writeError;

constexpr std::size_t kNameMax = 255;  // bytes in one file name (NAME_MAX of Linux file systems)
constexpr int kMaxLinks = 40;          // links followed in a row, as the kernel does

std::string readError(const std::string& path, const std::string& reason)
{
    return "Cannot read " + path + ": " + reason + ".";
}

// What writing to a path means.
struct Target {
    enum class Kind { Replace, Direct, Refused };
    Kind kind = Kind::Refused;
    // Replace: the name the file lives under, links followed (it may not exist yet).
    // Direct: the name to open.
    std::string name;
    bool exists = false;
    struct stat st {};
    // Refused: the message.
    std::string error;
};

Target refused(std::string error)
{
    Target t;
    t.error = std::move(error);
    return t;
}

std::string kindText(mode_t mode)
{
    if (S_ISSOCK(mode))
        return "it is a socket, not a file";
    if (S_ISBLK(mode))
        return "it is a block device, not a file";
    return "it is not a file";
}

Target examine(const std::string& path)
{
    if (path.empty())
        return refused(writeError(path, ENOENT));
    if (path.back() == '/')
        return refused(writeError(path, EISDIR));
    Target t;
    if (::stat(path.c_str(), &t.st) == 0) {
        t.exists = true;
        if (S_ISFIFO(t.st.st_mode) || S_ISCHR(t.st.st_mode)) {
            t.kind = Target::Kind::Direct;
            t.name = path;
            return t;
        }
        if (S_ISDIR(t.st.st_mode))
            return refused(writeError(path, EISDIR));
        if (!S_ISREG(t.st.st_mode))
            return refused("Cannot write " + path + ": " + kindText(t.st.st_mode) + ".");
    } else if (errno != ENOENT) {
        return refused(writeError(path, errno));
    }

    // Follow the links to the name the file lives under, also to one that does not exist yet.
    std::string name = path;
    bool throughProc = false;
    for (int hops = 0;; ++hops) {
        struct stat l {};
        if (::lstat(name.c_str(), &l) != 0 || !S_ISLNK(l.st_mode))
            break;
        if (hops == kMaxLinks)
            return refused(writeError(path, ELOOP));
        throughProc = throughProc || name.rfind("/proc/", 0) == 0;
        std::string text(PATH_MAX, '\0');
        const ssize_t n = ::readlink(name.c_str(), text.data(), text.size());
        if (n < 0)
            return refused(writeError(path, errno));
        text.resize(static_cast<std::size_t>(n));
        name = !text.empty() && text.front() == '/' ? text : folderOf(name) + "/" + text;
    }
    // /dev/stdout and the like lead through /proc to an open file, not to a name to replace.
    t.kind = throughProc && t.exists ? Target::Kind::Direct : Target::Kind::Replace;
    t.name = t.kind == Target::Kind::Direct ? path : name;
    if (t.exists && ::faccessat(AT_FDCWD, t.name.c_str(), W_OK, AT_EACCESS) != 0)
        return refused(writeError(path, errno));
    return t;
}

// Holds SIGPIPE on this thread while it lives, so that a reader that goes away gives EPIPE
// instead of ending the process; a SIGPIPE raised meanwhile is swallowed. With terminating,
// the signals that end a process (SIGINT, SIGTERM, SIGHUP, SIGQUIT) are held too, so that a
// temporary file is never left behind; they are taken as soon as the object is gone.
class HeldSignals {
public:
    explicit HeldSignals(bool terminating)
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        if (terminating)
            for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
                sigaddset(&set, sig);
        pthread_sigmask(SIG_BLOCK, &set, &m_old);
        sigset_t pending;
        sigpending(&pending);
        m_pipeWasPending = sigismember(&pending, SIGPIPE) == 1;
    }
    ~HeldSignals()
    {
        if (!m_pipeWasPending && sigismember(&m_old, SIGPIPE) != 1) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            const timespec none{0, 0};
            while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t m_old;
    bool m_pipeWasPending = false;
};

// The hidden temporary name beside target for attempt n: "." + the target's name (shortened
// when needed, at a character boundary) + "." + pid-n + ".tmp", at most kNameMax bytes.
std::string temporaryName(const std::string& target, unsigned n)
{
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string suffix = "." + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp";
    const std::size_t room = kNameMax - 1 - suffix.size();
    if (base.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
            --cut;  // not inside a UTF-8 character
        base.resize(cut);
    }
    return folder + "." + base + suffix;
}

// Opens a new, exclusive temporary file beside target. Returns the descriptor (or -1 with
// errno set) and its name in tempPath.
int createTemporary(const std::string& target, std::string& tempPath)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = temporaryName(target, counter++);
        const int fd = openFile(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool writeAll(int fd, std::string_view bytes)
{
    std::size_t written = 0;
    return posix_file_steps::writeAll(fd, bytes, written);
}

FileWriteResult writeDirectly(const std::string& path, const Target& target, std::string_view bytes)
{
    // Opening a pipe waits for its reader: the user can still interrupt that.
    const HeldSignals held(false);
    const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | (S_ISREG(target.st.st_mode) ? O_TRUNC : 0);
    const int fd = openFile(target.name.c_str(), flags);
    if (fd < 0)
        return {writeError(path, errno)};
    if (!writeAll(fd, bytes)) {
        const int err = errno;
        (void)closeFile(fd);
        return {writeError(path, err)};
    }
    if (closeFile(fd) != 0)
        return {writeError(path, errno)};
    return {};
}

FileWriteResult replace(const std::string& path, const Target& target, std::string_view bytes)
{
    const HeldSignals held(true);
    std::string tempPath;
    const int fd = createTemporary(target.name, tempPath);
    if (fd < 0)
        return {writeError(path, errno)};

    auto fail = [&](int err, bool open) {
        if (open)
            (void)closeFile(fd);
        ::unlink(tempPath.c_str());
        return FileWriteResult{writeError(path, err)};
    };

    if (target.exists) {
        // Only root may give a file away; it keeps the owner of the file it replaces.
        if (::geteuid() == 0 && ::fchown(fd, target.st.st_uid, target.st.st_gid) != 0)
            return fail(errno, true);
        if (::fchmod(fd, target.st.st_mode & 07777) != 0)
            return fail(errno, true);
    }
    if (!writeAll(fd, bytes))
        return fail(errno, true);
    if (syncFile(fd, false) != 0)
        return fail(errno, true);
    if (closeFile(fd) != 0)
        return fail(errno, false);
    if (renameFile(tempPath.c_str(), target.name.c_str()) != 0)
        return fail(errno, false);
    // The new file is in place; a folder that cannot be flushed does not undo that.
    syncFolder(folderOf(target.name));
    return {};
}

}  // namespace

FileWriteResult writeFileAtomically(const std::string& path, std::string_view bytes)
{
    const Target target = examine(path);
    switch (target.kind) {
    case Target::Kind::Refused: return {target.error};
    case Target::Kind::Direct: return writeDirectly(path, target, bytes);
    case Target::Kind::Replace: break;
    }
    return replace(path, target, bytes);
}

FileWriteResult checkWritable(const std::string& path)
{
    const Target target = examine(path);
    switch (target.kind) {
    case Target::Kind::Refused: return {target.error};
    case Target::Kind::Direct:
        if (::faccessat(AT_FDCWD, target.name.c_str(), W_OK, AT_EACCESS) != 0)
            return {writeError(path, errno)};
        return {};
    case Target::Kind::Replace: break;
    }
    const HeldSignals held(true);
    std::string tempPath;
    const int fd = createTemporary(target.name, tempPath);
    if (fd < 0)
        return {writeError(path, errno)};
    (void)closeFile(fd);
    ::unlink(tempPath.c_str());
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
