#pragma once

#include <string>
#include <vector>

namespace slm {

// The help of a program and its commands, written once beside each command and rendered
// from there as the usage text, "--help", "help COMMAND", the manual page and the shell
// completion. Texts are plain: no line breaks inside a paragraph (the renderers wrap),
// paragraphs separated by one empty line ("\n\n").

// What a shell offers to complete for an option's value or a command's operands.
enum class Completion {
    Nothing,      // free text: a number, a name
    Files,
    Directories,
    SerialPorts,  // serial device paths
    Choices,      // the words of OptionHelp::choices
    Commands,     // the program's command names
};

struct OptionHelp {
    std::string name = {};   // "--port"
    std::string value = {};  // the value's placeholder, "PATH"; empty for a flag
    std::string text = {};   // what it does, one paragraph
    Completion completion = Completion::Nothing;
    std::string choices = {};  // Completion::Choices: the words, separated by spaces
    std::string heading = {};  // non-empty: starts a group of options with this title ("faults")
};

struct CommandHelp {
    std::string name = {};         // "convert"; empty for the program run without a command
    std::string synopsis = {};     // the words after "slmeter convert": "IN.txt --xls OUT.xls"
    std::string summary = {};      // one line, lower case, no full stop
    std::string description = {};  // paragraphs
    std::vector<OptionHelp> options = {};
    Completion operands = Completion::Nothing;  // the words that are not options
};

struct ExitCodeHelp {
    int code = 0;
    std::string meaning = {};  // "file problem"
};

struct ProgramHelp {
    std::string program = {};      // "slmeter"
    std::string version = {};      // "1.1"
    std::string title = {};        // the manual page's one-line name: "sound level meter companion"
    CommandHelp main = {};         // the program without a command (its name is empty)
    std::vector<CommandHelp> commands = {};  // in the order shown
    std::vector<ExitCodeHelp> exitCodes = {};
    std::string files = {};        // paragraphs on the files the program reads and writes
    std::vector<std::string> seeAlso = {};  // manual pages, "slmeter-sim(1)"
};

// The command of that name, or nullptr.
const CommandHelp* findCommand(const ProgramHelp& help, const std::string& name);

// Every option of a command: (name, takes a value). For parsers that follow the help.
std::vector<std::pair<std::string, bool>> optionNames(const CommandHelp& command);

// "usage:" and one line per form ("  slmeter convert  IN.txt --xls OUT.xls"; a short line
// carries the summary at column 39), then the exit codes on one line. Printed on usage errors.
std::string formatUsage(const ProgramHelp& help);

// "--help": the usage, the program's description and options, and one line per command.
std::string formatProgramHelp(const ProgramHelp& help);

// "help COMMAND": its usage line, description, options and the exit codes.
std::string formatCommandHelp(const ProgramHelp& help, const CommandHelp& command);

// "slmeter 1.1"
std::string formatVersion(const ProgramHelp& help);

// The option list as the help texts show it: "  --name VALUE" then the text from column
// textColumn, wrapped at width; a heading line "title:" before each group that has one.
std::string formatOptions(const std::vector<OptionHelp>& options, std::size_t textColumn, std::size_t width);

// Fills the words of one paragraph into lines of at most width characters (a longer word
// stands alone), the first line indented by firstIndent spaces and the others by indent.
std::string wrapParagraph(const std::string& text, std::size_t width, std::size_t firstIndent, std::size_t indent);

// The paragraphs of a text ("\n\n" separates them), empty ones dropped.
std::vector<std::string> paragraphs(const std::string& text);

}  // namespace slm
