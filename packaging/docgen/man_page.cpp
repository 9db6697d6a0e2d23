/*
 * Builds a man(7) page for a program as a single string from its help. Each piece of help text is
 * passed through roffText before it is embedded. NAME, SYNOPSIS and DESCRIPTION are always
 * written; the other sections are written only when their help is non-empty. The private helpers
 * produce .PP paragraphs, .TP option entries and bold synopsis lines.
 */
#include "docgen/man_page.h"

#include <cctype>

namespace slm::docgen {

namespace {

// Goes through unsigned char, because std::toupper is undefined for negative char values.
std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Each paragraph that paragraphs() splits from the text becomes its own .PP block.
std::string paragraphsOf(const std::string& text)
{
    std::string out;
    for (const std::string& p : paragraphs(text))
        out += ".PP\n" + roffText(p) + "\n";
    return out;
}

std::string options(const std::vector<OptionHelp>& list)
{
    std::string out;
    for (const OptionHelp& o : list) {
        // A heading is written as a plain paragraph ending in a colon, before the option that
        // starts the group.
        if (!o.heading.empty())
            out += ".PP\n" + roffText(o.heading) + ":\n";
        // Each option is a tagged paragraph: the name in bold, the value placeholder in italics,
        // then the text as the body.
        out += ".TP\n\\fB" + roffText(o.name) + "\\fR";
        if (!o.value.empty())
            out.append(" \\fI").append(roffText(o.value)).append("\\fR");
        out.append("\n").append(roffText(o.text)).append("\n");
    }
    return out;
}

std::string synopsisLine(const ProgramHelp& help, const CommandHelp& command)
{
    // The main command has an empty name, so its line is just the bold program name followed by
    // the synopsis.
    std::string line = "\\fB" + roffText(help.program);
    if (!command.name.empty())
        line.append(" ").append(roffText(command.name));
    line += "\\fR";
    if (!command.synopsis.empty())
        line.append(" ").append(roffText(command.synopsis));
    return line + "\n";
}

}  // namespace

// Traced example: "use -v|--x-y" becomes "use \-v|\-\-x\-y". A dash is escaped when it starts a
// word (after a space, '(', '[', '|' or '"') or continues an option word. This keeps "a-b" as a
// plain hyphen.
std::string roffText(const std::string& text)
{
    std::string out;
    bool optionWord = false;  // inside a word that began with '-'
    char previous = ' ';
    for (char c : text) {
        const bool wordStart = previous == ' ' || previous == '(' || previous == '[' || previous == '|'
                            || previous == '"';
        if (c == '-' && (wordStart || optionWord)) {
            optionWord = true;
            out += "\\-";
        } else {
            if (c == ' ' || c == '|' || c == ')' || c == ']' || c == ',' || c == '"')
                optionWord = false;
            // \e prints a literal backslash.
            if (c == '\\')
                out += "\\e";
            else
                out += c;
        }
        previous = c;
    }
    // \& is a zero-width character, so a leading dot or quote is printed instead of being read as
    // a request.
    if (!out.empty() && (out.front() == '.' || out.front() == '\''))
        out.insert(0, "\\&");
    return out;
}

std::string formatManPage(const ProgramHelp& help)
{
    std::string page = ".\\\" Generated from the help texts of " + help.program + "; edit those, not this file.\n";
    // The .TH fields are: the upper-case title, section 1, an empty date, the source (program and
    // version, with the version left unescaped) and the manual name.
    page += ".TH " + upper(roffText(help.program)) + " 1 \"\" \"" + roffText(help.program) + " " + help.version
          + "\" \"User Commands\"\n";
    // Turns off hyphenation and sets left-adjusted text.
    page += ".nh\n.ad l\n";
    page += ".SH NAME\n" + roffText(help.program) + " \\- " + roffText(help.title) + "\n";

    page += ".SH SYNOPSIS\n.nf\n" + synopsisLine(help, help.main);
    for (const CommandHelp& c : help.commands)
        page += synopsisLine(help, c);
    page += ".fi\n";

    page += ".SH DESCRIPTION\n" + paragraphsOf(help.main.description);
    if (!help.main.options.empty())
        page += ".SH OPTIONS\n" + options(help.main.options);
    if (!help.commands.empty()) {
        page += ".SH COMMANDS\n";
        for (const CommandHelp& c : help.commands) {
            page += ".SS " + roffText(c.name) + "\n" + synopsisLine(help, c);
            page += paragraphsOf(c.description) + options(c.options);
        }
    }
    if (!help.exitCodes.empty()) {
        page += ".SH EXIT STATUS\n";
        for (const ExitCodeHelp& e : help.exitCodes)
            page += ".TP\n.B " + std::to_string(e.code) + "\n" + roffText(e.meaning) + "\n";
    }
    if (!help.files.empty())
        page += ".SH FILES\n" + paragraphsOf(help.files);
    if (!help.seeAlso.empty()) {
        page += ".SH SEE ALSO\n";
        for (std::size_t i = 0; i < help.seeAlso.size(); ++i) {
            const std::string& ref = help.seeAlso[i];
            const auto open = ref.find('(');
            // For an entry "foo(1)" this writes ".BR foo (1) ,", and every entry but the last gets
            // the trailing comma.
            page += ".BR " + roffText(ref.substr(0, open)) + " " + ref.substr(open) + (i + 1 < help.seeAlso.size() ? " ," : "")
                  + "\n";
        }
    }
    return page;
}

}  // namespace slm::docgen
