// StripRanges.h - a TIFF page's strips copied into the PDF in as few
// ranges as they lie in, for the pages whose data goes in as the file
// holds it (CcittPage.cpp, FilterPage.cpp).
#pragma once

#include <array>
#include <cstdint>

#include "pdf/ImageCopy.h"
#include "tiff/TiffChain.h"

// Copies every strip of the page in order, getLength(iStrip, cbStrip) bytes
// from each one's start (its whole count, or less where the page takes
// only its rows), bit-reversing every byte when bMsbFirst is 0.  Strips
// that follow each other in the file go as one range.  Their places are
// read through the source's window TIFF_CHUNK_BATCH at a time, the data
// straight from the file by position, which leaves the window as it was.
// 1 when every byte was copied; 0 when a list cannot be read or a copy
// fails, what was written before staying written.
template <typename GET_LENGTH>
int CopyTiffStripRanges(HANDLE hPdfFile, TIFF_FILE_SOURCE *pSource, const TIFF_HEADER &header,
                        const TIFF_IMAGE &image, int bMsbFirst, GET_LENGTH getLength)
{
    std::array<uint64_t, TIFF_CHUNK_BATCH> aqwOffsets{}, aqwCounts{};
    uint64_t qwRange = 0, cbRange = 0;
    for (uint64_t iFirst = 0; iFirst < image.cChunks; iFirst += TIFF_CHUNK_BATCH) {
        const uint32_t cBatch = image.cChunks - iFirst < TIFF_CHUNK_BATCH
                                    ? static_cast<uint32_t>(image.cChunks - iFirst)
                                    : TIFF_CHUNK_BATCH;
        if (ReadTiffChunks(pSource, header, image, iFirst, cBatch, aqwOffsets.data(), aqwCounts.data()) != TIFF_OK)
            return 0;
        for (uint32_t i = 0; i < cBatch; i++) {
            if (cbRange > 0 && aqwOffsets[i] != qwRange + cbRange) {
                if (!CopyImageData(hPdfFile, pSource->window.hFile, static_cast<uint32_t>(qwRange),
                                   static_cast<uint32_t>(cbRange), bMsbFirst))
                    return 0;
                cbRange = 0;
            }
            if (cbRange == 0)
                qwRange = aqwOffsets[i];
            cbRange += getLength(iFirst + i, aqwCounts[i]);
        }
    }
    return CopyImageData(hPdfFile, pSource->window.hFile, static_cast<uint32_t>(qwRange),
                         static_cast<uint32_t>(cbRange), bMsbFirst);
}
