/*
 * Renders a bash completion script as a single string from the program's help. The script has a
 * shared helper, __slm_values, that fills COMPREPLY for one kind word (files, dirs, ports,
 * choices, commands or nothing). It also has a function named after the program, which reads the
 * command from the second word and runs a case statement with one arm per command. Each arm sets
 * that command's options and operand kind, and completes an option's value when the previous word
 * is an option that takes one. A final complete line binds the function to the program name.
 */
#include "docgen/bash_completion.h"

namespace slm::docgen {

namespace {

// Bash function names cannot hold '-'.
std::string functionName(const std::string& program)
{
    // A leading underscore is added and every dash is replaced, so "slmeter-sim" becomes
    // "_slmeter_sim".
    std::string name = "_" + program;
    for (char& c : name)
        if (c == '-')
            c = '_';
    return name;
}

// The arguments of __slm_values for a value of this kind.
std::string kindWords(Completion kind, const std::string& choices)
{
    // Each word matches an arm of the helper's case; for Choices, the choices "a b" yield "choices
    // 'a b'", which reach compgen -W as $2.
    switch (kind) {
    case Completion::Nothing: return "nothing";
    case Completion::Files: return "files";
    case Completion::Directories: return "dirs";
    case Completion::SerialPorts: return "ports";
    case Completion::Choices: return "choices '" + choices + "'";
    case Completion::Commands: return "commands";
    }
    // Reached only for a value outside the listed enumerators; it completes nothing.
    return "nothing";
}

// Options -o and --port with withHelp give "-o --port --help"; the separators keep the list free
// of a leading space.
std::string optionList(const CommandHelp& command, bool withHelp)
{
    std::string list;
    for (const OptionHelp& o : command.options)
        list += (list.empty() ? "" : " ") + o.name;
    if (withHelp)
        list += (list.empty() ? "" : " ") + std::string("--help");
    return list;
}

// One "case" arm per command: its options, and the completion of each option's value.
std::string commandArm(const std::string& pattern, const CommandHelp& command, bool withHelp)
{
    // Only options with a non-empty value get a $prev arm. Each such arm returns after
    // __slm_values, so the general completion at the end of the function cannot overwrite
    // COMPREPLY.
    std::string arm = "    " + pattern + ")\n";
    arm += "        options='" + optionList(command, withHelp) + "'\n";
    arm += "        operands='" + kindWords(command.operands, {}) + "'\n";
    arm += "        case $prev in\n";
    for (const OptionHelp& o : command.options)
        if (!o.value.empty())
            arm += "        " + o.name + ") __slm_values " + kindWords(o.completion, o.choices)
                 + "; return ;;\n";
    arm += "        esac\n        ;;\n";
    return arm;
}

}  // namespace

std::string formatBashCompletion(const ProgramHelp& help)
{
    const std::string fn = functionName(help.program);
    std::string commands;
    for (const CommandHelp& c : help.commands)
        commands += (commands.empty() ? "" : " ") + c.name;

    std::string s = "# bash completion for " + help.program + "; generated from its help texts, edit those.\n\n";
    // COMPREPLY from one kind of value; cur is the word being completed.
    s += "__slm_values()\n{\n"
         "    local kind=$1\n"
         "    case $kind in\n"
         "    files) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- \"$cur\") ;;\n"
         "    dirs) compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -d -- \"$cur\") ;;\n"
         "    ports)\n"
         "        local port ports=()\n"
         "        for port in /dev/slmeter-* /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM*; do\n"
         "            [[ -e $port ]] && ports+=(\"$port\")\n"
         "        done\n"
         "        compopt -o filenames 2>/dev/null\n"
         "        mapfile -t COMPREPLY < <(compgen -W \"${ports[*]}\" -- \"$cur\"; compgen -f -- \"$cur\")\n"
         "        ;;\n"
         "    choices) mapfile -t COMPREPLY < <(compgen -W \"$2\" -- \"$cur\") ;;\n"
         "    commands) mapfile -t COMPREPLY < <(compgen -W \"$__slm_commands\" -- \"$cur\") ;;\n"
         "    *) COMPREPLY=() ;;\n"
         "    esac\n"
         "}\n\n";
    s += fn + "()\n{\n";
    s += "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n";
    s += "    local __slm_commands='" + commands + "'\n";
    s += "    local command= options= operands=nothing\n";
    // A command is set only when the cursor is past the second word and that word is not an
    // option; otherwise command stays empty and the '' arm below applies.
    if (!help.commands.empty())
        s += "    ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[1]} != -* ]] && command=${COMP_WORDS[1]}\n";
    s += "    case $command in\n";
    // The main command's arm gets no --help here, and neither does a command named "help".
    s += commandArm("''", help.main, false);
    for (const CommandHelp& c : help.commands)
        s += commandArm(c.name, c, c.name != "help");
    // An unrecognised command word ends completion with nothing offered.
    s += "    *) return ;;\n    esac\n";
    // Precedence: a word starting with '-' completes options, the first word position completes
    // command names, and any other position completes the operand kind.
    s += "    if [[ $cur == -* ]]; then\n"
         "        mapfile -t COMPREPLY < <(compgen -W \"$options\" -- \"$cur\")\n";
    if (!help.commands.empty())
        s += "    elif ((COMP_CWORD == 1)); then\n"
             "        mapfile -t COMPREPLY < <(compgen -W \"$__slm_commands\" -- \"$cur\")\n";
    s += "    else\n"
         "        __slm_values $operands\n"
         "    fi\n"
         "}\n";
    s += "complete -F " + fn + " " + help.program + "\n";
    return s;
}

}  // namespace slm::docgen
