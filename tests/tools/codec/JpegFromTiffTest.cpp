// JpegFromTiffTest.cpp - JPEG-in-TIFF pages written out as JPEG files
// (tools/codec/JpegFromTiff.h): djpeg decodes them exactly as libtiff
// decodes the pages; in a PDF (kind 1) poppler, MuPDF and Ghostscript show
// their colours as libtiff does, which MuPDF and Ghostscript do not for an
// RGB page without the Adobe segment; and damaged tables and strips.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "CodecFixtures.h"
#include "TestSupport.h"
#include "tools/codec/JpegFromTiff.h"

namespace {

// Pages are written as JPEG-in-TIFF, turned into JPEG files and compared with what libtiff decodes
// from the same page. LocatePage finds the tables and the strip in the TIFF, WriteJpeg passes
// those positions to the code under test, and an outside program decodes or renders the result.
// ReadPnm brings that program's output back as a RASTER, compared exactly for djpeg and by
// MeanDifference for PDF readers. The last test needs no TIFF: it lays tables and strip out in
// memory and checks the reason, the return value and whether a file was left.
class JpegFromTiffTest : public TempDirTest {};

// A binary PGM or PPM file's samples.
RASTER ReadPnm(const std::string &path)
{
    RASTER raster;
    std::string file = ReadBytes(path);
    size_t i = 0;
    std::vector<uint32_t> adwFields;
    std::string magic = file.substr(0, 2);
    i = 2;
    // Collects width, height and the maximum value, which may be parted by white space and
    // comments. A comment without a line end sets i to npos, which ends the loop too.
    while (adwFields.size() < 3 && i < file.size()) {
        if (std::isspace(static_cast<unsigned char>(file[i]))) {
            i++;
        } else if (file[i] == '#') {
            i = file.find('\n', i);
        } else {
            size_t iEnd = i;
            while (iEnd < file.size() && std::isdigit(static_cast<unsigned char>(file[iEnd])))
                iEnd++;
            adwFields.push_back(static_cast<uint32_t>(std::stoul(file.substr(i, iEnd - i))));
            i = iEnd;
        }
    }
    EXPECT_TRUE(magic == "P5" || magic == "P6") << path;
    // A header cut short gives an empty raster, which MeanDifference counts as wholly different.
    if (adwFields.size() < 3)
        return raster;
    raster.dwWidth = adwFields[0];
    raster.dwHeight = adwFields[1];
    raster.cSamples = magic == "P6" ? 3 : 1;
    raster.cbRow = size_t{raster.dwWidth} * raster.cSamples;
    // After the third number i stands on the one white-space byte that ends the header. In "P5\n53
    // 40\n255\n" that is index 12, so samples start at 13. Skipping more white space would eat
    // samples that happen to have such values.
    raster.abPixels.assign(file.begin() + static_cast<std::ptrdiff_t>(i + 1), file.end());
    // Holds for one byte a sample and no row padding. The raster's dwBits is left for the caller
    // to set.
    EXPECT_EQ(raster.abPixels.size(), raster.cbRow * raster.dwHeight) << path;
    return raster;
}

// The mean absolute difference of the samples: 10, 20 against 13, 19 gives (3 + 1) / 2 = 2.0,
// which already misses a limit of less than 2.0.
double MeanDifference(const RASTER &a, const RASTER &b)
{
    // Rasters of different size cannot be paired sample by sample, so they get a value far above
    // the limit for a match.
    if (a.abPixels.size() != b.abPixels.size() || a.abPixels.empty())
        return 1e9;
    double dSum = 0;
    for (size_t i = 0; i < a.abPixels.size(); i++)
        dSum += std::abs(static_cast<int>(a.abPixels[i]) - static_cast<int>(b.abPixels[i]));
    return dSum / static_cast<double>(a.abPixels.size());
}

// Where the page's JPEGTables value and strip lie, as libtiff reads them.
JPEG_IN_TIFF LocatePage(const std::string &path)
{
    JPEG_IN_TIFF page{};
    std::unique_ptr<TIFF, void (*)(TIFF *)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
    EXPECT_TRUE(tiff);
    uint32_t cbTables = 0;
    void *pTables = nullptr;
    // libtiff hands out a pointer into its own memory, valid only while the file is open, so the
    // tables are copied below before the handle goes.
    EXPECT_EQ(TIFFGetField(tiff.get(), TIFFTAG_JPEGTABLES, &cbTables, &pTables), 1);
    uint16_t wPhotometric = 0, wSamples = 0;
    TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &wPhotometric);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &wSamples);
    std::string tables(static_cast<const char *>(pTables), cbTables);
    // libtiff gives the value of the tag but not its place, so the place is found by searching the
    // file for the same bytes. The first match is taken.
    page.ibTables = ReadBytes(path).find(tables);
    page.cbTables = cbTables;
    // Only strip 0 is located, so the page has to be written as a single strip.
    page.ibStrip = TIFFGetStrileOffset(tiff.get(), 0);
    page.cbStrip = TIFFGetStrileByteCount(tiff.get(), 0);
    page.dwPhotometric = wPhotometric;
    page.cSamples = wSamples;
    return page;
}

// Returns the reason alone, empty on success, so that callers can compare it with "" and see the
// text when it fails. A source that does not open gives its problem the same way.
std::string WriteJpeg(const std::string &tiffPath, const std::string &jpegPath, const JPEG_IN_TIFF &page)
{
    BYTE_SOURCE source;
    std::string problem;
    if (!OpenFileSource(tiffPath.c_str(), &source, &problem))
        return problem;
    std::string reason;
    // The file is made new: a file of the name written before goes first.
    std::remove(jpegPath.c_str());
    WriteJpegFromTiff(&source, page, jpegPath.c_str(), &reason);
    return reason;
}

struct PAGE {
    const char *pszName;
    RASTER raster;
    bool bRgb; // RGB samples coded, not YCbCr
};

// Three samples are always written with photometric 2 and one with 1; bRgb alone decides how the
// JPEG data is coded.
TIFF_LAYOUT JpegLayout(const PAGE &page)
{
    TIFF_LAYOUT layout;
    layout.wCompression = COMPRESSION_JPEG;
    layout.bJpegRgb = page.bRgb;
    layout.wPhotometric = page.raster.cSamples == 3 ? 2 : 1;
    return layout;
}

TEST_F(JpegFromTiffTest, DjpegDecodesItAsLibtiffDecodesThePage)
{
    // The sides 77, 35 and 53 are no multiples of 8, so these pages end in blocks that are only
    // partly image.
    const PAGE pages[] = {
        {"ycbcr", MakeRaster(64, 48, 8, 3, PICTURE_SCAN), false},
        {"ycbcr_odd_size", MakeRaster(77, 35, 8, 3, PICTURE_NOISE), false},
        {"rgb", MakeRaster(64, 48, 8, 3, PICTURE_SCAN), true},
        {"grey", MakeRaster(53, 40, 8, 1, PICTURE_SCAN), false},
    };
    for (const PAGE &page : pages) {
        SCOPED_TRACE(page.pszName);
        std::string path = Path("page.tif"), jpeg = Path("page.jpg"), pnm = Path("page.pnm");
        WriteTiff(path, page.raster, JpegLayout(page));
        JPEG_IN_TIFF located = LocatePage(path);
        ASSERT_EQ(WriteJpeg(path, jpeg, located), "");
        std::string file = ReadBytes(jpeg);
        // An Adobe segment first for three components, none for one.
        EXPECT_EQ(file.compare(2, 9, std::string("\xFF\xEE\x00\x0E" "Adobe", 9)) == 0, page.raster.cSamples == 3);
        if (page.raster.cSamples == 3) {
            // Index 17 is the last byte of the Adobe segment, its colour transform: SOI takes 2
            // bytes, marker and length 4, "Adobe" 5, and version and flags 6. A transform of 1
            // means YCbCr, 0 means none.
            EXPECT_EQ(file[17], page.bRgb ? 0 : 1);
        }
        ASSERT_EQ(RunCommand("djpeg -pnm -outfile '" + pnm + "' '" + jpeg + "'"), 0);
        RASTER decoded = ReadPnm(pnm), reference = ReadTiff(path);
        // ReadPnm leaves dwBits unset, and the comparison of the rasters would trip over it.
        decoded.dwBits = reference.dwBits;
        EXPECT_EQ(decoded, reference);
    }
}

TEST_F(JpegFromTiffTest, PdfReadersShowItsColours)
{
    // Puts the JPEG into a one-image PDF and returns what the named reader draws of it. Any name
    // other than poppler or mupdf runs Ghostscript.
    auto render = [&](const std::string &jpeg, const RASTER &raster, const std::string &reader) {
        std::string pdf = Path("page.pdf"), pnm = Path("shown.ppm");
        std::remove(pdf.c_str());
        // The image is given 50 by 50 and each reader draws at 50 dpi, so one sample becomes one
        // pixel. MeanDifference needs the equal sizes that result.
        IMGFILE_INFO info = ImageInfo(IMGFILE_TYPE_JPEG, raster.dwWidth, raster.dwHeight, 50, 50);
        EXPECT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
        EXPECT_EQ(OrvImgPdfFileWrite(jpeg.c_str(), &info), 1);
        EXPECT_EQ(OrvImgPdfClose(), 1);
        // pdftoppm takes a name without its ending and adds .ppm itself, so it gets "shown" where
        // the others get the full path. With -singlefile it adds no page number, and all three
        // write the same file.
        std::string command = reader == "poppler" ? "pdftoppm -r 50 -singlefile '" + pdf + "' '" + Path("shown") + "'"
                              : reader == "mupdf" ? "mutool draw -q -r 50 -o '" + pnm + "' '" + pdf + "'"
                                                  : "gs -q -dSAFER -sDEVICE=ppmraw -r50 -o '" + pnm + "' '" + pdf + "'";
        EXPECT_EQ(RunCommand(command + " 2>/dev/null"), 0) << command;
        return ReadPnm(pnm);
    };
    const PAGE pages[] = {
        {"ycbcr", MakeRaster(64, 48, 8, 3, PICTURE_SCAN), false},
        {"rgb", MakeRaster(64, 48, 8, 3, PICTURE_SCAN), true},
    };
    for (const PAGE &page : pages) {
        std::string path = Path("page.tif"), jpeg = Path("page.jpg");
        WriteTiff(path, page.raster, JpegLayout(page));
        ASSERT_EQ(WriteJpeg(path, jpeg, LocatePage(path)), "");
        RASTER reference = ReadTiff(path);
        for (const char *pszReader : {"poppler", "mupdf", "ghostscript"}) {
            SCOPED_TRACE(std::string(page.pszName) + " in " + pszReader);
            // Each reader has its own JPEG decoder and colour conversion, so small rounding
            // differences are allowed here, unlike with djpeg.
            EXPECT_LT(MeanDifference(render(jpeg, reference, pszReader), reference), 2.0);
        }
        if (page.bRgb) {
            // Without the Adobe segment, the same RGB data is shown as
            // YCbCr.
            std::string file = ReadBytes(jpeg), bare = Path("bare.jpg");
            // Keeps SOI and goes on at byte 18, which drops exactly the 16 bytes of the Adobe
            // segment: 2 of marker and the 14 its length counts.
            WriteBytes(bare, file.substr(0, 2) + file.substr(18));
            for (const char *pszReader : {"mupdf", "ghostscript"}) {
                SCOPED_TRACE(std::string("without the Adobe segment in ") + pszReader);
                EXPECT_GT(MeanDifference(render(bare, reference, pszReader), reference), 20.0);
            }
        }
    }
}

TEST_F(JpegFromTiffTest, CmykKeepsItsSamplesWithoutAnAdobeSegment)
{
    const RASTER raster = MakeRaster(40, 32, 8, 4, PICTURE_SCAN);
    TIFF_LAYOUT layout;
    layout.wCompression = COMPRESSION_JPEG;
    // Photometric 5 is separated colour, here CMYK.
    layout.wPhotometric = 5;
    std::string path = Path("cmyk.tif"), jpeg = Path("cmyk.jpg");
    WriteTiff(path, raster, layout);
    ASSERT_EQ(WriteJpeg(path, jpeg, LocatePage(path)), "");
    // Many readers take four components with an Adobe segment to be stored inverted, so the
    // segment would change how the samples are shown.
    EXPECT_EQ(ReadBytes(jpeg).find("Adobe"), std::string::npos);
    // jpegtran reads every coefficient of it.
    EXPECT_EQ(RunCommand("jpegtran -outfile /dev/null '" + jpeg + "'"), 0);
}

TEST_F(JpegFromTiffTest, DamagedTablesAndStripsAreRefusedWithTheirReason)
{
    // These strings hold zero bytes, so each is built with its length; without it, it would end at
    // the first zero.
    const std::string tables("\xFF\xD8\xFF\xDB\x00\x04\x01\x02\xFF\xD9", 10);
    const std::string frame3("\xFF\xC0\x00\x11\x08\x00\x10\x00\x10\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 19);
    const std::string strip = std::string("\xFF\xD8", 2) + frame3 + std::string("\xFF\xDA\x00\x02\x12\x34\xFF\xD9", 8);
    struct CASE {
        const char *pszName;
        std::string tables;
        std::string strip;
        uint32_t dwPhotometric;
        uint32_t cSamples;
        const char *pszReason;
    };
    // The cuts follow from the lengths above. substr(2) takes SOI away, and tables.substr(0, 8)
    // takes away the closing marker so that a frame can be put before a new one. The frame covers
    // bytes 2 to 20 of the strip, so keeping 12 bytes leaves 10 of its 19.
    const CASE cases[] = {
        {"good", tables, strip, 6, 3, ""},
        {"no_tables", "", strip, 6, 3, ""},
        {"tables_without_soi", tables.substr(2), strip, 6, 3, "the JPEG tables are damaged: they do not start with SOI"},
        {"tables_with_a_frame", tables.substr(0, 8) + frame3 + "\xFF\xD9", strip, 6, 3,
         "the JPEG tables are damaged: they hold a marker of an image, not a table"},
        {"tables_segment_too_long", std::string("\xFF\xD8\xFF\xDB\x00\x40\x01", 7), strip, 6, 3,
         "the JPEG tables are damaged: a segment runs past their end"},
        {"tables_with_stray_bytes", std::string("\xFF\xD8\x12\xFF\xD9", 5), strip, 6, 3,
         "the JPEG tables are damaged: they hold bytes outside marker segments"},
        {"strip_without_soi", tables, strip.substr(2), 6, 3, "the image data is damaged: it does not start with SOI"},
        {"strip_cut_in_its_frame", tables, strip.substr(0, 12), 6, 3,
         "the image data is damaged: a marker segment before its scan is cut short"},
        {"strip_without_frame", tables, std::string("\xFF\xD8\xFF\xDA\x00\x02", 6), 6, 3,
         "the image data is damaged: it has no frame header before its scan"},
        {"components_not_samples", tables, strip, 1, 1,
         "the image data has 3 components where the page has 1 samples"},
        {"lab_samples", tables, strip, 8, 3, "JPEG data of 3 components in photometric interpretation 8 cannot be "
                                             "shown as it is"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.pszName);
        std::string file = c.tables + c.strip;
        BYTE_SOURCE source;
        OpenMemorySource(reinterpret_cast<const uint8_t *>(file.data()), file.size(), &source);
        // The tables lie at the start of the source and the strip right behind them: in the good
        // case 10 bytes at 0 and 29 at 10. Without tables both offsets are 0 and the table length
        // is 0.
        JPEG_IN_TIFF page = {0, static_cast<uint32_t>(c.tables.size()), c.tables.size(), c.strip.size(),
                             c.dwPhotometric, c.cSamples};
        // Starts out non-empty, so success is seen only if the call clears the reason.
        std::string reason = "unset";
        std::string out = Path(std::string(c.pszName) + ".jpg");
        int nResult = WriteJpegFromTiff(&source, page, out.c_str(), &reason);
        EXPECT_EQ(nResult, reason.empty() ? 1 : 0);
        EXPECT_EQ(reason, c.pszReason);
        // A refused page must not leave an output file behind.
        EXPECT_EQ(PathExists(out), reason.empty());
        if (reason.empty()) {
            // The result is SOI and the Adobe segment, 18 bytes, then the 6 bytes of table segment
            // without their own SOI and end marker, then the strip without its SOI. With empty
            // tables the start must be 0, since substr(2) on an empty string throws.
            EXPECT_EQ(ReadBytes(out), std::string("\xFF\xD8\xFF\xEE\x00\x0E" "Adobe\x00\x64\x00\x00\x00\x00\x01", 18) +
                                          c.tables.substr(c.tables.empty() ? 0 : 2, 6) + strip.substr(2));
        }
    }
}

} // namespace
