/*
 * Splits a subcommand's words into value options, flags and positional words, stopping at the
 * first problem with its message in *error. The help-based overload derives the two option sets
 * from a CommandHelp and hands them to the set-based one. value() and parseCount() read the
 * results afterwards.
 */
#include "cli/arguments.h"

#include <cerrno>
#include <cstdlib>

namespace slm::cli {

std::optional<Arguments> Arguments::parse(const std::vector<std::string>& words,
                                          const std::set<std::string>& valueOptions,
                                          const std::set<std::string>& flags, std::string* error)
{
    Arguments args;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // Only words longer than two characters that start with "--" are options, so a lone "--"
        // and "-h" land among the positional words.
        if (w.size() > 2 && w.compare(0, 2, "--") == 0) {
            if (valueOptions.count(w)) {
                if (i + 1 >= words.size()) {
                    *error = "option " + w + " needs a value";
                    return std::nullopt;
                }
                if (args.m_values.count(w)) {
                    *error = "option " + w + " given twice";
                    return std::nullopt;
                }
                // The pre-increment consumes the value word, so "--port --demo" gives --port the
                // value "--demo" rather than setting the flag.
                args.m_values[w] = words[++i];
            } else if (flags.count(w)) {
                args.m_flags.insert(w);
            } else {
                *error = "unknown option " + w;
                return std::nullopt;
            }
        } else {
            args.m_positional.push_back(w);
        }
    }
    return args;
}

std::optional<Arguments> Arguments::parse(const std::vector<std::string>& words, const CommandHelp& help,
                                          std::string* error)
{
    std::set<std::string> valueOptions;
    std::set<std::string> flags;
    for (const auto& [name, takesValue] : optionNames(help))
        (takesValue ? valueOptions : flags).insert(name);
    return parse(words, valueOptions, flags, error);
}

std::optional<std::string> Arguments::value(const std::string& name) const
{
    const auto it = m_values.find(name);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

std::optional<long> parseCount(const std::string& text)
{
    // At most nine digits keeps the result below 1,000,000,000, which fits even a 32-bit long, so
    // strtol cannot overflow here.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace slm::cli
