// TiffPagesTest.cpp - a TIFF file's pages into an open document: a fax
// page the library takes as it is waits, as every page call does, for
// another program that holds its file locked, and still goes in as it is.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "TestSupport.h"
#include "tools/pages/TiffPages.h"

namespace {

class TiffPagesTest : public TempDirTest {};

// The lock is taken after the host's wait for the file and before the
// library's open (here: before the page is read at all), and let go a
// moment later.
TEST_F(TiffPagesTest, AsIsPageWaitsForALockedFile)
{
    std::string fax = PrivateCopy(std::string(ORVIMGPDF_SAMPLES) + "/fax.tif"), pdf = Path("out.pdf");
    ASSERT_EQ(setenv("TMPDIR", m_dir.c_str(), 1), 0);
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    OUTPUT output{pdf, false, pdf};

    BYTE_SOURCE source;
    TIFF_PAGES pages;
    std::string problem;
    ASSERT_TRUE(OpenFileSource(fax.c_str(), &source, &problem)) << problem;
    ASSERT_TRUE(OpenTiffPages(fax, &source, &pages, &problem)) << problem;
    int fd = open(fax.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    std::thread release([fd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        close(fd);
    });
    IMAGE_WAIT wait{10, 0};
    TIFF_PAGE_REPORT report;
    const TIFF_PAGE_OPTIONS options{};
    ASSERT_EQ(AddNextTiffPage(&pages, options, output, 1, &wait, &report), 1);
    release.join();
    EXPECT_EQ(report.outcome, PAGE_ADDED) << report.problem;
    EXPECT_EQ(report.method, PAGE_AS_IS) << "prepared from the file another program held";
    EXPECT_GE(wait.msWaited, 200u);
    EXPECT_EQ(AddNextTiffPage(&pages, options, output, 2, &wait, &report), 0);
    EXPECT_EQ(OrvImgPdfClose(), 1);
    EXPECT_TRUE(QpdfCheckClean(pdf));
    unsetenv("TMPDIR");
}

} // namespace
