// LzwFuzzer.cpp - the command-line host's LZW decoder (tools/codec/Lzw.h) on
// arbitrary bytes, against a plain decoder written here from the same
// rules (a table of strings, one code at a time).  The first byte chooses
// how much input and room each call gets (1 to 16 bytes each), so that
// strings that do not fit the room are given out over several calls; the
// rest is the strip, whose first bytes choose the bit order.  Both must
// give the same bytes, end at the same end code and fail on the same code;
// the sanitizers see to it that nothing is read or written outside its
// buffer.  Output is compared up to 1 MiB.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/codec/Lzw.h"

namespace {

constexpr size_t MAX_OUT = size_t{1} << 20;

void Fail(const char *pszWhat)
{
    std::fprintf(stderr, "finding: %s\n", pszWhat);
    std::abort();
}

struct REFERENCE {
    std::string out;
    bool bEnded = false;
    bool bFailed = false;
};

REFERENCE DecodePlainly(const uint8_t *pb, size_t cb)
{
    REFERENCE result;
    const bool bOldStyle = IsOldStyleLzw(pb, cb);
    std::vector<std::string> table(258);
    for (uint32_t i = 0; i < 256; i++)
        table[i] = std::string(1, static_cast<char>(i));
    uint32_t cbitCode = 9;
    int nPrevious = -1;
    size_t ibit = 0;
    const size_t cbit = cb * 8;
    while (result.out.size() < MAX_OUT && ibit + cbitCode <= cbit) {
        uint32_t dwCode = 0;
        for (uint32_t i = 0; i < cbitCode; i++, ibit++) {
            const uint32_t dwByte = pb[ibit / 8];
            uint32_t dwBit = (dwByte >> (bOldStyle ? ibit % 8 : 7 - ibit % 8)) & 1u;
            dwCode = bOldStyle ? dwCode | dwBit << i : dwCode << 1 | dwBit;
        }
        if (dwCode == 256) {
            table.resize(258);
            cbitCode = 9;
            nPrevious = -1;
            continue;
        }
        if (dwCode == 257) {
            result.bEnded = true;
            return result;
        }
        const uint32_t dwNext = static_cast<uint32_t>(table.size());
        if (dwCode > dwNext || (dwCode == dwNext && nPrevious < 0)) {
            result.bFailed = true;
            return result;
        }
        std::string string;
        if (nPrevious < 0) {
            string = table[dwCode];
        } else {
            const std::string &previous = table[static_cast<size_t>(nPrevious)];
            string = dwCode < dwNext ? table[dwCode] : previous + previous[0];
            if (table.size() < LZW_TABLE_SIZE) {
                table.push_back(previous + string[0]);
                uint32_t dwGrowAt = bOldStyle ? 1u << cbitCode : (1u << cbitCode) - 1;
                if (table.size() >= dwGrowAt && cbitCode < 12)
                    cbitCode++;
            }
        }
        result.out += string;
        nPrevious = static_cast<int>(dwCode);
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cb)
{
    if (cb < 1)
        return 0;
    const size_t cbInStep = (pData[0] & 15u) + 1, cbOutStep = (pData[0] >> 4) + 1u;
    const uint8_t *pb = pData + 1;
    cb--;

    LZW_DECODER decoder;
    StartLzw(&decoder, IsOldStyleLzw(pb, cb) ? LZW_OLD_STYLE : LZW_CURRENT);
    std::string out;
    std::vector<uint8_t> abRoom(cbOutStep);
    CODEC_IO io = {pb, 0, nullptr, 0};
    size_t ibIn = 0;
    CODEC_RESULT result = CODEC_GO_ON;
    while (out.size() < MAX_OUT) {
        if (io.cbIn == 0 && ibIn < cb) {
            io.pbIn = pb + ibIn;
            io.cbIn = std::min(cbInStep, cb - ibIn);
            ibIn += io.cbIn;
        }
        io.pbOut = abRoom.data();
        io.cbOut = abRoom.size();
        const size_t cbInBefore = io.cbIn;
        result = DecodeLzw(&decoder, &io);
        out.append(reinterpret_cast<const char *>(abRoom.data()), abRoom.size() - io.cbOut);
        if (result != CODEC_GO_ON)
            break;
        if (io.cbIn > 0 && io.cbOut > 0)
            Fail("a call that stopped with input and room left");
        const bool bNothing = io.cbOut == abRoom.size() && io.cbIn == cbInBefore;
        if (bNothing && cbInBefore > 0)
            Fail("a call that took nothing and gave nothing");
        // The input is all given and the codes held in the decoder are out.
        if (bNothing && ibIn == cb)
            break;
    }
    if (result == CODEC_FAILED && decoder.reason.empty())
        Fail("a failure without a reason");

    REFERENCE reference = DecodePlainly(pb, cb);
    const size_t cbCompared = std::min({out.size(), reference.out.size(), MAX_OUT});
    if (out.compare(0, cbCompared, reference.out, 0, cbCompared) != 0)
        Fail("bytes other than the plain decoder's");
    if (reference.out.size() < MAX_OUT && out.size() < MAX_OUT) {
        if (out.size() != reference.out.size())
            Fail("as many bytes as the plain decoder's, neither more nor fewer");
        if ((result == CODEC_END) != reference.bEnded || (result == CODEC_FAILED) != reference.bFailed)
            Fail("an end or a failure where the plain decoder has none, or none where it has one");
    }
    return 0;
}
