// PackBitsTest.cpp - the PackBits decoder and the scan for 128 headers
// (tools/codec/PackBits.h): libtiff's strips, runs that go on into the next
// row (libtiff reads a strip's runs as one stream too), 128 as no
// operation, and damaged strips.
#include <gtest/gtest.h>

#include "CodecFixtures.h"
#include "TestSupport.h"
#include "tools/codec/PackBits.h"

namespace {

class PackBitsTest : public TempDirTest {};

TEST_F(PackBitsTest, DecodesLibtiffStrips)
{
    const RASTER rasters[] = {
        MakeRaster(61, 40, 8, 1, PICTURE_SCAN),
        MakeRaster(37, 23, 8, 3, PICTURE_NOISE),
        MakeRaster(700, 30, 8, 4, PICTURE_FLAT),
        MakeRaster(301, 50, 1, 1, PICTURE_TEXT),
    };
    for (const RASTER &raster : rasters) {
        for (uint32_t dwRowsPerStrip : {0u, 7u}) {
            SCOPED_TRACE(std::to_string(raster.cSamples) + " samples, " + std::to_string(dwRowsPerStrip) + " rows");
            std::string path = Path("p.tif");
            TIFF_LAYOUT layout;
            layout.wCompression = 32773;
            layout.dwRowsPerStrip = dwRowsPerStrip;
            WriteTiff(path, raster, layout);
            EXPECT_EQ(ReadTiffWithCodec(path), ReadTiff(path));
        }
    }
}

TEST_F(PackBitsTest, RunsGoOnIntoTheNextRowAnd128IsNoOperation)
{
    // Rows of 3 bytes: a repeat run of 4 and a literal run of 2 across the
    // rows' boundary, no-op headers between them, and a run past the last
    // row, which is not needed.
    const std::string strip("\x80\xFD\xAA\x80\x80\x01\xBB\xCC\xFF\xDD", 10);
    const RASTER format = MakeRaster(3, 2, 8, 1, PICTURE_FLAT);
    std::string path = Path("runs.tif");
    WriteRawTiff(path, format, 32773, strip);
    const std::string expected("\xAA\xAA\xAA\xAA\xBB\xCC", 6);
    EXPECT_EQ(Bytes(ReadTiff(path)), expected);
    EXPECT_EQ(Bytes(ReadTiffWithCodec(path)), expected);
}

TEST_F(PackBitsTest, ScanFindsOnly128Headers)
{
    struct CASE {
        const char *pszName;
        std::string data;
        bool bMsbFirst;
        bool bNoOp;
    };
    const CASE cases[] = {
        {"no_op_first", std::string("\x80\x00\x41", 3), true, true},
        {"no_op_after_runs", std::string("\x01\x41\x42\xFE\x43\x80\x00\x44", 8), true, true},
        {"0x80_in_a_literal", std::string("\x02\x80\x80\x80", 4), true, false},
        {"0x80_repeated", std::string("\xFF\x80", 2), true, false},
        {"none", std::string("\x00\x41\xFD\x42", 4), true, false},
        {"no_op_reversed", std::string("\x01\x82\x41", 3), false, true}, // 0x01 is 0x80 reversed
        {"empty", "", true, false},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.pszName);
        BYTE_SOURCE source;
        OpenMemorySource(reinterpret_cast<const uint8_t *>(c.data.data()), c.data.size(), &source);
        bool bNoOp = !c.bNoOp;
        ASSERT_EQ(FindPackBitsNoOp(&source, 0, c.data.size(), c.bMsbFirst, &bNoOp), 1);
        EXPECT_EQ(bNoOp, c.bNoOp);
        // The same given a byte at a time.
        if (c.bMsbFirst) {
            PACKBITS_SCAN scan;
            StartPackBitsScan(&scan);
            for (char b : c.data)
                ScanPackBits(&scan, reinterpret_cast<const uint8_t *>(&b), 1);
            EXPECT_EQ(scan.bNoOp, c.bNoOp);
        }
    }
    // A strip that lies past the end of the file cannot be scanned.
    BYTE_SOURCE source;
    const uint8_t abData[2] = {0x00, 0x41};
    OpenMemorySource(abData, sizeof abData, &source);
    bool bNoOp = false;
    EXPECT_EQ(FindPackBitsNoOp(&source, 0, 3, true, &bNoOp), 0);
}

TEST_F(PackBitsTest, DamagedStripsStopWithTheirReason)
{
    struct CASE {
        const char *pszName;
        std::string strip;
        const char *pszReason;
    };
    // Rows of 3 bytes, two of them.
    const CASE cases[] = {
        {"literal_cut_short", std::string("\x05\x01\x02\x03\x04", 5), "the image data ends inside row 2"},
        {"repeat_without_its_byte", std::string("\x02\x01\x02\x03\xFE", 5), "the image data ends inside row 2"},
        {"only_no_ops", std::string("\x80\x80\x80", 3), "the image data ends inside row 1"},
    };
    const RASTER format = MakeRaster(3, 2, 8, 1, PICTURE_FLAT);
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.pszName);
        std::string path = Path(std::string(c.pszName) + ".tif");
        WriteRawTiff(path, format, 32773, c.strip);
        EXPECT_EQ(TiffCodecFailure(path), c.pszReason);
    }
}

} // namespace
