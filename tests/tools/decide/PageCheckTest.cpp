// PageCheckTest.cpp - the host's decision on what can be a page: the JPEG
// kinds PDF readers do not show, pages smaller than 1/100 inch, and the
// orientation the record asks for.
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

IMAGE_HEADER Jpeg(uint32_t dwWidth, uint32_t dwHeight)
{
    IMAGE_HEADER header{};
    header.kind = IMAGE_JPEG;
    header.dwWidth = dwWidth;
    header.dwHeight = dwHeight;
    header.bFrameMarker = 0xC0;
    header.bPrecision = 8;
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
        int bPage = PlanPage(Jpeg(c.dwWidth, c.dwHeight), c.dwDpi, c.dwDpi, false, &plan, &refusal);
        EXPECT_EQ(bPage, c.bPage ? 1 : 0) << c.dwWidth << " x " << c.dwHeight << " at " << c.dwDpi;
        if (!c.bPage) {
            EXPECT_EQ(refusal.rfind("the page would be smaller than 1/100 inch", 0), 0u) << refusal;
        }
    }
}

// The file's orientation goes into the record's type, 2 to 8 only, so that a
// file without one or with 1 gets the record it always got; a value that is
// none of the eight, or one that cannot be read, leaves the page as stored
// with a note naming the tag; --orientation=stored keeps every page as
// stored, without a note.  The record's size and densities stay the stored
// image's, whatever the turn.
TEST(PageCheckTest, OrientationGoesIntoTheRecord)
{
    struct Case {
        ORIENTATION_STATUS status;
        uint16_t wValue;
        uint16_t wExpected;
        const char *pszNote; // after "its EXIF Orientation" or "its TIFF Orientation"
    };
    const char *const AS_STORED = "; the page shows the image as stored";
    const Case cases[] = {
        {ORIENTATION_NONE, 0, 1, ""},
        {ORIENTATION_GIVEN, 1, 1, ""},
        {ORIENTATION_GIVEN, 2, 2, ""},
        {ORIENTATION_GIVEN, 3, 3, ""},
        {ORIENTATION_GIVEN, 5, 5, ""},
        {ORIENTATION_GIVEN, 6, 6, ""},
        {ORIENTATION_GIVEN, 8, 8, ""},
        {ORIENTATION_GIVEN, 0, 1, " 0 is not a valid value"},
        {ORIENTATION_GIVEN, 9, 1, " 9 is not a valid value"},
        {ORIENTATION_GIVEN, 65535, 1, " 65535 is not a valid value"},
        {ORIENTATION_UNREADABLE, 0, 1, " cannot be read"},
    };
    for (IMAGE_KIND kind : {IMAGE_JPEG, IMAGE_TIFF}) {
        uint32_t dwType = kind == IMAGE_TIFF ? IMGFILE_TYPE_TIFF_PAGE : IMGFILE_TYPE_JPEG;
        std::string tag = kind == IMAGE_TIFF ? "its TIFF Orientation" : "its EXIF Orientation";
        for (bool bStored : {false, true}) {
            for (const Case &c : cases) {
                SCOPED_TRACE("kind " + std::to_string(dwType) + (bStored ? ", stored" : "") + ", status " +
                             std::to_string(c.status) + ", value " + std::to_string(c.wValue));
                IMAGE_HEADER header = Jpeg(640, 480);
                header.kind = kind;
                header.dwXDensity = 300;
                header.dwYDensity = 150;
                header.orientation = IMAGE_ORIENTATION{c.status, c.wValue};
                PAGE_PLAN plan{};
                std::string refusal;
                ASSERT_EQ(PlanPage(header, 0, 0, bStored, &plan, &refusal), 1) << refusal;
                uint16_t wExpected = bStored ? 1 : c.wExpected;
                EXPECT_EQ(plan.wOrientation, wExpected);
                EXPECT_EQ(plan.info.dwFileType, dwType | (wExpected == 1 ? 0 : IMGFILE_ORIENTATION(wExpected)));
                EXPECT_EQ(plan.note, bStored || c.pszNote[0] == '\0' ? "" : tag + c.pszNote + AS_STORED);
                EXPECT_EQ(plan.info.dwWidth, 640u);
                EXPECT_EQ(plan.info.dwHeight, 480u);
                EXPECT_EQ(plan.info.dwXResolution, 300u);
                EXPECT_EQ(plan.info.dwYResolution, 150u);
            }
        }
    }
}

} // namespace
