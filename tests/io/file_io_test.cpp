/*
 * Tests writeFileAtomically, checkWritable and readFile, each in a fresh temporary folder. They
 * cover new files and replacements, symbolic links, pipes, devices, sockets and folders, long
 * names, permissions and owners, a failure injected at each step, and a full disk. Most tests end
 * by listing the folder, so a temporary file left beside the target shows up as an extra entry.
 * Tests that need another user or a small file system do their writes in a child process through
 * inChild or inPrivateTmpfs and compare the text it returns, skipping when that child cannot be
 * set up.
 */
#include "io/file_io.h"

#include "io/file_faults.h"
#include "support/private_tmpfs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sched.h>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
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
    // mkdtemp fills in the X's in place, which is why it gets the string's own writable buffer;
    // each test gets its own folder.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "slm-file-io-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        // Owner rights are added back first because a test may leave the folder read-only, and
        // remove_all could not empty it then; errors are ignored on cleanup.
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(m_dir, ec);
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    static void put(const std::string& p, const std::string& bytes)
    {
        // The temporary stream is flushed and closed at the end of the statement, so the bytes are
        // on disk before the next line runs.
        std::ofstream(p, std::ios::binary) << bytes;
    }

    static std::string contentOf(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        // Reads to end of file in binary mode, so "\r\n" and other bytes compare exactly as
        // written.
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
    // The umask can only be read by setting it, so it is set and put back at once; the new file
    // must get 0666 minus that mask, e.g. 0644 under 022.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const std::string p = path("new.txt");
    const FileWriteResult r = writeFileAtomically(p, "abc\r\n");
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(contentOf(p), "abc\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    // Only the target is listed, so no temporary name was left beside it.
    EXPECT_EQ(entries(), std::set<std::string>{"new.txt"});
}

TEST_F(FileIo, ReplacesAnEarlierFileKeepingItsPermissions)
{
    const std::string p = path("data.txt");
    // The earlier content is longer than the replacement, so a write done in place without
    // truncation would leave a visible tail.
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
    // The link must survive as a link, with the bytes landing in the file it points at.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contentOf(target), "new");
    EXPECT_EQ(entries(), (std::set<std::string>{"link.txt", "target.txt"}));
}

TEST_F(FileIo, LinksAreKeptAndTheFileTheyLeadToIsWritten)
{
    fs::create_directory(m_dir / "sub");
    const struct {
        const char* what;
        std::string link;
        std::string linkText;  // what the link holds
        std::string lands;     // the file that must hold the bytes
    } cases[] = {
        {"dangling, absolute", path("dangling.txt"), path("sub/not-yet.txt"), path("sub/not-yet.txt")},
        {"dangling, relative to the link's folder", path("relative.txt"), "sub/rel.txt", path("sub/rel.txt")},
        {"a link to a link", path("chain.txt"), "dangling.txt", path("sub/not-yet.txt")},
    };
    // Order matters: the chain case leads through dangling.txt from the first case, whose target
    // file exists by then.
    for (const auto& c : cases) {
        ASSERT_EQ(::symlink(c.linkText.c_str(), c.link.c_str()), 0) << c.what;
        const FileWriteResult r = writeFileAtomically(c.link, c.what);
        EXPECT_TRUE(r.ok()) << c.what << ": " << r.error;
        EXPECT_TRUE(fs::is_symlink(c.link)) << c.what;
        EXPECT_EQ(contentOf(c.lands), c.what) << c.what;
    }
    // Besides the three links, only the sub folder is listed, and sub holds only the two written
    // files, so no temporary file is left in either folder.
    EXPECT_EQ(entries(), (std::set<std::string>{"sub", "dangling.txt", "relative.txt", "chain.txt"}));
    EXPECT_EQ(fs::directory_entry(m_dir / "sub").exists(), true);
    std::set<std::string> inSub;
    for (const auto& e : fs::directory_iterator(m_dir / "sub"))
        inSub.insert(e.path().filename().string());
    EXPECT_EQ(inSub, (std::set<std::string>{"not-yet.txt", "rel.txt"}));

    // Two links naming each other cannot be resolved, and the write must report the system's
    // message for that instead of creating anything.
    ASSERT_EQ(::symlink("loop-b", path("loop-a").c_str()), 0);
    ASSERT_EQ(::symlink("loop-a", path("loop-b").c_str()), 0);
    EXPECT_EQ(writeFileAtomically(path("loop-a"), "x").error,
              "Cannot write " + path("loop-a") + ": Too many levels of symbolic links.");
}

// Pipes and character devices are written to as they are; what is neither a file nor one of
// them is refused by name, and never turned into a file.
TEST_F(FileIo, TargetsThatAreNotFiles)
{
    const std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string fromFifo;
    // Opening a FIFO for writing waits for a reader, so the reader runs on its own thread and
    // collects everything until the writer closes.
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        fromFifo.assign(std::istreambuf_iterator<char>(in), {});
    });
    const FileWriteResult viaFifo = writeFileAtomically(fifo, "through the pipe");
    reader.join();
    EXPECT_TRUE(viaFifo.ok()) << viaFifo.error;
    EXPECT_EQ(fromFifo, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));

    EXPECT_TRUE(writeFileAtomically("/dev/null", "gone").ok());
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    const std::string socketPath = path("socket");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // snprintf truncates to sun_path's size rather than writing past it.
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    fs::create_directory(m_dir / "folder");

    const struct {
        std::string target;
        std::string error;
    } refused[] = {
        {socketPath, "Cannot write " + socketPath + ": it is a socket, not a file."},
        {path("folder"), "Cannot write " + path("folder") + ": Is a directory."},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(writeFileAtomically(c.target, "bytes").error, c.error);
        // checkWritable must refuse with exactly the message the write itself gives.
        EXPECT_EQ(checkWritable(c.target).error, c.error);
    }
    EXPECT_TRUE(fs::is_socket(socketPath));
    ::close(sock);
    // Neither refused target was turned into a file, and no temporary file was made.
    EXPECT_EQ(entries(), (std::set<std::string>{"fifo", "socket", "folder"}));
}

// A pipe whose reader went away gives an error, not SIGPIPE (which would end the program).
TEST_F(FileIo, PipeWithoutItsReaderIsAnError)
{
    const std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread reader([&] {
        // The reader opens the FIFO and closes it without reading, so the 1 MiB write finds no
        // reader and must come back as an error.
        const int fd = ::open(fifo.c_str(), O_RDONLY);
        ::close(fd);  // goes away without reading
    });
    const FileWriteResult r = writeFileAtomically(fifo, std::string(1 << 20, 'x'));
    reader.join();
    EXPECT_EQ(r.error, "Cannot write " + fifo + ": Broken pipe.");
}

// Names up to the file system's 255-byte limit can be written: the temporary name beside the
// target stays within it, also for names of multi-byte characters.
TEST_F(FileIo, LongestNamesCanBeWritten)
{
    std::string accented;
    // Two-byte characters are added while they fit, stopping at 254 bytes (127 characters), since
    // one more would make 256.
    while (accented.size() + 2 <= 255)
        accented += "\xc3\xa9";  // é, two bytes
    // The three names are 255, 244 and 254 bytes long; each is written over an earlier file,
    // checked, then removed so the next starts alone.
    for (const std::string& name : {std::string(255, 'n'), std::string(244, 'm'), accented}) {
        const std::string p = path(name);
        put(p, "earlier");
        const FileWriteResult r = writeFileAtomically(p, "bytes");
        EXPECT_TRUE(r.ok()) << name.size() << ": " << r.error;
        EXPECT_EQ(contentOf(p), "bytes");
        EXPECT_TRUE(checkWritable(p).ok());
        EXPECT_EQ(entries(), std::set<std::string>{name});
        fs::remove(p);
    }
}

// Replacing a file that this user may not write is refused, as a plain open would; as root,
// the replacement keeps the owner and group of the file it replaces.
TEST_F(FileIo, PermissionsAndOwnerOfTheFileReplaced)
{
    const std::string readOnly = path("read-only.txt");
    put(readOnly, "earlier");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    // The folder is writable by anyone, so a refusal can only come from the file's own 0444 mode.
    ASSERT_EQ(::chmod(m_dir.c_str(), 0777), 0);  // the folder itself may be written
    const bool root = ::geteuid() == 0;
    if (root) {
        // The file is given to the user the child becomes, so it is the owner who is refused by
        // the 0444 mode, not some other user.
        ASSERT_EQ(::chown(readOnly.c_str(), 65534, 65534), 0);
    }
    // The first function prepares the child, dropping to the unprivileged ids only when root;
    // setgid must come before setuid, which would otherwise remove the right to change the group.
    // The second function's string comes back as errors.
    const auto [status, errors] = inChild(
        [root] { return !root || (::setgid(65534) == 0 && ::setuid(65534) == 0); },
        [readOnly] { return writeFileAtomically(readOnly, "replacement").error + "|" + checkWritable(readOnly).error; });
    if (status == kChildSkipped)
        GTEST_SKIP() << "cannot drop root privileges here";
    ASSERT_EQ(status, 0);
    const std::string denied = "Cannot write " + readOnly + ": Permission denied.";
    EXPECT_EQ(errors, denied + "|" + denied);
    EXPECT_EQ(contentOf(readOnly), "earlier");
    EXPECT_EQ(entries(), std::set<std::string>{"read-only.txt"});

    if (!root)
        return;
    const std::string owned = path("owned.txt");
    put(owned, "earlier");
    // Distinct uid and gid, so keeping each of them is checked on its own.
    ASSERT_EQ(::chown(owned.c_str(), 65534, 65533), 0);
    ASSERT_EQ(::chmod(owned.c_str(), 0640), 0);
    ASSERT_TRUE(writeFileAtomically(owned, "replacement").ok());
    struct stat st {};
    ASSERT_EQ(::stat(owned.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65533u);
    // The 07777 mask also covers the setuid, setgid and sticky bits, so none of them may appear on
    // the replacement.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(contentOf(owned), "replacement");
}

// Every step of a replacement fails in turn (open, write, flush, close, rename, and the
// folder's flush): the earlier file is whole or wholly replaced, never anything between,
// no temporary file is left, and a failure names the file.
TEST_F(FileIo, EachFailingStepKeepsTheEarlierFileWhole)
{
    const std::string p = path("data.txt");
    const std::string replacement(300000, 'r');
    // n is the step made to fail; the loop goes on until a write finishes in fewer steps than n,
    // meaning each step has failed once.
    long n = 1;
    for (;; ++n) {
        put(p, "earlier");
        // The nth step fails with EIO; stepsTaken is read before reset clears the counter for the
        // next round.
        FileFaults::failNthStep(n, EIO);
        const FileWriteResult r = writeFileAtomically(p, replacement);
        const long steps = FileFaults::stepsTaken();
        FileFaults::reset();
        EXPECT_EQ(entries(), std::set<std::string>{"data.txt"}) << "step " << n;
        // A round either fails and keeps "earlier" exactly, or succeeds with all 300000 bytes; any
        // mixture fails one of these checks.
        if (r.ok()) {
            EXPECT_EQ(contentOf(p), replacement) << "step " << n;
        } else {
            EXPECT_EQ(r.error, "Cannot write " + p + ": Input/output error.") << "step " << n;
            EXPECT_EQ(contentOf(p), "earlier") << "step " << n;
        }
        if (steps < n)
            break;  // the write took fewer steps: every one has failed once
    }
    // For example, a write of 7 steps makes rounds 1 to 7 fail one step each, and round 8 ends the
    // loop with n at 8.
    EXPECT_GE(n, 6);  // open, write, flush, close, rename, the folder's open at least
}

TEST_F(FileIo, EmptyBytesGiveAnEmptyFile)
{
    const std::string p = path("empty.txt");
    put(p, "old");
    ASSERT_TRUE(writeFileAtomically(p, "").ok());
    // An empty replacement truncates the old file to zero bytes rather than being refused.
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
    // Neither missing nor out.xls was created, and nothing was added beside the targets.
    EXPECT_EQ(entries(), std::set<std::string>{"folder"});
    EXPECT_EQ(contentOf(path("folder/inside.txt")), "kept");
}

TEST_F(FileIo, UnwritableFolderKeepsTheEarlierFile)
{
    const std::string p = path("data.txt");
    put(p, "earlier");
    const bool root = ::geteuid() == 0;
    if (!root) {
        // Not as root, the folder is made read-only here; as root it keeps the owner-only mode
        // mkdtemp gave it, which keeps the child user out.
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
    // The replacement's temporary file cannot be created in the folder, so the write is refused
    // and the earlier file stays as it was.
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
            // 256 KiB cannot fit in a 32 KiB file system, so the write must run out of space.
            const FileWriteResult r = writeFileAtomically(p, std::string(256 * 1024, 'x'));
            std::string names;
            for (const std::string& n : entries())
                names += n + ";";
            // The error, the file's content and the folder listing travel back as one string and
            // are compared whole in the parent.
            return r.error + "\n" + contentOf(p) + "\n" + names;
        });
    if (status == kChildSkipped)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root or user namespaces)";
    ASSERT_EQ(status, 0);
    // Running out of space has its own message, worded unlike the "Cannot write" ones.
    EXPECT_EQ(out, "Disk full while accessing " + p + ".\nearlier\ndata.txt;");
}

TEST_F(FileIo, ReadsAWholeFile)
{
    std::string bytes;
    // i * 7 wraps around when narrowed to char, so the bytes include zero and other values that
    // text handling could alter.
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
        // A refused read returns no bytes, only the error.
        if (!c.error.empty()) {
            EXPECT_TRUE(r.bytes.empty());
        }
    }
}

}  // namespace
}  // namespace slm
