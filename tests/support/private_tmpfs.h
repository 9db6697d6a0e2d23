#pragma once

// A small file system of a test's own, to make a disk full or a folder read-only without
// touching the machine: a tmpfs mounted in the private mount namespace of a child process
// (as root, or inside a user namespace otherwise). What the child finds goes back as text.

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace slm::test {

// The child's exit status when prepare refused (no tmpfs can be mounted here, privileges
// cannot be dropped); the test skips then.
inline constexpr int kNoPrivateTmpfs = 77;
inline constexpr int kChildSkipped = kNoPrivateTmpfs;

// Runs body in a child process after prepare (which returns false to skip). Returns the
// child's exit status (0, or kChildSkipped) and the text body returned.
inline std::pair<int, std::string> inChild(const std::function<bool()>& prepare, const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {-1, "pipe failed"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (!prepare())
            ::_exit(kChildSkipped);
        const std::string out = body();
        const ssize_t n = ::write(fds[1], out.data(), out.size());
        ::_exit(n == static_cast<ssize_t>(out.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Runs body in a child process that sees a tmpfs mounted with options (e.g. "size=64k") at
// mountPoint, an existing folder. Returns the child's exit status (0, or kNoPrivateTmpfs)
// and the text body returned.
inline std::pair<int, std::string> inPrivateTmpfs(const std::string& mountPoint, const std::string& options,
                                                  const std::function<std::string()>& body)
{
    return inChild(
        [&] {
            const uid_t uid = ::geteuid();
            const gid_t gid = ::getegid();
            if (uid != 0) {
                if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                    return false;
                std::ofstream("/proc/self/setgroups") << "deny";
                std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
                std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
            } else if (::unshare(CLONE_NEWNS) != 0) {
                return false;
            }
            return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
                && ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) == 0;
        },
        body);
}

// Inside inPrivateTmpfs: makes the tmpfs at mountPoint read-only. False when refused.
inline bool remountReadOnly(const std::string& mountPoint)
{
    return ::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// Fills the file system of folder up to the last byte with one file, folder + "/filler";
// returns its path.
inline std::string fillFileSystem(const std::string& folder)
{
    const std::string path = folder + "/filler";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
    return path;
}

}  // namespace slm::test
