#pragma once

#include "core/files/journal.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace slm {

// A journal that a crash or a power loss left in the journal folder: no running process holds
// it. While this object lives this process holds the file's lock, so no other instance offers
// the same journal. Move-only; destroying it releases the lock and keeps the file.
class LeftJournal {
public:
    LeftJournal(LeftJournal&& other) noexcept;
    LeftJournal& operator=(LeftJournal&& other) noexcept;
    LeftJournal(const LeftJournal&) = delete;
    LeftJournal& operator=(const LeftJournal&) = delete;
    ~LeftJournal();

    const std::string& path() const { return m_path; }
    // What the file's header line says, with no record read: status Ok, the header (empty
    // texts when damaged; headerDamaged set), validBytes of the header line alone.
    const JournalReadResult& header() const { return m_header; }
    // The number of complete lines after the header: the most samples the file can hold,
    // counted without reading them. At least one, at most the samples of a run.
    long recordLines() const { return m_recordLines; }
    // What the file holds, read and checked in full at the first call (the file is under
    // kMaxReadBytes) and kept for later calls. A file that can no longer be read gives status
    // NotAJournal and no sample.
    const JournalReadResult& content();

    // Removes the file (the user declined it). False with "Cannot remove <file>: <reason>."
    // in *error; the lock is released either way.
    bool discard(std::string* error);

private:
    friend class JournalWriter;
    friend std::vector<LeftJournal> claimLeftJournals(const std::string& folder, std::vector<std::string>* setAside);
    LeftJournal(int fd, std::string path, JournalReadResult header, long recordLines);
    void release();

    int m_fd = -1;
    std::string m_path;
    JournalReadResult m_header;
    long m_recordLines = 0;
    std::optional<JournalReadResult> m_content;
};

// Name suffix of a journal set aside: it could not have come from a run.
inline constexpr std::string_view kSetAsideSuffix = ".set-aside";

// The journals in folder that no running process holds and that hold records, oldest first,
// each locked for the caller; only their header lines are read and their lines counted.
// Journals are untrusted input (anyone with access to the folder can place one): a journal
// that could not come from a run (larger than kMaxReadBytes, or more record lines than a
// run's samples, RunControl::kMaxGroupNumber) is set aside, renamed to its name +
// kSetAsideSuffix (kept, never offered again), and its new path added to *setAside. On the way
// it removes what nobody holds and holds nothing: a journal with no record, and the hidden
// file a crash during creation left behind. Files that are not journals, or of another format
// version, are left alone. A missing or unreadable folder holds none.
std::vector<LeftJournal> claimLeftJournals(const std::string& folder, std::vector<std::string>* setAside = nullptr);

}  // namespace slm
