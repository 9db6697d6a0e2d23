#include "io/file_io.h"

#include "support/private_tmpfs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace slm {
namespace {

namespace fs = std::filesystem;

using test::inChild;
using test::inPrivateTmpfs;
using test::kChildSkipped;

class FileIo : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "slm-file-io-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_dir, ec);
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    static void put(const std::string& p, const std::string& bytes)
    {
        std::ofstream(p, std::ios::binary) << bytes;
    }

    static std::string contentOf(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::set<std::string> entries() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names.insert(e.path().filename().string());
        return names;
    }

    fs::path m_dir;
};

TEST_F(FileIo, WritesANewFileWithTheUmaskPermissions)
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const std::string p = path("new.txt");
    const FileWriteResult r = writeFileAtomically(p, "abc\r\n");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(contentOf(p), "abc\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(entries(), std::set<std::string>{"new.txt"});
}

TEST_F(FileIo, ReplacesAnEarlierFileKeepingItsPermissions)
{
    const std::string p = path("data.txt");
    put(p, "a much longer earlier content that must not survive in part");
    ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
    ASSERT_TRUE(writeFileAtomically(p, "short").ok());
    EXPECT_EQ(contentOf(p), "short");
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(entries(), std::set<std::string>{"data.txt"});
}

TEST_F(FileIo, WritesThroughASymbolicLink)
{
    const std::string target = path("target.txt");
    const std::string link = path("link.txt");
    put(target, "old");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_TRUE(writeFileAtomically(link, "new").ok());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contentOf(target), "new");
    EXPECT_EQ(entries(), (std::set<std::string>{"link.txt", "target.txt"}));
}

TEST_F(FileIo, EmptyBytesGiveAnEmptyFile)
{
    const std::string p = path("empty.txt");
    put(p, "old");
    ASSERT_TRUE(writeFileAtomically(p, "").ok());
    EXPECT_EQ(fs::file_size(p), 0u);
}

TEST_F(FileIo, FailuresNameTheFileAndLeaveNothingBehind)
{
    fs::create_directory(m_dir / "folder");
    put(path("folder/inside.txt"), "kept");
    const struct {
        std::string target;
        std::string error;
    } cases[] = {
        {path("folder"), "Cannot write " + path("folder") + ": Is a directory."},
        {path("missing/out.xls"), "Cannot write " + path("missing/out.xls") + ": No such file or directory."},
        {path("dir/"), "Cannot write " + path("dir/") + ": Is a directory."},
    };
    for (const auto& c : cases) {
        const FileWriteResult r = writeFileAtomically(c.target, "bytes");
        EXPECT_EQ(r.error, c.error);
    }
    EXPECT_EQ(entries(), std::set<std::string>{"folder"});
    EXPECT_EQ(contentOf(path("folder/inside.txt")), "kept");
}

TEST_F(FileIo, UnwritableFolderKeepsTheEarlierFile)
{
    const std::string p = path("data.txt");
    put(p, "earlier");
    const bool root = ::geteuid() == 0;
    if (!root) {
        ASSERT_EQ(::chmod(m_dir.c_str(), 0555), 0);
    }
    // Root ignores permission bits, so the write runs as an unprivileged user instead.
    const auto [status, error] = inChild(
        [root] { return !root || (::setgid(65534) == 0 && ::setuid(65534) == 0); },
        [p] { return writeFileAtomically(p, "replacement").error; });
    ::chmod(m_dir.c_str(), 0755);
    if (status == kChildSkipped)
        GTEST_SKIP() << "cannot drop root privileges here";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(error, "Cannot write " + p + ": Permission denied.");
    EXPECT_EQ(contentOf(p), "earlier");
    EXPECT_EQ(entries(), std::set<std::string>{"data.txt"});
}

// A 32 KiB tmpfs mounted in a private mount namespace of a child process (as root, or in a
// user namespace otherwise); skipped where the machine allows neither.
TEST_F(FileIo, DiskFullKeepsTheEarlierFileAndSaysSo)
{
    const std::string mountPoint = m_dir.string();
    const std::string p = path("data.txt");
    const auto [status, out] = inPrivateTmpfs(
        mountPoint, "size=32k",
        [this, p] {
            put(p, "earlier");
            const FileWriteResult r = writeFileAtomically(p, std::string(256 * 1024, 'x'));
            std::string names;
            for (const std::string& n : entries())
                names += n + ";";
            return r.error + "\n" + contentOf(p) + "\n" + names;
        });
    if (status == kChildSkipped)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root or user namespaces)";
    ASSERT_EQ(status, 0);
    EXPECT_EQ(out, "Disk full while accessing " + p + ".\nearlier\ndata.txt;");
}

TEST_F(FileIo, ReadsAWholeFile)
{
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += static_cast<char>(i * 7);
    put(path("big.bin"), bytes);
    put(path("empty.txt"), "");
    const FileReadResult r = readFile(path("big.bin"));
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.bytes, bytes);
    const FileReadResult e = readFile(path("empty.txt"));
    EXPECT_TRUE(e.ok());
    EXPECT_TRUE(e.bytes.empty());
}

TEST_F(FileIo, ReadRefusesWhatIsNotAnOrdinaryFileOfSensibleSize)
{
    fs::create_directory(m_dir / "folder");
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    put(path("ten.txt"), "0123456789");
    const struct {
        std::string file;
        std::size_t maxBytes;
        std::string error;
    } cases[] = {
        {path("missing.txt"), kMaxReadBytes, "Cannot read " + path("missing.txt") + ": No such file or directory."},
        {path("folder"), kMaxReadBytes, "Cannot read " + path("folder") + ": Is a directory."},
        {path("fifo"), kMaxReadBytes, "Cannot read " + path("fifo") + ": not a regular file."},
        {path("ten.txt"), 9,
         "Cannot read " + path("ten.txt") + ": the file is too large (10 bytes; at most 9 are read)."},
        {path("ten.txt"), 10, ""},
    };
    for (const auto& c : cases) {
        const FileReadResult r = readFile(c.file, c.maxBytes);
        EXPECT_EQ(r.error, c.error);
        if (!c.error.empty()) {
            EXPECT_TRUE(r.bytes.empty());
        }
    }
}

}  // namespace
}  // namespace slm
