// StripReadTest.cpp - the rows of strips (tools/codec/StripRead.h) against
// libtiff's decoding of the same files: every coding the host decodes,
// with and without horizontal differencing, both fill orders, depths from
// 1 to 8 bits and one to four samples, one strip or many; and the formats
// the reader refuses.
#include <gtest/gtest.h>

#include "CodecFixtures.h"
#include "TestSupport.h"
#include "tools/codec/StripRead.h"

namespace {

// The parameter is the value of TIFF's Compression tag, and the whole test runs once for each
// coding listed at the instantiation.
class StripReadTest : public TempDirTest, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(StripReadTest, RowsAreLibtiffs)
{
    const uint16_t wCompression = GetParam();
    // LZW and the two Deflate codes, the codings for which TIFF defines a predictor. A coding
    // added to the instantiation that has one must be added here too, or its differencing goes
    // untested.
    const bool bPredictable = wCompression == 5 || wCompression == 8 || wCompression == 32946;
    struct PAGE {
        const char *pszName;
        RASTER raster;
        uint16_t wPhotometric;
    };
    // The narrow samples end their rows inside a byte: 45 of 4 bits take 23 bytes, 33 of 2 bits
    // take 9, 203 of 1 bit take 26.
    const PAGE pages[] = {
        {"grey8_scan", MakeRaster(61, 40, 8, 1, PICTURE_SCAN), 1},
        {"rgb8_noise", MakeRaster(37, 23, 8, 3, PICTURE_NOISE), 2},
        {"cmyk8_flat", MakeRaster(50, 20, 8, 4, PICTURE_FLAT), 5},
        {"grey4_scan", MakeRaster(45, 21, 4, 1, PICTURE_SCAN), 0},
        {"palette2_text", MakeRaster(33, 19, 2, 1, PICTURE_TEXT), 3},
        {"bilevel_text", MakeRaster(203, 30, 1, 1, PICTURE_TEXT), 0},
    };
    for (const PAGE &page : pages) {
        for (uint16_t wPredictor : {1, 2}) {
            // Differencing is tried with 8-bit samples alone; StartStripReader refuses it for 4
            // and 16 bits, as the format test below shows.
            if (wPredictor == 2 && (!bPredictable || page.raster.dwBits != 8))
                continue;
            for (uint16_t wFillOrder : {1, 2}) {
                // With 7 rows a strip the page of 40 rows has six strips, the last of 5 rows,
                // while the page of 21 divides evenly.
                for (uint32_t dwRowsPerStrip : {0u, 1u, 7u}) {
                    SCOPED_TRACE(std::string(page.pszName) + " predictor " + std::to_string(wPredictor) +
                                 " fill order " + std::to_string(wFillOrder) + " rows a strip " +
                                 std::to_string(dwRowsPerStrip));
                    TIFF_LAYOUT layout;
                    layout.wCompression = wCompression;
                    layout.wPredictor = wPredictor;
                    layout.wFillOrder = wFillOrder;
                    layout.wPhotometric = page.wPhotometric;
                    layout.dwRowsPerStrip = dwRowsPerStrip;
                    std::string path = Path("page.tif");
                    WriteTiff(path, page.raster, layout);
                    RASTER reference = ReadTiff(path);
                    // Settles that the file itself is right before the codec is judged by it.
                    ASSERT_EQ(reference, page.raster);
                    EXPECT_EQ(ReadTiffWithCodec(path), reference);
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Codings, StripReadTest, ::testing::Values(1, 32773, 5, 8, 32946),
                         [](const ::testing::TestParamInfo<uint16_t> &info) {
                             // Names the codings in the test output. GoogleTest wants the names
                             // unique, so a new value needs a case of its own: two values falling
                             // to the default would clash.
                             switch (info.param) {
                             case 1:
                                 return std::string("None");
                             case 32773:
                                 return std::string("PackBits");
                             case 5:
                                 return std::string("Lzw");
                             case 8:
                                 return std::string("Deflate");
                             default:
                                 return std::string("DeflateOld");
                             }
                         });

class StripReadPlanesTest : public TempDirTest {};

// A page stored plane by plane: a reader for each plane's strips, side by
// side, their rows interleaved.
TEST_F(StripReadPlanesTest, PlanesAreJoinedRowByRow)
{
    const RASTER raster = MakeRaster(45, 30, 8, 3, PICTURE_SCAN);
    TIFF_LAYOUT layout;
    layout.wCompression = 5;
    layout.wPredictor = 2;
    layout.wPhotometric = 2;
    layout.wPlanar = 2;
    layout.dwRowsPerStrip = 7;
    std::string path = Path("planes.tif");
    WriteTiff(path, raster, layout);
    STRILES striles = GetStriles(path);
    // Rounded up: 30 rows make (30 + 6) / 7 = 5 strips, the last with 2 rows.
    const size_t cStripsAPlane = (raster.dwHeight + 6) / 7;
    ASSERT_EQ(striles.aqwOffsets.size(), 3 * cStripsAPlane);

    BYTE_SOURCE source;
    std::string problem;
    ASSERT_EQ(OpenFileSource(path.c_str(), &source, &problem), 1);
    STRIP_READER readers[3];
    std::vector<uint8_t> abPlanes[3];
    // One sample a pixel although the page is RGB, because a plane holds a single component.
    // Differencing likewise runs within the plane.
    const STRIP_FORMAT format = {STRIP_LZW, raster.dwWidth, 8, 1, true, true};
    // Copied for its size and row length; the loop then writes all the rows over.
    RASTER joined = raster;
    for (uint32_t y = 0; y < raster.dwHeight; y++) {
        const uint8_t *apbPlanes[3];
        for (size_t s = 0; s < 3; s++) {
            // Strips start at rows 0, 7, 14, 21 and 28, where the plane's reader is started again
            // on its next strip.
            if (y % 7 == 0) {
                // The strips of plane 0 come first, then those of 1 and 2: row 14 of plane 2 lies
                // in strip 2 * 5 + 2 = 12.
                size_t iStrip = s * cStripsAPlane + y / 7;
                // The last strip is started with min(7, 30 - 28) = 2 rows. The final argument is
                // the strip's first row within the page, which the messages count from.
                ASSERT_EQ(StartStripReader(&readers[s], &source, striles.aqwOffsets[iStrip],
                                           striles.aqwByteCounts[iStrip], format, std::min(7u, raster.dwHeight - y), y),
                          1);
            }
            abPlanes[s].resize(raster.dwWidth);
            ASSERT_EQ(ReadStripRow(&readers[s], abPlanes[s].data()), 1) << readers[s].reason;
            apbPlanes[s] = abPlanes[s].data();
        }
        InterleavePlanes(apbPlanes, 3, raster.dwWidth, joined.Row(y));
    }
    EXPECT_EQ(joined, raster);
}

TEST(StripReadFormatTest, FormatsItCannotReadAreRefusedWithTheirReason)
{
    struct CASE {
        const char *pszName;
        STRIP_FORMAT format;
        const char *pszReason;
    };
    // 4294967295 pixels of 4 samples are 17179869180 bytes, beyond 32 bits, so the row length must
    // not be worked out in a type that wraps. A width of zero gets the same reason.
    const CASE cases[] = {
        {"differenced_16_bit", {STRIP_LZW, 10, 16, 1, true, true},
         "horizontal differencing of 16-bit samples cannot be undone"},
        {"differenced_4_bit", {STRIP_DEFLATE, 10, 4, 1, true, true},
         "horizontal differencing of 4-bit samples cannot be undone"},
        {"12_bit", {STRIP_NONE, 10, 12, 1, false, true}, "12-bit samples cannot be read"},
        {"row_too_long", {STRIP_NONE, 0xFFFFFFFF, 8, 4, false, true},
         "rows of 4294967295 pixels of 4 samples are too long to read"},
        {"no_width", {STRIP_NONE, 0, 8, 1, false, true}, "rows of 0 pixels of 1 samples are too long to read"},
    };
    const uint8_t abData[4] = {0, 0, 0, 0};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.pszName);
        BYTE_SOURCE source;
        OpenMemorySource(abData, sizeof abData, &source);
        STRIP_READER reader;
        // Refused at the start, from the format alone, before a row is asked for.
        EXPECT_EQ(StartStripReader(&reader, &source, 0, sizeof abData, c.format, 1, 0), 0);
        EXPECT_EQ(reader.reason, c.pszReason);
    }
}

TEST(StripReadFormatTest, AnEmptyStripHasNoRows)
{
    for (STRIP_CODING coding : {STRIP_NONE, STRIP_PACKBITS, STRIP_LZW, STRIP_DEFLATE}) {
        SCOPED_TRACE(coding);
        BYTE_SOURCE source;
        OpenMemorySource(nullptr, 0, &source);
        STRIP_READER reader;
        // Starting on no bytes succeeds; the lack shows at the first row. All four codings must
        // then give the same message, with rows counted from 1.
        ASSERT_EQ(StartStripReader(&reader, &source, 0, 0, STRIP_FORMAT{coding, 4, 8, 1, false, true}, 2, 0), 1);
        std::vector<uint8_t> abRow(4);
        EXPECT_EQ(ReadStripRow(&reader, abRow.data()), 0);
        EXPECT_EQ(reader.reason, "the image data ends inside row 1");
    }
}

TEST(StripReadFormatTest, AStripPastTheEndOfTheFileEndsItsRows)
{
    // The strip's byte count says 100; the file holds 6 bytes of it.
    const uint8_t abData[6] = {1, 2, 3, 4, 5, 6};
    BYTE_SOURCE source;
    OpenMemorySource(abData, sizeof abData, &source);
    STRIP_READER reader;
    // The start does not refuse a byte count beyond the source. Rows are 4 bytes, so the 6 bytes
    // give one row and half of the next. The strip begins at row 10 counted from 0, so the row
    // that fails is 11, which the message, counting from 1, calls row 12.
    ASSERT_EQ(StartStripReader(&reader, &source, 0, 100, STRIP_FORMAT{STRIP_NONE, 4, 8, 1, false, true}, 2, 10), 1);
    std::vector<uint8_t> abRow(4);
    EXPECT_EQ(ReadStripRow(&reader, abRow.data()), 1);
    EXPECT_EQ(ReadStripRow(&reader, abRow.data()), 0);
    EXPECT_EQ(reader.reason, "the image data ends inside row 12");
}

} // namespace
