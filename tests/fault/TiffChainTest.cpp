// TiffChainTest.cpp - the calls to the file layer that the pages of a long
// multi-page TIFF cost, counted by the fault build's switch: a page's
// directory is found from the one before, so a page call costs the same
// number of reads and seeks whatever its page's place in the file, in any
// order once the chain has been walked.
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/FaultInjection.h"

namespace {

class TiffChainTest : public TempDirTest {};

uint32_t CountFileCalls()
{
    return GetFaultCallCount(FAULT_READ) + GetFaultCallCount(FAULT_SEEK);
}

TEST_F(TiffChainTest, EveryPageCostsTheSameWhereverItLies)
{
    const uint32_t C_PAGES = 300;
    std::string pages;
    for (uint32_t i = 0; i < C_PAGES; i++)
        pages += " '" + DataPath("fax_g4.tif") + "'";
    std::string tiff = Path("long.tif");
    ASSERT_EQ(RunCommand("tiffcp" + pages + " '" + tiff + "'"), 0);

    // Pages 0 to 299, then 299 to 0: the calls of each page call.
    std::string pdf = Path("long.pdf");
    ResetFaults();
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    std::vector<uint32_t> calls;
    for (uint32_t n = 0; n < 2 * C_PAGES; n++) {
        uint32_t dwIndex = n < C_PAGES ? n : 2 * C_PAGES - 1 - n;
        IMGFILE_INFO info = ImageInfo(IMGFILE_TYPE_TIFF_PAGE | IMGFILE_PAGE_INDEX(dwIndex), 0, 0, 0, 0);
        uint32_t cBefore = CountFileCalls();
        ASSERT_EQ(OrvImgPdfFileWrite(tiff.c_str(), &info), 1) << "index " << dwIndex;
        calls.push_back(CountFileCalls() - cBefore);
    }
    ASSERT_EQ(OrvImgPdfClose(), 1);
    EXPECT_TRUE(QpdfCheckClean(pdf));

    // A page reads its directory and its strip, a window or two of the file.
    uint32_t cMost = 0;
    for (uint32_t c : calls)
        cMost = c > cMost ? c : cMost;
    EXPECT_LE(cMost, 6u);

    // A new document starts the chain again: the last page first walks
    // every directory, without reading any of their entries.
    ASSERT_EQ(OrvImgPdfOpen(Path("last.pdf").c_str()), 1);
    IMGFILE_INFO last = ImageInfo(IMGFILE_TYPE_TIFF_PAGE | IMGFILE_PAGE_INDEX(C_PAGES - 1), 0, 0, 0, 0);
    uint32_t cBefore = CountFileCalls();
    ASSERT_EQ(OrvImgPdfFileWrite(tiff.c_str(), &last), 1);
    uint32_t cWalk = CountFileCalls() - cBefore;
    IMGFILE_INFO first = ImageInfo(IMGFILE_TYPE_TIFF_PAGE, 0, 0, 0, 0);
    cBefore = CountFileCalls();
    ASSERT_EQ(OrvImgPdfFileWrite(tiff.c_str(), &first), 1);
    EXPECT_LE(CountFileCalls() - cBefore, cMost);
    ASSERT_EQ(OrvImgPdfClose(), 1);
    EXPECT_LE(cWalk, 2 * C_PAGES * 2);
    EXPECT_GT(cWalk, cMost);
}

} // namespace
