// HostFilePosixTest.cpp - the host's system calls on POSIX: the rename
// that never replaces (and the link that stands in for it where a file
// system has no such rename), the lock probe against a real flock, and the
// refusal of what is no regular file.
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "tools/platform/HostFile.h"

namespace {

class HostFilePosixTest : public TempDirTest {};

// Both ways of publishing move a file to a free name and refuse a taken
// one, leaving both files as they were.
TEST_F(HostFilePosixTest, MoveNeverReplacesAFile)
{
    struct Case {
        const char *pszWay;
        int (*pfnMove)(const char *, const char *, int *);
    };
    for (const Case &c : {Case{"rename", HostRenameNoReplace}, Case{"link", HostMoveByLink}}) {
        std::string from = Path(std::string(c.pszWay) + ".part"), to = Path(std::string(c.pszWay) + ".pdf");
        WriteBytes(from, "new");
        WriteBytes(to, "taken");
        int nError = 0;
        EXPECT_EQ(c.pfnMove(from.c_str(), to.c_str(), &nError), 0) << c.pszWay;
        EXPECT_EQ(ClassifyHostError(nError), HOST_ERROR_EXISTS) << c.pszWay << ": " << DescribeHostError(nError);
        EXPECT_EQ(ReadBytes(from), "new") << c.pszWay;
        EXPECT_EQ(ReadBytes(to), "taken") << c.pszWay;

        std::filesystem::remove(to);
        EXPECT_EQ(c.pfnMove(from.c_str(), to.c_str(), &nError), 1) << c.pszWay;
        EXPECT_EQ(nError, 0) << c.pszWay;
        EXPECT_EQ(ReadBytes(to), "new") << c.pszWay;
        EXPECT_FALSE(PathExists(from)) << c.pszWay;
    }
}

TEST_F(HostFilePosixTest, LockProbeSeesAnotherHolder)
{
    std::string image = Path("image.jpg");
    WriteBytes(image, "bytes");
    EXPECT_EQ(HostProbeLock(image.c_str()), HOST_LOCK_FREE);
    int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_EQ(HostProbeLock(image.c_str()), HOST_LOCK_HELD);
    close(fd);
    // The probe released the lock it took.
    EXPECT_EQ(HostProbeLock(image.c_str()), HOST_LOCK_FREE);
    fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);
    EXPECT_EQ(HostProbeLock(Path("missing.jpg").c_str()), HOST_LOCK_UNKNOWN);
}

TEST_F(HostFilePosixTest, OnlyRegularFilesAreOpened)
{
    std::string fifo = Path("fifo"), file = Path("file");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    WriteBytes(file, "12345");
    struct Case {
        std::string path;
        HOST_FILE_KIND kind;
    };
    for (const Case &c : {Case{file, HOST_KIND_REGULAR}, Case{fifo, HOST_KIND_FIFO},
                          Case{"/dev/null", HOST_KIND_CHAR_DEVICE}, Case{m_dir, HOST_KIND_FOLDER},
                          Case{Path("missing"), HOST_KIND_MISSING}}) {
        HOSTFILE hFile = HOSTFILE_NONE;
        uint64_t cbFile = 0;
        HOST_FILE_KIND kind = HOST_KIND_OTHER;
        int nError = 0;
        int bOpen = HostOpenRegularFile(c.path.c_str(), &hFile, &cbFile, &kind, &nError);
        EXPECT_EQ(bOpen, c.kind == HOST_KIND_REGULAR ? 1 : 0) << c.path;
        if (bOpen) {
            EXPECT_EQ(cbFile, 5u);
            HostCloseFile(hFile);
        } else {
            EXPECT_EQ(kind, c.kind) << c.path;
        }
    }
}

} // namespace
