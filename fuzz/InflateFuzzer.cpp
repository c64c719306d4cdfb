// InflateFuzzer.cpp - the command-line host's preparation of Deflate strips
// on arbitrary bytes: the strip reader (tools/codec/StripRead.h) against
// zlib inflating the same bytes in one go, and the join of strips
// (tools/codec/DeflateJoin.h) against zlib inflating what it wrote.
//
// Six bytes give the strip's format: the width (1 to 1,024), the rows (1
// to 64), the bits a sample (1, 2, 4, 8 or 16) and samples a pixel (1 to
// 4), and a byte of flags (bit 0 differencing, bit 1 FillOrder 2); the rest
// is the strip.  The reader must give exactly the rows zlib's inflation
// holds whole, each one equal to it (differencing undone here plainly), and
// stop with a reason at the first row it lacks.  A strip whose rows all
// read is then joined into a file of its own: when the join says it is
// done, zlib must inflate the file's stream whole, its Adler-32 checked, to
// the strip's rows; when it fails, only for damage past the rows.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>
#include <zlib.h>

#include "tools/codec/BitOrder.h"
#include "tools/codec/DeflateJoin.h"
#include "tools/codec/StripRead.h"

namespace {

void Fail(const char *pszWhat)
{
    std::fprintf(stderr, "finding: %s\n", pszWhat);
    std::abort();
}

// zlib's inflation of the stream, up to cbMax bytes.
std::vector<uint8_t> InflatePlainly(const std::vector<uint8_t> &abStream, size_t cbMax)
{
    std::vector<uint8_t> abOut(cbMax);
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        Fail("zlib cannot start");
    stream.next_in = const_cast<Bytef *>(abStream.data());
    stream.avail_in = static_cast<uInt>(abStream.size());
    stream.next_out = abOut.data();
    stream.avail_out = static_cast<uInt>(abOut.size());
    while (stream.avail_out > 0 && inflate(&stream, Z_NO_FLUSH) == Z_OK) {
    }
    abOut.resize(abOut.size() - stream.avail_out);
    inflateEnd(&stream);
    return abOut;
}

std::string TempPath()
{
    const char *pszDir = std::getenv("TMPDIR");
    return std::string(pszDir != nullptr ? pszDir : "/tmp") + "/orvimgpdf-fuzz-inflate-" + std::to_string(getpid());
}

void CheckJoin(const uint8_t *pb, size_t cb, const STRIP_FORMAT &format, uint32_t cRows, size_t cbRow,
               const std::vector<uint8_t> &abInflated)
{
    static const std::string s_path = TempPath();
    BYTE_SOURCE source;
    OpenMemorySource(pb, cb, &source);
    JOIN_RESULT result = JOIN_FAILED;
    {
        OUTPUT_FILE out;
        DEFLATE_JOIN join;
        if (!CreateOutputFile(&out, s_path.c_str()) || !StartDeflateJoin(&join, &out))
            Fail("the join cannot start");
        result = JoinDeflateStrip(&join, &out, &source, 0, cb, uint64_t{cRows} * cbRow, cbRow, 0, format.bMsbFirst);
        if (result != JOIN_DONE) {
            // Every row inflated: only damage past them stops the join.
            if (join.reason.empty() ||
                (result == JOIN_FAILED && join.reason.rfind("the Deflate data is damaged", 0) != 0))
                Fail("a strip whose rows read not joined, without a reason or for one other than damage");
            return;
        }
        if (!FinishDeflateJoin(&join, &out) || !CloseOutputFile(&out))
            Fail("the joined stream cannot be written");
    }
    FILE *pFile = std::fopen(s_path.c_str(), "rb");
    std::vector<uint8_t> abJoined;
    for (int c; pFile != nullptr && (c = std::fgetc(pFile)) != EOF;)
        abJoined.push_back(static_cast<uint8_t>(c));
    if (pFile != nullptr)
        std::fclose(pFile);
    std::remove(s_path.c_str());
    const size_t cbRows = size_t{cRows} * cbRow;
    std::vector<uint8_t> abOut(cbRows + 1);
    uLongf cbOut = static_cast<uLongf>(abOut.size());
    if (uncompress(abOut.data(), &cbOut, abJoined.data(), static_cast<uLong>(abJoined.size())) != Z_OK ||
        cbOut != cbRows || !std::equal(abInflated.begin(), abInflated.begin() + static_cast<std::ptrdiff_t>(cbRows),
                                       abOut.begin()))
        Fail("a joined stream that is not the strip's rows");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cb)
{
    if (cb < 6)
        return 0;
    static const uint32_t BITS[5] = {1, 2, 4, 8, 16};
    STRIP_FORMAT format = {STRIP_DEFLATE,
                           (static_cast<uint32_t>(pData[0]) | static_cast<uint32_t>(pData[1]) << 8) % 1024 + 1,
                           BITS[pData[3] % 5],
                           pData[4] % 4u + 1,
                           (pData[5] & 1) != 0,
                           (pData[5] & 2) == 0};
    const uint32_t cRows = pData[2] % 64u + 1;
    const uint8_t *pb = pData + 6;
    cb -= 6;

    BYTE_SOURCE source;
    OpenMemorySource(pb, cb, &source);
    STRIP_READER reader;
    if (!StartStripReader(&reader, &source, 0, cb, format, cRows, 0)) {
        if (reader.reason.empty() || (format.bDifferenced && format.dwBitsPerSample == 8))
            Fail("a format refused without a reason, or one that the reader reads");
        return 0;
    }
    const size_t cbRow = reader.cbRow;
    std::vector<uint8_t> abStream(pb, pb + cb);
    if (!format.bMsbFirst)
        ReverseBits(abStream.data(), abStream.size());
    const std::vector<uint8_t> abInflated = InflatePlainly(abStream, cbRow * cRows);
    const uint32_t cWhole = static_cast<uint32_t>(abInflated.size() / cbRow);

    std::vector<uint8_t> abRow(cbRow), abExpected(cbRow);
    for (uint32_t y = 0; y < cRows; y++) {
        if (!ReadStripRow(&reader, abRow.data())) {
            if (y != cWhole || reader.reason.empty())
                Fail("a row that zlib inflates whole is not read, or one without a reason");
            return 0;
        }
        if (y >= cWhole)
            Fail("a row read that zlib does not inflate whole");
        std::copy(abInflated.begin() + static_cast<std::ptrdiff_t>(cbRow * y),
                  abInflated.begin() + static_cast<std::ptrdiff_t>(cbRow * (y + 1)), abExpected.begin());
        if (format.bDifferenced)
            for (size_t i = format.cSamples; i < cbRow; i++)
                abExpected[i] = static_cast<uint8_t>(abExpected[i] + abExpected[i - format.cSamples]);
        if (abRow != abExpected)
            Fail("a row other than zlib's");
    }
    if (ReadStripRow(&reader, abRow.data()))
        Fail("a row past the strip's last");
    CheckJoin(pb, cb, format, cRows, cbRow, abInflated);
    return 0;
}
