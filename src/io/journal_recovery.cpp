#include "io/journal_recovery.h"

#include "io/file_io.h"
#include "io/journal_files.h"

#include "core/run/run_control.h"

#include <algorithm>
#include <dirent.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>

namespace slm {

using namespace journal_files;

namespace {

// The header line is read from this much of the file's start; a longer one is not ours.
constexpr std::size_t kHeaderReadBytes = 4096;

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Opens a regular file (no symbolic link followed) and takes its lock, provided no other
// process holds it and the name still leads to it. -1 otherwise.
int openAndLock(const std::string& path)
{
    constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | kFlags);
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(path.c_str(), O_RDONLY | kFlags);
    if (fd < 0)
        return -1;
    struct stat opened {};
    struct stat named {};
    const bool ok = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        // Its owner may have removed it between our open and our lock.
        && ::stat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
    if (!ok) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// pread, tried again when a signal interrupts it.
ssize_t preadAt(int fd, char* buffer, std::size_t size, off_t offset)
{
    ssize_t n;
    do
        n = ::pread(fd, buffer, size, offset);
    while (n < 0 && errno == EINTR);
    return n;
}

// Up to maxBytes from the file's start (all of it when smaller). nullopt on a read error.
std::optional<std::string> readStart(int fd, std::size_t maxBytes)
{
    std::string bytes(maxBytes, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = preadAt(fd, bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(filled));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    return bytes;
}

// The number of line ends in the file from offset on, read in blocks and not kept; stops
// counting past limit. nullopt on a read error.
std::optional<long> countLines(int fd, std::size_t offset, long limit)
{
    std::string block(64 * 1024, '\0');
    long lines = 0;
    auto at = static_cast<off_t>(offset);
    while (lines <= limit) {
        const ssize_t n = preadAt(fd, block.data(), block.size(), at);
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        lines += static_cast<long>(std::count(block.begin(), block.begin() + n, '\n'));
        at += n;
    }
    return lines;
}

// Renames a journal that no run could have written out of the way; its new path, or the old
// one when it cannot be renamed (it stays locked out by nothing, but is offered no more this
// time either).
std::string setJournalAside(const std::string& path)
{
    std::string target = path + std::string(kSetAsideSuffix);
    for (int n = 2; ::access(target.c_str(), F_OK) == 0 && n < 100; ++n)
        target = path + "." + std::to_string(n) + std::string(kSetAsideSuffix);
    return ::rename(path.c_str(), target.c_str()) == 0 ? target : path;
}

}  // namespace

LeftJournal::LeftJournal(int fd, std::string path, JournalReadResult header, long recordLines)
    : m_fd(fd), m_path(std::move(path)), m_header(std::move(header)), m_recordLines(recordLines)
{
}

LeftJournal::LeftJournal(LeftJournal&& other) noexcept
    : m_fd(other.m_fd),
      m_path(std::move(other.m_path)),
      m_header(std::move(other.m_header)),
      m_recordLines(other.m_recordLines),
      m_content(std::move(other.m_content))
{
    other.m_fd = -1;
}

LeftJournal& LeftJournal::operator=(LeftJournal&& other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        other.m_fd = -1;
        m_path = std::move(other.m_path);
        m_header = std::move(other.m_header);
        m_recordLines = other.m_recordLines;
        m_content = std::move(other.m_content);
    }
    return *this;
}

LeftJournal::~LeftJournal()
{
    release();
}

void LeftJournal::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

const JournalReadResult& LeftJournal::content()
{
    if (!m_content) {
        struct stat st {};
        std::optional<std::string> bytes;
        if (m_fd >= 0 && ::fstat(m_fd, &st) == 0 && static_cast<unsigned long long>(st.st_size) <= kMaxReadBytes)
            bytes = readStart(m_fd, static_cast<std::size_t>(st.st_size));
        m_content = bytes ? readJournal(*bytes) : JournalReadResult{};
        if (!bytes)
            m_content->status = JournalReadResult::Status::NotAJournal;
    }
    return *m_content;
}

bool LeftJournal::discard(std::string* error)
{
    bool ok = true;
    if (m_fd >= 0) {
        if (::unlink(m_path.c_str()) != 0 && errno != ENOENT) {
            if (error)
                *error = removeError(m_path, errno);
            ok = false;
        }
    }
    release();
    return ok;
}

std::vector<LeftJournal> claimLeftJournals(const std::string& folder, std::vector<std::string>* setAside)
{
    std::vector<LeftJournal> found;
    const std::string creatingSuffix = std::string(kJournalExtension) + std::string(kCreatingSuffix);
    for (const std::string& name : namesIn(folder)) {
        const std::string path = folder + "/" + name;
        if (name.front() == '.') {
            // A journal whose creation a crash interrupted: it never held a sample.
            if (endsWith(name, creatingSuffix)) {
                const int fd = openAndLock(path);
                if (fd >= 0) {
                    ::unlink(path.c_str());
                    ::close(fd);
                }
            }
            continue;
        }
        if (!endsWith(name, kJournalExtension))
            continue;
        const int fd = openAndLock(path);
        if (fd < 0)
            continue;
        struct stat st {};
        const std::optional<std::string> start = ::fstat(fd, &st) == 0 ? readStart(fd, kHeaderReadBytes) : std::nullopt;
        JournalReadResult header = start ? readJournalHeader(*start) : JournalReadResult{};
        // A header line still being written is all the file holds; a longer one is not ours.
        const bool beingCreated = start && header.status == JournalReadResult::Status::Empty
                               && static_cast<unsigned long long>(st.st_size) == start->size();
        if (!start || !(header.ok() || beingCreated)) {
            ::close(fd);  // unreadable, not a journal or of another version: not ours to touch
            continue;
        }
        if (header.headerDamaged) {
            // The question names the run by its first record instead, read from the same start.
            const std::size_t lastLf = start->rfind('\n');
            header.header = readJournal(std::string_view(*start).substr(0, lastLf + 1)).header;
        }
        const bool tooLarge = static_cast<unsigned long long>(st.st_size) > kMaxReadBytes;
        const std::optional<long> lines = header.ok() && !tooLarge
            ? countLines(fd, header.validBytes, RunControl::kMaxGroupNumber)
            : std::optional<long>(0);
        if (tooLarge || (lines && *lines > RunControl::kMaxGroupNumber)) {
            const std::string aside = setJournalAside(path);
            if (setAside)
                setAside->push_back(aside);
            ::close(fd);
            continue;
        }
        if (!lines) {
            ::close(fd);
            continue;
        }
        if (*lines == 0) {
            ::unlink(path.c_str());  // nothing was recorded
            ::close(fd);
            continue;
        }
        found.push_back(LeftJournal(fd, path, std::move(header), *lines));
    }
    return found;
}

}  // namespace slm
