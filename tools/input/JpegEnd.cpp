// JpegEnd.cpp - walking a JPEG file to its end-of-image marker.
//
// Local functions: FillBlock, NextByte, SkipToMarkerByte, SkipBytes.
#include "tools/input/JpegEnd.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Reads of this size stream the file: a photo's scan is most of it.
constexpr size_t WALK_BLOCK = size_t{64} * 1024;

constexpr uint8_t MARKER_SOI = 0xD8;
constexpr uint8_t MARKER_EOI = 0xD9;
constexpr uint8_t MARKER_SOS = 0xDA;

// Where the walk stands: the block of the file in memory, and the next
// byte's place in it.
struct WALK {
    BYTE_SOURCE *pSource;
    std::vector<uint8_t> abBlock;
    uint64_t ibBlock; // the block's place in the file
    size_t ibNext;    // the next byte's place in the block
    bool bFailed;     // a read failed (not the end of the file)
};

// The next block from ibAt on; 0 at the end of the file or when a read fails.
int FillBlock(WALK *pWalk, uint64_t ibAt)
{
    pWalk->abBlock.resize(WALK_BLOCK);
    size_t cbRead = 0;
    if (!ReadSourceSome(pWalk->pSource, ibAt, pWalk->abBlock.data(), WALK_BLOCK, &cbRead)) {
        pWalk->bFailed = true;
        cbRead = 0;
    }
    pWalk->abBlock.resize(cbRead);
    pWalk->ibBlock = ibAt;
    pWalk->ibNext = 0;
    return cbRead > 0 ? 1 : 0;
}

int NextByte(WALK *pWalk, uint8_t *pb)
{
    if (pWalk->ibNext == pWalk->abBlock.size() &&
        !FillBlock(pWalk, pWalk->ibBlock + pWalk->abBlock.size()))
        return 0;
    *pb = pWalk->abBlock[pWalk->ibNext++];
    return 1;
}

// Passes over the bytes before the next 0xFF, a block at a time: scan data
// is most of a file, and memchr goes through it many times faster than a
// byte at a time.  0 when the file ends first.
int SkipToMarkerByte(WALK *pWalk)
{
    for (;;) {
        const uint8_t *pbFrom = pWalk->abBlock.data() + pWalk->ibNext;
        size_t cbLeft = pWalk->abBlock.size() - pWalk->ibNext;
        const void *pFound = cbLeft > 0 ? std::memchr(pbFrom, 0xFF, cbLeft) : nullptr;
        if (pFound != nullptr) {
            pWalk->ibNext += static_cast<size_t>(static_cast<const uint8_t *>(pFound) - pbFrom);
            return 1;
        }
        if (!FillBlock(pWalk, pWalk->ibBlock + pWalk->abBlock.size()))
            return 0;
    }
}

// Passes over cb bytes, reading none of those beyond the block; 0 when the
// file ends first.
int SkipBytes(WALK *pWalk, uint64_t cb)
{
    uint64_t cbHeld = pWalk->abBlock.size() - pWalk->ibNext;
    if (cb <= cbHeld) {
        pWalk->ibNext += static_cast<size_t>(cb);
        return 1;
    }
    uint64_t ibAt = pWalk->ibBlock + pWalk->abBlock.size() + (cb - cbHeld);
    if (ibAt > pWalk->pSource->cbSize)
        return 0;
    pWalk->abBlock.clear();
    pWalk->ibBlock = ibAt;
    pWalk->ibNext = 0;
    return 1;
}

} // namespace

int FindJpegEnd(BYTE_SOURCE *pSource, std::string *pProblem)
{
    // From after the SOI marker, which told the file's kind.
    WALK walk{pSource, {}, 2, 0, false};
    bool bInScan = false, bScanSeen = false, bEnded = false;
    while (!bEnded) {
        // In a scan, its data up to a marker; between segments, stray bytes
        // up to one.  Then any number of 0xFF fill bytes before its code.
        uint8_t b = 0;
        for (;;) {
            if (!SkipToMarkerByte(&walk) || !NextByte(&walk, &b)) {
                bEnded = true;
                break;
            }
            do {
                bEnded = !NextByte(&walk, &b);
            } while (!bEnded && b == 0xFF);
            // In a scan, 0xFF 0x00 is a data byte and RSTn a restart.
            if (bEnded || !bInScan || (b != 0x00 && (b < 0xD0 || b > 0xD7)))
                break;
        }
        if (bEnded)
            break;
        if (b == MARKER_EOI) {
            if (bScanSeen)
                return 1;
            *pProblem = "JPEG file: it has no image data: its end-of-image marker comes before any scan";
            return 0;
        }
        // Markers without a length: TEM, RSTn (out of place), SOI.
        if (b == 0x00 || b == 0x01 || (b >= 0xD0 && b <= 0xD7) || b == MARKER_SOI)
            continue;
        uint8_t bHigh = 0, bLow = 0;
        bEnded = !NextByte(&walk, &bHigh) || !NextByte(&walk, &bLow);
        if (bEnded)
            break;
        uint32_t cbLength = uint32_t{bHigh} << 8 | bLow;
        if (cbLength < 2) {
            *pProblem = "JPEG file: the image data is damaged: a marker segment with a length below 2";
            return 0;
        }
        bEnded = !SkipBytes(&walk, cbLength - 2);
        bInScan = b == MARKER_SOS;
        bScanSeen = bScanSeen || bInScan;
    }
    *pProblem = walk.bFailed ? "cannot be read"
                             : "JPEG file: cut short: the file ends before its end-of-image marker (EOI), so its "
                               "image would show only in part";
    return 0;
}
