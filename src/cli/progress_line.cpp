/*
 * Reports progress on stderr, choosing at construction between rewriting one line with carriage
 * returns on a terminal and printing a whole line only when the completed tenth changes.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace slm::cli {

ProgressLine::ProgressLine(std::string prefix, std::string unit)
    : m_prefix(std::move(prefix)), m_unit(std::move(unit)), m_tty(::isatty(STDERR_FILENO) != 0)
{
}

ProgressLine::~ProgressLine()
{
    finish();
}

void ProgressLine::update(long done, long total)
{
    done = std::clamp(done, 0L, std::max(total, 0L));
    if (m_tty) {
        std::fprintf(stderr, "\r%s%ld/%ld %s", m_prefix.c_str(), done, total, m_unit.c_str());
        m_open = true;
    } else {
        // Tenths run from 0 to 10, e.g. 250 of 1000 gives 2; a total of zero or less counts as
        // finished, 10.
        const long tenth = total > 0 ? done * 10 / total : 10;
        if (tenth == m_lastTenth)
            return;
        m_lastTenth = tenth;
        std::fprintf(stderr, "%s%ld/%ld %s\n", m_prefix.c_str(), done, total, m_unit.c_str());
    }
    std::fflush(stderr);
}

void ProgressLine::finish()
{
    if (m_open) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
        m_open = false;
    }
}

}  // namespace slm::cli
