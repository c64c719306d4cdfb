// ZlibStreamTest.cpp - the zlib glue (tools/codec/ZlibStream.h) with zlib
// itself as the reference: streams through buffers of any size both ways,
// the checksums, Deflate strips that are damaged, and a stream that would
// inflate to far more than its page, which costs no more than the page.
#include <gtest/gtest.h>
#include <zlib.h>

#include "CodecFixtures.h"
#include "TestSupport.h"
#include "tools/codec/StripRead.h"
#include "tools/codec/ZlibStream.h"

namespace {

class ZlibStreamTest : public TempDirTest {};

std::string Compress(const std::string &data, int nLevel = 6)
{
    uLongf cb = compressBound(static_cast<uLong>(data.size()));
    std::string out(cb, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef *>(&out[0]), &cb, reinterpret_cast<const Bytef *>(data.data()),
                        static_cast<uLong>(data.size()), nLevel),
              Z_OK);
    out.resize(cb);
    return out;
}

std::string Uncompress(const std::string &stream, size_t cbData)
{
    std::string out(cbData + 1, '\0');
    uLongf cb = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef *>(&out[0]), &cb, reinterpret_cast<const Bytef *>(stream.data()),
                         static_cast<uLong>(stream.size())),
              Z_OK);
    out.resize(cb);
    return out;
}

TEST_F(ZlibStreamTest, StreamsThroughBuffersOfAnySize)
{
    const std::string data = Bytes(MakeRaster(300, 200, 8, 3, PICTURE_SCAN));
    for (auto pieces : {std::make_pair(size_t{1}, size_t{1}), std::make_pair(size_t{13}, size_t{5}),
                        std::make_pair(size_t{65536}, size_t{65536})}) {
        const DEFLATE_STRATEGY strategy = pieces.first == 13 ? DEFLATE_RUNS : DEFLATE_MATCHES;
        SCOPED_TRACE(std::to_string(pieces.first) + " in, " + std::to_string(pieces.second) + " out");
        // Ours deflates, zlib inflates.
        DEFLATER deflater;
        ASSERT_EQ(StartDeflater(&deflater, 6, strategy), 1);
        std::string stream;
        std::vector<uint8_t> abRoom(pieces.second);
        CODEC_RESULT result = CODEC_GO_ON;
        for (size_t ib = 0; result != CODEC_END;) {
            size_t cbIn = std::min(pieces.first, data.size() - ib);
            CODEC_IO io = {reinterpret_cast<const uint8_t *>(data.data()) + ib, cbIn, abRoom.data(), abRoom.size()};
            result = RunDeflater(&deflater, &io, ib + cbIn == data.size());
            ASSERT_NE(result, CODEC_FAILED);
            ib += cbIn - io.cbIn;
            stream.append(reinterpret_cast<char *>(abRoom.data()), abRoom.size() - io.cbOut);
        }
        EXPECT_EQ(Uncompress(stream, data.size()), data);

        // zlib deflates, ours inflates.
        const std::string theirs = Compress(data);
        INFLATER inflater;
        ASSERT_EQ(StartInflater(&inflater, ZLIB_WRAPPED), 1);
        std::string out;
        result = CODEC_GO_ON;
        for (size_t ib = 0; result == CODEC_GO_ON;) {
            size_t cbIn = std::min(pieces.first, theirs.size() - ib);
            CODEC_IO io = {reinterpret_cast<const uint8_t *>(theirs.data()) + ib, cbIn, abRoom.data(), abRoom.size()};
            result = RunInflater(&inflater, &io);
            ib += cbIn - io.cbIn;
            out.append(reinterpret_cast<char *>(abRoom.data()), abRoom.size() - io.cbOut);
        }
        EXPECT_EQ(result, CODEC_END);
        EXPECT_EQ(out, data);
    }
}

TEST_F(ZlibStreamTest, ChecksumsAreZlibs)
{
    const std::string a = Bytes(MakeRaster(1000, 100, 8, 1, PICTURE_NOISE, 3));
    const std::string b = Bytes(MakeRaster(777, 300, 8, 1, PICTURE_NOISE, 4));
    auto pb = [](const std::string &s) { return reinterpret_cast<const Bytef *>(s.data()); };
    EXPECT_EQ(UpdateCrc32(0, pb(a), a.size()), crc32(0, pb(a), static_cast<uInt>(a.size())));
    uint32_t dwA = UpdateAdler32(1, pb(a), a.size()), dwB = UpdateAdler32(1, pb(b), b.size());
    EXPECT_EQ(dwA, adler32(1, pb(a), static_cast<uInt>(a.size())));
    EXPECT_EQ(CombineAdler32(dwA, dwB, b.size()), UpdateAdler32(dwA, pb(b), b.size()));
    EXPECT_EQ(CombineAdler32(1, dwB, b.size()), dwB);
    // Lengths beyond 32 bits, against zlib's own 64-bit combine.
    for (uint64_t cb : {uint64_t{65521} * 65521, uint64_t{5000000000}, uint64_t{0xFFFFFFFFFFFF}})
        EXPECT_EQ(CombineAdler32(dwA, dwB, cb), adler32_combine64(dwA, dwB, static_cast<z_off64_t>(cb))) << cb;
}

TEST_F(ZlibStreamTest, AStreamThatWouldInflateFarBeyondItsPageCostsOnlyThePage)
{
    // 256 MiB of zeros deflate to about a quarter of a megabyte.
    DEFLATER deflater;
    ASSERT_EQ(StartDeflater(&deflater, 9), 1);
    std::vector<uint8_t> abZeros(size_t{1} << 20, 0), abRoom(size_t{1} << 16);
    std::string bomb;
    for (int i = 0; i < 256; i++) {
        CODEC_IO io = {abZeros.data(), abZeros.size(), nullptr, 0};
        CODEC_RESULT result = CODEC_GO_ON;
        do {
            io.pbOut = abRoom.data();
            io.cbOut = abRoom.size();
            result = RunDeflater(&deflater, &io, i == 255);
            bomb.append(reinterpret_cast<char *>(abRoom.data()), abRoom.size() - io.cbOut);
        } while (io.cbIn > 0 || (i == 255 && result != CODEC_END));
    }
    ASSERT_LT(bomb.size(), size_t{1} << 20);

    // A page of 100 rows of 1,000 bytes reads its rows and stops there,
    // having taken little more than one buffer of the stream.
    BYTE_SOURCE source;
    OpenMemorySource(reinterpret_cast<const uint8_t *>(bomb.data()), bomb.size(), &source);
    STRIP_READER reader;
    STRIP_FORMAT format = {STRIP_DEFLATE, 1000, 8, 1, false, true};
    ASSERT_EQ(StartStripReader(&reader, &source, 0, bomb.size(), format, 100, 0), 1);
    std::vector<uint8_t> abRow(1000, 1);
    for (int y = 0; y < 100; y++)
        ASSERT_EQ(ReadStripRow(&reader, abRow.data()), 1) << reader.reason;
    EXPECT_EQ(abRow, std::vector<uint8_t>(1000, 0));
    EXPECT_LE(reader.ibNext, STRIP_INPUT_BUFFER);
    EXPECT_EQ(ReadStripRow(&reader, abRow.data()), 0);
    EXPECT_EQ(reader.reason, "the strip has no more rows");
}

TEST_F(ZlibStreamTest, DamagedStripsStopWithTheirReason)
{
    // Two rows of 40 bytes.
    const RASTER raster = MakeRaster(40, 2, 8, 1, PICTURE_NOISE);
    const std::string good = Compress(Bytes(raster));
    std::string badHeader = good;
    badHeader[1] = static_cast<char>(badHeader[1] ^ 1);
    // The Adler-32 wrong: zlib says so right after the stream's last byte.
    std::string badCheck = good;
    badCheck.back() = static_cast<char>(badCheck.back() ^ 1);
    // A preset dictionary's flag (the check bits kept right).
    std::string dictionary = std::string("\x78\xBB", 2) + good.substr(2);
    struct CASE {
        const char *pszName;
        std::string strip;
        const char *pszReason;
    };
    const CASE cases[] = {
        {"cut_short", good.substr(0, good.size() - 30), "the image data ends inside row 2"},
        {"too_little_data", Compress(Bytes(raster).substr(0, 60)), "the image data ends inside row 2"},
        {"header_check", badHeader, "the Deflate data is damaged: incorrect header check, in row 1"},
        {"preset_dictionary", dictionary,
         "the Deflate data needs a preset dictionary, which no image data may, in row 1"},
        {"check_wrong_after_the_rows", badCheck, ""},
        {"invalid_block_type", std::string("\x78\x9C\x07\x00", 4),
         "the Deflate data is damaged: invalid block type, in row 1"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.pszName);
        std::string path = Path(std::string(c.pszName) + ".tif");
        WriteRawTiff(path, raster, 8, c.strip);
        EXPECT_EQ(TiffCodecFailure(path), c.pszReason);
    }
    // Rows are good when they came out whole, whatever zlib found after
    // them; a row that needs the stream past the failure fails.
    RASTER taller = MakeRaster(40, 3, 8, 1, PICTURE_NOISE);
    std::string path = Path("taller.tif");
    WriteRawTiff(path, taller, 8, badCheck);
    EXPECT_EQ(TiffCodecFailure(path), "the Deflate data is damaged: incorrect data check, in row 3");
}

} // namespace
