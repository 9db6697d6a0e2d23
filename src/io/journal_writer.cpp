#include "io/journal_writer.h"

#include "io/background_sync.h"
#include "io/journal_files.h"
#include "io/journal_recovery.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>

namespace slm {

using namespace journal_files;
using posix_file_steps::closeFile;
using posix_file_steps::openFile;
using posix_file_steps::renameFile;
using posix_file_steps::writeAll;

namespace {

// mkdir -p with mode 0700 for the folders it makes. errno is set on failure.
bool makeFolders(const std::string& folder)
{
    if (folder.empty()) {
        errno = ENOENT;
        return false;
    }
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

std::string journalStem(WallSeconds startedAt)
{
    const LocalTime lt = toLocalTime(startedAt);
    char stem[96];
    std::snprintf(stem, sizeof stem, "run-%04d%02d%02d-%02d%02d%02d-%ld", lt.year, lt.month, lt.day, lt.hour, lt.minute,
                  lt.second, static_cast<long>(::getpid()));
    return stem;
}

std::string withoutTrailingSlashes(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

}  // namespace

std::string journalFolder(const std::string& appDataFolder)
{
    const char* chosen = std::getenv("SLMETER_JOURNAL_DIR");
    if (chosen && *chosen)
        return chosen;
    return appDataFolder;
}

JournalWriter::JournalWriter() = default;

JournalWriter::~JournalWriter()
{
    close();
    m_sync.reset();  // waits for the flushes asked for
}

void JournalWriter::reset()
{
    m_active = false;
    m_fd = -1;
    m_folder.clear();
    m_base.clear();
    m_path.clear();
    m_header.clear();
    m_pending.clear();
    m_recordsInFile = 0;
    m_recordsHeldBack = 0;
    m_fileBytes = 0;
    m_needLineEnd = false;
    m_dirty = false;
    m_lastSync = 0;
    m_writeFailing = false;
    m_syncFailing = false;
    m_retryAt = 0;
    // An error not reported yet survives, so that the owner still hears of it; flushes still
    // running are forgotten (their results no longer concern the file).
    if (m_sync)
        m_failureHeard = m_sync->results().lastFailed;
    m_syncTicket = 0;
}

void JournalWriter::begin(const std::string& folder, const JournalHeader& header, WallSeconds startedAt, SteadyMs now)
{
    close();
    if (!m_sync)
        m_sync = std::make_unique<BackgroundSync>();
    m_active = true;
    m_folder = withoutTrailingSlashes(folder);
    m_header = formatJournalHeader(header);
    const std::string stem = journalStem(startedAt);
    m_base = m_folder.empty() ? stem : m_folder.back() == '/' ? m_folder + stem : m_folder + "/" + stem;
    m_path = m_base + std::string(kJournalExtension);
    pump(now, true);
}

bool JournalWriter::createFile()
{
    if (!makeFolders(m_folder))
        return false;
    // The name carries this process's id, so only an earlier process with the same id can
    // have taken it; the next free suffix is used then.
    m_path = m_base + std::string(kJournalExtension);
    for (int n = 2; n < 1000; ++n) {
        struct stat st {};
        if (::lstat(m_path.c_str(), &st) != 0 && errno == ENOENT)
            break;
        m_path = m_base + "-" + std::to_string(n) + std::string(kJournalExtension);
    }
    const std::size_t slash = m_path.rfind('/');
    const std::string creating = m_path.substr(0, slash + 1) + "." + m_path.substr(slash + 1) + std::string(kCreatingSuffix);
    ::unlink(creating.c_str());  // one a crash of an earlier process with this id left
    const int fd = openFile(creating.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    const bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && writeAll(fd, m_header, written)
        && renameFile(creating.c_str(), m_path.c_str()) == 0;
    if (!ok) {
        const int err = errno;
        (void)closeFile(fd);
        ::unlink(creating.c_str());
        errno = err;
        return false;
    }
    m_fd = fd;
    m_fileBytes = static_cast<long long>(m_header.size());
    m_dirty = true;
    m_sync->syncFolder(m_folder);
    return true;
}

bool JournalWriter::writePending()
{
    std::string data;
    const bool lead = m_needLineEnd;
    if (lead)
        data += '\n';
    data += m_pending;
    std::size_t written = 0;
    if (writeAll(m_fd, data, written)) {
        m_fileBytes += static_cast<long long>(written);
        m_needLineEnd = false;
        m_recordsInFile += m_recordsHeldBack;
        m_recordsHeldBack = 0;
        m_pending.clear();
        m_dirty = true;
        return true;
    }
    const int err = errno;
    // A part of a record in the file would spoil the next one: cut it off. Should even that
    // fail, the whole records written count as written, and the cut-off line gets its line
    // end before the next write (the reader then skips it as one damaged record).
    if (written > 0 && ::ftruncate(m_fd, m_fileBytes) != 0) {
        const std::string_view done(data.data(), written);
        const std::size_t lastLf = done.rfind('\n');
        if (lastLf != std::string_view::npos) {
            const std::size_t fromPending = lastLf + 1 - (lead ? 1 : 0);
            const long records = static_cast<long>(std::count(m_pending.begin(), m_pending.begin() + static_cast<long>(fromPending), '\n'));
            m_pending.erase(0, fromPending);
            m_recordsInFile += records;
            m_recordsHeldBack -= records;
            m_needLineEnd = written > lastLf + 1;
        } else {
            m_needLineEnd = true;
        }
        m_fileBytes += static_cast<long long>(written);
        m_dirty = true;
    }
    errno = err;
    return false;
}

void JournalWriter::requestSync(SteadyMs now)
{
    m_syncTicket = m_sync->syncFileData(m_fd);
    m_dirty = false;
    m_lastSync = now;
}

void JournalWriter::hearSyncs(SteadyMs now)
{
    if (!m_sync || m_syncTicket == 0)
        return;
    const BackgroundSync::Results r = m_sync->results();
    if (r.lastFailed > m_failureHeard) {
        // What that flush should have stored is asked for again at the retry.
        m_failureHeard = r.lastFailed;
        m_dirty = true;
        fail(m_syncFailing, r.error, now);
    } else if (r.finished >= m_syncTicket && !m_dirty) {
        m_syncFailing = false;
    }
}

void JournalWriter::fail(bool& flag, int err, SteadyMs now)
{
    if (!failing()) {
        m_error = writeError(m_path, err);
        m_errorReported = false;
    }
    flag = true;
    m_retryAt = now + kSyncIntervalMs;
}

void JournalWriter::pump(SteadyMs now, bool force)
{
    if (!m_active)
        return;
    m_lastPoll = now;
    hearSyncs(now);
    if (failing() && !force && now < m_retryAt)
        return;
    if (m_fd < 0) {
        if (!createFile()) {
            fail(m_writeFailing, errno, now);
            return;
        }
        force = true;  // the header goes to disk at once
    }
    if ((!m_pending.empty() || m_needLineEnd) && !writePending()) {
        fail(m_writeFailing, errno, now);
        return;
    }
    m_writeFailing = false;
    if (m_dirty && (force || m_syncFailing || now >= m_lastSync + kSyncIntervalMs))
        requestSync(now);
}

bool JournalWriter::adopt(LeftJournal&& left, SteadyMs now)
{
    const JournalReadResult& content = left.content();  // where the sound records end
    close();
    if (!m_sync)
        m_sync = std::make_unique<BackgroundSync>();
    m_active = true;
    m_fd = left.m_fd;
    left.m_fd = -1;
    m_path = left.m_path;
    const std::size_t slash = m_path.rfind('/');
    m_folder = slash == std::string::npos ? "." : slash == 0 ? "/" : m_path.substr(0, slash);
    m_recordsInFile = static_cast<long>(content.samples.size());
    m_lastSync = now;
    m_lastPoll = now;
    // A file that could no longer be read is kept as it is: appends follow what it holds.
    const auto valid = content.ok() ? static_cast<long long>(content.validBytes) : std::numeric_limits<long long>::max();
    struct stat st {};
    m_fileBytes = ::fstat(m_fd, &st) == 0 ? static_cast<long long>(st.st_size) : valid;
    if (m_fileBytes > valid) {
        if (::ftruncate(m_fd, valid) != 0) {
            m_needLineEnd = true;
            fail(m_writeFailing, errno, now);
            return false;
        }
        m_fileBytes = valid;
    }
    return true;
}

void JournalWriter::append(const Sample& sample, SteadyMs now)
{
    if (!m_active)
        return;
    m_pending += formatJournalRecord(sample);
    ++m_recordsHeldBack;
    pump(now, false);
}

void JournalWriter::poll(SteadyMs now)
{
    pump(now, false);
}

std::optional<SteadyMs> JournalWriter::nextDue() const
{
    if (!m_active)
        return std::nullopt;
    if (failing())
        return m_retryAt;
    if (m_dirty)
        return m_lastSync + kSyncIntervalMs;
    if (m_sync && m_syncTicket > m_sync->results().finished)
        return m_lastPoll + kSyncCheckMs;
    return std::nullopt;
}

void JournalWriter::flush(SteadyMs now)
{
    pump(now, true);
}

bool JournalWriter::flushAndWait(SteadyMs now)
{
    pump(now, true);
    if (m_sync)
        m_sync->waitUntilIdle();
    hearSyncs(now);
    return healthy() && !m_dirty;
}

bool JournalWriter::end()
{
    if (!m_active)
        return true;
    bool ok = true;
    if (m_fd >= 0) {
        // Removed while still locked, so no other instance can take it in between.
        if (::unlink(m_path.c_str()) != 0 && errno != ENOENT) {
            m_error = removeError(m_path, errno);
            m_errorReported = false;
            ok = false;
        } else {
            m_sync->syncFolder(m_folder);
        }
        (void)closeFile(m_fd);
    }
    reset();
    return ok;
}

void JournalWriter::close()
{
    if (!m_active)
        return;
    if (m_fd >= 0) {
        if (!m_pending.empty() || m_needLineEnd)
            (void)writePending();
        if (m_dirty)
            (void)m_sync->syncFileData(m_fd);  // holds the lock until it is done
        (void)closeFile(m_fd);
    }
    reset();
}

std::string JournalWriter::takeError()
{
    if (m_errorReported)
        return {};
    m_errorReported = true;
    return m_error;
}

}  // namespace slm
