#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace slm {

// One "key = value" line of an option file.
struct OptionFileEntry {
    std::string key;
    std::string value;
    int line = 0;  // from 1
};

struct OptionFileResult {
    std::vector<OptionFileEntry> entries;
    // Empty on success; otherwise "line N: <problem>" (the caller adds the file's name).
    std::string error;

    bool ok() const { return error.empty(); }
};

// An option file: "key = value" lines without sections, in any order. '#' starts a comment
// that runs to the end of the line; blank lines are skipped; blanks around keys and values
// do not count; LF or CR LF line ends. A line without '=', an empty key and a key given
// twice are errors naming the line.
OptionFileResult parseOptionFile(std::string_view text);

}  // namespace slm
