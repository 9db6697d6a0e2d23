/*
 * Parses an option file line by line into key and value entries kept in file order. It stops at
 * the first malformed line and returns an error naming that line's 1-based number.
 */
#include "core/common/option_file.h"

namespace slm {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

OptionFileResult parseOptionFile(std::string_view text)
{
    OptionFileResult result;
    int number = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        // find returns npos for a last line without an LF, so min clamps end to the text's size,
        // and pos then moves past it to end the loop. A CR before the LF is removed later by
        // trimmed.
        const std::size_t end = std::min(text.find('\n', pos), text.size());
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        // The comment is cut off before trimming, so "a = b # c" gives the value "b".
        line = trimmed(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            result.error = "line " + std::to_string(number) + ": expected key = value";
            return result;
        }
        OptionFileEntry entry{std::string(trimmed(line.substr(0, eq))), std::string(trimmed(line.substr(eq + 1))), number};
        if (entry.key.empty()) {
            result.error = "line " + std::to_string(number) + ": no key before '='";
            return result;
        }
        // Duplicates are found by a linear scan of earlier entries, so the work is quadratic in
        // the number of keys.
        for (const OptionFileEntry& earlier : result.entries) {
            if (earlier.key == entry.key) {
                result.error = "line " + std::to_string(number) + ": " + entry.key + " is given twice (first on line "
                             + std::to_string(earlier.line) + ")";
                return result;
            }
        }
        result.entries.push_back(std::move(entry));
    }
    return result;
}

}  // namespace slm
