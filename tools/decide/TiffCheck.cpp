// TiffCheck.cpp - every strip of a page walked by the check of coded data,
// from the file or from a copy.
//
// Local functions: NoteFault, ForEachStrip.
#include "tools/decide/TiffCheck.h"

#include <array>

namespace {

// The check's fault as the result.
void NoteFault(const FAX_CHECKER &checker, TIFF_CHECK_RESULT *pResult)
{
    // Damage and a format that cannot be checked are kept apart; with any other fault both flags
    // stay false and the checker's own reason is the only explanation.
    pResult->bWhole = false;
    pResult->bDamaged = IsFaxDamage(checker.fault);
    pResult->bUncheckable = checker.fault == FAX_FAULT_FORMAT;
    pResult->problem = pResult->bDamaged ? DescribeFaxDamage(checker) : checker.reason;
}

// Calls take(offset, bytes, strip) for every strip of the page in turn,
// the strip's rows and first row filled in, while it returns 1.  0 when a
// call returned 0, or the strips' places cannot be read (*pbUnread).
template <typename TAKE>
int ForEachStrip(TIFF_FILE *pFile, const TIFF_PAGE &page, const TIFF_PLAN &plan, bool *pbUnread, TAKE take)
{
    const TIFF_IMAGE &image = page.image;
    // Places are read a batch at a time, so memory stays fixed however many strips the page
    // declares.
    std::array<uint64_t, TIFF_CHUNK_BATCH> aqwOffsets{}, aqwCounts{};
    uint32_t dwRow = 0;
    *pbUnread = false;
    for (uint64_t iFirst = 0; iFirst < image.cChunks; iFirst += TIFF_CHUNK_BATCH) {
        // The remainder is compared as 64 bits and narrowed only once it is below the batch size:
        // 10 strips in batches of 4 would go as 4, 4 and 2.
        uint32_t cBatch = image.cChunks - iFirst < TIFF_CHUNK_BATCH ? static_cast<uint32_t>(image.cChunks - iFirst)
                                                                     : TIFF_CHUNK_BATCH;
        if (!ReadTiffPageChunks(pFile, page, iFirst, cBatch, aqwOffsets.data(), aqwCounts.data())) {
            *pbUnread = true;
            return 0;
        }
        for (uint32_t i = 0; i < cBatch; i++) {
            // dwRow is the sum of the rows of the strips before this one, so strips of 100, 100
            // and 50 rows start at rows 0, 100 and 200. Any fill order but 2 counts as most
            // significant bit first.
            FAX_STRIP strip = {plan.coding, image.dwWidth, GetTiffStripRows(image, iFirst + i), dwRow,
                               image.dwFillOrder != 2};
            if (!take(aqwOffsets[i], aqwCounts[i], strip))
                return 0;
            dwRow += strip.cRows;
        }
    }
    return 1;
}

} // namespace

int CheckTiffPageData(TIFF_FILE *pFile, const TIFF_PAGE &page, const TIFF_PLAN &plan, FAX_CHECKER *pChecker,
                      TIFF_CHECK_RESULT *pResult)
{
    *pResult = TIFF_CHECK_RESULT{true, false, false, ""};
    bool bUnread = false;
    int nWhole = ForEachStrip(pFile, page, plan, &bUnread, [&](uint64_t ibStrip, uint64_t cbStrip, const FAX_STRIP &strip) {
        if (CheckFaxStrip(pChecker, pFile->pSource, ibStrip, cbStrip, strip))
            return 1;
        NoteFault(*pChecker, pResult);
        return 0;
    });
    // No strip's fault was noted in this case, so the result still says whole and has to be
    // replaced.
    if (bUnread)
        *pResult = TIFF_CHECK_RESULT{false, false, false, "the file cannot be read"};
    return nWhole;
}

int LoadTiffCheck(TIFF_FILE *pFile, const TIFF_PAGE &page, const TIFF_PLAN &plan, TIFF_CHECK_JOB *pJob)
{
    pJob->abData.clear();
    pJob->strips.clear();
    // Both limits are tested before the buffer is sized from the file's numbers; a page over
    // either leaves the job empty.
    if (page.chunks.cbData > TIFF_CHECK_COPY_MAX || page.image.cChunks > TIFF_CHECK_STRIPS_MAX)
        return 0;
    pJob->abData.resize(static_cast<size_t>(page.chunks.cbData));
    bool bUnread = false;
    uint64_t ibData = 0;
    return ForEachStrip(pFile, page, plan, &bUnread, [&](uint64_t ibStrip, uint64_t cbStrip, const FAX_STRIP &strip) {
        // ibData never passes the buffer's size, so the subtraction cannot wrap, whereas adding
        // cbStrip to ibData could. With 100 bytes and 60 used, a strip of 50 fails against the 40
        // left.
        if (cbStrip > pJob->abData.size() - ibData ||
            !ReadSourceAt(pFile->pSource, ibStrip, pJob->abData.data() + ibData, static_cast<size_t>(cbStrip)))
            return 0;
        // The offset kept is the one within the copy, which RunTiffCheck reads as its source. If a
        // later strip fails, the earlier ones stay listed, so only a return of 1 means the job
        // covers the page.
        pJob->strips.push_back(TIFF_CHECK_STRIP{ibData, cbStrip, strip});
        ibData += cbStrip;
        return 1;
    });
}

// pJob must point to a TIFF_CHECK_JOB. The strips go through the job's own checker in page order,
// and the first fault ends the run.
void RunTiffCheck(void *pJob)
{
    auto *p = static_cast<TIFF_CHECK_JOB *>(pJob);
    p->result = TIFF_CHECK_RESULT{true, false, false, ""};
    BYTE_SOURCE source;
    OpenMemorySource(p->abData.data(), p->abData.size(), &source);
    for (const TIFF_CHECK_STRIP &strip : p->strips)
        if (!CheckFaxStrip(&p->checker, &source, strip.ibData, strip.cb, strip.strip)) {
            NoteFault(p->checker, &p->result);
            return;
        }
}
