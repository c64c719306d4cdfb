// PageCheckTest.cpp - the host's decision on what can be a page: the JPEG
// kinds PDF readers do not show, pages smaller than 1/100 inch, and the
// warning for an EXIF Orientation that is not applied.
#include <string>

#include <gtest/gtest.h>

#include "tools/decide/PageCheck.h"

namespace {

// Every frame marker: only SOF0, SOF1 and SOF2 with 8-bit samples are shown.
TEST(PageCheckTest, JpegKindsReadersDoNotShow)
{
    struct Case {
        uint8_t bMarker;
        uint8_t bPrecision;
        const char *pszWhat; // "" when shown
    };
    const Case cases[] = {
        {0xC0, 8, ""},
        {0xC1, 8, ""},
        {0xC2, 8, ""},
        {0xC3, 8, "lossless JPEG (SOF3)"},
        {0xC5, 8, "hierarchical JPEG (SOF5)"},
        {0xC6, 8, "hierarchical JPEG (SOF6)"},
        {0xC7, 8, "hierarchical, lossless JPEG (SOF7)"},
        {0xC9, 8, "arithmetic-coded JPEG (SOF9)"},
        {0xCA, 8, "arithmetic-coded JPEG (SOF10)"},
        {0xCB, 8, "lossless, arithmetic-coded JPEG (SOF11)"},
        {0xCD, 8, "hierarchical, arithmetic-coded JPEG (SOF13)"},
        {0xCE, 8, "hierarchical, arithmetic-coded JPEG (SOF14)"},
        {0xCF, 8, "hierarchical, lossless, arithmetic-coded JPEG (SOF15)"},
        {0xC1, 12, "12-bit samples"},
        {0xC2, 16, "16-bit samples"},
        {0xC3, 12, "lossless JPEG (SOF3)"},
    };
    for (const Case &c : cases) {
        std::string text = DescribeUnshownJpeg(c.bMarker, c.bPrecision);
        std::string expected = c.pszWhat[0] == '\0' ? ""
                                                    : "JPEG file: " + std::string(c.pszWhat) +
                                                          ", which PDF readers do not show; only baseline or "
                                                          "progressive JPEG with Huffman coding and 8-bit "
                                                          "samples is taken";
        EXPECT_EQ(text, expected) << std::hex << int{c.bMarker} << std::dec << " precision " << int{c.bPrecision};
    }
}

IMAGE_HEADER Jpeg(uint32_t dwWidth, uint32_t dwHeight, uint16_t wOrientation = 0)
{
    IMAGE_HEADER header{};
    header.kind = IMAGE_JPEG;
    header.dwWidth = dwWidth;
    header.dwHeight = dwHeight;
    header.bFrameMarker = 0xC0;
    header.bPrecision = 8;
    header.wOrientation = wOrientation;
    return header;
}

// A side cut to 0 hundredths of an inch is refused; 1/100 inch is a page.
TEST(PageCheckTest, PageOfLessThanAHundredthOfAnInch)
{
    struct Case {
        uint32_t dwWidth, dwHeight, dwDpi;
        bool bPage;
    };
    for (const Case &c : {Case{1, 1, 100, true}, Case{1, 1, 101, false}, Case{2, 100, 200, true},
                          Case{100, 2, 201, false}, Case{1, 1, 0, true} /* 72 dpi by default */}) {
        PAGE_PLAN plan{};
        std::string refusal;
        int bPage = PlanPage(Jpeg(c.dwWidth, c.dwHeight), c.dwDpi, c.dwDpi, &plan, &refusal);
        EXPECT_EQ(bPage, c.bPage ? 1 : 0) << c.dwWidth << " x " << c.dwHeight << " at " << c.dwDpi;
        if (!c.bPage) {
            EXPECT_EQ(refusal.rfind("the page would be smaller than 1/100 inch", 0), 0u) << refusal;
        }
    }
}

TEST(PageCheckTest, OrientationWarning)
{
    for (uint16_t wOrientation = 0; wOrientation <= 9; wOrientation++) {
        PAGE_PLAN plan{};
        std::string refusal;
        ASSERT_EQ(PlanPage(Jpeg(640, 480, wOrientation), 0, 0, &plan, &refusal), 1);
        bool bTurned = wOrientation >= 2 && wOrientation <= 8;
        EXPECT_EQ(plan.warning.find("EXIF Orientation " + std::to_string(wOrientation) + " is not applied") !=
                      std::string::npos,
                  bTurned)
            << wOrientation << ": " << plan.warning;
        // The page is the image as stored, whatever the orientation.
        EXPECT_EQ(plan.info.dwWidth, 640u);
        EXPECT_EQ(plan.info.dwHeight, 480u);
    }
}

} // namespace
