/*
 * Writes text to stdout and flushes it; it reports failure on an earlier stream error, a short
 * write or a failed flush.
 */
#include "cli/standard_output.h"

#include <cstdio>

namespace slm::cli {

bool writeStandardOutput(std::string_view text)
{
    if (std::ferror(stdout))
        return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return std::fflush(stdout) == 0 && written;
}

}  // namespace slm::cli
