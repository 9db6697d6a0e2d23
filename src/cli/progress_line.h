#pragma once

#include <string>

namespace slm::cli {

// Progress of a long command on stderr: one line rewritten in place on a terminal,
// otherwise a line at every tenth of the way (and at the end).
class ProgressLine {
public:
    // prefix, e.g. "slmeter record: "; unit, e.g. "samples".
    ProgressLine(std::string prefix, std::string unit);
    ~ProgressLine();

    void update(long done, long total);
    // Ends the rewritten line on a terminal.
    void finish();

private:
    std::string m_prefix;
    std::string m_unit;
    bool m_tty;
    bool m_open = false;
    long m_lastTenth = -1;
};

}  // namespace slm::cli
