#pragma once

#include <functional>

namespace slm {

// A test seam in the file adapters of src/io (the atomic writer, the recovery journal): each
// file-system step they take is counted, and a test can make the Nth step fail with an error
// number of its choice, or hold each flush to disk (a slow disk). With nothing armed, each step
// costs one atomic load. Process-wide and thread-safe; the program itself never arms it.
class FileFaults {
public:
    enum class Step { Open, Write, Sync, Rename, Close };

    // The nth step (1-based) counted from this call fails with err, once; n = 0 disarms.
    // Resets the count.
    static void failNthStep(long n, int err);
    // Steps counted since the last failNthStep() or reset().
    static long stepsTaken();
    // Runs before every Sync step, on the thread that takes it; empty: none.
    static void setSyncHook(std::function<void()> hook);
    // Nothing armed, count zero, no hook.
    static void reset();

    // For the adapters: counts one step; true with errno set when that step must fail.
    static bool failsNow(Step step);
};

}  // namespace slm
