// DeflateJoinTest.cpp - Deflate strips joined into one stream
// (tools/codec/DeflateJoin.h) and written as a single-strip TIFF: libtiff
// reads the page it was, zlib takes the stream whole (its end and its
// Adler-32), for strips of stored, fixed and dynamic blocks ending at every
// bit position; strips that cannot be joined, which the strip reader still
// reads, and damaged ones.  The join of strips scanned in memory and then
// appended makes the same file, byte for byte, and the same verdicts.
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include "CodecFixtures.h"
#include "TestSupport.h"
#include "tools/codec/BitOrder.h"
#include "tools/codec/DeflateJoin.h"
#include "tools/codec/TiffWrite.h"

namespace {

// Each test writes a strip TIFF, joins its strips with JoinPage and judges the file that comes
// out. JoinPage reads the page's tags, starts a writer and a join on the writer's output, hands
// over the strips in page order, then finishes the join before the writer. Its two ways of feeding
// strips share everything else, so a difference in bytes or verdict comes from the way of feeding.
// ReadTiff and ZlibTakesTheStrip check the joined file independently of each other. The last test
// builds single strips with Deflate and compares verdict and reason instead of pixels.
class DeflateJoinTest : public TempDirTest {};

// The result starts as a failure, so a return before the first strip, or a page without rows,
// never reads as a successful join.
struct JOINED {
    JOIN_RESULT result = JOIN_FAILED;
    std::string reason;
};

// Joins the first page's strips into a prepared file at outPath: strip by
// strip from the file, or (bScanned) each read into memory, scanned and
// appended.
JOINED JoinPage(const std::string &path, const std::string &outPath, bool bScanned = false)
{
    JOINED joined;
    std::unique_ptr<TIFF, void (*)(TIFF *)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
    EXPECT_TRUE(tiff);
    if (!tiff)
        return joined;
    uint32_t dwWidth = 0, dwLength = 0;
    uint16_t wBits = 8, wSamples = 1, wPredictor = 1, wFillOrder = 1, wPhotometric = 1;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &dwWidth);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &dwLength);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &wBits);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &wSamples);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PREDICTOR, &wPredictor);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_FILLORDER, &wFillOrder);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PHOTOMETRIC, &wPhotometric);
    // The tags are copied out by now, so libtiff's handle is closed before the file is opened
    // again as a byte source.
    tiff.reset();
    STRILES striles = GetStriles(path);

    TIFF_WRITE_FORMAT format = {dwWidth, dwLength, wBits, wSamples, wPhotometric, wPredictor == 2, {}, 300, 300};
    TIFF_WRITER writer;
    DEFLATE_JOIN join;
    BYTE_SOURCE source;
    std::string problem;
    // The writer makes its file new: a file of the name written before goes first.
    std::remove(outPath.c_str());
    // The calls depend on each other in this order: the join starts on the writer's output, so the
    // writer must be started first. The first one to fail stops the rest.
    if (!OpenFileSource(path.c_str(), &source, &problem) || !StartTiffWriter(&writer, outPath.c_str(), format, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY) ||
        !StartDeflateJoin(&join, &writer.out)) {
        joined.reason = problem + writer.out.reason + join.reason;
        return joined;
    }
    // Bits are rounded up to whole bytes: 97 pixels of 3 samples of 8 bits are 2328 bits, and
    // (2328 + 7) / 8 gives 291. Widening dwWidth first keeps the product from being computed in 32
    // bits.
    const size_t cbRow = (size_t{dwWidth} * wSamples * wBits + 7) / 8;
    // The last strip may be shorter. With 50 rows and 16 a strip, y takes 0, 16, 32 and 48, and
    // the strip at 48 has 2 rows.
    for (uint32_t i = 0, y = 0; y < dwLength; i++, y += striles.dwRowsPerStrip) {
        uint32_t cRows = std::min(striles.dwRowsPerStrip, dwLength - y);
        if (bScanned) {
            std::string strip = ReadBytes(path).substr(static_cast<size_t>(striles.aqwOffsets[i]),
                                                       static_cast<size_t>(striles.aqwByteCounts[i]));
            std::vector<uint8_t> abStrip(strip.begin(), strip.end());
            // The scan has no parameter for bit order, so strips of fill order 2 are reversed
            // here. The other branch passes the order to JoinDeflateStrip instead and leaves the
            // bytes as they are.
            if (wFillOrder == 2)
                ReverseBits(abStrip.data(), abStrip.size());
            DEFLATE_SCANNER scanner;
            DEFLATE_STRIP_SCAN scan;
            ScanDeflateStrip(&scanner, abStrip.data(), abStrip.size(), uint64_t{cRows} * cbRow, cbRow, y, &scan);
            joined.result = scan.result;
            joined.reason = scan.reason;
            // A strip is appended only after a scan that succeeded, so a strip that is damaged or
            // not joinable adds nothing to the output. A failing append replaces the scan's
            // verdict and reason.
            if (scan.result == JOIN_DONE &&
                !AppendDeflateStrip(&join, &writer.out, abStrip.data(), scan, uint64_t{cRows} * cbRow)) {
                joined.result = JOIN_FAILED;
                joined.reason = join.reason;
            }
        } else {
            joined.result = JoinDeflateStrip(&join, &writer.out, &source, striles.aqwOffsets[i],
                                             striles.aqwByteCounts[i], uint64_t{cRows} * cbRow, cbRow, y,
                                             wFillOrder != 2);
            joined.reason = join.reason;
        }
        // The first strip that does not join decides the verdict, and its reason is still in
        // place. The writer is left unfinished then, so the output file is not to be read.
        if (joined.result != JOIN_DONE)
            return joined;
    }
    // The join is closed first because it still writes to the writer's output. If that fails, the
    // writer is not finished at all.
    if (!FinishDeflateJoin(&join, &writer.out) || !FinishTiffWriter(&writer)) {
        joined.result = JOIN_FAILED;
        joined.reason = writer.out.reason;
    }
    return joined;
}

// The prepared file's one strip, inflated by zlib, which checks the
// stream's end and its Adler-32.
::testing::AssertionResult ZlibTakesTheStrip(const std::string &path, size_t cbExpected)
{
    STRILES striles = GetStriles(path);
    if (striles.aqwOffsets.size() != 1)
        return ::testing::AssertionFailure() << striles.aqwOffsets.size() << " strips";
    std::string strip = ReadBytes(path).substr(static_cast<size_t>(striles.aqwOffsets[0]),
                                               static_cast<size_t>(striles.aqwByteCounts[0]));
    // The spare byte makes a stream that is one byte too long show up as a wrong count. A longer
    // one does not fit, and uncompress returns an error for it.
    std::vector<Bytef> abOut(cbExpected + 1);
    uLongf cbOut = static_cast<uLongf>(abOut.size());
    int nResult = uncompress(abOut.data(), &cbOut, reinterpret_cast<const Bytef *>(strip.data()),
                             static_cast<uLong>(strip.size()));
    if (nResult != Z_OK || cbOut != cbExpected)
        return ::testing::AssertionFailure() << "zlib says " << nResult << " after " << cbOut << " bytes";
    return ::testing::AssertionSuccess();
}

TEST_F(DeflateJoinTest, TheJoinedStripIsThePage)
{
    // The heights leave short last strips at 16 rows a strip: 2 rows of 50, 8 of 40 and 14 of 30.
    const RASTER rasters[] = {
        MakeRaster(97, 50, 8, 3, PICTURE_SCAN),
        MakeRaster(61, 40, 8, 1, PICTURE_NOISE),
        MakeRaster(200, 30, 8, 1, PICTURE_FLAT),
    };
    for (const RASTER &raster : rasters) {
        // Level 0 makes zlib write stored blocks; the higher levels let it choose the block type
        // from the data.
        for (int nLevel : {0, 1, 6, 9}) {
            for (uint16_t wPredictor : {1, 2}) {
                for (uint16_t wFillOrder : {1, 2}) {
                    for (uint32_t dwRowsPerStrip : {1u, 3u, 16u}) {
                        SCOPED_TRACE(std::to_string(raster.cSamples) + " samples level " + std::to_string(nLevel) +
                                     " predictor " + std::to_string(wPredictor) + " fill order " +
                                     std::to_string(wFillOrder) + " rows a strip " + std::to_string(dwRowsPerStrip));
                        TIFF_LAYOUT layout;
                        layout.wCompression = 8;
                        layout.nZipLevel = nLevel;
                        layout.wPredictor = wPredictor;
                        layout.wFillOrder = wFillOrder;
                        layout.dwRowsPerStrip = dwRowsPerStrip;
                        // Photometric 2 is RGB and 1 is grey with 0 as black.
                        layout.wPhotometric = raster.cSamples == 3 ? 2 : 1;
                        std::string path = Path("strips.tif"), joined = Path("joined.tif");
                        WriteTiff(path, raster, layout);
                        JOINED result = JoinPage(path, joined);
                        // Stops the test here, since the checks below need a finished file.
                        ASSERT_EQ(result.result, JOIN_DONE) << result.reason;
                        // ReadTiff gives back plain samples, so with predictor 2 this also fails
                        // if the joined file does not carry the predictor on.
                        EXPECT_EQ(ReadTiff(joined), raster);
                        EXPECT_TRUE(ZlibTakesTheStrip(joined, raster.abPixels.size()));
                        std::string scanned = Path("scanned.tif");
                        result = JoinPage(path, scanned, true);
                        ASSERT_EQ(result.result, JOIN_DONE) << result.reason;
                        // Comparing inside EXPECT_TRUE keeps whole files out of the failure
                        // message.
                        EXPECT_TRUE(ReadBytes(scanned) == ReadBytes(joined)) << "scanned and appended";
                    }
                }
            }
        }
    }
}

// Compresses data in a single deflate call. Z_FINISH gives a complete zlib stream with its
// Adler-32; Z_SYNC_FLUSH gives all the data, ending on a byte boundary, but no final block and no
// checksum.
std::string Deflate(const std::string &data, int nFlush)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 6), Z_OK);
    // Room enough for the one call even when noise does not shrink: 61 bytes of data get 186. The
    // unused part is cut off below.
    std::string out(data.size() * 2 + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, nFlush);
    out.resize(out.size() - stream.avail_out);
    // For the stream that was only flushed, deflateEnd frees the state but returns an error, so
    // its result is not looked at.
    deflateEnd(&stream);
    return out;
}

TEST_F(DeflateJoinTest, StripsThatCannotBeJoinedAreToldApartFromDamagedOnes)
{
    // Two strips of two rows of 30 bytes.
    const RASTER raster = MakeRaster(30, 4, 8, 1, PICTURE_NOISE);
    const std::string rows = Bytes(raster), first = rows.substr(0, 60), second = rows.substr(60);
    // The second strip is sound in each case, so the verdict comes from the first.
    const std::string good = Deflate(second, Z_FINISH);
    struct CASE {
        const char *pszName;
        std::string strip;
        JOIN_RESULT result;
        const char *pszReason;
        bool bReadable; // the strip reader reads the page all the same
    };
    // A strip must decode to 60 bytes. Cut to 50, it fills row 1 and 20 bytes of row 2, hence the
    // failure in row 2. A zlib header must be a multiple of 31: 0x789C is 30876, or 31 * 996,
    // while 0x789D leaves 1. In the last case the byte 0x07 marks a final block of type 3, which
    // Deflate does not define.
    const CASE cases[] = {
        {"decodes_to_more", Deflate(first + "x", Z_FINISH), JOIN_NOT_JOINABLE, "a strip decodes to more than its rows",
         true},
        {"stream_without_end", Deflate(first, Z_SYNC_FLUSH), JOIN_NOT_JOINABLE,
         "a strip's Deflate stream does not end in the strip", true},
        {"decodes_to_less", Deflate(first.substr(0, 50), Z_FINISH), JOIN_FAILED, "the image data ends inside row 2",
         false},
        {"cut_short", Deflate(first, Z_FINISH).substr(0, 20), JOIN_FAILED, "the image data ends inside row 1", false},
        {"header_check", "\x78\x9D" + Deflate(first, Z_FINISH).substr(2), JOIN_FAILED,
         "the Deflate data is damaged: incorrect header check", false},
        {"invalid_block_type", std::string("\x78\x9C\x07\x00", 4), JOIN_FAILED,
         "the Deflate data is damaged: invalid block type, in row 1", false},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.pszName);
        std::string path = Path(std::string(c.pszName) + ".tif");
        WriteRawTiffStrips(path, raster, 8, {c.strip, good}, 2);
        for (bool bScanned : {false, true}) {
            JOINED result = JoinPage(path, Path("joined.tif"), bScanned);
            EXPECT_EQ(result.result, c.result) << bScanned;
            EXPECT_EQ(result.reason, c.pszReason) << bScanned;
        }
        // An empty failure text means that the page was read. This separates strips that only the
        // join must turn down from strips that no reader here gets through.
        EXPECT_EQ(TiffCodecFailure(path).empty(), c.bReadable) << TiffCodecFailure(path);
    }
}

} // namespace
