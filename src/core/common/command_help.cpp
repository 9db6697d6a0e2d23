/*
 * Renders a ProgramHelp as plain-text usage, program help, command help and version texts.
 * usageForm builds one command's form, and usageLine adds the summary when it fits.
 * hangingParagraph and formatOptions put a head before text that starts at a fixed column.
 * formatText splits descriptions with paragraphs() and fills each one with wrapParagraph().
 * Descriptions, options and command lists wrap at 79 columns.
 */
#include "core/common/command_help.h"

#include <algorithm>

namespace slm {

namespace {

constexpr std::size_t kWidth = 79;
constexpr std::size_t kSummaryColumn = 39;  // where a short usage line carries its summary
constexpr std::size_t kOptionTextColumn = 21;

std::size_t commandNameWidth(const ProgramHelp& help)
{
    std::size_t width = 0;
    for (const CommandHelp& c : help.commands)
        width = std::max(width, c.name.size());
    return width;
}

// "slmeter convert  IN.txt --xls OUT.xls", the name padded to the longest command name.
std::string usageForm(const ProgramHelp& help, const CommandHelp& command, std::size_t nameWidth)
{
    std::string line = help.program;
    if (!command.name.empty()) {
        line += ' ';
        line += command.name;
        // Pads the name to nameWidth so the synopses line up. The min guards against a name longer
        // than nameWidth, so a nameWidth of 0 adds no padding.
        line.append(nameWidth - std::min(nameWidth, command.name.size()), ' ');
    }
    if (!command.synopsis.empty()) {
        line += ' ';
        line += command.synopsis;
    }
    // Strips trailing spaces, which the padding leaves when the synopsis is empty.
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

std::string usageLine(const ProgramHelp& help, const CommandHelp& command, std::size_t nameWidth)
{
    std::string line = "  " + usageForm(help, command, nameWidth);
    // The summary goes at column 39 only if at least two spaces separate it from the form. A
    // 30-character line is padded to 39; a 38-character line drops its summary.
    if (!command.summary.empty() && line.size() + 2 <= kSummaryColumn) {
        line.resize(kSummaryColumn, ' ');
        line += command.summary;
    }
    return line + "\n";
}

std::string exitCodeLine(const ProgramHelp& help)
{
    if (help.exitCodes.empty())
        return {};
    std::string line = "exit codes:";
    for (std::size_t i = 0; i < help.exitCodes.size(); ++i) {
        // The first entry follows a space and later ones a comma, as in "exit codes: 0 A, 1 B".
        line += i == 0 ? " " : ", ";
        line += std::to_string(help.exitCodes[i].code) + " " + help.exitCodes[i].meaning;
    }
    return line + "\n";
}

// head, then text from column textColumn (head is shorter), the text's later lines indented
// to that column.
std::string hangingParagraph(const std::string& head, const std::string& text, std::size_t textColumn, std::size_t width)
{
    // Wraps the text with every line indented to textColumn, then overwrites the first line's
    // leading spaces with the head. This needs the head to be shorter than textColumn. A text
    // without words yields only the head line.
    std::string body = wrapParagraph(text, width, textColumn, textColumn);
    if (body.empty())
        return head + "\n";
    return body.replace(0, head.size(), head);
}

std::string formatText(const std::string& text)
{
    std::string out;
    for (const std::string& p : paragraphs(text)) {
        // Separates paragraphs with one empty line.
        if (!out.empty())
            out += "\n";
        out += wrapParagraph(p, kWidth, 0, 0);
    }
    return out;
}

}  // namespace

const CommandHelp* findCommand(const ProgramHelp& help, const std::string& name)
{
    for (const CommandHelp& c : help.commands)
        if (c.name == name)
            return &c;
    return nullptr;
}

std::vector<std::pair<std::string, bool>> optionNames(const CommandHelp& command)
{
    std::vector<std::pair<std::string, bool>> names;
    for (const OptionHelp& o : command.options)
        names.emplace_back(o.name, !o.value.empty());
    return names;
}

std::vector<std::string> paragraphs(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // The <= lets a text that is empty or ends in "\n\n" run once more; the empty paragraph found
    // then is dropped.
    while (start <= text.size()) {
        std::size_t end = text.find("\n\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string p = text.substr(start, end - start);
        // Trims spaces and newlines at both ends; a piece made only of them is dropped. With
        // "\n\n\n", the piece after the separator is "\n" and vanishes.
        const auto first = p.find_first_not_of(" \n");
        if (first != std::string::npos)
            out.push_back(p.substr(first, p.find_last_not_of(" \n") - first + 1));
        // Skips the two-character separator. After the last piece, start passes the text's end and
        // the loop stops.
        start = end + 2;
    }
    return out;
}

std::string wrapParagraph(const std::string& text, std::size_t width, std::size_t firstIndent, std::size_t indent)
{
    std::string out;
    std::string line(firstIndent, ' ');
    std::size_t lineStart = firstIndent;  // the length of the indent of the line being filled
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Words are runs without spaces or newlines, so repeated separators collapse into one
        // space.
        const std::size_t begin = text.find_first_not_of(" \n", pos);
        if (begin == std::string::npos)
            break;
        std::size_t end = text.find_first_of(" \n", begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(begin, end - begin);
        pos = end;
        // Breaks only when the line already holds a word beyond its indent. A word too long for
        // the remaining width therefore stands alone, even past width.
        if (line.size() > lineStart && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.assign(indent, ' ');
            lineStart = indent;
        }
        if (line.size() > lineStart)
            line += ' ';
        line += word;
    }
    // No trailing empty line; a text with no words returns an empty string, which
    // hangingParagraph() relies on.
    if (line.size() > lineStart)
        out += line + "\n";
    return out;
}

std::string formatOptions(const std::vector<OptionHelp>& options, std::size_t textColumn, std::size_t width)
{
    std::string out;
    for (const OptionHelp& o : options) {
        if (!o.heading.empty())
            out += o.heading + ":\n";
        std::string head = "  " + o.name;
        if (!o.value.empty())
            head += " " + o.value;
        // With column 21, a head of up to 19 characters shares its line with the text. A longer
        // head sits alone, and the text starts on the next line at the column.
        if (head.size() + 2 <= textColumn)
            out += hangingParagraph(head, o.text, textColumn, width);
        else
            out += head + "\n" + wrapParagraph(o.text, width, textColumn, textColumn);
    }
    return out;
}

std::string formatUsage(const ProgramHelp& help)
{
    // Without commands, the single form follows "usage:" on the same line, unpadded.
    if (help.commands.empty())
        return "usage: " + usageForm(help, help.main, 0) + "\n" + exitCodeLine(help);
    // The longest command name sets the padding, so every form's synopsis starts at the same
    // column.
    const std::size_t nameWidth = commandNameWidth(help);
    std::string out = "usage:\n" + usageLine(help, help.main, nameWidth);
    for (const CommandHelp& c : help.commands)
        out += usageLine(help, c, nameWidth);
    return out + exitCodeLine(help);
}

std::string formatProgramHelp(const ProgramHelp& help)
{
    std::string out = formatUsage(help);
    if (!help.main.description.empty())
        out.append("\n").append(formatText(help.main.description));
    if (!help.main.options.empty())
        out.append("\noptions:\n").append(formatOptions(help.main.options, kOptionTextColumn, kWidth));
    if (!help.commands.empty()) {
        const std::size_t nameWidth = commandNameWidth(help);
        out += "\ncommands:\n";
        for (const CommandHelp& c : help.commands)
            out += hangingParagraph("  " + c.name, c.summary, 2 + nameWidth + 2, kWidth);
        out += "\n\"" + help.program + " help COMMAND\" describes a command and its options.\n";
    }
    return out;
}

std::string formatCommandHelp(const ProgramHelp& help, const CommandHelp& command)
{
    // A nameWidth of 0 adds no padding after the command name.
    std::string out = "usage: " + usageForm(help, command, 0) + "\n";
    if (!command.description.empty())
        out.append("\n").append(formatText(command.description));
    if (!command.options.empty())
        out.append("\noptions:\n").append(formatOptions(command.options, kOptionTextColumn, kWidth));
    if (!help.exitCodes.empty())
        out.append("\n").append(exitCodeLine(help));
    return out;
}

std::string formatVersion(const ProgramHelp& help)
{
    return help.program + " " + help.version + "\n";
}

}  // namespace slm
