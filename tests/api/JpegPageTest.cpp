// JpegPageTest.cpp - JPEG pages: the file embedded whole, and the colour
// space its frame header gives.
#include <string>

#include "TestSupport.h"

namespace {

// Writes JPEG files as kind 1 pages, with size and density from the record, and compares the image
// object in the PDF with one built here byte by byte. OnePage makes the document and ImageObject
// the text expected right after the 10-byte PDF header. A file whose headers cannot be used still
// gets its page, with DeviceRGB as the colour space; the one refusal tested here is for size.
// OnePage reuses one output name, so tests that loop replace the temporary directory after each
// case.
class JpegPageTest : public TempDirTest {
protected:
    // Makes a one-page document of jpeg and returns its bytes; bReal: the
    // file is a real JPEG, which qpdf can decode.
    std::string OnePage(const std::string &jpeg, bool bReal)
    {
        std::string pdf = Path("out.pdf");
        // The record's 64 x 48 goes into the dictionary whatever the file holds: even an empty
        // file gets these numbers.
        IMGFILE_INFO info = ImageInfo(IMGFILE_TYPE_JPEG, 64, 48, 72, 72);
        EXPECT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
        EXPECT_EQ(OrvImgPdfFileWrite(jpeg.c_str(), &info), 1);
        EXPECT_EQ(OrvImgPdfClose(), 1);
        EXPECT_TRUE(bReal ? QpdfCheckClean(pdf) : QpdfCheckStructure(pdf));
        return ReadBytes(pdf);
    }
};

// The image object of page 1, with the colour lines given.
std::string ImageObject(const std::string &data, const std::string &colorLines)
{
    // The order of the entries and the line ends are part of the expectation. The line break
    // before endstream is not counted in /Length.
    return "3 0 obj\r\n<<\r\n  /Type /XObject\r\n  /Subtype /Image\r\n  /Filter /DCTDecode\r\n"
           "  /Width 64\r\n  /Height 48\r\n  /Length " +
           std::to_string(data.size()) + "\r\n  /BitsPerComponent 8\r\n" + colorLines +
           ">>\r\nstream\r\n" + data + "\r\nendstream\r\nendobj\r\n";
}

const std::string RGB = "  /ColorSpace /DeviceRGB\r\n";
const std::string GRAY = "  /ColorSpace /DeviceGray\r\n";
const std::string CMYK = "  /ColorSpace /DeviceCMYK\r\n";
// Built from CMYK, so it has to stay below it: constants in one file are initialised in order. The
// /Decode array inverts all four inks.
const std::string ADOBE_CMYK = CMYK + "  /Decode [1 0 1 0 1 0 1 0]\r\n";

TEST_F(JpegPageTest, ColourSpaceComesFromTheFrameHeader)
{
    struct Case {
        const char *pszFile;
        const std::string &colorLines;
    };
    const Case cases[] = {
        {"rgb.jpg", RGB},
        {"gray.jpg", GRAY},
        {"cmyk_adobe.jpg", ADOBE_CMYK},
    };
    for (const Case &c : cases) {
        std::string jpeg = ReadBytes(DataPath(c.pszFile));
        ASSERT_FALSE(jpeg.empty()) << c.pszFile;
        std::string bytes = OnePage(DataPath(c.pszFile), true);
        // Offset 10 is the end of "%PDF-1.3" and its line break, so this also checks that the
        // image is the first object in the file.
        EXPECT_EQ(bytes.substr(10, ImageObject(jpeg, c.colorLines).size()),
                  ImageObject(jpeg, c.colorLines))
            << c.pszFile;
        RemoveTree(m_dir);
        m_dir = MakeTempDir();
    }
}

// Made-up marker sequences: what the walk makes of each.
TEST_F(JpegPageTest, MarkerWalkCases)
{
    // The length stays 11 whatever count is passed, so Frame('\xC0', 4) names four components but
    // describes one. The CMYK cases expect DeviceCMYK all the same: here the count alone decides.
    auto Frame = [](char cMarker, char cComponents) {
        // SOFn of length 11 (8 header bytes and one component of 3 bytes).
        return std::string("\xFF", 1) + cMarker + std::string("\x00\x0B\x08\x00\x30\x00\x40", 7) +
               cComponents + std::string("\x01\x11\x00", 3);
    };
    const std::string SOI("\xFF\xD8", 2);
    const std::string ADOBE = std::string("\xFF\xEE\x00\x0E", 4) + "Adobe" + std::string(7, '\0');
    const std::string APP0 = std::string("\xFF\xE0\x00\x10", 4) + "JFIF" + std::string(10, '\0');
    struct Case {
        const char *pszWhy;
        std::string bytes;
        const std::string &colorLines;
    };
    // RGB is the answer wherever the walk gives up or finds a count other than 1 or 4. The short
    // frame header has a length of 6 and ends inside the width, so its count is missing. A stray
    // byte between segments ends this walk, although a good frame header follows. C4 lies among
    // the frame markers' numbers and must be skipped by its length, 11, to reach the gray frame
    // behind it.
    const Case cases[] = {
        {"no SOI", Frame('\xC0', 1), RGB},
        {"empty file", "", RGB},
        {"SOI then EOI: no frame header", SOI + std::string("\xFF\xD9", 2), RGB},
        {"scan before a frame header", SOI + std::string("\xFF\xDA\x00\x02", 4) + Frame('\xC0', 1), RGB},
        {"baseline gray", SOI + APP0 + Frame('\xC0', 1), GRAY},
        {"progressive gray", SOI + Frame('\xC2', 1), GRAY},
        {"fill bytes and a restart marker before the frame", SOI + std::string("\xFF\xFF\xFF\xD3", 4) + Frame('\xC1', 1), GRAY},
        {"DHT (C4) is no frame header", SOI + std::string("\xFF\xC4\x00\x0B", 4) + std::string(6, '\0') + std::string("\x01\x00\x00", 3) + Frame('\xC0', 1), GRAY},
        {"CMYK without Adobe", SOI + Frame('\xC0', 4), CMYK},
        {"CMYK after Adobe", SOI + ADOBE + Frame('\xC0', 4), ADOBE_CMYK},
        {"gray after Adobe", SOI + ADOBE + Frame('\xC0', 1), GRAY},
        {"two components", SOI + Frame('\xC0', 2), RGB},
        {"length below 2", SOI + std::string("\xFF\xE1\x00\x01", 4) + Frame('\xC0', 1), RGB},
        {"frame header too short", SOI + std::string("\xFF\xC0\x00\x06\x08\x00\x30\x00", 8) + std::string("\x01\x01\x11\x00", 4), RGB},
        {"not a marker where one is due", SOI + std::string("\x00\xFF\xC0", 3) + Frame('\xC0', 1), RGB},
        {"file ends inside a segment", SOI + std::string("\xFF\xE1\x10\x00", 4) + "xyz", RGB},
    };
    for (const Case &c : cases) {
        // Made inside the loop, because m_dir is a new directory in each round.
        std::string jpeg = Path("made.jpg");
        WriteBytes(jpeg, c.bytes);
        std::string bytes = OnePage(jpeg, false);
        EXPECT_EQ(bytes.substr(10, ImageObject(c.bytes, c.colorLines).size()),
                  ImageObject(c.bytes, c.colorLines))
            << c.pszWhy;
        RemoveTree(m_dir);
        m_dir = MakeTempDir();
    }
}

TEST_F(JpegPageTest, FrameHeaderFarIntoTheFileIsFound)
{
    // A 200 KB APP2 run before the frame header: the walk skips the
    // segments by seeking.
    std::string bytes("\xFF\xD8", 2);
    // FF FF is the largest length a segment can have: 65535, which is 2 for itself and 0xFFFD of
    // payload. Four of them put the frame header at offset 262150.
    for (int i = 0; i < 4; i++)
        bytes += std::string("\xFF\xE2\xFF\xFF", 4) + std::string(0xFFFD, static_cast<char>(i));
    // One component, so the result is gray. Had the walk stopped early, the object would say
    // DeviceRGB and the comparison would fail.
    bytes += std::string("\xFF\xC0\x00\x0B\x08\x00\x30\x00\x40\x01\x01\x11\x00", 13);
    std::string jpeg = Path("long.jpg");
    WriteBytes(jpeg, bytes);
    std::string pdf = OnePage(jpeg, false);
    EXPECT_EQ(pdf.substr(10, ImageObject(bytes, GRAY).size()), ImageObject(bytes, GRAY));
}

TEST_F(JpegPageTest, EmptyFileMakesAnEmptyStream)
{
    std::string jpeg = Path("empty.jpg");
    WriteBytes(jpeg, "");
    std::string bytes = OnePage(jpeg, false);
    EXPECT_NE(bytes.find("/Length 0\r\n"), std::string::npos);
    // The two line breaks in a row belong to the stream and endstream keywords, with no data
    // between them.
    EXPECT_NE(bytes.find("stream\r\n\r\nendstream\r\nendobj\r\n"), std::string::npos);
}

TEST_F(JpegPageTest, JpegOfTwoGigabytesIsRefused)
{
    // A sparse file: its size is what counts, /Length could not print it.
    std::string jpeg = Path("huge.jpg");
    WriteBytes(jpeg, "");
    // 0x80000000 is 2147483648, one more than a signed 32-bit number can hold. truncate() extends
    // the file without writing the data, so the test stays quick where the file system supports
    // sparse files.
    ASSERT_EQ(truncate(jpeg.c_str(), 0x80000000LL), 0);
    std::string pdf = Path("out.pdf");
    IMGFILE_INFO info = ImageInfo(IMGFILE_TYPE_JPEG, 64, 48, 72, 72);
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    EXPECT_EQ(OrvImgPdfFileWrite(jpeg.c_str(), &info), 0);
    EXPECT_EQ(ReadBytes(pdf), "%PDF-1.3\r\n");
    // The same document takes a good page after the refusal, and the qpdf check below shows that
    // the refused file left nothing behind.
    EXPECT_EQ(OrvImgPdfFileWrite(DataPath("rgb.jpg").c_str(), &info), 1);
    ASSERT_EQ(OrvImgPdfClose(), 1);
    EXPECT_TRUE(QpdfCheckClean(pdf));
}

} // namespace
