// PrivateFolderTest.cpp - the host's private temporary folder on POSIX,
// with the platform room's fault build (its hook after the mkdir): the
// folder held from the moment it is made, so that files are made, read and
// removed in it whatever another user does to its name, and a folder that
// is not the one made refused.
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "tools/platform/HostFault.h"
#include "tools/platform/HostFile.h"

namespace {

class PrivateFolderTest : public TempDirTest {
protected:
    void TearDown() override
    {
        SetHostFaultHook(HOST_FAULT_MKDIR, nullptr);
        TempDirTest::TearDown();
    }
};

// What another user who may rename entries of the folder's parent does:
// the folder moved away, one of theirs in its place, holding a link to a
// file they must not reach.
std::string g_victim;
void SwapFolder(const char *pszPath)
{
    std::string path = pszPath;
    ASSERT_EQ(std::rename(path.c_str(), (path + ".moved").c_str()), 0);
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    ASSERT_EQ(symlink(g_victim.c_str(), (path + "/page-1.tif").c_str()), 0);
}

// Swapped after it is held: the new file is made in the folder held, the
// library's path leads there, the removals happen there, and the folder in
// its place is left as it is.
TEST_F(PrivateFolderTest, FilesGoIntoTheFolderHeldWhateverItsNameLeadsTo)
{
    g_victim = Path("victim");
    WriteBytes(g_victim, "not to be touched");
    std::string folder;
    int nError = 0;
    ASSERT_EQ(HostMakePrivateFolder(Path("orvimgpdf-"), &folder, &nError), 1) << DescribeHostError(nError);
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    SwapFolder(folder.c_str());

    std::string file = folder + "/page-1.tif";
    std::FILE *pFile = nullptr;
    ASSERT_EQ(HostCreateNewFile(file.c_str(), &pFile, &nError), 1) << DescribeHostError(nError);
    EXPECT_EQ(std::fputs("prepared", pFile), 1);
    EXPECT_EQ(std::fclose(pFile), 0);
    EXPECT_EQ(ReadBytes(g_victim), "not to be touched");
    EXPECT_EQ(ReadBytes(folder + ".moved/page-1.tif"), "prepared");
    // The library reads it through the folder held (on Linux, with /proc).
    EXPECT_EQ(ReadBytes(HostGetHeldPath(file)), "prepared");
    EXPECT_NE(HostGetHeldPath(file), file);

    // A second file of that name is never made, nor through the link.
    EXPECT_EQ(HostCreateNewFile(file.c_str(), &pFile, &nError), 0);
    EXPECT_EQ(ClassifyHostError(nError), HOST_ERROR_EXISTS);

    EXPECT_EQ(HostRemoveFile(file.c_str()), 1);
    EXPECT_FALSE(PathExists(folder + ".moved/page-1.tif"));
    EXPECT_TRUE(PathExists(folder + "/page-1.tif")) << "the other user's link was removed";
    EXPECT_EQ(HostRemoveFolder(folder.c_str(), &nError), 0);
    EXPECT_EQ(nError, HOST_ERROR_FOLDER_REPLACED);
    EXPECT_EQ(DescribeHostError(nError), "another folder was put in its place");
    EXPECT_TRUE(PathExists(folder + "/page-1.tif"));
}

// Swapped between the mkdir and the open that holds it: the folder in its
// place is not the one made, and is refused.
TEST_F(PrivateFolderTest, FolderSwappedAsItIsMadeIsRefused)
{
    g_victim = Path("victim");
    SetHostFaultHook(HOST_FAULT_MKDIR, SwapFolder);
    std::string folder;
    int nError = 0;
    EXPECT_EQ(HostMakePrivateFolder(Path("orvimgpdf-"), &folder, &nError), 0);
    EXPECT_EQ(ClassifyHostError(nError), HOST_ERROR_REPLACED);
    EXPECT_EQ(folder, "");
}

} // namespace
