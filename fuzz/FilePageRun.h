// FilePageRun.h - a page call of a kind that reads its numbers from the
// file (IMGFILE_TYPE_PNG, IMGFILE_TYPE_JPEG_FILE), with a record of zeros
// and, if the input asks, one call of the file layer or the heap failing;
// then a good page and the close.  Shared by the fuzz targets of those
// kinds, each of which says what the page must give.
//
// The failure is a 32-bit number: bits 0-2 the kind of call (FAULT_KIND;
// 7: none), bit 3 a short write, bits 8-13 which call of that kind, less
// one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "MemoryFiles.h"
#include "PdfStructure.h"
#include "api/OrvImgPDF.h"
#include "pdf/PageSize.h"
#include "platform/FaultInjection.h"

// What the page call must give when no failure strikes it: 1 and then
// these bytes as its image's data and this text in its dictionary, or 0.
struct EXPECTED_PAGE {
    int nResult;
    std::string data;
    std::string dictionaryPart;
};

[[noreturn]] inline void FailRun(const char *pszWhat, const std::string &detail = "")
{
    std::fprintf(stderr, "%s%s%s\n", pszWhat, detail.empty() ? "" : ": ", detail.c_str());
    abort();
}

inline uint32_t GetFuzzNumber(const uint8_t *pData)
{
    return uint32_t{pData[0]} | uint32_t{pData[1]} << 8 | uint32_t{pData[2]} << 16 | uint32_t{pData[3]} << 24;
}

// The page is exactly the image's size at its density: 1 when both sides
// can be printed and reach a hundredth of an inch.
inline bool IsPrintablePage(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwXDpi, uint32_t dwYDpi)
{
    uint32_t dwSize = 0;
    return GetExactPageSize(dwWidth, dwXDpi, &dwSize) && GetExactPageSize(dwHeight, dwYDpi, &dwSize);
}

// Makes the document of the image file and checks it; aborts on the first
// rule broken.
inline void RunFilePage(uint32_t dwKind, const uint8_t *pImage, size_t cbImage, uint32_t dwFault,
                        const EXPECTED_PAGE &expected)
{
    static const uint8_t s_abGoodJpeg[] = {0xFF, 0xD8, 0xFF, 0xD9};
    const IMGFILE_INFO info = {dwKind, 0, 0, 0, 0};
    const IMGFILE_INFO goodInfo = {IMGFILE_TYPE_JPEG, 1728, 2200, 200, 200};
    ResetMemoryFiles();
    PutMemoryFile("image", pImage, cbImage);
    PutMemoryFile("good.jpg", s_abGoodJpeg, sizeof(s_abGoodJpeg));
    ResetFaults();
    if ((dwFault & 7) < FAULT_KIND_COUNT)
        ArmFault(static_cast<FAULT_KIND>(dwFault & 7), ((dwFault >> 8) & 0x3F) + 1,
                 (dwFault & 8) ? FAULT_MODE_SHORT : FAULT_MODE_FAIL);

    const int nOpen = OrvImgPdfOpen("out.pdf");
    if (nOpen != (HasFaultFired() ? 0 : 1))
        FailRun("the open gave the wrong result");
    if (nOpen == 1) {
        const int nPage = OrvImgPdfFileWrite("image", &info);
        const bool bPageStruck = HasFaultFired();
        const int nGood = OrvImgPdfFileWrite("good.jpg", &goodInfo);
        const bool bGoodStruck = HasFaultFired() && !bPageStruck;
        const int nClose = OrvImgPdfClose();
        const bool bCloseStruck = HasFaultFired() && !bPageStruck && !bGoodStruck;
        // A failure in the page call fails it: these kinds tolerate none.
        if (nPage != (bPageStruck ? 0 : expected.nResult))
            FailRun(bPageStruck ? "the page call succeeded though a call it made failed" : "the page call gave",
                    std::to_string(nPage) + ", not " + std::to_string(expected.nResult));
        if (nGood != 1 && !bGoodStruck)
            FailRun("the page after it failed");
        if (CountOpenMemoryHandles() != 0)
            FailRun("a handle was left open");
        const int nPages = nPage + nGood;
        if (bCloseStruck || nPages == 0) {
            if (nClose != 0)
                FailRun("the close succeeded though it failed or had no page");
        } else {
            if (nClose != 1)
                FailRun("the close failed");
            const std::string pdf = GetMemoryFile("out.pdf");
            const std::string why = CheckPdfStructure(pdf, nPages);
            if (!why.empty())
                FailRun("the document is broken", why);
            if (nPage == 1) {
                if (GetImageData(pdf, nPages, 1) != expected.data)
                    FailRun("the image's data is not what the file holds");
                if (pdf.find(expected.dictionaryPart) == std::string::npos)
                    FailRun("the image's dictionary lacks", expected.dictionaryPart);
            }
        }
    }

    // Whatever happened, the next document can be opened.
    ResetFaults();
    if (OrvImgPdfOpen("next.pdf") != 1 || OrvImgPdfClose() != 0)
        FailRun("the next document could not be opened");
}
