#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace slm {

// The text of an INI settings file: "[section]" lines followed by "key=value" lines. Sections
// and keys match without regard to ASCII case, the first match wins, and blanks around names
// and values do not count. Lines the document does not understand (comments, blank lines,
// keys before the first section) are kept as they are when it is written back.
class IniDocument {
public:
    IniDocument() = default;

    // Accepts LF and CR LF line ends; never fails.
    static IniDocument parse(std::string_view text);

    // The value of a key; nullopt when the section or the key is missing.
    std::optional<std::string> value(std::string_view section, std::string_view key) const;

    // The keys and values of the section's first header, in file order; empty when missing.
    std::vector<std::pair<std::string, std::string>> entries(std::string_view section) const;

    // Replaces the key's value in place; a missing key is added after the last non-blank line
    // of its section, a missing section at the end of the document.
    void setValue(std::string_view section, std::string_view key, std::string_view value);

    // One line per entry, each ended by "\n".
    std::string text() const;

private:
    // Index of the first header line of the section, or nullopt.
    std::optional<std::size_t> findSection(std::string_view section) const;
    // Index of the key's line in the section whose header is at `header`, or nullopt.
    std::optional<std::size_t> findKey(std::size_t header, std::string_view key) const;

    std::vector<std::string> m_lines;
};

}  // namespace slm
