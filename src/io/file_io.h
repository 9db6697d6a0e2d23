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

// Writes bytes to path, the way a user means it for each kind of target:
// - A regular file (or none yet) is replaced all or nothing: the bytes go to a new temporary
//   file in the same folder (a hidden name within the file system's 255-byte limit), every
//   write, the flush to disk and the close are checked, then the temporary file is renamed
//   over path and the folder is flushed. On any failure the temporary file is removed and an
//   earlier file at path is left exactly as it was. An existing file that this process may
//   not write is refused ("Permission denied"), as a plain open would refuse it. A replaced
//   file keeps its permission bits, and its owner and group when the process runs as root;
//   a new one gets 0666 less the umask.
// - A symbolic link at path is kept: the file it leads to is written, also when it does not
//   exist yet (a dangling link).
// - A pipe or a character device (/dev/null, a terminal, /dev/stdout), and a name under /proc
//   that stands for an open file, are written to directly, in place.
// - A folder, a socket or a block device is refused.
// Errors name path as the caller gave it. While the temporary file exists, the signals that
// end a process (SIGINT, SIGTERM, SIGHUP, SIGQUIT) are held on the calling thread, so none
// leaves it behind. A reader of a pipe that goes away gives an error, never SIGPIPE.
FileWriteResult writeFileAtomically(const std::string& path, std::string_view bytes);

// Whether writeFileAtomically(path, ...) can work, checked without writing anything: the
// target's kind and permission, and for a file to replace or create, that a temporary file
// can be made in its folder (it is removed again). The same errors as writeFileAtomically.
// For checking outputs before a long run; the run's own write still checks everything.
FileWriteResult checkWritable(const std::string& path);

struct FileReadResult {
    std::string bytes;
    // Empty on success; otherwise "Cannot read <path>: <reason>."
    std::string error;

    bool ok() const { return error.empty(); }
};

// Far above the largest data file the program writes (40,000 samples are about 1.3 MB).
inline constexpr std::size_t kMaxReadBytes = 32u * 1024u * 1024u;

// The whole content of the regular file at path. Refuses folders, devices and pipes
// (without blocking on them) and files larger than maxBytes. Memory: the file's size, read
// in one pass.
FileReadResult readFile(const std::string& path, std::size_t maxBytes = kMaxReadBytes);

}  // namespace slm
