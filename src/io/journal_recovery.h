#pragma once

#include "core/files/journal.h"

#include <string>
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
    // What the file holds (status Ok, at least one sample).
    const JournalReadResult& content() const { return m_content; }

    // Removes the file (the user declined it). False with "Cannot remove <file>: <reason>."
    // in *error; the lock is released either way.
    bool discard(std::string* error);

private:
    friend class JournalWriter;
    friend std::vector<LeftJournal> claimLeftJournals(const std::string& folder);
    LeftJournal(int fd, std::string path, JournalReadResult content);
    void release();

    int m_fd = -1;
    std::string m_path;
    JournalReadResult m_content;
};

// The journals in folder that no running process holds and that hold samples, oldest first,
// each locked for the caller. On the way it removes what nobody holds and holds nothing: a
// journal with no sample, and the hidden file a crash during creation left behind. Files
// that are not journals, or of another format version, are left alone. A missing or
// unreadable folder holds none.
std::vector<LeftJournal> claimLeftJournals(const std::string& folder);

}  // namespace slm
