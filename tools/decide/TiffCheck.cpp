// TiffCheck.cpp - every strip of a page walked by the check of coded data.
#include "tools/decide/TiffCheck.h"

#include <array>

int CheckTiffPageData(TIFF_FILE *pFile, const TIFF_PAGE &page, const TIFF_PLAN &plan, FAX_CHECKER *pChecker,
                      std::string *pProblem, bool *pbDamaged)
{
    *pbDamaged = false;
    const TIFF_IMAGE &image = page.image;
    std::array<uint64_t, TIFF_CHUNK_BATCH> aqwOffsets{}, aqwCounts{};
    uint32_t dwRow = 0;
    for (uint64_t iFirst = 0; iFirst < image.cChunks; iFirst += TIFF_CHUNK_BATCH) {
        uint32_t cBatch = image.cChunks - iFirst < TIFF_CHUNK_BATCH ? static_cast<uint32_t>(image.cChunks - iFirst)
                                                                     : TIFF_CHUNK_BATCH;
        if (!ReadTiffPageChunks(pFile, page, iFirst, cBatch, aqwOffsets.data(), aqwCounts.data())) {
            *pProblem = "the file cannot be read";
            return 0;
        }
        for (uint32_t i = 0; i < cBatch; i++) {
            FAX_STRIP strip = {plan.coding, image.dwWidth, GetTiffStripRows(image, iFirst + i), dwRow,
                               image.dwFillOrder != 2};
            if (!CheckFaxStrip(pChecker, pFile->pSource, aqwOffsets[i], aqwCounts[i], strip)) {
                *pbDamaged = IsFaxDamage(pChecker->fault);
                *pProblem = *pbDamaged ? DescribeFaxDamage(*pChecker) : pChecker->reason;
                return 0;
            }
            dwRow += strip.cRows;
        }
    }
    return 1;
}
