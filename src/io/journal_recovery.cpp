#include "io/journal_recovery.h"

#include "io/journal_files.h"

#include <algorithm>
#include <dirent.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>

namespace slm {

using namespace journal_files;

namespace {

// Far above a full run (40,000 records are about 2.5 MB); anything larger is not ours.
constexpr std::size_t kMaxJournalBytes = 64u * 1024u * 1024u;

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

std::optional<std::string> readAll(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || static_cast<unsigned long long>(st.st_size) > kMaxJournalBytes)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    return bytes;
}

}  // namespace

LeftJournal::LeftJournal(int fd, std::string path, JournalReadResult content)
    : m_fd(fd), m_path(std::move(path)), m_content(std::move(content))
{
}

LeftJournal::LeftJournal(LeftJournal&& other) noexcept
    : m_fd(other.m_fd), m_path(std::move(other.m_path)), m_content(std::move(other.m_content))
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

std::vector<LeftJournal> claimLeftJournals(const std::string& folder)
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
        const std::optional<std::string> bytes = readAll(fd);
        JournalReadResult content = bytes ? readJournal(*bytes) : JournalReadResult{};
        const bool nothingRecorded = bytes
            && (content.status == JournalReadResult::Status::Empty || (content.ok() && content.samples.empty()));
        if (nothingRecorded)
            ::unlink(path.c_str());
        if (!bytes || !content.ok() || content.samples.empty()) {
            ::close(fd);
            continue;
        }
        found.push_back(LeftJournal(fd, path, std::move(content)));
    }
    return found;
}

}  // namespace slm
