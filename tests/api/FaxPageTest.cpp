// FaxPageTest.cpp - fax TIFF pages through the exported calls: the image
// object's text, the strip's bytes, and refused or broken files between
// good pages.
#include <string>

#include "TestSupport.h"
#include "TiffBuilder.h"

namespace {

const IMGFILE_INFO FAX = ImageInfo(IMGFILE_TYPE_TIFF, 1728, 1143, 204, 98);

// The fax image object's text before the data, for page n.
std::string FaxOpening(int n, uint32_t dwWidth, uint32_t dwHeight, size_t cbStrip)
{
    return std::to_string(3 * n) +
           " 0 obj\r\n<<\r\n  /Type /XObject\r\n  /Subtype /Image\r\n  /Filter /CCITTFaxDecode\r\n"
           "  /Width " + std::to_string(dwWidth) + "\r\n  /Height " + std::to_string(dwHeight) +
           "\r\n  /Length " + std::to_string(cbStrip) +
           "\r\n  /BitsPerComponent 1\r\n  /ColorSpace /DeviceGray\r\n  /Decode [0 1]\r\n"
           "  /BlackIs1 true\r\n  /DecodeParms\r\n  <<\r\n    /K 0\r\n    /Columns " +
           std::to_string(dwWidth) + "\r\n  >>\r\n>>\r\nstream\r\n";
}

class FaxPageTest : public TempDirTest {
protected:
    std::string WriteTiff(const TiffFile &file, const std::string &name = "fax.tif")
    {
        std::string path = Path(name);
        WriteBytes(path, file.Build());
        return path;
    }
};

TEST_F(FaxPageTest, ImageObjectTextAndStrip)
{
    std::string strip(30000, '\x5A');
    struct Case {
        const char *pszWhy;
        int nT4Options; // -1: no T4Options entry
    };
    // T4Options 0 and 4 give the same object: no /EncodedByteAlign.
    for (const Case &c : {Case{"no T4Options", -1}, Case{"T4Options 0", 0}, Case{"T4Options 4", 4}}) {
        TiffFile file = GoodFax(strip);
        if (c.nT4Options >= 0)
            SetEntry(&file.entries, {292, TIFF_TYPE_LONG, 1, static_cast<uint32_t>(c.nT4Options)});
        std::string tiff = WriteTiff(file);
        std::string pdf = Path(std::string(c.pszWhy) + ".pdf");
        ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
        ASSERT_EQ(OrvImgPdfFileWrite(tiff.c_str(), &FAX), 1) << c.pszWhy;
        ASSERT_EQ(OrvImgPdfClose(), 1);

        std::string bytes = ReadBytes(pdf);
        std::string opening = FaxOpening(1, 1728, 1143, 30000);
        EXPECT_EQ(opening.size(), 279u);
        EXPECT_EQ(bytes.substr(10, opening.size()), opening) << c.pszWhy;
        EXPECT_EQ(bytes.substr(10 + opening.size(), 30000 + 21), strip + "\r\nendstream\r\nendobj\r\n");
        EXPECT_EQ(bytes.find("EncodedByteAlign"), std::string::npos);
        EXPECT_TRUE(QpdfCheckClean(pdf));
    }
}

TEST_F(FaxPageTest, FillOrderTwoReversesEveryByte)
{
    const std::string strip("\x01\xB4\xFF\x00\x0F\x18", 6);
    const std::string reversed("\x80\x2D\xFF\x00\xF0\x18", 6);
    struct Case {
        int nFillOrder;
        const std::string &expected;
    };
    for (const Case &c : {Case{0, strip}, Case{1, strip}, Case{2, reversed}}) {
        std::string tiff = WriteTiff(GoodFax(strip, c.nFillOrder));
        std::string before = ReadBytes(tiff);
        std::string pdf = Path("fill" + std::to_string(c.nFillOrder) + ".pdf");
        ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
        ASSERT_EQ(OrvImgPdfFileWrite(tiff.c_str(), &FAX), 1);
        ASSERT_EQ(OrvImgPdfClose(), 1);
        std::string bytes = ReadBytes(pdf);
        EXPECT_EQ(bytes.substr(10 + FaxOpening(1, 1728, 1143, 6).size(), 6), c.expected)
            << "FillOrder " << c.nFillOrder;
        EXPECT_EQ(ReadBytes(tiff), before); // the image file is never written
    }
}

TEST_F(FaxPageTest, HostSizeWinsOverTheTiffs)
{
    // The TIFF says 1728 x 120; the host's 2048 x 300 is what the PDF gets.
    std::string tiff = WriteTiff(GoodFax("abc"));
    IMGFILE_INFO info = ImageInfo(IMGFILE_TYPE_TIFF, 2048, 300, 200, 100);
    std::string pdf = Path("out.pdf");
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    ASSERT_EQ(OrvImgPdfFileWrite(tiff.c_str(), &info), 1);
    ASSERT_EQ(OrvImgPdfClose(), 1);
    std::string bytes = ReadBytes(pdf);
    EXPECT_EQ(bytes.substr(10, FaxOpening(1, 2048, 300, 3).size()), FaxOpening(1, 2048, 300, 3));
    EXPECT_NE(bytes.find("/MediaBox [0 0 737.28 216.00]"), std::string::npos);
}

TEST_F(FaxPageTest, EmptyStripMakesAnEmptyStream)
{
    std::string tiff = WriteTiff(GoodFax(""));
    std::string pdf = Path("out.pdf");
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    ASSERT_EQ(OrvImgPdfFileWrite(tiff.c_str(), &FAX), 1);
    ASSERT_EQ(OrvImgPdfClose(), 1);
    std::string bytes = ReadBytes(pdf);
    EXPECT_NE(bytes.find("/Length 0\r\n"), std::string::npos);
    EXPECT_NE(bytes.find(">>\r\nstream\r\n\r\nendstream\r\nendobj\r\n"), std::string::npos);
}

TEST_F(FaxPageTest, StripBeyondTwoGigabytesIsRefusedBeforeWriting)
{
    // /Length could not print the count, and the copy could not reach the
    // offset: both are refused before the object's text is written.
    struct Case {
        uint32_t dwOffset, dwCount;
        int nExpected;
    };
    const Case cases[] = {{0x80000000u, 0, 0}, {0x80000000u, 10, 0}, {8, 0x80000000u, 0},
                          {0x7FFFFFFFu, 0, 1}};
    std::string pdf = Path("out.pdf");
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    for (const Case &c : cases) {
        TiffFile file = GoodFax("abc");
        SetEntry(&file.entries, {273, TIFF_TYPE_LONG, 1, c.dwOffset});
        SetEntry(&file.entries, {279, TIFF_TYPE_LONG, 1, c.dwCount});
        std::string tiff = WriteTiff(file);
        std::string before = ReadBytes(pdf);
        EXPECT_EQ(OrvImgPdfFileWrite(tiff.c_str(), &FAX), c.nExpected) << c.dwOffset << "+" << c.dwCount;
        if (c.nExpected == 0) {
            EXPECT_EQ(ReadBytes(pdf), before);
        }
    }
    ASSERT_EQ(OrvImgPdfClose(), 1);
    EXPECT_TRUE(QpdfCheckClean(pdf));
}

// Real files from libtiff, with a JPEG, a refused fax and a
// broken fax between them; the failed pages leave no page behind.
TEST_F(FaxPageTest, MixedDocumentWithRefusedAndBrokenPages)
{
    // A strip that runs 10,000 bytes past the end of the file.
    TiffFile pastEnd = GoodFax(std::string(5000, '\x33'));
    SetEntry(&pastEnd.entries, {279, TIFF_TYPE_LONG, 1, 15000});
    std::string broken = WriteTiff(pastEnd, "past_end.tif");
    TiffFile g4 = GoodFax("xyz");
    SetEntry(&g4.entries, {259, TIFF_TYPE_SHORT, 1, 4});
    std::string refused = WriteTiff(g4, "g4.tif");

    IMGFILE_INFO jpeg = ImageInfo(IMGFILE_TYPE_JPEG, 64, 48, 72, 72);
    IMGFILE_INFO fax = ImageInfo(IMGFILE_TYPE_TIFF, 1728, 120, 204, 98);
    std::string pdf = Path("mixed.pdf");
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    EXPECT_EQ(OrvImgPdfFileWrite(DataPath("rgb.jpg").c_str(), &jpeg), 1);
    EXPECT_EQ(OrvImgPdfFileWrite(DataPath("fax_g3.tif").c_str(), &fax), 1);
    EXPECT_EQ(OrvImgPdfFileWrite(DataPath("fax_g3_lsb.tif").c_str(), &fax), 1);

    std::string before = ReadBytes(pdf);
    EXPECT_EQ(OrvImgPdfFileWrite(refused.c_str(), &fax), 0);
    EXPECT_EQ(ReadBytes(pdf), before); // refused before anything is written
    EXPECT_EQ(OrvImgPdfFileWrite(broken.c_str(), &fax), 0);
    // The object's text and the one whole 4,096-byte chunk before the end
    // of the file stay; nothing refers to them.
    std::string after = ReadBytes(pdf);
    ASSERT_EQ(after.size(), before.size() + FaxOpening(4, 1728, 120, 15000).size() + 4096);
    EXPECT_EQ(after.substr(before.size()), FaxOpening(4, 1728, 120, 15000) + std::string(4096, '\x33'));

    // The next pages take numbers 4 and on.
    EXPECT_EQ(OrvImgPdfFileWrite(DataPath("fax_g3_fill.tif").c_str(), &fax), 1);
    EXPECT_EQ(OrvImgPdfFileWrite(DataPath("fax_g3_fill_lsb.tif").c_str(), &fax), 1);
    EXPECT_EQ(OrvImgPdfFileWrite(DataPath("fax_g3.tif").c_str(), &fax), 1);
    EXPECT_EQ(OrvImgPdfFileWrite(DataPath("gray.jpg").c_str(), &jpeg), 1);
    ASSERT_EQ(OrvImgPdfClose(), 1);

    std::string bytes = ReadBytes(pdf);
    EXPECT_NE(bytes.find("/Count 7\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("12 0 obj\r\n<<"), std::string::npos);
    EXPECT_NE(bytes.find("/XObject <</Im7 21 0 R>>"), std::string::npos);
    EXPECT_EQ(bytes.find("/Im8"), std::string::npos);
    EXPECT_TRUE(QpdfCheckClean(pdf));
}

} // namespace
