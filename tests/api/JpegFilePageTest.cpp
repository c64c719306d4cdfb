// JpegFilePageTest.cpp - JPEG pages described by their own headers
// (IMGFILE_TYPE_JPEG_FILE): the size from the frame header, the density
// from JFIF or else from EXIF, kind 1's image object, and the JPEG files
// that PDF readers cannot show refused without a byte written.
#include <string>

#include "PageText.h"
#include "TestSupport.h"

namespace {

// Builds JPEG files in memory or from sample files, writes each as a PDF page whose size and
// density come from the JPEG's own headers, and reads the PDF back to check the image object and
// the page box. The byte builders put together marker sequences, and OnePage turns one file into a
// document of its own, returning "" for a refusal. Page boxes are in points: pixels * 72 / dpi,
// with the record's non-zero numbers taken before the file's. The refusal test keeps one document
// open instead, so that it can show the bytes on disk unchanged after each refused file.
const uint32_t KIND = IMGFILE_TYPE_JPEG_FILE;
// Zeros in the record leave size and density to the file. Cases that set some of the numbers build
// their own record.
const IMGFILE_INFO FROM_FILE = ImageInfo(KIND, 0, 0, 0, 0);

// One marker segment: 0xFF, the marker, a big-endian length, then the payload. The length counts
// its own two bytes but not the marker, so a three-component frame header with 15 bytes of payload
// gets 17, stored as 00 11. The payload must stay below 65534 bytes, or the length no longer fits
// its two bytes.
std::string Segment(uint8_t bMarker, const std::string &data)
{
    size_t cb = data.size() + 2;
    return std::string{'\xFF', static_cast<char>(bMarker), static_cast<char>(cb >> 8), static_cast<char>(cb & 0xFF)} + data;
}

// A frame header: precision, height, width and the components, three
// bytes each.
std::string Frame(uint8_t bMarker, uint32_t dwHeight, uint32_t dwWidth, uint8_t cComponents = 3, uint8_t bPrecision = 8)
{
    // Height comes before width here, as it does in the parameters; callers pass 480, 640 for an
    // image 640 wide. The casts keep the low byte of each number.
    std::string data{static_cast<char>(bPrecision), static_cast<char>(dwHeight >> 8), static_cast<char>(dwHeight),
                     static_cast<char>(dwWidth >> 8), static_cast<char>(dwWidth), static_cast<char>(cComponents)};
    // Three bytes for each component keep the segment's length in step with the count. Cases that
    // need the two to disagree write their bytes out by hand.
    for (uint8_t i = 0; i < cComponents; i++)
        data += std::string{static_cast<char>(i + 1), '\x11', '\0'};
    return Segment(bMarker, data);
}

// Units 1 is dots per inch, 2 dots per centimetre, and 0 makes the two numbers an aspect ratio
// only. The last two bytes say that there is no thumbnail.
std::string Jfif(uint8_t bUnits, uint32_t dwX, uint32_t dwY)
{
    // The explicit length 7 keeps the zero byte after "JFIF" and the version bytes behind it;
    // without it the string would end at the zero.
    return Segment(0xE0, std::string("JFIF\0\x01\x02", 7) +
                             std::string{static_cast<char>(bUnits), static_cast<char>(dwX >> 8), static_cast<char>(dwX),
                                         static_cast<char>(dwY >> 8), static_cast<char>(dwY), 0, 0});
}

const std::string SOI("\xFF\xD8", 2);
// The scan data is plain text, so these files hold headers that can be walked but no picture that
// can be decoded. That is why their pages are checked with bReal false.
const std::string SOS = Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6)) + "scan data" + "\xFF\xD9";

class JpegFilePageTest : public TempDirTest {
protected:
    // One page of the file in a document of its own: the document's bytes,
    // or "" when the page was refused (and then nothing of it was written).
    std::string OnePage(const std::string &jpeg, const IMGFILE_INFO &info, bool bReal)
    {
        // The counter gives each document a new name, so a test can make several and compare them,
        // as the comparison with kind 1 does.
        std::string pdf = Path("out" + std::to_string(m_cDocuments++) + ".pdf");
        EXPECT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
        if (OrvImgPdfFileWrite(jpeg.c_str(), &info) != 1) {
            // Opening the document has already put these 10 bytes on disk. More than that after a
            // refusal would mean that part of the page was written before the file was turned
            // down.
            EXPECT_EQ(ReadBytes(pdf), "%PDF-1.3\r\n");
            OrvImgPdfClose();
            return "";
        }
        EXPECT_EQ(OrvImgPdfClose(), 1);
        // Decoding the streams makes sense for real JPEGs only; for made-up ones the structure of
        // the PDF is checked.
        EXPECT_TRUE(bReal ? QpdfCheckClean(pdf) : QpdfCheckStructure(pdf));
        return ReadBytes(pdf);
    }

    int m_cDocuments = 0;
};

// Real files: the image object is kind 1's given the same numbers, byte for
// byte, colour space and all; the page is exact at the file's density.
TEST_F(JpegFilePageTest, RealFilesAreKindOnesImages)
{
    for (const char *pszFile : {"rgb.jpg", "gray.jpg", "cmyk_adobe.jpg"}) {
        SCOPED_TRACE(pszFile);
        std::string jpeg = DataPath(pszFile);
        std::string kind4 = OnePage(jpeg, FROM_FILE, true);
        // Kind 1 is given the numbers that the other kind has to find by itself: 64 x 48 pixels at
        // 72 dpi.
        std::string kind1 = OnePage(jpeg, ImageInfo(IMGFILE_TYPE_JPEG, 64, 48, 72, 72), true);
        ASSERT_FALSE(kind4.empty());
        // Object 3 is the image in both documents, so comparing its whole text covers the
        // dictionary and the stream together.
        EXPECT_EQ(ObjectText(kind4, 3), ObjectText(kind1, 3));
        EXPECT_EQ(ImageData(kind4, 1), ReadBytes(jpeg));
        EXPECT_EQ(MediaBox(kind4, 1), "[0 0 64.00 48.00]"); // ImageMagick's JFIF: 72 dpi
    }
}

// Made-up marker sequences that readers show: what the page takes from
// each.
TEST_F(JpegFilePageTest, SizeColourAndDensityFromTheHeaders)
{
    // The colour lines run up to the closing >> so that an extra entry, such as a /Decode on an
    // RGB image, makes the search fail.
    const std::string RGB = "/ColorSpace /DeviceRGB\r\n>>", GRAY = "/ColorSpace /DeviceGray\r\n>>";
    const std::string ADOBE_CMYK = "/ColorSpace /DeviceCMYK\r\n  /Decode [1 0 1 0 1 0 1 0]\r\n>>";
    // The explicit length 12 keeps the zero bytes inside the payload.
    const std::string ADOBE = Segment(0xEE, std::string("Adobe\0\x64\0\0\0\0\x02", 12));
    struct Case {
        const char *pszWhy;
        std::string bytes;
        IMGFILE_INFO info;
        const char *pszSize; // "/Width W\r\n  /Height H"
        // A reference to one of the strings above, which must therefore outlive the table.
        const std::string &colorLines;
        const char *pszBox;
    };
    // Boxes follow from pixels * 72 / dpi: 640 at 150 dpi gives 307.20. 59 per cm is 149.86 dpi
    // and counts as 150, since unrounded it would give 307.49. In the stray bytes case, substr(1)
    // drops the segment's own 0xFF because the last fill byte serves as one. The Adobe segment
    // behind the frame shows that the walk goes on after the size is known, while a second frame
    // header with zero sizes must not replace the first.
    const Case cases[] = {
        {"baseline, no JFIF: 72 dpi", SOI + Frame(0xC0, 480, 640) + SOS, FROM_FILE, "640\r\n  /Height 480", RGB, "[0 0 640.00 480.00]"},
        {"JFIF 150 dpi", SOI + Jfif(1, 150, 150) + Frame(0xC0, 480, 640) + SOS, FROM_FILE, "640\r\n  /Height 480", RGB, "[0 0 307.20 230.40]"},
        {"JFIF 59 per cm: 150 dpi", SOI + Jfif(2, 59, 59) + Frame(0xC0, 480, 640) + SOS, FROM_FILE, "640\r\n  /Height 480", RGB, "[0 0 307.20 230.40]"},
        {"JFIF 300 x 150 dpi", SOI + Jfif(1, 300, 150) + Frame(0xC0, 480, 640) + SOS, FROM_FILE, "640\r\n  /Height 480", RGB, "[0 0 153.60 230.40]"},
        {"JFIF units 0, an aspect ratio: 72 dpi", SOI + Jfif(0, 1, 1) + Frame(0xC0, 480, 640) + SOS, FROM_FILE, "640\r\n  /Height 480", RGB, "[0 0 640.00 480.00]"},
        {"the record's resolutions win", SOI + Jfif(1, 150, 150) + Frame(0xC0, 480, 640) + SOS, ImageInfo(KIND, 0, 0, 96, 0), "640\r\n  /Height 480", RGB, "[0 0 480.00 230.40]"},
        {"the record's size, the file's", SOI + Frame(0xC0, 480, 640) + SOS, ImageInfo(KIND, 640, 480, 0, 0), "640\r\n  /Height 480", RGB, "[0 0 640.00 480.00]"},
        {"extended, grey", SOI + Frame(0xC1, 10, 20, 1) + SOS, FROM_FILE, "20\r\n  /Height 10", GRAY, "[0 0 20.00 10.00]"},
        {"progressive, grey", SOI + Frame(0xC2, 10, 20, 1) + SOS, FROM_FILE, "20\r\n  /Height 10", GRAY, "[0 0 20.00 10.00]"},
        {"Adobe CMYK, the segment after the frame", SOI + Frame(0xC0, 10, 20, 4) + ADOBE + SOS, FROM_FILE, "20\r\n  /Height 10", ADOBE_CMYK, "[0 0 20.00 10.00]"},
        {"stray bytes and fill bytes between segments", SOI + "junk" + std::string("\xFF\xFF\xFF", 3) + Jfif(1, 144, 144).substr(1) + std::string(2, '\0') + Frame(0xC0, 10, 20) + SOS, FROM_FILE, "20\r\n  /Height 10", RGB, "[0 0 10.00 5.00]"},
        {"restart markers and a stuffed byte stand alone", SOI + std::string("\xFF\xD0\xFF\x00\xFF\x01", 6) + Frame(0xC0, 10, 20) + SOS, FROM_FILE, "20\r\n  /Height 10", RGB, "[0 0 20.00 10.00]"},
        {"the first frame header counts", SOI + Frame(0xC0, 10, 20) + Frame(0xC3, 0, 0) + SOS, FROM_FILE, "20\r\n  /Height 10", RGB, "[0 0 20.00 10.00]"},
        {"the file ends after the frame header", SOI + Frame(0xC0, 10, 20) + std::string("\xFF\xC4\x01\x00", 4), FROM_FILE, "20\r\n  /Height 10", RGB, "[0 0 20.00 10.00]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszWhy);
        std::string jpeg = Path("made.jpg");
        WriteBytes(jpeg, c.bytes);
        std::string pdf = OnePage(jpeg, c.info, false);
        ASSERT_FALSE(pdf.empty());
        std::string dictionary = ImageDictionary(pdf, 1);
        // /Length is the size of the whole file, stray bytes and scan included: the JPEG is
        // embedded as it is, not cut down to its segments.
        EXPECT_NE(dictionary.find("  /Width " + std::string(c.pszSize) + "\r\n  /Length " +
                                  std::to_string(c.bytes.size()) + "\r\n"), std::string::npos) << dictionary;
        EXPECT_NE(dictionary.find("  /BitsPerComponent 8\r\n  " + c.colorLines), std::string::npos) << dictionary;
        EXPECT_EQ(ImageData(pdf, 1), c.bytes);
        EXPECT_EQ(MediaBox(pdf, 1), c.pszBox);
    }
}

// Without a JFIF density, the density of the EXIF block's first directory,
// in files ExifTool writes (big-endian unless asked otherwise): inch or
// centimetre, one axis for both, none for ResolutionUnit 1, the record's
// numbers first; a damaged EXIF block gives none and the page goes in at
// 72 dpi.  tests/data/rgb.jpg's JFIF segment gives an aspect ratio only.
TEST_F(JpegFilePageTest, DensityFromExifWhenJfifGivesNone)
{
    // The EXIF block's TIFF structure starts after "Exif" and two 0 bytes:
    // its byte order mark, and four bytes on the first directory's offset.
    auto damageHeader = [](std::string *pBytes) { (*pBytes)[pBytes->find(std::string("Exif\0\0", 6)) + 6] = 'X'; };
    // The offset field lies 10 bytes on: 6 for the identifier, 2 for the byte order mark and 2 for
    // the TIFF number. Read big-endian, the new value is 65536, more than a segment can hold. In a
    // little-endian block the same bytes would mean 256, which could lie inside it.
    auto directoryAfterBlock = [](std::string *pBytes) {
        pBytes->replace(pBytes->find(std::string("Exif\0\0", 6)) + 10, 4, std::string("\x00\x01\x00\x00", 4));
    };
    struct Case {
        const char *pszWhy;
        const char *pszExiftool;
        // A plain function pointer is enough, as the lambdas capture nothing; nullptr leaves the
        // file as ExifTool wrote it.
        void (*pfnDamage)(std::string *);
        IMGFILE_INFO info;
        const char *pszBox;
    };
    // The image is 64 x 48, so 100 x 50 dpi gives 46.08 x 69.12 points. 40 per cm is 101.6 dpi,
    // rounded to 102, and 64 * 72 / 102 = 45.18. In the case with the record's resolution, 144
    // covers the x axis only and y still comes from EXIF: 48 * 72 / 50 = 69.12.
    const Case cases[] = {
        {"EXIF alone, inches", "-JFIF:all= -IFD0:XResolution=100 -IFD0:YResolution=50 -IFD0:ResolutionUnit=inches", nullptr, FROM_FILE, "[0 0 46.08 69.12]"},
        {"little-endian, centimetres: 102 dpi", "-ExifByteOrder=II -IFD0:XResolution=40 -IFD0:YResolution=40 -IFD0:ResolutionUnit=cm", nullptr, FROM_FILE, "[0 0 45.18 33.88]"},
        {"JFIF's aspect ratio gives no density", "-IFD0:XResolution=300 -IFD0:YResolution=300 -IFD0:ResolutionUnit=inches", nullptr, FROM_FILE, "[0 0 15.36 11.52]"},
        {"JFIF's density first", "-JFIF:ResolutionUnit=inches -JFIF:XResolution=150 -JFIF:YResolution=150 -IFD0:XResolution=300 -IFD0:YResolution=300", nullptr, FROM_FILE, "[0 0 30.72 23.04]"},
        {"YResolution 0: the other axis for both", "-IFD0:XResolution=96 -IFD0:YResolution=0 -IFD0:ResolutionUnit=inches", nullptr, FROM_FILE, "[0 0 48.00 36.00]"},
        {"ResolutionUnit none", "-IFD0:XResolution=300 -IFD0:YResolution=300 -IFD0:ResolutionUnit=None", nullptr, FROM_FILE, "[0 0 64.00 48.00]"},
        {"the record's resolution first", "-IFD0:XResolution=100 -IFD0:YResolution=50 -IFD0:ResolutionUnit=inches", nullptr, ImageInfo(KIND, 0, 0, 144, 0), "[0 0 32.00 69.12]"},
        {"a damaged TIFF header", "-IFD0:XResolution=100 -IFD0:YResolution=50 -IFD0:ResolutionUnit=inches", damageHeader, FROM_FILE, "[0 0 64.00 48.00]"},
        {"a directory past the block", "-IFD0:XResolution=100 -IFD0:YResolution=50 -IFD0:ResolutionUnit=inches", directoryAfterBlock, FROM_FILE, "[0 0 64.00 48.00]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszWhy);
        std::string jpeg = Path("exif" + std::to_string(m_cDocuments) + ".jpg");
        // ExifTool edits a copy, so the sample file stays as it is for the other tests.
        WriteBytes(jpeg, ReadBytes(DataPath("rgb.jpg")));
        ASSERT_EQ(RunCommand(std::string("exiftool -q -q -overwrite_original ") + c.pszExiftool + " '" + jpeg + "'"), 0);
        std::string bytes = ReadBytes(jpeg);
        // The damage functions add to the result of find() unchecked: from npos, 6 more would wrap
        // round to index 5. A file without the block would also pass the cases that expect 72 dpi
        // for the wrong reason.
        ASSERT_NE(bytes.find(std::string("Exif\0\0", 6)), std::string::npos);
        if (c.pfnDamage != nullptr) {
            c.pfnDamage(&bytes);
            WriteBytes(jpeg, bytes);
        }
        std::string pdf = OnePage(jpeg, c.info, true);
        ASSERT_FALSE(pdf.empty());
        EXPECT_EQ(MediaBox(pdf, 1), c.pszBox);
        // The metadata is embedded along with the picture; reading the density changes nothing in
        // the file's bytes.
        EXPECT_EQ(ImageData(pdf, 1), bytes);
    }
}

// JPEG files that PDF readers do not show, files that are no JPEG, and
// numbers the file contradicts: refused between good pages, with nothing
// written.
TEST_F(JpegFilePageTest, RefusedFilesWriteNothing)
{
    const std::string frame = Frame(0xC0, 10, 20);
    struct Case {
        const char *pszWhy;
        std::string bytes;
        IMGFILE_INFO info;
    };
    // The short frame header names 3 components, which need 6 + 9 bytes of payload, but has 9. The
    // cut one keeps 10 of its 19 bytes, enough for the size and the count but not for the
    // component entries. A segment length includes its own two bytes, so 1 is impossible. At 5000
    // dpi, 20 x 10 pixels make 0.004 x 0.002 inch.
    const Case cases[] = {
        {"lossless (SOF3)", SOI + Frame(0xC3, 10, 20) + SOS, FROM_FILE},
        {"hierarchical (SOF5)", SOI + Frame(0xC5, 10, 20) + SOS, FROM_FILE},
        {"hierarchical progressive (SOF6)", SOI + Frame(0xC6, 10, 20) + SOS, FROM_FILE},
        {"arithmetic (SOF9)", SOI + Frame(0xC9, 10, 20) + SOS, FROM_FILE},
        {"arithmetic progressive (SOF10)", SOI + Frame(0xCA, 10, 20) + SOS, FROM_FILE},
        {"12-bit samples (SOF1)", SOI + Frame(0xC1, 10, 20, 3, 12) + SOS, FROM_FILE},
        {"12-bit samples (SOF0)", SOI + Frame(0xC0, 10, 20, 3, 12) + SOS, FROM_FILE},
        {"height 0: a DNL segment gives it", SOI + Frame(0xC0, 0, 20) + SOS, FROM_FILE},
        {"width 0", SOI + Frame(0xC0, 10, 0) + SOS, FROM_FILE},
        {"two components", SOI + Frame(0xC0, 10, 20, 2) + SOS, FROM_FILE},
        {"a frame header too short for its components", SOI + Segment(0xC0, std::string("\x08\x00\x0A\x00\x14\x03\x01\x11\x00", 9)) + SOS, FROM_FILE},
        {"a frame header of 5 bytes", SOI + Segment(0xC0, std::string("\x08\x00\x0A\x00\x14", 5)) + SOS, FROM_FILE},
        {"a PNG file", ReadBytes(DataPath("rgb8_pil.png")), FROM_FILE},
        {"an empty file", "", FROM_FILE},
        {"no SOI", frame + SOS, FROM_FILE},
        {"SOI alone", SOI, FROM_FILE},
        {"the scan before a frame header", SOI + SOS + frame, FROM_FILE},
        {"EOI before a frame header", SOI + std::string("\xFF\xD9", 2) + frame, FROM_FILE},
        {"a segment length below 2", SOI + std::string("\xFF\xE1\x00\x01", 4) + frame + SOS, FROM_FILE},
        {"the frame header runs past the end of the file", SOI + frame.substr(0, 10), FROM_FILE},
        {"width not the file's", SOI + frame + SOS, ImageInfo(KIND, 21, 0, 0, 0)},
        {"height not the file's", SOI + frame + SOS, ImageInfo(KIND, 20, 11, 0, 0)},
        {"smaller than 1/100 inch", SOI + frame + SOS, ImageInfo(KIND, 0, 0, 5000, 5000)},
    };
    std::string good = DataPath("rgb.jpg");
    std::string pdf = Path("out.pdf");
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    ASSERT_EQ(OrvImgPdfFileWrite(good.c_str(), &FROM_FILE), 1);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        const Case &c = cases[i];
        std::string jpeg = Path("refused" + std::to_string(i) + ".jpg");
        WriteBytes(jpeg, c.bytes);
        // Taken afresh for each case, so that one failure does not make the later comparisons fail
        // as well.
        std::string before = ReadBytes(pdf);
        EXPECT_EQ(OrvImgPdfFileWrite(jpeg.c_str(), &c.info), 0) << c.pszWhy;
        EXPECT_EQ(ReadBytes(pdf), before) << c.pszWhy << ": bytes were written";
    }
    // A good page after the refusals shows that the document is still open and usable.
    ASSERT_EQ(OrvImgPdfFileWrite(good.c_str(), &FROM_FILE), 1);
    ASSERT_EQ(OrvImgPdfClose(), 1);
    EXPECT_TRUE(QpdfCheckClean(pdf));
    // The line end in the search text keeps /Type /Pages from being counted.
    EXPECT_EQ(CountOf(ReadBytes(pdf), "/Type /Page\r\n"), 2u);
}

} // namespace
