// TileReadTest.cpp - tiled pages read band by band (tools/codec/TileRead.h)
// against libtiff's decoding of the same files: each coding, fax codings
// among them, tiles that overhang the page's right and bottom edges, and
// the tiles the reader cannot take.
#include <gtest/gtest.h>

#include "CodecFixtures.h"
#include "TestSupport.h"
#include "tools/codec/TileRead.h"

namespace {

// Compares the codec's reading of tiled pages with libtiff's, then drives the tile reader directly
// for its failures. The first test writes each raster with two tile shapes and reads the file both
// ways. The second opens an intact file and gives the reader a false byte count, so the error must
// name the tile and the page row. The last needs no file, since the formats are refused when the
// reader starts.
class TileReadTest : public TempDirTest {};

TEST_F(TileReadTest, RowsAreLibtiffsForEveryCoding)
{
    struct CASE {
        const char *pszName;
        RASTER raster;
        uint16_t wCompression;
        uint16_t wPredictor;
        uint16_t wFillOrder;
    };
    // No width here is a multiple of 16, so the last column of tiles always overhangs: 100 pixels
    // take four tiles of 32, which cover 128.
    const RASTER grey = MakeRaster(100, 70, 8, 1, PICTURE_SCAN);
    const RASTER rgb = MakeRaster(77, 40, 8, 3, PICTURE_NOISE);
    const RASTER grey4 = MakeRaster(90, 35, 4, 1, PICTURE_SCAN);
    const RASTER bilevel = MakeRaster(150, 50, 1, 1, PICTURE_TEXT);
    const CASE cases[] = {
        {"none_grey", grey, 1, 1, 1},
        {"packbits_rgb", rgb, 32773, 1, 1},
        {"lzw_rgb_differenced", rgb, 5, 2, 1},
        {"deflate_grey_differenced", grey, 8, 2, 1},
        {"deflate_grey4", grey4, 8, 1, 1},
        {"lzw_bilevel_lsb", bilevel, 5, 1, 2},
        {"g3_1d", bilevel, 3, 1, 1},
        {"g4", bilevel, 4, 1, 1},
        {"g4_lsb", bilevel, 4, 1, 2},
    };
    for (const CASE &c : cases) {
        // The second shape is taller than every raster, so the whole page is one band that
        // overhangs the bottom edge; the first gives several bands.
        for (auto tile : {std::make_pair(32u, 16u), std::make_pair(16u, 80u)}) {
            SCOPED_TRACE(std::string(c.pszName) + " tiles " + std::to_string(tile.first) + "x" +
                         std::to_string(tile.second));
            TIFF_LAYOUT layout;
            layout.wCompression = c.wCompression;
            layout.wPredictor = c.wPredictor;
            layout.wFillOrder = c.wFillOrder;
            layout.wPhotometric = c.raster.cSamples == 3 ? 2 : 1;
            layout.bTiled = true;
            layout.dwTileWidth = tile.first;
            layout.dwTileLength = tile.second;
            std::string path = Path("tiled.tif");
            WriteTiff(path, c.raster, layout);
            RASTER reference = ReadTiff(path);
            // Asserted first, so that a fault in writing the file or in libtiff's reading is not
            // blamed on the codec.
            ASSERT_EQ(reference, c.raster);
            EXPECT_EQ(ReadTiffWithCodec(path), reference);
        }
    }
}

TEST_F(TileReadTest, ADamagedTileIsNamed)
{
    const RASTER raster = MakeRaster(64, 32, 8, 1, PICTURE_NOISE);
    TIFF_LAYOUT layout;
    layout.wCompression = 8;
    layout.bTiled = true;
    layout.dwTileWidth = 32;
    layout.dwTileLength = 16;
    std::string path = Path("tiled.tif");
    WriteTiff(path, raster, layout);
    // The third tile (the second band's first) cut to 10 bytes.
    STRILES striles = GetStriles(path);
    ASSERT_EQ(striles.aqwOffsets.size(), 4u);
    BYTE_SOURCE source;
    std::string problem;
    ASSERT_EQ(OpenFileSource(path.c_str(), &source, &problem), 1) << problem;
    TILE_READER reader;
    // After the strip format come the page, 64 by 32, and the tile, 32 by 16: two columns and two
    // bands.
    TILE_FORMAT format = {false, FAX_CODING_NONE, {STRIP_DEFLATE, 0, 8, 1, false, true}, 64, 32, 32, 16};
    ASSERT_EQ(StartTileReader(&reader, format), 1) << reader.reason;
    // Column 0 of band 1 is index 1 * 2 + 0 = 2, named tile 3 counting from 1. The band starts at
    // page row 16 counting from 0, hence row 17 in the reason.
    EXPECT_EQ(ReadTile(&reader, &source, 0, 1, striles.aqwOffsets[2], 10), 0);
    EXPECT_EQ(reader.reason, "tile 3: the image data ends inside row 17");
    // The columns are 0 and 1, so column 2 is the first one outside the page.
    EXPECT_EQ(ReadTile(&reader, &source, 2, 1, striles.aqwOffsets[2], 10), 0);
    EXPECT_EQ(reader.reason, "the page has no such tile");
}

TEST_F(TileReadTest, TilesItCannotReadAreRefusedWithTheirReason)
{
    struct CASE {
        const char *pszName;
        TILE_FORMAT format;
        const char *pszReason;
    };
    const STRIP_FORMAT bilevel = {STRIP_NONE, 0, 1, 1, false, true};
    const STRIP_FORMAT rgb = {STRIP_LZW, 0, 8, 3, false, true};
    // Each format breaks one rule. Twelve 1-bit pixels fill a byte and a half; 1024 rows of 60000
    // RGB pixels come to over 184 million bytes; 200000 pixels do end on a byte, so only the fax
    // width limit can refuse them.
    const CASE cases[] = {
        {"inside_a_byte", {false, FAX_CODING_NONE, bilevel, 100, 100, 12, 16}, "tiles of 12 pixels end inside a byte"},
        {"band_too_large", {false, FAX_CODING_NONE, rgb, 60000, 60000, 1024, 1024},
         "a row of tiles 1024 rows high is too large to read"},
        {"fax_too_wide", {true, FAX_CODING_T6, bilevel, 300000, 10, 200000, 16},
         "tiles of 200000 pixels are too wide to decode"},
        {"no_size", {false, FAX_CODING_NONE, rgb, 0, 10, 16, 16}, "the page or its tiles have no size"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.pszName);
        TILE_READER reader;
        EXPECT_EQ(StartTileReader(&reader, c.format), 0);
        EXPECT_EQ(reader.reason, c.pszReason);
    }
}

} // namespace
