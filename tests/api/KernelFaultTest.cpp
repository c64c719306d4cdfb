// KernelFaultTest.cpp - failures the system itself brings about while a
// document is open: image files removed or cut short between pages, a
// folder the output cannot be created in, an image that may not be read.
#include <string>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DocumentChecks.h"
#include "TestSupport.h"
#include "TiffBuilder.h"

namespace {

const IMGFILE_INFO JPEG = ImageInfo(IMGFILE_TYPE_JPEG, 64, 48, 72, 72);
const IMGFILE_INFO FAX = ImageInfo(IMGFILE_TYPE_TIFF, 1728, 120, 204, 98);

class KernelFaultTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        for (const char *pszName : {"rgb.jpg", "gray.jpg", "fax_g3.tif", "fax_g3_lsb.tif"})
            WriteBytes(Path(pszName), ReadBytes(DataPath(pszName)));
    }

    // A page call with the result expected; the output only grows, and not
    // at all when bNothingWritten.
    void ExpectPage(const std::string &image, const IMGFILE_INFO &info, int nExpected,
                    const std::string &pdf, bool bNothingWritten)
    {
        std::string before = ReadBytes(pdf);
        EXPECT_EQ(OrvImgPdfFileWrite(image.c_str(), &info), nExpected) << image;
        std::string after = ReadBytes(pdf);
        EXPECT_TRUE(GrewByAppending(before, after)) << image;
        if (bNothingWritten) {
            EXPECT_EQ(after, before) << image;
        }
    }
};

// A fax whose directory comes first and its strip after it, as some fax
// software writes them: cutting the file short cuts the strip, not the
// directory.
std::string DirectoryFirstFax(const std::string &realFax)
{
    const uint32_t dwStrip = 8, cbStrip = 1832; // where fax_g3.tif holds its strip
    TiffFile file;
    file.bSetIfdOffset = true;
    file.dwIfdOffset = 8;
    file.entries = RequiredEntries(cbStrip);
    SetEntry(&file.entries, {273, TIFF_TYPE_LONG, 1, 8 + 2 + 9 * 12 + 4});
    file.trailing = realFax.substr(dwStrip, cbStrip);
    return file.Build();
}

TEST_F(KernelFaultTest, ImagesRemovedOrCutShortBetweenPages)
{
    const std::string directoryFirst = DirectoryFirstFax(ReadBytes(Path("fax_g3.tif")));
    const std::string pdf = Path("out.pdf");
    std::set<std::string> fdsBefore = GetOpenFds();
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    ExpectPage(Path("rgb.jpg"), JPEG, 1, pdf, false);

    // Removed: the page is refused before anything is written.
    ASSERT_EQ(unlink(Path("gray.jpg").c_str()), 0);
    ExpectPage(Path("gray.jpg"), JPEG, 0, pdf, true);

    // Cut right after the directory's last entry, before the next-IFD
    // offset, and cut to nothing: refused by the inspection, nothing
    // written.
    ASSERT_EQ(truncate(Path("fax_g3.tif").c_str(), 1840 + 2 + 17 * 12), 0);
    ExpectPage(Path("fax_g3.tif"), FAX, 0, pdf, true);
    ASSERT_EQ(truncate(Path("fax_g3_lsb.tif").c_str(), 0), 0);
    ExpectPage(Path("fax_g3_lsb.tif"), FAX, 0, pdf, true);

    // Cut inside the strip: the copy meets the end of the file, and the
    // page fails after its object's text was written.
    std::string cut = Path("directory_first.tif");
    WriteBytes(cut, directoryFirst.substr(0, directoryFirst.size() - 1000));
    ExpectPage(cut, FAX, 0, pdf, false);

    // Back as they were, the same files make good pages.
    WriteBytes(cut, directoryFirst);
    ExpectPage(cut, FAX, 1, pdf, false);
    WriteBytes(Path("gray.jpg"), ReadBytes(DataPath("gray.jpg")));
    ExpectPage(Path("gray.jpg"), JPEG, 1, pdf, false);
    ASSERT_EQ(OrvImgPdfClose(), 1);

    EXPECT_TRUE(QpdfCheckClean(pdf));
    EXPECT_TRUE(RendersPages(pdf, 3));
    EXPECT_EQ(GetOpenFds(), fdsBefore);
}

// Takes the file permission override from a process running as root, so
// that permission bits bind it as they bind everybody else.
bool DropPermissionOverride()
{
    if (geteuid() != 0)
        return true;
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    return syscall(SYS_capset, &header, data) == 0;
}

// Runs fn in a child process without the permission override; fn's result
// is the child's exit status.
template <typename Fn>
int WithoutOverride(Fn fn)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(DropPermissionOverride() ? fn() : 100);
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

TEST_F(KernelFaultTest, FolderThatMayNotBeWrittenAndImageThatMayNotBeRead)
{
    const std::string readOnly = Path("read-only"), writable = Path("writable");
    ASSERT_EQ(mkdir(readOnly.c_str(), 0555), 0);
    ASSERT_EQ(mkdir(writable.c_str(), 0755), 0);
    const std::string unreadable = Path("unreadable.jpg");
    WriteBytes(unreadable, ReadBytes(DataPath("rgb.jpg")));
    ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
    const std::string pdf = writable + "/out.pdf";

    int nStatus = WithoutOverride([&] {
        // The output cannot be created: no document is opened.
        if (OrvImgPdfOpen((readOnly + "/out.pdf").c_str()) != 0 || OrvImgPdfClose() != 0)
            return 1;
        if (OrvImgPdfOpen(pdf.c_str()) != 1)
            return 2;
        if (OrvImgPdfFileWrite(unreadable.c_str(), &JPEG) != 0)
            return 3;
        // The folder closed to writing once the document is open changes
        // nothing: the output is already open.
        if (chmod(writable.c_str(), 0555) != 0 || OrvImgPdfFileWrite(Path("rgb.jpg").c_str(), &JPEG) != 1 ||
            OrvImgPdfFileWrite(Path("fax_g3_lsb.tif").c_str(), &FAX) != 1 || OrvImgPdfClose() != 1)
            return 4;
        return 0;
    });
    EXPECT_EQ(nStatus, 0);
    EXPECT_FALSE(PathExists(readOnly + "/out.pdf"));
    EXPECT_TRUE(QpdfCheckClean(pdf));
    EXPECT_TRUE(RendersPages(pdf, 2));
}

} // namespace
