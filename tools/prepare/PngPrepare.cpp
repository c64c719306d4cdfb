// PngPrepare.cpp - a PNG page's rows, read and written again.
//
// Local functions: MapIndices.
#include "tools/prepare/PngPrepare.h"

#include <algorithm>
#include <array>
#include <vector>

#include "tools/codec/PngWrite.h"

namespace {

// A palette row of dwWidth indices of bFromDepth bits, each mapped and
// packed at bToDepth bits, most significant bit first, the bits past the
// last pixel 0.
void MapIndices(const uint8_t *pbFrom, uint8_t bFromDepth, uint32_t dwWidth, const std::array<uint8_t, 256> &abIndex,
                uint8_t bToDepth, uint8_t *pbTo, size_t cbTo)
{
    // The loop below only ORs bits in, so whatever the previous row left here, padding included,
    // has to be cleared first.
    std::fill(pbTo, pbTo + cbTo, uint8_t{0});
    const uint32_t dwMask = (1u << bFromDepth) - 1;
    for (size_t i = 0; i < dwWidth; i++) {
        // Depths of 1, 2, 4 or 8 divide a byte, so no index straddles two. From 4 bits to 2, pixel
        // 5 is read at bit 20 (byte 2, shift 0) and written at bit 10 (byte 1, shift 4).
        size_t ibitFrom = i * bFromDepth, ibitTo = i * bToDepth;
        uint32_t dwIndex = (uint32_t{pbFrom[ibitFrom / 8]} >> (8 - bFromDepth - ibitFrom % 8)) & dwMask;
        uint32_t dwTo = abIndex[dwIndex];
        pbTo[ibitTo / 8] = static_cast<uint8_t>(pbTo[ibitTo / 8] | dwTo << (8 - bToDepth - ibitTo % 8));
    }
}

} // namespace

int PreparePngPage(PNG_FILE *pFile, const PNG_PLAN &plan, const char *pszPath, PNG_PREPARED *pResult)
{
    *pResult = PNG_PREPARED{"", 0, false, 0};
    PNG_READER *pReader = &pFile->reader;
    const PNG_READ_INFO &info = pReader->info;
    const PNG_REWRITE &rewrite = plan.rewrite;
    PNG_WRITE_FORMAT format{info.dwWidth,      info.dwHeight, rewrite.bBitDepth, info.bColourType, info.abPalette,
                            rewrite.abTransparency, plan.page.info.dwXResolution, plan.page.info.dwYResolution};
    // Rows are repacked only when the depth changes or some entry of the map moves an index;
    // otherwise they go to the writer as read.
    bool bMap = info.bColourType == PNG_PALETTE && rewrite.bBitDepth != info.bBitDepth;
    for (size_t i = 0; i < rewrite.abIndex.size() && info.bColourType == PNG_PALETTE; i++)
        bMap = bMap || rewrite.abIndex[i] != i;

    PNG_WRITER writer;
    auto fail = [&](const std::string &reason) {
        DiscardOutputFile(&writer.out);
        pResult->reason = reason;
        return 0;
    };
    // Only this path sets the file error fields; a damaged page leaves them at 0 and false, which
    // is how the caller tells the two apart.
    auto failFile = [&]() {
        pResult->nFileError = writer.out.nError;
        pResult->bNotCreated = writer.out.bNotCreated;
        return fail(writer.out.reason);
    };
    if (!StartPngWriter(&writer, pszPath, format, PNG_FILTERS_BEST, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY))
        return failFile();
    // The mapped row takes its size from the writer, so the writer must have started by now.
    std::vector<uint8_t> abRow(info.cbRow), abMapped(bMap ? writer.cbRow : 0);
    for (uint32_t y = 0; y < info.dwHeight; y++) {
        if (!ReadPngRow(pReader, abRow.data()))
            return fail(pReader->reason);
        if (bMap)
            MapIndices(abRow.data(), info.bBitDepth, info.dwWidth, rewrite.abIndex, rewrite.bBitDepth,
                       abMapped.data(), abMapped.size());
        if (!WritePngRow(&writer, bMap ? abMapped.data() : abRow.data()))
            return failFile();
    }
    if (!FinishPngWriter(&writer))
        return failFile();
    // Taken after the finish, because the writer can hold data back until then.
    pResult->cbFile = writer.out.cbWritten;
    return 1;
}
