#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace slm {

// Whole-file reading and atomic replacement (POSIX). Safe to call from any thread; the
// functions share no state. Error texts name the file as the caller gave it.

struct FileWriteResult {
    // Empty on success. "Disk full while accessing <path>." when the file system is full
    // or the quota is exhausted; otherwise "Cannot write <path>: <system's reason>."
    std::string error;

    bool ok() const { return error.empty(); }
};

// Replaces path with bytes, all or nothing: the bytes go to a new temporary file in the
// same folder, every write, the flush to disk and the close are checked, then the
// temporary file is renamed over path and the folder is flushed. On any failure the
// temporary file is removed and an earlier file at path is left exactly as it was.
// An existing file keeps its permission bits; a new one gets 0666 less the umask.
// A symbolic link at path is kept: the file it points to is replaced.
FileWriteResult writeFileAtomically(const std::string& path, std::string_view bytes);

struct FileReadResult {
    std::string bytes;
    // Empty on success; otherwise "Cannot read <path>: <reason>."
    std::string error;

    bool ok() const { return error.empty(); }
};

// Far above the largest data file the program writes (40,000 samples are about 1.3 MB).
inline constexpr std::size_t kMaxReadBytes = 32u * 1024u * 1024u;

// The whole content of the regular file at path. Refuses folders, devices and pipes
// (without blocking on them) and files larger than maxBytes.
FileReadResult readFile(const std::string& path, std::size_t maxBytes = kMaxReadBytes);

}  // namespace slm
