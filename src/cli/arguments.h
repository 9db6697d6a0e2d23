#pragma once

#include "core/common/command_help.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace slm::cli {

// The words after the subcommand: options ("--name value" or "--flag") and positional words.
// parse() reports the first problem as a one-line message for the usage error.
class Arguments {
public:
    // valueOptions take the next word as their value; flags take none.
    static std::optional<Arguments> parse(const std::vector<std::string>& words,
                                          const std::set<std::string>& valueOptions,
                                          const std::set<std::string>& flags, std::string* error);
    // The options of a command's help: those with a value placeholder take a value.
    static std::optional<Arguments> parse(const std::vector<std::string>& words, const CommandHelp& help,
                                          std::string* error);

    bool has(const std::string& name) const { return m_values.count(name) || m_flags.count(name); }
    std::optional<std::string> value(const std::string& name) const;
    const std::vector<std::string>& positional() const { return m_positional; }

private:
    std::map<std::string, std::string> m_values;
    std::set<std::string> m_flags;
    std::vector<std::string> m_positional;
};

// Parses a whole decimal integer (no sign, no trailing text); nullopt otherwise.
std::optional<long> parseCount(const std::string& text);

}  // namespace slm::cli
