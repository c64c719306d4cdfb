// PackBitsFuzzer.cpp - the command-line host's PackBits decoder and 128
// header scan (tools/codec/PackBits.h) on arbitrary bytes, against a plain
// reading of the same runs written here.  The first byte chooses how much
// input and room each call gets (1 to 16 bytes each), the next two how
// many bytes the caller wants (as a strip's rows would); the rest is the
// data.  The decoder must give the plain reading's bytes, stop at the
// bytes wanted or the end of its input, and the scan must find a 128
// header exactly when the plain walk does.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/codec/PackBits.h"

namespace {

void Fail(const char *pszWhat)
{
    std::fprintf(stderr, "finding: %s\n", pszWhat);
    std::abort();
}

// The first cbWant bytes the runs give, and whether a 128 header stands
// among all the data's headers.
std::string DecodePlainly(const uint8_t *pb, size_t cb, size_t cbWant, bool *pbNoOp)
{
    std::string out;
    *pbNoOp = false;
    size_t i = 0;
    while (i < cb) {
        uint8_t bHeader = pb[i++];
        if (bHeader == 128) {
            *pbNoOp = true;
        } else if (bHeader < 128) {
            for (size_t n = 0; n <= bHeader && i < cb; n++, i++)
                if (out.size() < cbWant)
                    out.push_back(static_cast<char>(pb[i]));
        } else if (i < cb) {
            for (int n = 0; n < 257 - bHeader; n++)
                if (out.size() < cbWant)
                    out.push_back(static_cast<char>(pb[i]));
            i++;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cb)
{
    if (cb < 3)
        return 0;
    const size_t cbInStep = (pData[0] & 15u) + 1, cbOutStep = (pData[0] >> 4) + 1u;
    const size_t cbWant = static_cast<size_t>(pData[1]) << 8 | pData[2];
    const uint8_t *pb = pData + 3;
    cb -= 3;

    PACKBITS_DECODER decoder;
    StartPackBits(&decoder);
    std::string out;
    std::vector<uint8_t> abRoom(cbOutStep);
    CODEC_IO io = {pb, 0, nullptr, 0};
    size_t ibIn = 0;
    while (out.size() < cbWant) {
        if (io.cbIn == 0) {
            if (ibIn == cb)
                break;
            io.pbIn = pb + ibIn;
            io.cbIn = std::min(cbInStep, cb - ibIn);
            ibIn += io.cbIn;
        }
        io.pbOut = abRoom.data();
        io.cbOut = std::min(abRoom.size(), cbWant - out.size());
        const size_t cbRoom = io.cbOut;
        if (DecodePackBits(&decoder, &io) != CODEC_GO_ON)
            Fail("PackBits has no end of its own");
        out.append(reinterpret_cast<const char *>(abRoom.data()), cbRoom - io.cbOut);
        if (io.cbIn > 0 && io.cbOut > 0)
            Fail("a call that stopped with input and room left");
    }
    // A repeat run needs no more input: what is left of it comes out.
    while (out.size() < cbWant && decoder.cbLeft > 0 && decoder.bRepeat && !decoder.bNeedByte) {
        io.pbOut = abRoom.data();
        io.cbOut = std::min(abRoom.size(), cbWant - out.size());
        const size_t cbRoom = io.cbOut;
        DecodePackBits(&decoder, &io);
        out.append(reinterpret_cast<const char *>(abRoom.data()), cbRoom - io.cbOut);
    }

    bool bNoOp = false;
    if (out != DecodePlainly(pb, cb, cbWant, &bNoOp))
        Fail("bytes other than the plain reading's");
    PACKBITS_SCAN scan;
    StartPackBitsScan(&scan);
    for (size_t i = 0; i < cb; i += cbInStep)
        ScanPackBits(&scan, pb + i, std::min(cbInStep, cb - i));
    if (scan.bNoOp != bNoOp)
        Fail("the scan and the plain walk disagree on a 128 header");
    return 0;
}
