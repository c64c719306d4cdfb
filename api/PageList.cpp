// PageList.cpp - the list of the open document's pages.
//
// A singly linked list anchored at its head.  Beside the head it keeps the
// count, the tail and the record before the tail, so that appending,
// counting and dropping the last record each cost O(1).
//
// Local functions: ResetListState.
#include "api/PageList.h"

#include <cassert>
#include <cstring>

#include "api/ImageKind.h"
#include "platform/Memory.h"

namespace {

// g_pPageList is the head; the rest is bookkeeping derived from it.
PDFPAGE_INFO *g_pPageList = nullptr;

struct PAGELIST_STATE {
    PDFPAGE_INFO *pTail;       // last record, or null
    PDFPAGE_INFO *pBeforeTail; // the record before the tail, or null
    int32_t nCount;            // number of records
};

PAGELIST_STATE s_List = {};

void ResetListState()
{
    g_pPageList = nullptr;
    s_List = PAGELIST_STATE{};
}

} // namespace

PDFPAGE_INFO *NewPageEntry(const IMGFILE_INFO *pImageInfo)
{
    auto *pPage = static_cast<PDFPAGE_INFO *>(MemAlloc(sizeof(PDFPAGE_INFO)));
    if (pPage == nullptr)
        return nullptr;

    std::memset(pPage, 0, sizeof(*pPage));
    pPage->dwWidth = pImageInfo->dwWidth;
    pPage->dwHeight = pImageInfo->dwHeight;
    pPage->dwXResolution = pImageInfo->dwXResolution;
    pPage->dwYResolution = pImageInfo->dwYResolution;
    IMAGE_REQUEST request{};
    if (DecodeFileType(pImageInfo->dwFileType, &request)) {
        pPage->dwOrientation = request.dwOrientation;
        pPage->bExactSize = IsSelfDescribedKind(request.dwKind) ? 1 : 0;
    } else {
        pPage->dwOrientation = 1;
    }

    if (g_pPageList == nullptr)
        g_pPageList = pPage;
    else
        s_List.pTail->pNext = pPage;
    s_List.pBeforeTail = s_List.pTail;
    s_List.pTail = pPage;
    s_List.nCount++;
    return pPage;
}

void DropLastPageEntry(PDFPAGE_INFO *pPage)
{
    // The page call that fails is the one that appended the tail, so the
    // record before it is known from that append.
    assert(pPage != nullptr && pPage == s_List.pTail);
    assert(s_List.pBeforeTail != nullptr || s_List.nCount == 1);

    PDFPAGE_INFO *pBefore = s_List.pBeforeTail;
    if (pBefore == nullptr)
        g_pPageList = nullptr;
    else
        pBefore->pNext = nullptr;

    s_List.pTail = pBefore;
    s_List.pBeforeTail = nullptr;
    s_List.nCount--;
    MemFree(pPage);
}

int32_t GetPageCount()
{
    return s_List.nCount;
}

PDFPAGE_INFO *GetPageEntry(int32_t nPage)
{
    if (nPage > GetPageCount() || nPage <= 0)
        return nullptr;
    PDFPAGE_INFO *pPage = g_pPageList;
    for (int32_t nAt = 1; nAt < nPage; nAt++)
        pPage = pPage->pNext;
    return pPage;
}

int FreePageList()
{
    PDFPAGE_INFO *pPage = g_pPageList;
    while (pPage != nullptr) {
        PDFPAGE_INFO *pNext = pPage->pNext;
        MemFree(pPage);
        pPage = pNext;
    }
    ResetListState();
    return 1;
}
