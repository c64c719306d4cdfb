// TiffWriteTest.cpp - the single-strip Deflate TIFF writer
// (tools/codec/TiffWrite.h), read back by libtiff without a warning: grey,
// RGB, CMYK and palette pages, differenced or not, their tags as given;
// and formats it refuses.
#include <cstdarg>
#include <cstdio>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "CodecFixtures.h"
#include "TestSupport.h"
#include "tools/codec/TiffWrite.h"

namespace {

// Pushes small rasters through the TIFF writer one row at a time and reads each file back with
// libtiff, with the codec's own reader and tag by tag. FormatOf derives the format from a raster,
// and WriteWithCodec makes the start, row and finish calls in the order the writer needs, turning
// a failure into its reason. libtiff's warnings collect in a global string that is cleared before
// each file is written. The second test starts writers on formats that must be refused, then
// finishes one too early, and expects a reason and no file each time.
class TiffWriteTest : public TempDirTest {};

std::string g_warnings;

// The handler gets no pointer of the caller's, so the text goes to the global. It appends, one
// line a warning, so a caller that wants one file's warnings clears the string first.
void RecordWarning(const char *pszModule, const char *pszFormat, va_list args)
{
    char szText[512];
    std::vsnprintf(szText, sizeof szText, pszFormat, args);
    g_warnings += std::string(pszModule != nullptr ? pszModule : "") + ": " + szText + "\n";
}

// Returns an empty string on success, else the writer's reason from whichever call failed first.
// The rows come from the raster, so its height has to equal the format's dwLength.
std::string WriteWithCodec(const std::string &path, const RASTER &raster, const TIFF_WRITE_FORMAT &format)
{
    // The writer makes its file new: a file of the name written before goes first.
    std::remove(path.c_str());
    TIFF_WRITER writer;
    if (!StartTiffWriter(&writer, path.c_str(), format, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY))
        return writer.out.reason;
    for (uint32_t y = 0; y < raster.dwHeight; y++)
        if (!WriteTiffRow(&writer, raster.Row(y)))
            return writer.out.reason;
    if (!FinishTiffWriter(&writer))
        return writer.out.reason;
    return "";
}

// Leaves the colour map empty, so a palette page needs its map added by the caller. The two
// resolutions differ so that an exchange of X and Y would show when the tags are read.
TIFF_WRITE_FORMAT FormatOf(const RASTER &raster, uint32_t dwPhotometric, bool bDifferenced)
{
    TIFF_WRITE_FORMAT format{};
    format.dwWidth = raster.dwWidth;
    format.dwLength = raster.dwHeight;
    format.dwBitsPerSample = raster.dwBits;
    format.cSamples = raster.cSamples;
    format.dwPhotometric = dwPhotometric;
    format.bDifferenced = bDifferenced;
    format.dwXDpi = 300;
    format.dwYDpi = 200;
    return format;
}

TEST_F(TiffWriteTest, LibtiffReadsWhatItWritesWithItsTags)
{
    struct CASE {
        const char *pszName;
        RASTER raster;
        uint32_t dwPhotometric;
    };
    // The widths of the cases below 8 bits end inside a byte: 45 pixels of 4 bits are 180 bits, so
    // a row takes 23 bytes with half of the last one unused.
    const CASE cases[] = {
        {"grey8", MakeRaster(300, 200, 8, 1, PICTURE_SCAN), 1},
        {"grey8_white_is_zero", MakeRaster(30, 20, 8, 1, PICTURE_SCAN), 0},
        {"grey4", MakeRaster(45, 21, 4, 1, PICTURE_SCAN), 1},
        {"rgb8", MakeRaster(257, 130, 8, 3, PICTURE_NOISE), 2},
        {"cmyk8", MakeRaster(64, 32, 8, 4, PICTURE_SCAN), 5},
        {"palette4", MakeRaster(35, 12, 4, 1, PICTURE_NOISE), 3},
        {"bilevel", MakeRaster(100, 40, 1, 1, PICTURE_TEXT), 0},
    };
    TIFFErrorHandler previous = TIFFSetWarningHandler(RecordWarning);
    for (const CASE &c : cases) {
        for (bool bDifferenced : {false, true}) {
            if (bDifferenced && c.raster.dwBits != 8)
                continue;
            SCOPED_TRACE(std::string(c.pszName) + (bDifferenced ? " differenced" : ""));
            TIFF_WRITE_FORMAT format = FormatOf(c.raster, c.dwPhotometric, bDifferenced);
            if (c.dwPhotometric == 3)
                for (uint32_t i = 0; i < (3u << c.raster.dwBits); i++)
                    format.awColorMap.push_back(static_cast<uint16_t>(i * 4099));
            std::string path = Path("written.tif");
            g_warnings.clear();
            ASSERT_EQ(WriteWithCodec(path, c.raster, format), "");
            EXPECT_EQ(ReadTiff(path), c.raster);
            EXPECT_EQ(ReadTiffWithCodec(path), c.raster);

            // Opened again to read the tags. The pointer closes the file at the end of the pass,
            // before the next pass removes and rewrites the same name.
            std::unique_ptr<TIFF, void (*)(TIFF *)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
            ASSERT_TRUE(tiff);
            // TIFFGetField leaves its argument alone when a tag is absent, so a missing
            // compression, unit or resolution stays 0 and fails its comparison.
            uint16_t wPhotometric = 0, wCompression = 0, wPredictor = 0, wPlanar = 0, wUnit = 0;
            float fX = 0, fY = 0;
            TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &wPhotometric);
            TIFFGetField(tiff.get(), TIFFTAG_COMPRESSION, &wCompression);
            // An undifferenced file may leave the predictor out; the defaulted call then gives 1,
            // which is what is expected below.
            TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PREDICTOR, &wPredictor);
            TIFFGetField(tiff.get(), TIFFTAG_PLANARCONFIG, &wPlanar);
            TIFFGetField(tiff.get(), TIFFTAG_RESOLUTIONUNIT, &wUnit);
            TIFFGetField(tiff.get(), TIFFTAG_XRESOLUTION, &fX);
            TIFFGetField(tiff.get(), TIFFTAG_YRESOLUTION, &fY);
            EXPECT_EQ(wPhotometric, c.dwPhotometric);
            EXPECT_EQ(wCompression, COMPRESSION_ADOBE_DEFLATE);
            EXPECT_EQ(wPredictor, bDifferenced ? 2 : 1);
            EXPECT_EQ(wPlanar, PLANARCONFIG_CONTIG);
            EXPECT_EQ(wUnit, RESUNIT_INCH);
            EXPECT_EQ(fX, 300.0f);
            EXPECT_EQ(fY, 200.0f);
            EXPECT_EQ(TIFFNumberOfStrips(tiff.get()), 1u);
            if (c.dwPhotometric == 3) {
                uint16_t *pwRed = nullptr, *pwGreen = nullptr, *pwBlue = nullptr;
                ASSERT_EQ(TIFFGetField(tiff.get(), TIFFTAG_COLORMAP, &pwRed, &pwGreen, &pwBlue), 1);
                size_t cEntries = size_t{1} << c.raster.dwBits;
                // libtiff hands out three separate arrays that it owns while the file is open.
                // They are joined in the order red, green, blue, the order of the writer's single
                // map.
                std::vector<uint16_t> map(pwRed, pwRed + cEntries);
                map.insert(map.end(), pwGreen, pwGreen + cEntries);
                map.insert(map.end(), pwBlue, pwBlue + cEntries);
                EXPECT_EQ(map, format.awColorMap);
            }
            // Compared last, so that warnings raised while the tags were read count as well.
            EXPECT_EQ(g_warnings, "");
        }
    }
    TIFFSetWarningHandler(previous);
}

TEST_F(TiffWriteTest, FormatsItCannotWriteAreRefused)
{
    const RASTER grey = MakeRaster(10, 10, 8, 1, PICTURE_FLAT);
    struct CASE {
        const char *pszName;
        TIFF_WRITE_FORMAT format;
        const char *pszReason;
    };
    TIFF_WRITE_FORMAT differenced4 = FormatOf(MakeRaster(10, 10, 4, 1, PICTURE_FLAT), 1, true);
    TIFF_WRITE_FORMAT noMap = FormatOf(grey, 3, false);
    TIFF_WRITE_FORMAT greyWithMap = FormatOf(grey, 1, false);
    // 768 is 3 * 256, the right size for an 8-bit palette, so the map is refused because the page
    // is grey and not for its length.
    greyWithMap.awColorMap.assign(768, 0);
    TIFF_WRITE_FORMAT noDpi = FormatOf(grey, 1, false);
    noDpi.dwYDpi = 0;
    TIFF_WRITE_FORMAT sixteen = FormatOf(grey, 1, false);
    sixteen.dwBitsPerSample = 16;
    const CASE cases[] = {
        {"differenced_4_bit", differenced4, "only 8-bit samples can be differenced"},
        {"palette_without_map", noMap, "the colour map does not fit the page's samples"},
        {"grey_with_map", greyWithMap, "the colour map does not fit the page's samples"},
        {"no_resolution", noDpi, "the page has no resolution to write"},
        {"16_bit", sixteen, "the prepared page has no size or samples that can be written"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.pszName);
        TIFF_WRITER writer;
        EXPECT_EQ(StartTiffWriter(&writer, Path("refused.tif").c_str(), c.format, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY), 0);
        EXPECT_EQ(writer.out.reason, c.pszReason);
        EXPECT_FALSE(PathExists(Path("refused.tif")));
    }
    // Rows missing at the finish: no file.
    TIFF_WRITER writer;
    // The format promises 10 rows and only one is written, so the start and the row succeed and
    // the finish has to fail.
    ASSERT_EQ(StartTiffWriter(&writer, Path("short.tif").c_str(), FormatOf(grey, 1, false), PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY), 1);
    ASSERT_EQ(WriteTiffRow(&writer, grey.Row(0)), 1);
    EXPECT_EQ(FinishTiffWriter(&writer), 0);
    EXPECT_EQ(writer.out.reason, "the prepared page lacks rows");
    EXPECT_FALSE(PathExists(Path("short.tif")));
}

} // namespace
