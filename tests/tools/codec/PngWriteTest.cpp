// PngWriteTest.cpp - the PNG writer (tools/codec/PngWrite.h), read back by
// libpng and by the host's reader: every type and depth the host writes,
// both filterings, palette, transparency and density carried; formats it
// refuses, and files that are never finished, which it leaves behind
// nowhere; and the pages that go out as PNG rather than TIFF
// (tools/codec/PreparedFormat.h), a palette page's colours among them.
#include <cstdio>

#include <gtest/gtest.h>

#include "CodecFixtures.h"
#include "TestSupport.h"
#include "tools/codec/PngRead.h"
#include "tools/codec/PngWrite.h"
#include "tools/codec/PreparedFormat.h"

namespace {

class PngWriteTest : public TempDirTest {};

// Writes the raster with the writer; "" on success, else the reason.
std::string WriteWithCodec(const std::string &path, const RASTER &raster, const PNG_WRITE_FORMAT &format,
                           PNG_FILTERING filtering)
{
    // The writer makes its file new: a file of the name written before goes first.
    std::remove(path.c_str());
    // On the early returns below the reason is copied out before this writer is destroyed, and its
    // destruction takes the unfinished file away.
    PNG_WRITER writer;
    if (!StartPngWriter(&writer, path.c_str(), format, filtering, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY))
        return writer.out.reason;
    for (uint32_t y = 0; y < raster.dwHeight; y++)
        if (!WritePngRow(&writer, raster.Row(y)))
            return writer.out.reason;
    // Only a finished file stays on disk, so this must come after the last row and its result
    // counts as much as theirs.
    if (!FinishPngWriter(&writer))
        return writer.out.reason;
    return "";
}

// The colour type is passed in because the raster cannot tell a grey page from a palette page:
// both have one channel. It has to agree with the raster's channels, which are not checked here.
// Palette and transparency start empty, for the caller to fill.
PNG_WRITE_FORMAT FormatOf(const RASTER &raster, uint8_t bColourType)
{
    PNG_WRITE_FORMAT format{};
    format.dwWidth = raster.dwWidth;
    format.dwHeight = raster.dwHeight;
    format.bBitDepth = static_cast<uint8_t>(raster.dwBits);
    format.bColourType = bColourType;
    // Two different densities, so that swapped axes are noticed. 150 dpi is 5905.5 pixels per
    // metre and so also tells rounding, 5906, from cutting off, 5905.
    format.dwXDpi = 300;
    format.dwYDpi = 150;
    return format;
}

TEST_F(PngWriteTest, LibpngReadsWhatItWrites)
{
    struct CASE {
        const char *pszName;
        RASTER raster;
        uint8_t bColourType;
    };
    // The widths below 8 bits leave the last byte of a row partly used: 77 pixels of 1 bit take 10
    // bytes with 3 bits over, 31 of 2 bits take 8 with 2 over, 45 of 4 bits take 23 with 4 over.
    const CASE cases[] = {
        {"grey1", MakeRaster(77, 20, 1, 1, PICTURE_TEXT), 0},
        {"grey2", MakeRaster(31, 20, 2, 1, PICTURE_SCAN), 0},
        {"grey4", MakeRaster(45, 21, 4, 1, PICTURE_SCAN), 0},
        {"grey8", MakeRaster(300, 200, 8, 1, PICTURE_SCAN), 0},
        {"grey16", MakeRaster(50, 20, 16, 1, PICTURE_NOISE), 0},
        {"rgb8", MakeRaster(257, 130, 8, 3, PICTURE_SCAN), 2},
        {"rgb8_noise", MakeRaster(64, 64, 8, 3, PICTURE_NOISE), 2},
        {"palette1", MakeRaster(35, 12, 1, 1, PICTURE_TEXT), 3},
        {"palette8", MakeRaster(70, 33, 8, 1, PICTURE_NOISE), 3},
    };
    for (const CASE &c : cases) {
        for (PNG_FILTERING filtering : {PNG_FILTERS_BEST, PNG_FILTERS_NONE}) {
            SCOPED_TRACE(std::string(c.pszName) + (filtering == PNG_FILTERS_BEST ? " filtered" : " unfiltered"));
            PNG_WRITE_FORMAT format = FormatOf(c.raster, c.bColourType);
            if (c.bColourType == 3) {
                // Fills the palette to what the depth can index, 2 or 256 entries, so that any
                // sample has a colour.
                for (uint32_t i = 0; i < (1u << c.raster.dwBits); i++)
                    format.abPalette.insert(format.abPalette.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 5),
                                                                     static_cast<uint8_t>(255 - i)});
                // Alpha for the first two entries, which fits even the palette of two colours.
                format.abTransparency = {0, 200};
            } else if (c.bColourType == 2) {
                // For RGB the transparency is not a list of alphas but one colour of three 16-bit
                // samples, high byte first: here 1, 2, 3.
                format.abTransparency = {0, 1, 0, 2, 0, 3};
            }
            std::string path = Path("written.png");
            // Ends the test on failure, as there would be no file for libpng to read.
            ASSERT_EQ(WriteWithCodec(path, c.raster, format, filtering), "");
            PNG_REFERENCE reference = ReadPng(path);
            EXPECT_EQ(reference.raster, c.raster);
            EXPECT_EQ(reference.bColourType, c.bColourType);
            EXPECT_EQ(reference.abPalette, format.abPalette);
            EXPECT_EQ(reference.abTransparency, format.abTransparency);
            // 300 and 150 dpi in pixels per metre, rounded.
            EXPECT_EQ(reference.dwPhysX, 11811u);
            EXPECT_EQ(reference.dwPhysY, 5906u);
            EXPECT_EQ(reference.nPhysUnit, 1);
            // The host's own reader is held to the raster as well, not just to libpng's view of
            // it.
            EXPECT_EQ(ReadPngWithCodec(path), c.raster);
        }
    }
}

TEST(PreparedFormatTest, PngWhereItHoldsTheSamplesExactly)
{
    // Two colour maps of 16 entries that differ in a single value, to show that one is enough to
    // turn the choice.
    std::vector<uint16_t> awEight, awFine;
    for (uint32_t i = 0; i < 3 * 16; i++) {
        // Times 257 repeats a byte in both halves of the 16 bits, 0xAB becoming 0xABAB, so the map
        // can go back to 8 bits without loss.
        awEight.push_back(static_cast<uint16_t>((i * 17 % 256) * 257));
        // At i = 20 the byte is 340 - 256 = 84 and the value 84 * 257 + 1 = 21589, which no 8-bit
        // colour gives back.
        awFine.push_back(static_cast<uint16_t>((i * 17 % 256) * 257 + (i == 20 ? 1 : 0)));
    }
    struct CASE {
        const char *pszName;
        uint32_t dwBits, cSamples, dwPhotometric;
        std::vector<uint16_t> awColorMap;
        PREPARED_FORMAT expected;
    };
    // The photometric values are TIFF's: 0 white is zero, 1 black is zero, 2 RGB, 3 palette, 5
    // CMYK. PNG's grey has black at zero and PNG has no CMYK, so those pages stay TIFF. The short
    // map is one value under the 3 * 16 it needs; its zeros would fit 8 bits, so its length alone
    // decides.
    const CASE cases[] = {
        {"grey8", 8, 1, 1, {}, PREPARED_AS_PNG},
        {"grey2", 2, 1, 1, {}, PREPARED_AS_PNG},
        {"grey8_white_is_zero", 8, 1, 0, {}, PREPARED_AS_TIFF},
        {"rgb8", 8, 3, 2, {}, PREPARED_AS_PNG},
        {"cmyk8", 8, 4, 5, {}, PREPARED_AS_TIFF},
        {"palette4_8_bit_colours", 4, 1, 3, awEight, PREPARED_AS_PNG},
        {"palette4_finer_colours", 4, 1, 3, awFine, PREPARED_AS_TIFF},
        {"palette4_short_map", 4, 1, 3, std::vector<uint16_t>(47, 0), PREPARED_AS_TIFF},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(ChoosePreparedFormat(c.dwBits, c.cSamples, c.dwPhotometric, c.awColorMap), c.expected) << c.pszName;
}

TEST_F(PngWriteTest, APalettePageKeepsItsColours)
{
    // A palette TIFF of 8-bit colours, read by the strip reader, written as
    // PNG: libpng finds the same indices and the colour map's colours.
    const RASTER raster = MakeRaster(41, 13, 4, 1, PICTURE_NOISE);
    TIFF_LAYOUT layout;
    layout.wCompression = 5;
    layout.wPhotometric = 3;
    // TIFF keeps a colour map by component: 16 reds, then 16 greens, then 16 blues.
    for (uint32_t i = 0; i < 3 * 16; i++)
        layout.awColorMap.push_back(static_cast<uint16_t>((i * 37 % 256) * 257));
    // Checked first because the palette made below has just 8 bits a component and would lose
    // anything finer.
    ASSERT_EQ(ChoosePreparedFormat(4, 1, 3, layout.awColorMap), PREPARED_AS_PNG);
    std::string tiff = Path("palette.tif"), png = Path("palette.png");
    WriteTiff(tiff, raster, layout);
    RASTER rows = ReadTiffWithCodec(tiff);
    PNG_WRITE_FORMAT format = FormatOf(rows, 3);
    format.abPalette = GetPngPalette(layout.awColorMap);
    ASSERT_EQ(WriteWithCodec(png, rows, format, PNG_FILTERS_BEST), "");
    PNG_REFERENCE reference = ReadPng(png);
    EXPECT_EQ(reference.raster, raster);
    // Guards the indexing below: 16 colours of 3 bytes.
    ASSERT_EQ(reference.abPalette.size(), 48u);
    // PNG stores the three components of a colour together, TIFF apart. The green of colour 2 is
    // byte 7 in the palette and value 18 in the map: 18 * 37 % 256 = 154, stored as 154 * 257 =
    // 39578.
    for (size_t i = 0; i < 16; i++)
        for (size_t c = 0; c < 3; c++)
            EXPECT_EQ(reference.abPalette[i * 3 + c] * 257u, layout.awColorMap[c * 16 + i]) << i << " " << c;
}

TEST_F(PngWriteTest, FilteringPaysForAScan)
{
    const RASTER raster = MakeRaster(600, 300, 8, 3, PICTURE_SCAN);
    ASSERT_EQ(WriteWithCodec(Path("best.png"), raster, FormatOf(raster, 2), PNG_FILTERS_BEST), "");
    ASSERT_EQ(WriteWithCodec(Path("none.png"), raster, FormatOf(raster, 2), PNG_FILTERS_NONE), "");
    // Filtered must be under two thirds of unfiltered; multiplying both sides keeps the comparison
    // in whole numbers.
    EXPECT_LT(ReadBytes(Path("best.png")).size() * 3, ReadBytes(Path("none.png")).size() * 2);
}

TEST_F(PngWriteTest, FormatsPngCannotHoldAreRefused)
{
    const RASTER grey = MakeRaster(10, 10, 8, 1, PICTURE_FLAT);
    struct CASE {
        const char *pszName;
        PNG_WRITE_FORMAT format;
        const char *pszReason;
    };
    // The formats below start from the grey page and are spoilt in one respect, so the reason can
    // only come from that.
    PNG_WRITE_FORMAT rgb4 = FormatOf(grey, 2);
    rgb4.bBitDepth = 4;
    PNG_WRITE_FORMAT noPalette = FormatOf(grey, 3);
    PNG_WRITE_FORMAT bigPalette = FormatOf(grey, 3);
    // One bit can index two colours, while 9 bytes are three.
    bigPalette.bBitDepth = 1;
    bigPalette.abPalette.assign(9, 0);
    PNG_WRITE_FORMAT greyPalette = FormatOf(grey, 0);
    greyPalette.abPalette.assign(3, 0);
    // A grey image's transparency is one 16-bit sample, two bytes, so three cannot fit.
    PNG_WRITE_FORMAT badAlpha = FormatOf(grey, 0);
    badAlpha.abTransparency = {0, 0, 0};
    PNG_WRITE_FORMAT noHeight = FormatOf(grey, 0);
    noHeight.dwHeight = 0;
    const CASE cases[] = {
        {"rgb_of_4_bits", rgb4, "the prepared page has no size or samples that PNG can hold"},
        {"no_height", noHeight, "the prepared page has no size or samples that PNG can hold"},
        {"palette_image_without_palette", noPalette, "the palette does not fit the page's samples"},
        {"palette_beyond_depth", bigPalette, "the palette does not fit the page's samples"},
        {"grey_with_palette", greyPalette, "the palette does not fit the page's samples"},
        {"grey_with_rgb_transparency", badAlpha, "the transparency does not fit the page's samples"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.pszName);
        PNG_WRITER writer;
        EXPECT_EQ(StartPngWriter(&writer, Path("refused.png").c_str(), c.format, PNG_FILTERS_BEST, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY), 0);
        EXPECT_EQ(writer.out.reason, c.pszReason);
        // A refusal must not leave an empty or half-written file behind.
        EXPECT_FALSE(PathExists(Path("refused.png")));
    }
}

TEST_F(PngWriteTest, AFileNotFinishedIsRemoved)
{
    const RASTER raster = MakeRaster(40, 10, 8, 1, PICTURE_SCAN);
    {
        // Rows missing at the finish.
        PNG_WRITER writer;
        ASSERT_EQ(StartPngWriter(&writer, Path("short.png").c_str(), FormatOf(raster, 0), PNG_FILTERS_BEST, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY), 1);
        ASSERT_EQ(WritePngRow(&writer, raster.Row(0)), 1);
        // One row of ten was written. The finish fails and the file is gone at once, while the
        // writer still lives; the same writer is then started again for the next file.
        EXPECT_EQ(FinishPngWriter(&writer), 0);
        EXPECT_EQ(writer.out.reason, "the prepared page lacks rows");
        EXPECT_FALSE(PathExists(Path("short.png")));
        // A row too many.
        ASSERT_EQ(StartPngWriter(&writer, Path("long.png").c_str(), FormatOf(raster, 0), PNG_FILTERS_BEST, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY), 1);
        for (uint32_t y = 0; y < raster.dwHeight; y++)
            ASSERT_EQ(WritePngRow(&writer, raster.Row(y)), 1);
        // The refused row fails the writer although the ten before it were right, and
        // FinishPngWriter is not called, so the file has to go when the block ends.
        EXPECT_EQ(WritePngRow(&writer, raster.Row(0)), 0);
        EXPECT_EQ(writer.out.reason, "the prepared page has no more rows");
    }
    // The writer went away before its finish: its file with it.
    EXPECT_FALSE(PathExists(Path("long.png")));
    {
        // The block is there for its end: leaving it destroys the writer without a finish.
        PNG_WRITER writer;
        ASSERT_EQ(StartPngWriter(&writer, Path("left.png").c_str(), FormatOf(raster, 0), PNG_FILTERS_NONE, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY), 1);
        // Shows that the file is made by the start, so that finding it absent afterwards means it
        // was removed.
        ASSERT_TRUE(PathExists(Path("left.png")));
    }
    EXPECT_FALSE(PathExists(Path("left.png")));
    // A folder that is not there.
    PNG_WRITER writer;
    EXPECT_EQ(StartPngWriter(&writer, Path("no/such.png").c_str(), FormatOf(raster, 0), PNG_FILTERS_NONE, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY), 0);
    // The end of the message is the system's own text for the error.
    EXPECT_EQ(writer.out.reason, "the prepared page cannot be created: No such file or directory");
    // A name that exists is not written over, nor removed.
    WriteBytes(Path("taken.png"), "someone's");
    EXPECT_EQ(StartPngWriter(&writer, Path("taken.png").c_str(), FormatOf(raster, 0), PNG_FILTERS_NONE, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY), 0);
    EXPECT_EQ(writer.out.reason, "the prepared page cannot be created: File exists");
    // Tells a file the writer never made from one it left unfinished; only the latter is its own
    // to remove.
    EXPECT_TRUE(writer.out.bNotCreated);
    EXPECT_EQ(ReadBytes(Path("taken.png")), "someone's");
}

} // namespace
