// CleanupTest.cpp - the host's cleanup list on POSIX: what is still listed
// removed at the end of a run, files before their folder, and the list
// emptied by its signal handler in a child process, at once or once
// interruptions are released.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "tools/output/Cleanup.h"
#include "tools/platform/HostFile.h"

namespace {

class CleanupTest : public TempDirTest {};

// What is listed goes, files before their folder; what is taken off stays.
TEST_F(CleanupTest, RemovesWhatIsStillListed)
{
    ASSERT_EQ(setenv("TMPDIR", m_dir.c_str(), 1), 0);
    std::string folder, problem;
    ASSERT_EQ(MakePrivateTempFolder(&folder, &problem), 1) << problem;
    unsetenv("TMPDIR");
    EXPECT_EQ(std::filesystem::path(folder).parent_path().string(), m_dir);
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    std::string prepared = folder + "/page.tif", published = Path("out.pdf");
    WriteBytes(prepared, "prepared");
    WriteBytes(published, "published");
    ASSERT_EQ(AddCleanupPath(prepared, false), 1);
    ASSERT_EQ(AddCleanupPath(published, false), 1);
    DropCleanupPath(published);
    RemoveCleanupPaths();
    EXPECT_FALSE(PathExists(folder));
    EXPECT_EQ(ReadBytes(published), "published");
}

// In a child: a signal empties the list through the handler and ends the
// child as the signal would; one that comes while interruptions are held
// waits until they are released.
TEST_F(CleanupTest, SignalRemovesWhatIsListed)
{
    for (bool bHeld : {false, true}) {
        std::string file = Path(bHeld ? "held.part" : "file.part");
        pid_t pid = fork();
        if (pid == 0) {
            InstallCleanup();
            if (bHeld)
                HostHoldInterrupts();
            WriteBytes(file, "temporary");
            AddCleanupPath(file, false);
            raise(SIGTERM);
            if (!bHeld)
                _exit(10); // not reached
            // Still here, file and all, until the release.
            if (!PathExists(file))
                _exit(11);
            HostReleaseInterrupts();
            _exit(12);
        }
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        EXPECT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGTERM)
            << (bHeld ? "held" : "not held") << ": wait status " << nStatus;
        EXPECT_FALSE(PathExists(file));
    }
}

} // namespace
