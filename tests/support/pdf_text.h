#pragma once

// The text of a PDF as `pdftotext -layout` lays it out, page by page, for tests of the
// printouts. pdftotext comes with poppler-utils; tests skip when it is missing.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace slm::test {

inline bool havePdfToText()
{
    return std::system("command -v pdftotext >/dev/null 2>&1") == 0;
}

// One string per page; nullopt when pdftotext fails on the file.
inline std::optional<std::vector<std::string>> pdfPages(const std::string& path)
{
    std::string quoted = "'";
    for (char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    FILE* pipe = ::popen(("pdftotext -layout " + quoted + " - 2>/dev/null").c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string text;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
        text.append(buf, n);
    const int status = ::pclose(pipe);
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::vector<std::string> pages;
    std::size_t start = 0;
    for (std::size_t ff = text.find('\f'); ff != std::string::npos; ff = text.find('\f', start)) {
        pages.push_back(text.substr(start, ff - start));
        start = ff + 1;
    }
    if (start < text.size() && text.find_first_not_of(" \n", start) != std::string::npos)
        pages.push_back(text.substr(start));
    return pages;
}

// Row numbers of the data table rows on a page ("<n>  <time text> ..."), in page order.
inline std::vector<int> dataRowNumbers(const std::string& page)
{
    static const std::regex row(R"(^\s*(\d+)\s+\d{1,2}-\d{1,2}-\d{4},\d{1,2}:\d\d:\d\d\s+dB[AC]\s+\d+\.\d\d\s*$)");
    std::vector<int> numbers;
    std::size_t start = 0;
    while (start < page.size()) {
        std::size_t end = page.find('\n', start);
        if (end == std::string::npos)
            end = page.size();
        std::smatch m;
        const std::string line = page.substr(start, end - start);
        if (std::regex_match(line, m, row))
            numbers.push_back(std::stoi(m[1].str()));
        start = end + 1;
    }
    return numbers;
}

// The page's lines with runs of blanks folded into one and the ends trimmed.
inline std::vector<std::string> foldedLines(const std::string& page)
{
    std::vector<std::string> lines;
    std::string line;
    bool blank = false;
    for (char c : page + "\n") {
        if (c == '\n') {
            if (!line.empty() && line.back() == ' ')
                line.pop_back();
            lines.push_back(line);
            line.clear();
            blank = false;
        } else if (c == ' ') {
            blank = !line.empty();
        } else {
            if (blank)
                line += ' ';
            blank = false;
            line += c;
        }
    }
    return lines;
}

}  // namespace slm::test
