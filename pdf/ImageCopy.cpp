// ImageCopy.cpp - the image data copy and the bit reversal.
//
// The data moves in blocks of up to 256 KiB (smaller blocks cost measurably
// more time than cat of the same bytes: bench/README.md, "Measurements
// behind the code"), read by position, through one heap buffer per copy:
// the reader's window when it is that large, else one taken for the copy.
// What the copy leaves
// in the output is defined in 4,096-byte chunks of the range: when the
// image file ends before the range does, the output gets the whole chunks
// read before the end and not the partial one.  A block that comes back
// short is therefore cut to whole chunks before it is written.
#include "pdf/ImageCopy.h"

#include <array>

#include "pdf/PdfText.h"
#include "platform/Memory.h"

namespace {

constexpr uint32_t COPY_CHUNK = 4096;
constexpr uint32_t COPY_BLOCK = COPY_BLOCK_SIZE;
static_assert(COPY_BLOCK % COPY_CHUNK == 0, "blocks of whole chunks");

// The highest offset a range may begin at: the copy's reach when it sought
// with a signed 32-bit distance.
constexpr uint32_t MAX_COPY_OFFSET = 0x7FFFFFFF;

constexpr std::array<uint8_t, 256> MakeReversalTable()
{
    std::array<uint8_t, 256> abTable{};
    for (uint32_t b = 0; b < 256; b++) {
        uint32_t r = 0;
        for (uint32_t bit = 0; bit < 8; bit++)
            if (b & (1u << bit))
                r |= 0x80u >> bit;
        abTable[b] = static_cast<uint8_t>(r);
    }
    return abTable;
}

constexpr std::array<uint8_t, 256> REVERSED_BITS = MakeReversalTable();

static_assert(REVERSED_BITS[0x01] == 0x80 && REVERSED_BITS[0xB4] == 0x2D &&
                  REVERSED_BITS[0x0F] == 0xF0 && REVERSED_BITS[0x81] == 0x81,
              "bit-reversal table");

} // namespace

void ReverseBitOrder(uint8_t *pBuffer, uint32_t dwLength)
{
    for (uint32_t i = 0; i < dwLength; i++)
        pBuffer[i] = REVERSED_BITS[pBuffer[i]];
}

int CopyImageData(HANDLE hPdfFile, HANDLE hImageFile, uint32_t dwOffset, uint32_t dwLength,
                  int bMsbFirst, IMAGE_BYTES *pHeld)
{
    // The range must begin where a seek could take the file, as it did when
    // the copy sought before reading.
    if (dwOffset > MAX_COPY_OFFSET)
        return 0;

    // What the reader holds of the range: all of it, or the whole chunks at
    // its start, the rest then read from the first chunk after them.
    uint32_t dwDone = 0;
    if (pHeld != nullptr && dwOffset >= pHeld->dwPos && dwOffset - pHeld->dwPos <= pHeld->cbData) {
        uint8_t *pbData = pHeld->pbData + (dwOffset - pHeld->dwPos);
        uint32_t cbHeld = pHeld->cbData - (dwOffset - pHeld->dwPos);
        uint32_t cbTake = dwLength <= cbHeld ? dwLength : cbHeld - cbHeld % COPY_CHUNK;
        if (bMsbFirst == 0)
            ReverseBitOrder(pbData, cbTake);
        if (cbTake > 0 && !WritePdfBytes(hPdfFile, pbData, cbTake))
            return 0;
        dwDone = cbTake;
        if (dwDone == dwLength)
            return 1;
    }

    // The held bytes are written (or gathered) by now, so a buffer of a
    // block's size that holds them can take the blocks that follow.
    MemPtr<uint8_t> pOwnBuffer;
    uint8_t *pbBuffer = nullptr;
    if (pHeld != nullptr && pHeld->cbCapacity >= COPY_BLOCK) {
        pbBuffer = pHeld->pbData;
    } else {
        pOwnBuffer.reset(static_cast<uint8_t *>(MemAlloc(COPY_BLOCK)));
        if (!pOwnBuffer)
            return 0;
        pbBuffer = pOwnBuffer.get();
    }

    while (dwDone < dwLength) {
        uint32_t cbBlock = dwLength - dwDone < COPY_BLOCK ? dwLength - dwDone : COPY_BLOCK;
        uint32_t cbRead = 0;
        if (!FileReadAt(hImageFile, static_cast<uint64_t>(dwOffset) + dwDone, pbBuffer, cbBlock, &cbRead))
            break;

        // Blocks start on chunk boundaries of the range, so a short block
        // keeps exactly the chunks that were read whole.
        bool bShort = cbRead < cbBlock;
        uint32_t cbWrite = bShort ? cbRead - cbRead % COPY_CHUNK : cbBlock;

        if (bMsbFirst == 0)
            ReverseBitOrder(pbBuffer, cbWrite);
        if (cbWrite > 0 && !WritePdfBytes(hPdfFile, pbBuffer, cbWrite))
            break;
        dwDone += cbWrite;
        if (bShort)
            break;
    }
    return dwDone == dwLength ? 1 : 0;
}
