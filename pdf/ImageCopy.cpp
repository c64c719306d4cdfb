// ImageCopy.cpp - the image data copy and the bit reversal.
//
// The data moves in blocks of up to 256 KiB through one heap buffer taken
// per copy: fewer, larger reads and writes bring the copy close to cat of
// the same bytes, which smaller blocks do not (bench/README.md,
// "Measurements behind the code").  What the copy leaves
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
constexpr uint32_t COPY_BLOCK = 64 * COPY_CHUNK;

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
    if (pHeld != nullptr && dwOffset >= pHeld->dwPos && dwOffset - pHeld->dwPos <= pHeld->cbData &&
        dwLength <= pHeld->cbData - (dwOffset - pHeld->dwPos)) {
        uint8_t *pbData = pHeld->pbData + (dwOffset - pHeld->dwPos);
        if (bMsbFirst == 0)
            ReverseBitOrder(pbData, dwLength);
        return dwLength == 0 || WritePdfBytes(hPdfFile, pbData, dwLength) ? 1 : 0;
    }

    MemPtr<uint8_t> pBuffer(static_cast<uint8_t *>(MemAlloc(COPY_BLOCK)));
    if (!pBuffer)
        return 0;
    if (!FileSeek(hImageFile, dwOffset))
        return 0;

    uint32_t dwDone = 0;
    while (dwDone < dwLength) {
        uint32_t cbBlock = dwLength - dwDone < COPY_BLOCK ? dwLength - dwDone : COPY_BLOCK;
        uint32_t cbRead = 0;
        if (!FileRead(hImageFile, pBuffer.get(), cbBlock, &cbRead))
            break;

        // Blocks start on chunk boundaries of the range, so a short block
        // keeps exactly the chunks that were read whole.
        bool bShort = cbRead < cbBlock;
        uint32_t cbWrite = bShort ? cbRead - cbRead % COPY_CHUNK : cbBlock;

        if (bMsbFirst == 0)
            ReverseBitOrder(pBuffer.get(), cbWrite);
        if (cbWrite > 0 && !WritePdfBytes(hPdfFile, pBuffer.get(), cbWrite))
            break;
        dwDone += cbWrite;
        if (bShort)
            break;
    }
    return dwDone == dwLength ? 1 : 0;
}
