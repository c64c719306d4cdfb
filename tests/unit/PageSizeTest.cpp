// PageSizeTest.cpp - page sizes, the frame's length, and the 2^31 limit on
// where a page may end.
#include <string>

#include "TestSupport.h"
#include "pdf/DocFrame.h"
#include "pdf/PageObjects.h"

namespace {

TEST(PageSizeTest, SizeIsCutToHundredthsOfAnInchThenTurnedIntoPoints)
{
    struct Case {
        uint32_t dwPixels, dwResolution, dwExpected;
    };
    const Case cases[] = {
        {1728, 200, 62208}, {2200, 200, 79200}, {1714, 200, 61704}, {1728, 204, 60984},
        {2479, 300, 59472}, {3, 300, 72},       {1143, 98, 83952},  {42949672, 1440, 214748352},
        {298261, 1, 2147479200u},
    };
    for (const Case &c : cases) {
        uint32_t dwSize = 0xDEAD;
        EXPECT_EQ(GetPageSize(c.dwPixels, c.dwResolution, &dwSize), 1) << c.dwPixels;
        EXPECT_EQ(dwSize, c.dwExpected) << c.dwPixels << " at " << c.dwResolution;
    }
    uint32_t dwSize = 0;
    EXPECT_EQ(GetPageSize(1728, 0, &dwSize), 0);
    EXPECT_EQ(GetPageSize(42949673, 200000, &dwSize), 0); // pixels * 100 beyond 32 bits
    EXPECT_EQ(GetPageSize(298262, 1, &dwSize), 0);        // beyond 2,147,483,647
    EXPECT_EQ(GetPageSize(0xFFFFFFFFu, 1, &dwSize), 0);
    // Less than a hundredth of an inch: a page of no size.
    EXPECT_EQ(GetPageSize(1, 300, &dwSize), 0);
    EXPECT_EQ(GetPageSize(64, 10000, &dwSize), 0);
    EXPECT_EQ(GetPageSize(0, 200, &dwSize), 0);
}

TEST(PageSizeTest, ExactSizeIsRoundedToHundredthsOfAPoint)
{
    struct Case {
        uint32_t dwPixels, dwResolution, dwExpected;
    };
    const Case cases[] = {
        // 1,728 x 2,200 at 204 x 196 dpi: 609.88 x 808.16, where the cut
        // size gives 609.84 x 807.84.
        {1728, 204, 60988}, {2200, 196, 80816}, {2480, 300, 59520}, {1, 72, 100},
        {3, 300, 72},       {1, 64, 113}, // 1.125 pt rounds half up
        {0xFFFFFFFFu, 0xFFFFFFFFu, 7200}, {298261, 1, 2147479200u},
    };
    for (const Case &c : cases) {
        uint32_t dwSize = 0xDEAD;
        EXPECT_EQ(GetExactPageSize(c.dwPixels, c.dwResolution, &dwSize), 1) << c.dwPixels;
        EXPECT_EQ(dwSize, c.dwExpected) << c.dwPixels << " at " << c.dwResolution;
    }
    uint32_t dwSize = 0;
    EXPECT_EQ(GetExactPageSize(1728, 0, &dwSize), 0);
    EXPECT_EQ(GetExactPageSize(298262, 1, &dwSize), 0); // beyond 2,147,483,647
    EXPECT_EQ(GetExactPageSize(1, 300, &dwSize), 0);    // less than 1/100 inch
    EXPECT_EQ(GetExactPageSize(0, 200, &dwSize), 0);
}

TEST(PageSizeTest, DensityPerInchFromEachUnit)
{
    EXPECT_EQ(GetDensityPerInch(300, 1, DENSITY_INCH), 300u);
    EXPECT_EQ(GetDensityPerInch(409, 2, DENSITY_INCH), 205u); // 204.5 rounds up
    EXPECT_EQ(GetDensityPerInch(118, 1, DENSITY_CM), 300u);   // 299.72
    EXPECT_EQ(GetDensityPerInch(11811, 1, DENSITY_METRE), 300u);
    EXPECT_EQ(GetDensityPerInch(3780, 1, DENSITY_METRE), 96u);
    EXPECT_EQ(GetDensityPerInch(300, 1, DENSITY_NONE), 0u);
    EXPECT_EQ(GetDensityPerInch(300, 0, DENSITY_INCH), 0u);
    EXPECT_EQ(GetDensityPerInch(1, 3, DENSITY_INCH), 0u);
    EXPECT_EQ(GetDensityPerInch(0xFFFFFFFF, 1, DENSITY_CM), 0u); // beyond 32 bits per inch
    EXPECT_EQ(GetDensityPerInch(0xFFFFFFFF, 1, DENSITY_INCH), 0xFFFFFFFFu);
    EXPECT_EQ(GetDensityPerInch(1, 2, DENSITY_INCH), 1u);          // half rounds up
    EXPECT_EQ(GetDensityPerInch(1, 0xFFFFFFFF, DENSITY_CM), 0u);

    uint32_t dwX = 0, dwY = 98;
    CompleteDensity(&dwX, &dwY);
    EXPECT_EQ(dwX, 98u);
    dwX = 204, dwY = 0;
    CompleteDensity(&dwX, &dwY);
    EXPECT_EQ(dwY, 204u);
}

// The page tree and catalog of N pages, built from their templates.
uint64_t FrameLengthByHand(int32_t nPages)
{
    uint64_t cb = std::string("2 0 obj\r\n\t<<\r\n\t/Type /Pages\r\n\t/Kids[\r\n").size();
    for (int64_t n = 1; n <= nPages; n++)
        cb += ("\t\t" + std::to_string(3 * n + 2) + " 0 R\r\n").size();
    cb += ("\t]\r\n\t/Count " + std::to_string(nPages) + "\r\n\t>>\r\nendobj\r\n").size();
    return cb + 67;
}

TEST(PageSizeTest, FrameLengthMatchesThePageTreeAndCatalog)
{
    EXPECT_EQ(GetFrameLength(1), 75u + 67u);
    EXPECT_EQ(GetFrameLength(2), 84u + 67u);
    for (int32_t n : {3, 9, 10, 32, 33, 34, 332, 333, 334, 3332, 3333, 3334, 33333, 100000, 333333, 1000000})
        EXPECT_EQ(GetFrameLength(n), FrameLengthByHand(n)) << n;
}

TEST(XrefEntryTest, IsTheTemplateFormatted)
{
    for (uint32_t dwOffset : {0u, 7u, 10u, 598u, 999999999u, 1000000000u, 1234567890u, 0x7FFFFFFFu}) {
        PDF_TEXT entry, expected;
        FormatXrefEntry(dwOffset, &entry);
        ASSERT_EQ(FormatPdfText(&expected, "%010d 00000 n\r\n", static_cast<int>(dwOffset)), 1);
        EXPECT_EQ(std::string(entry.szText, entry.cchText), std::string(expected.szText, expected.cchText))
            << dwOffset;
        EXPECT_EQ(entry.szText[entry.cchText], '\0');
    }
}

class PageLimitTest : public TempDirTest {
protected:
    void TearDown() override
    {
        FreePageList();
        TempDirTest::TearDown();
    }
};

// A page is refused before anything is written unless it, the page tree
// and the catalog all end at or below byte 2^31 - 1, so that the
// cross-reference table can still begin there.
TEST_F(PageLimitTest, PageMustLeaveRoomForTheFrameBelowTwoGigabytes)
{
    const IMGFILE_INFO info = ImageInfo(IMGFILE_TYPE_JPEG, 1728, 2200, 200, 200);
    PDFPAGE_INFO *pPage = NewPageEntry(&info);
    ASSERT_NE(pPage, nullptr);
    PDF_TEXT opening;
    ASSERT_EQ(FormatPdfText(&opening, "ABC"), 1);

    // 3 bytes of text, no data, 21 of stream end, 100 of content stream,
    // 188 of page object, 142 of page tree and catalog.
    const uint32_t dwLast = 0x7FFFFFFFu - (3 + 21 + 100 + 188 + 142);
    struct Case {
        uint32_t dwImageOffset;
        int nExpected;
    };
    for (const Case &c : {Case{dwLast + 1, 0}, Case{0x7FFFFFFFu, 0}, Case{dwLast, 1}}) {
        std::string path = Path("out" + std::to_string(c.dwImageOffset));
        std::string imagePath = path + ".image";
        WriteBytes(imagePath, "");
        ScopedFile pdf(FileCreateNew(path.c_str()));
        ScopedFile image(FileOpenRead(imagePath.c_str()));
        ASSERT_TRUE(pdf.IsValid() && image.IsValid());
        pPage->dwImageOffset = c.dwImageOffset;
        EXPECT_EQ(WriteImageStream(pdf.Get(), image.Get(), pPage, &opening, 0, 0, 1), c.nExpected);
        EXPECT_EQ(ReadBytes(path), c.nExpected ? "ABC\r\nendstream\r\nendobj\r\n" : "");
    }
}

} // namespace
