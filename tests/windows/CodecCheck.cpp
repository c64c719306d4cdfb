// CodecCheck.cpp - the command-line host's lossless codecs (tools/codec) as
// orvimgpdf.exe links them, zlib statically among them, run under Wine on
// real files in the Windows temporary folder: a PNG written and read back
// (interlaced reading aside, every codec's file and memory paths), a
// single-strip Deflate TIFF written and its strip read, Deflate strips
// joined, LZW and PackBits strips decoded.  Prints what failed and exits
// 1, or exits 0.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/io/ByteSource.h"
#include "tools/codec/DeflateJoin.h"
#include "tools/codec/PngRead.h"
#include "tools/codec/PngWrite.h"
#include "tools/codec/StripRead.h"
#include "tools/codec/TiffWrite.h"
#include "tools/platform/HostFile.h"

namespace {

// Counts failed checks across all three codec tests. The read-back loops run only while it is 0,
// so a failure in the PNG test also skips the TIFF row comparison. At the end main derives the
// exit code from it.
int g_cFailures = 0;

// Silent on success. A failure is printed and counted but does not stop the caller, so later steps
// must guard themselves where they depend on this one.
void Check(bool bOk, const char *pszWhat, const std::string &reason = "")
{
    if (!bOk) {
        std::printf("FAIL %s %s\n", pszWhat, reason.c_str());
        g_cFailures++;
    }
}

constexpr uint32_t WIDTH = 123, HEIGHT = 45;

// Fills the rows with a fixed pattern, so every run compares the same bytes. 369 is the bytes in a
// row (123 * 3), so i / 369 is the row number and shifts the pattern by 3 per row. Byte 369, the
// first of row 1, is (2583 + 3) ^ 11 = 2577, stored as 17.
std::vector<uint8_t> MakeRows()
{
    std::vector<uint8_t> ab(size_t{WIDTH} * 3 * HEIGHT);
    for (size_t i = 0; i < ab.size(); i++)
        ab[i] = static_cast<uint8_t>((i * 7 + i / 369 * 3) ^ (i >> 5));
    return ab;
}

void CheckPng(const std::string &path, const std::vector<uint8_t> &abRows)
{
    PNG_WRITER writer;
    PNG_WRITE_FORMAT format = {WIDTH, HEIGHT, 8, PNG_RGB, {}, {}, 300, 300};
    // bOk carries the first failure forward: the row loop ends there, and the && below then skips
    // FinishPngWriter.
    bool bOk = StartPngWriter(&writer, path.c_str(), format, PNG_FILTERS_BEST, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY) == 1;
    for (uint32_t y = 0; bOk && y < HEIGHT; y++)
        bOk = WritePngRow(&writer, abRows.data() + size_t{WIDTH} * 3 * y) == 1;
    Check(bOk && FinishPngWriter(&writer) == 1, "PNG written", writer.out.reason);

    BYTE_SOURCE source;
    std::string problem;
    PNG_READER reader;
    Check(OpenFileSource(path.c_str(), &source, &problem) == 1 && OpenPngImage(&reader, &source) == 1,
          "PNG opened", problem + reader.reason);
    std::vector<uint8_t> abRow(size_t{WIDTH} * 3);
    for (uint32_t y = 0; y < HEIGHT && g_cFailures == 0; y++)
        Check(ReadPngRow(&reader, abRow.data()) == 1 &&
                  std::memcmp(abRow.data(), abRows.data() + abRow.size() * y, abRow.size()) == 0,
              "PNG row read back", reader.reason);
    // PNG holds density in pixels per metre: 300 dpi / 0.0254 is 11811.02, kept as 11811.
    Check(reader.info.dwPhysX == 11811, "PNG density");
    CloseSource(&source);
}

// The rows as nStrips zlib streams of the deflater's, joined into a TIFF
// file, whose one strip the strip reader reads back.
void CheckJoinedTiff(const std::string &path, const std::vector<uint8_t> &abRows)
{
    const size_t cbRow = size_t{WIDTH} * 3;
    const uint32_t dwRowsPerStrip = 10;
    std::vector<uint8_t> abFile; // the strips one after the other
    std::vector<uint64_t> aibStrips, acbStrips;
    for (uint32_t y = 0; y < HEIGHT; y += dwRowsPerStrip) {
        // 45 rows in strips of 10 start at 0, 10, 20, 30 and 40, and the last strip has only 5
        // rows.
        uint32_t cRows = std::min(dwRowsPerStrip, HEIGHT - y);
        DEFLATER deflater;
        StartDeflater(&deflater, 6);
        // The 1024 spare bytes leave room for stream overhead, as the single RunDeflater call must
        // reach CODEC_END with the output it has.
        std::vector<uint8_t> abStream(cbRow * cRows + 1024);
        CODEC_IO io = {abRows.data() + cbRow * y, cbRow * cRows, abStream.data(), abStream.size()};
        Check(RunDeflater(&deflater, &io, true) == CODEC_END, "strip deflated");
        // The offset is taken before the append, while abFile's size is still where this strip
        // will begin.
        aibStrips.push_back(abFile.size());
        // After the run io.cbOut is the output space left over, so the stream's length is the
        // buffer size less that. The same tail is left out of the append below.
        acbStrips.push_back(abStream.size() - io.cbOut);
        abFile.insert(abFile.end(), abStream.begin(), abStream.end() - static_cast<std::ptrdiff_t>(io.cbOut));
    }
    BYTE_SOURCE strips;
    // abFile is complete by now; growing it after this could move the bytes the source was given.
    OpenMemorySource(abFile.data(), abFile.size(), &strips);
    TIFF_WRITER writer;
    DEFLATE_JOIN join;
    TIFF_WRITE_FORMAT format = {WIDTH, HEIGHT, 8, 3, 2, false, {}, 300, 300};
    bool bOk = StartTiffWriter(&writer, path.c_str(), format, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY) == 1 && StartDeflateJoin(&join, &writer.out) == 1;
    for (size_t i = 0; bOk && i < aibStrips.size(); i++) {
        uint32_t y = static_cast<uint32_t>(i) * dwRowsPerStrip;
        // The decoded size follows the strip's real row count: 3690 bytes for the first four
        // strips, 1845 for the last.
        uint64_t cbDecoded = cbRow * std::min(dwRowsPerStrip, HEIGHT - y);
        bOk = JoinDeflateStrip(&join, &writer.out, &strips, aibStrips[i], acbStrips[i], cbDecoded, cbRow, y, true) ==
              JOIN_DONE;
    }
    Check(bOk && FinishDeflateJoin(&join, &writer.out) == 1 && FinishTiffWriter(&writer) == 1, "strips joined",
          join.reason + writer.out.reason);

    // The prepared file's strip stands after its directory; its byte count
    // is the file's size less that.
    BYTE_SOURCE source;
    std::string problem;
    Check(OpenFileSource(path.c_str(), &source, &problem) == 1, "TIFF opened", problem);
    STRIP_READER reader;
    STRIP_FORMAT strip = {STRIP_DEFLATE, WIDTH, 8, 3, false, true};
    Check(StartStripReader(&reader, &source, writer.ibStrip, source.cbSize - writer.ibStrip, strip, HEIGHT, 0) == 1,
          "TIFF strip started", reader.reason);
    std::vector<uint8_t> abRow(cbRow);
    // All 45 rows come from one reader, so rows 10, 20, 30 and 40 also test the places where two
    // streams were joined.
    for (uint32_t y = 0; y < HEIGHT && g_cFailures == 0; y++)
        Check(ReadStripRow(&reader, abRow.data()) == 1 &&
                  std::memcmp(abRow.data(), abRows.data() + cbRow * y, cbRow) == 0,
              "TIFF row read back", reader.reason);
    CloseSource(&source);
}

// Decodes two hand-made strips from memory, each a single row of 8-bit, one-sample pixels.
void CheckLzwAndPackBits()
{
    // "ABABABA" as current LZW: Clear, A, B, AB, ABA, end, in 9 bits.
    const uint8_t abLzw[] = {0x80, 0x10, 0x48, 0x50, 0x28, 0x24, 0x04};
    // 0x80 does nothing, 0xFE repeats the next byte three times, and 0x01 copies the next two
    // bytes, which gives AAABC. The last 0x80 comes after the row is full.
    const uint8_t abPackBits[] = {0x80, 0xFE, 'A', 0x01, 'B', 'C', 0x80};
    struct CASE {
        STRIP_CODING coding;
        const uint8_t *pb;
        size_t cb;
        const char *pszRow;
    };
    const CASE cases[] = {
        {STRIP_LZW, abLzw, sizeof abLzw, "ABABABA"},
        {STRIP_PACKBITS, abPackBits, sizeof abPackBits, "AAABC"},
    };
    for (const CASE &c : cases) {
        BYTE_SOURCE source;
        OpenMemorySource(c.pb, c.cb, &source);
        STRIP_READER reader;
        // The decoded length, which is also the row's width in pixels; c.cb is the coded length.
        // For PackBits they are 5 and 7.
        const uint32_t cb = static_cast<uint32_t>(std::strlen(c.pszRow));
        std::vector<uint8_t> abRow(cb);
        Check(StartStripReader(&reader, &source, 0, c.cb, STRIP_FORMAT{c.coding, cb, 8, 1, false, true}, 1, 0) == 1 &&
                  ReadStripRow(&reader, abRow.data()) == 1 && std::memcmp(abRow.data(), c.pszRow, cb) == 0,
              c.coding == STRIP_LZW ? "LZW decoded" : "PackBits decoded", reader.reason);
    }
}

} // namespace

int main()
{
    std::string problem;
    int nError = 0;
    std::string folder;
    if (!HostMakePrivateFolder(HostGetTempFolder() + "\\orvimgpdf-codec-", &folder, &nError)) {
        std::printf("FAIL no folder: %s\n", DescribeHostError(nError).c_str());
        return 1;
    }
    const std::vector<uint8_t> abRows = MakeRows();
    CheckPng(folder + "\\page.png", abRows);
    CheckJoinedTiff(folder + "\\page.tif", abRows);
    CheckLzwAndPackBits();
    // The files go before the folder, since Windows removes only an empty directory.
    HostRemoveFile((folder + "\\page.png").c_str());
    HostRemoveFile((folder + "\\page.tif").c_str());
    HostRemoveFolder(folder.c_str());
    if (g_cFailures == 0)
        std::printf("codecs: PNG, joined Deflate TIFF, LZW and PackBits as on Linux\n");
    return g_cFailures == 0 ? 0 : 1;
}
