// LzwTest.cpp - the LZW decoder (tools/codec/Lzw.h) against libtiff:
// libtiff's own strips decoded in pieces of every size, both bit orders
// (the old one made by the tests' encoder, which libtiff decodes too), a
// table that fills without a Clear, and damaged strips.
#include <gtest/gtest.h>

#include "CodecFixtures.h"
#include "TestSupport.h"
#include "tools/codec/Lzw.h"

namespace {

// The decoder is checked in two ways. DecodeInPieces drives it directly, feeding input and output
// room in chosen sizes until it ends or can get no further; the other tests wrap a strip in a TIFF
// and read it through the codec. Where a strip comes from the tests' own encoding and should
// decode, libtiff must read it as expected first, so that a wrong encoding is not blamed on the
// decoder. Damaged strips are built code by code with MsbCodes and compared by their failure text.
class LzwTest : public TempDirTest {};

// Codes of the given width, most significant bit first, padded with 0.
std::string MsbCodes(const std::vector<uint32_t> &adwCodes, uint32_t cbitCode = 9)
{
    std::string out;
    uint64_t qwBits = 0;
    uint32_t cBits = 0;
    for (uint32_t dwCode : adwCodes) {
        // New bits enter at the low end. Bits already written stay above them and are masked off,
        // so cBits alone says how many still count. Codes 256 and 65 at 9 bits give 0x80, 0x10
        // and, from the last two bits with padding, 0x40.
        qwBits = qwBits << cbitCode | dwCode;
        cBits += cbitCode;
        while (cBits >= 8) {
            out.push_back(static_cast<char>(qwBits >> (cBits - 8) & 0xFF));
            cBits -= 8;
        }
    }
    if (cBits > 0)
        out.push_back(static_cast<char>(qwBits << (8 - cBits) & 0xFF));
    return out;
}

// Decodes the whole strip, cbIn bytes of input and cbOut of room at a time.
std::string DecodeInPieces(const std::string &strip, size_t cbIn, size_t cbOut, CODEC_RESULT *pEnd)
{
    LZW_DECODER decoder;
    const auto *pbStrip = reinterpret_cast<const uint8_t *>(strip.data());
    // The style is judged from the whole strip before decoding starts, so it does not depend on
    // the size of the pieces.
    StartLzw(&decoder, IsOldStyleLzw(pbStrip, strip.size()) ? LZW_OLD_STYLE : LZW_CURRENT);
    std::string out;
    std::vector<uint8_t> abRoom(cbOut);
    size_t ibIn = 0;
    CODEC_IO io = {pbStrip, 0, nullptr, 0};
    for (;;) {
        // A new piece is given only when the last one is used up. At the end of the strip the
        // piece is empty, and the decoder is still called so that it can hand out output it holds
        // back.
        if (io.cbIn == 0) {
            io.pbIn = pbStrip + ibIn;
            io.cbIn = std::min(cbIn, strip.size() - ibIn);
            ibIn += io.cbIn;
        }
        io.pbOut = abRoom.data();
        io.cbOut = abRoom.size();
        size_t cbInBefore = io.cbIn;
        *pEnd = DecodeLzw(&decoder, &io);
        // cbOut counts the room left, so the bytes made are the difference.
        out.append(reinterpret_cast<char *>(abRoom.data()), abRoom.size() - io.cbOut);
        // Without this a strip that lacks an end code would loop for ever. No output, no input
        // taken and nothing left to give means no progress is possible; the caller then sees
        // CODEC_GO_ON instead of CODEC_END.
        bool bStuck = io.cbOut == abRoom.size() && io.cbIn == cbInBefore && ibIn == strip.size();
        if (*pEnd != CODEC_GO_ON || bStuck)
            return out;
    }
}

TEST_F(LzwTest, DecodesLibtiffStripsInPiecesOfAnySize)
{
    struct CASE {
        const char *pszName;
        RASTER raster;
    };
    const CASE cases[] = {
        {"grey_scan", MakeRaster(61, 40, 8, 1, PICTURE_SCAN)},
        {"rgb_noise", MakeRaster(37, 23, 8, 3, PICTURE_NOISE)},
        {"flat_long_strings", MakeRaster(400, 300, 8, 1, PICTURE_FLAT)},
        {"bilevel_text", MakeRaster(300, 50, 1, 1, PICTURE_TEXT)},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.pszName);
        std::string path = Path(std::string(c.pszName) + ".tif");
        TIFF_LAYOUT layout;
        layout.wCompression = 5;
        WriteTiff(path, c.raster, layout);
        STRILES striles = GetStriles(path);
        ASSERT_EQ(striles.aqwOffsets.size(), 1u);
        std::string strip = ReadBytes(path).substr(static_cast<size_t>(striles.aqwOffsets[0]),
                                                   static_cast<size_t>(striles.aqwByteCounts[0]));
        ASSERT_FALSE(IsOldStyleLzw(reinterpret_cast<const uint8_t *>(strip.data()), strip.size()));
        const std::string expected = Bytes(ReadTiff(path));
        // With 1 byte in, every 9- to 12-bit code is split between calls; with 1 or 3 bytes out,
        // longer strings have to be continued in later calls.
        for (auto pieces : {std::make_pair(size_t{1}, size_t{1}), std::make_pair(size_t{7}, size_t{3}),
                            std::make_pair(size_t{3}, size_t{4099}), std::make_pair(size_t{65536}, size_t{65536})}) {
            CODEC_RESULT end = CODEC_GO_ON;
            EXPECT_EQ(DecodeInPieces(strip, pieces.first, pieces.second, &end), expected)
                << pieces.first << " in, " << pieces.second << " out";
            EXPECT_EQ(end, CODEC_END);
        }
    }
}

TEST_F(LzwTest, OldStyleIsToldApartAndDecodedAsLibtiffDecodesIt)
{
    // Enough codes to pass every width change, and Clears.
    const RASTER raster = MakeRaster(200, 100, 8, 1, PICTURE_NOISE);
    const std::string data = Bytes(raster);
    for (bool bOldStyle : {false, true}) {
        SCOPED_TRACE(bOldStyle ? "old style" : "current");
        std::string strip = EncodeLzw(data, bOldStyle);
        EXPECT_EQ(IsOldStyleLzw(reinterpret_cast<const uint8_t *>(strip.data()), strip.size()), bOldStyle);
        std::string path = Path(bOldStyle ? "old.tif" : "current.tif");
        WriteRawTiff(path, raster, 5, strip);
        // libtiff has to agree with the encoder before the codec is held to the same data.
        ASSERT_EQ(Bytes(ReadTiff(path)), data) << "libtiff reads the tests' encoding otherwise";
        EXPECT_EQ(Bytes(ReadTiffWithCodec(path)), data);
    }
}

TEST_F(LzwTest, AFullTableWithoutAClearKeepsItsEntries)
{
    // 4,096 entries made, then 12-bit codes referring to them.
    std::vector<uint32_t> adwCodes = {256};
    std::string expected;
    for (uint32_t i = 0; i < 4000; i++) {
        adwCodes.push_back(i % 256);
        expected.push_back(static_cast<char>(i % 256));
    }
    std::string strip;
    // Widths as the decoder changes them: 9 bits up to 510 entries, 10 to
    // 1022, 11 to 2046, then 12.
    {
        std::string bits;
        uint64_t qwBits = 0;
        // Entry 258 is the first free one, as 256 is Clear and 257 the end code.
        uint32_t cBits = 0, dwNext = 258, cbitCode = 9;
        auto put = [&](uint32_t dwCode) {
            qwBits = qwBits << cbitCode | dwCode;
            cBits += cbitCode;
            while (cBits >= 8) {
                strip.push_back(static_cast<char>(qwBits >> (cBits - 8) & 0xFF));
                cBits -= 8;
            }
        };
        for (size_t i = 0; i < adwCodes.size(); i++) {
            put(adwCodes[i]);
            // Clear (i = 0) and the first byte (i = 1) make no entry; each later code makes one
            // until there are 4096. The table is full after i = 3839, so 161 more literals follow
            // it.
            if (i >= 2 && dwNext < 4096) {
                dwNext++;
                // The width grows one entry early: at 9 bits when dwNext reaches 511, which is
                // after i = 254, and not at 512. It stays at 12 once the table is full.
                if (dwNext >= (1u << cbitCode) - 1 && cbitCode < 12)
                    cbitCode++;
            }
        }
        // Code 300 is the entry of bytes 42 and 43.
        put(300);
        expected += std::string("\x2A\x2B", 2);
        put(257);
        if (cBits > 0)
            strip.push_back(static_cast<char>(qwBits << (8 - cBits) & 0xFF));
    }
    // One row as long as the whole output, 4002 bytes, so that the entry used last is checked too.
    RASTER format = MakeRaster(static_cast<uint32_t>(expected.size()), 1, 8, 1, PICTURE_FLAT);
    std::string path = Path("full.tif");
    WriteRawTiff(path, format, 5, strip);
    ASSERT_EQ(Bytes(ReadTiff(path)), expected);
    EXPECT_EQ(Bytes(ReadTiffWithCodec(path)), expected);
}

TEST_F(LzwTest, DamagedStripsStopWithTheirReason)
{
    // Rows of 4 bytes, two of them.
    struct CASE {
        const char *pszName;
        std::string strip;
        const char *pszReason;
    };
    // After 256, 65, 66 the table has gained entry 258 and holds 259, so 300 lies beyond it.
    // Straight after Clear it holds 258, numbered 0 to 257, so 258 does not exist yet. Five
    // literals fill row 1 and one byte of row 2; an end code after four leaves row 2 empty, and
    // the codes behind it do not count.
    const CASE cases[] = {
        {"code_past_the_table", MsbCodes({256, 65, 66, 300}),
         "the LZW data is damaged: code 300 lies beyond the table's 259 entries, in row 1"},
        {"table_code_before_any_string", MsbCodes({256, 258}),
         "the LZW data is damaged: code 258 lies beyond the table's 258 entries, in row 1"},
        {"ends_without_end_code", MsbCodes({256, 65, 66, 67, 68, 69}), "the image data ends inside row 2"},
        {"end_code_too_soon", MsbCodes({256, 65, 66, 67, 68, 257, 69, 70, 71}), "the image data ends inside row 2"},
    };
    const RASTER format = MakeRaster(4, 2, 8, 1, PICTURE_FLAT);
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.pszName);
        std::string path = Path(std::string(c.pszName) + ".tif");
        WriteRawTiff(path, format, 5, c.strip);
        EXPECT_EQ(TiffCodecFailure(path), c.pszReason);
    }
}

} // namespace
