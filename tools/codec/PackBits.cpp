// PackBits.cpp - the PackBits decoder and the scan for 128 headers.
//
// Local functions: none.
#include "tools/codec/PackBits.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tools/codec/BitOrder.h"

void StartPackBits(PACKBITS_DECODER *pDecoder)
{
    *pDecoder = PACKBITS_DECODER{0, false, false, 0};
}

// A run may be cut anywhere by the end of input or room: cbLeft, bRepeat, bNeedByte and bByte
// carry it into the next call.
CODEC_RESULT DecodePackBits(PACKBITS_DECODER *pDecoder, CODEC_IO *pIo)
{
    PACKBITS_DECODER *p = pDecoder;
    for (;;) {
        // Comes before any output, as the memset below needs bByte; input may have ended right
        // after the header.
        if (p->bNeedByte) {
            if (pIo->cbIn == 0)
                return CODEC_GO_ON;
            p->bByte = *pIo->pbIn++;
            pIo->cbIn--;
            p->bNeedByte = false;
        }
        if (p->cbLeft > 0) {
            if (pIo->cbOut == 0)
                return CODEC_GO_ON;
            size_t cb = std::min<size_t>(p->cbLeft, pIo->cbOut);
            if (p->bRepeat) {
                std::memset(pIo->pbOut, p->bByte, cb);
            } else {
                // A literal run is also bounded by the input at hand. With none, the call must
                // return, or the loop would spin without progress.
                cb = std::min(cb, pIo->cbIn);
                if (cb == 0)
                    return CODEC_GO_ON;
                std::memcpy(pIo->pbOut, pIo->pbIn, cb);
                pIo->pbIn += cb;
                pIo->cbIn -= cb;
            }
            pIo->pbOut += cb;
            pIo->cbOut -= cb;
            p->cbLeft -= static_cast<uint32_t>(cb);
            continue;
        }
        // A header is read only when there is room for what it gives, so
        // that decoding stops right after the last byte asked for.
        if (pIo->cbIn == 0 || pIo->cbOut == 0)
            return CODEC_GO_ON;
        uint8_t bHeader = *pIo->pbIn++;
        pIo->cbIn--;
        // Header 0 gives 1 literal byte and 127 gives 128. Header 128 matches neither branch, so
        // cbLeft stays 0 and the next byte is read as a header.
        if (bHeader < 128) {
            p->cbLeft = bHeader + 1u;
            p->bRepeat = false;
        } else if (bHeader > 128) {
            // 129 repeats the next byte 128 times, 255 twice.
            p->cbLeft = 257u - bHeader;
            p->bRepeat = true;
            p->bNeedByte = true;
        }
    }
}

void StartPackBitsScan(PACKBITS_SCAN *pScan)
{
    *pScan = PACKBITS_SCAN{0, false};
}

// Steps over run contents so that a 0x80 among them is not taken for a header: in 01 80 80 80,
// header 01 skips two bytes and only the last 80 sets bNoOp. cbSkip carries a run over into the
// next piece.
void ScanPackBits(PACKBITS_SCAN *pScan, const uint8_t *pb, size_t cb)
{
    size_t i = 0;
    while (i < cb) {
        if (pScan->cbSkip > 0) {
            size_t cbPass = std::min<size_t>(pScan->cbSkip, cb - i);
            i += cbPass;
            pScan->cbSkip -= static_cast<uint32_t>(cbPass);
            continue;
        }
        uint8_t bHeader = pb[i++];
        if (bHeader < 128)
            pScan->cbSkip = bHeader + 1u;
        else if (bHeader > 128)
            pScan->cbSkip = 1;
        else
            pScan->bNoOp = true;
    }
}

int FindPackBitsNoOp(BYTE_SOURCE *pSource, uint64_t ibStrip, uint64_t cbStrip, bool bMsbFirst, bool *pbNoOp)
{
    constexpr size_t BUFFER = size_t{64} * 1024;
    // An empty strip makes an empty buffer, but then the loop does not run and the answer is
    // false.
    std::vector<uint8_t> abBuffer(static_cast<size_t>(std::min<uint64_t>(cbStrip, BUFFER)));
    PACKBITS_SCAN scan;
    StartPackBitsScan(&scan);
    // One 128 header settles the answer, as ScanPackBits never clears bNoOp, so the rest of the
    // strip is not read.
    while (cbStrip > 0 && !scan.bNoOp) {
        size_t cb = static_cast<size_t>(std::min<uint64_t>(cbStrip, abBuffer.size()));
        if (!ReadSourceAt(pSource, ibStrip, abBuffer.data(), cb))
            return 0;
        // Must precede the scan, which compares header values; only the copy in abBuffer is
        // changed.
        if (!bMsbFirst)
            ReverseBits(abBuffer.data(), cb);
        ScanPackBits(&scan, abBuffer.data(), cb);
        ibStrip += cb;
        cbStrip -= cb;
    }
    *pbNoOp = scan.bNoOp;
    return 1;
}
