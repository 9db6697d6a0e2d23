/*
 * Holds an INI file as its raw lines and answers each lookup by re-scanning them. Edits therefore
 * touch only the lines they change, and comments, blank lines and unknown lines are written back
 * as they were. parse splits the text into lines. value, entries and setValue each find the first
 * matching section header, then scan the following lines up to the next header for keys. Section
 * and key names compare without ASCII case after blanks are trimmed.
 */
#include "core/settings/ini_document.h"

#include <algorithm>
#include <cctype>

namespace slm {

namespace {

std::string_view trimmed(std::string_view s)
{
    // CR and LF count as blanks too, so stray line-end characters never become part of a name or
    // value.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b)
{
    // The sizes must match first; after that each byte is compared through tolower.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The section name when the line is a "[name]" header.
std::optional<std::string_view> headerName(std::string_view line)
{
    line = trimmed(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    // Text after the first ']' is ignored, so "[Run] ; note" still names the section Run.
    const auto close = line.find(']');
    if (close == std::string_view::npos)
        return std::nullopt;
    return trimmed(line.substr(1, close - 1));
}

struct KeyValue {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyValue> keyValue(std::string_view line)
{
    const std::string_view t = trimmed(line);
    // A line starting with ';' or '#' is a comment and never a key, even when it holds '='.
    if (t.empty() || t.front() == ';' || t.front() == '#')
        return std::nullopt;
    // The first '=' splits the line, so a value may itself contain '='.
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    return KeyValue{trimmed(line.substr(0, eq)), trimmed(line.substr(eq + 1))};
}

}  // namespace

IniDocument IniDocument::parse(std::string_view text)
{
    IniDocument doc;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Drops the CR of a CR LF line end so it does not stick to the value.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        doc.m_lines.emplace_back(line);
        // A last line without a newline is kept. Text ending in '\n' adds no empty last line,
        // because the loop stops once the remainder is empty.
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    return doc;
}

std::optional<std::size_t> IniDocument::findSection(std::string_view section) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const auto name = headerName(m_lines[i]);
        // Only the first matching header counts; keys under a later header of the same name are
        // never seen by lookups.
        if (name && sameName(*name, trimmed(section)))
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> IniDocument::findKey(std::size_t header, std::string_view key) const
{
    // The scan stops at the next header, so a key of another section is never matched.
    for (std::size_t i = header + 1; i < m_lines.size() && !headerName(m_lines[i]); ++i) {
        const auto kv = keyValue(m_lines[i]);
        if (kv && sameName(kv->key, trimmed(key)))
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniDocument::value(std::string_view section, std::string_view key) const
{
    const auto header = findSection(section);
    if (!header)
        return std::nullopt;
    const auto line = findKey(*header, key);
    if (!line)
        return std::nullopt;
    // findKey only returns lines that keyValue accepts, so the dereference always has a value.
    return std::string(keyValue(m_lines[*line])->value);
}

std::vector<std::pair<std::string, std::string>> IniDocument::entries(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> out;
    const auto header = findSection(section);
    if (!header)
        return out;
    for (std::size_t i = *header + 1; i < m_lines.size() && !headerName(m_lines[i]); ++i)
        if (const auto kv = keyValue(m_lines[i]))
            out.emplace_back(kv->key, kv->value);
    return out;
}

void IniDocument::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    // The value is stored as given. Reading trims it, so blanks at either end do not survive a
    // round trip.
    std::string entry(trimmed(key));
    entry += '=';
    entry += value;
    const auto header = findSection(section);
    // A new section goes at the end of the document, with its key right after the header.
    if (!header) {
        std::string line(1, '[');
        line += trimmed(section);
        line += ']';
        m_lines.push_back(std::move(line));
        m_lines.push_back(std::move(entry));
        return;
    }
    if (const auto line = findKey(*header, key)) {
        m_lines[*line] = std::move(entry);
        return;
    }
    std::size_t insertAt = *header + 1;
    // insertAt follows the last non-blank line (comments included), so the new key goes before the
    // blank lines that separate this section from the next. With no such line it goes right after
    // the header.
    for (std::size_t i = *header + 1; i < m_lines.size() && !headerName(m_lines[i]); ++i) {
        if (!trimmed(m_lines[i]).empty())
            insertAt = i + 1;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(entry));
}

std::string IniDocument::text() const
{
    std::string out;
    // Every line gets '\n', so a file that lacked a final newline gains one.
    for (const std::string& line : m_lines) {
        out += line;
        out += '\n';
    }
    return out;
}

}  // namespace slm
