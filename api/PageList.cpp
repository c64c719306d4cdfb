// PageList.cpp - the list of the open document's pages.
//
// A singly linked list anchored at its head.  Beside the head it keeps the
// count, the tail and a lookup cursor, so that appending, counting and
// looking pages up in order each cost O(1): a document of N pages costs
// O(N) in list work, not the O(N^2) of walking from the head every time.
//
// Local functions: ResetListState.
#include "api/PageList.h"

#include <cassert>
#include <cstring>

#include "platform/Memory.h"

namespace {

// g_pPageList is the head; the rest is bookkeeping derived from it.
PDFPAGE_INFO *g_pPageList = nullptr;

struct PAGELIST_STATE {
    PDFPAGE_INFO *pTail;       // last record, or null
    PDFPAGE_INFO *pBeforeTail; // the record before the tail, if known
    int32_t nCount;            // number of records
    PDFPAGE_INFO *pCursor;     // the record GetPageEntry found last
    int32_t nCursor;           // its position; 0 when there is none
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
    AddPageEntry(pPage);
    return pPage;
}

int32_t AddPageEntry(PDFPAGE_INFO *pPage)
{
    assert(pPage->pNext == nullptr);
    if (g_pPageList == nullptr)
        g_pPageList = pPage;
    else
        s_List.pTail->pNext = pPage;
    s_List.pBeforeTail = s_List.pTail;
    s_List.pTail = pPage;
    return ++s_List.nCount;
}

void DropLastPageEntry(PDFPAGE_INFO *pPage)
{
    assert(pPage != nullptr && pPage == s_List.pTail);

    // The page call that fails is the one that appended the tail, so the
    // record before it is known from that append.  Only a second drop in a
    // row would have to walk the list to find it.
    PDFPAGE_INFO *pBefore = s_List.pBeforeTail;
    if (pBefore == nullptr && s_List.nCount > 1) {
        pBefore = g_pPageList;
        while (pBefore->pNext != pPage)
            pBefore = pBefore->pNext;
    }
    if (pBefore == nullptr)
        g_pPageList = nullptr;
    else
        pBefore->pNext = nullptr;

    s_List.pTail = pBefore;
    s_List.pBeforeTail = nullptr;
    s_List.nCount--;
    if (s_List.pCursor == pPage) {
        s_List.pCursor = nullptr;
        s_List.nCursor = 0;
    }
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

    // Walk on from the last record found when the page lies at or after it
    // (the cross-reference table asks for 1, 2, 3 and on), else from the
    // head.
    PDFPAGE_INFO *pPage = g_pPageList;
    int32_t nAt = 1;
    if (s_List.nCursor != 0 && s_List.nCursor <= nPage) {
        pPage = s_List.pCursor;
        nAt = s_List.nCursor;
    }
    for (; nAt < nPage; nAt++)
        pPage = pPage->pNext;

    s_List.pCursor = pPage;
    s_List.nCursor = nPage;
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
