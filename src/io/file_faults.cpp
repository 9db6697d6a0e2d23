/*
 * Keeps the fault settings process-wide in atomics and the sync hook behind a mutex; once anything
 * is armed, failsNow counts each step and fails the armed one.
 */
#include "io/file_faults.h"

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>

namespace slm {

namespace {

std::atomic<bool> g_armed{false};
std::atomic<long> g_steps{0};
std::atomic<long> g_failAt{0};
std::atomic<int> g_error{0};
std::mutex g_hookMutex;
std::shared_ptr<const std::function<void()>> g_syncHook;

}  // namespace

void FileFaults::failNthStep(long n, int err)
{
    g_steps = 0;
    g_error = err;
    g_failAt = n;
    g_armed = true;
}

long FileFaults::stepsTaken()
{
    return g_steps;
}

void FileFaults::setSyncHook(std::function<void()> hook)
{
    std::lock_guard lock(g_hookMutex);
    g_syncHook = hook ? std::make_shared<const std::function<void()>>(std::move(hook)) : nullptr;
    if (g_syncHook)
        g_armed = true;
}

void FileFaults::reset()
{
    std::lock_guard lock(g_hookMutex);
    g_syncHook = nullptr;
    g_failAt = 0;
    g_steps = 0;
    g_armed = false;
}

bool FileFaults::failsNow(Step step)
{
    if (!g_armed.load(std::memory_order_relaxed))
        return false;
    if (step == Step::Sync) {
        std::shared_ptr<const std::function<void()>> hook;
        {
            std::lock_guard lock(g_hookMutex);
            // The hook is copied out under the mutex and then called outside it, so a concurrent
            // reset or replacement cannot free it mid-call.
            hook = g_syncHook;
        }
        if (hook)
            (*hook)();
    }
    const long n = ++g_steps;
    // Example: after failNthStep(3, ENOSPC), steps 1 and 2 pass and step 3 fails with errno
    // ENOSPC. Later counts never match again, and with n = 0 no step ever matches.
    if (n != g_failAt.load())
        return false;
    errno = g_error.load();
    return true;
}

}  // namespace slm
