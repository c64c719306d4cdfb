// PageFacts.h - what an image file tells of its page, for the kinds that
// read the file (api/ImageKind.h): its size, and its density where it
// declares one, merged into the page record by the rules of the public
// header.
//
// Local functions: none; the merge is a few lines, inline.
#pragma once

#include <cstdint>

#include "api/PageList.h"
#include "pdf/PageSize.h"

struct IMAGE_FACTS {
    uint32_t dwWidth;    // pixels, as stored
    uint32_t dwHeight;
    uint32_t dwXDensity; // pixels per inch; 0 where the file declares none
    uint32_t dwYDensity;
};

// Fills in what the host left 0 in *pPage: the size from the file, each
// resolution from the file (a density of one axis holding for both), else
// dwDefaultDensity.  A resolution the host gave stays, whatever the file
// says.  0, with *pPage untouched, when a width or height the host gave is
// not the file's.
inline int ApplyImageFacts(PDFPAGE_INFO *pPage, const IMAGE_FACTS &facts, uint32_t dwDefaultDensity)
{
    if ((pPage->dwWidth != 0 && pPage->dwWidth != facts.dwWidth) ||
        (pPage->dwHeight != 0 && pPage->dwHeight != facts.dwHeight))
        return 0;
    uint32_t dwX = facts.dwXDensity, dwY = facts.dwYDensity;
    CompleteDensity(&dwX, &dwY);
    if (dwX == 0)
        dwX = dwY = dwDefaultDensity;
    pPage->dwWidth = facts.dwWidth;
    pPage->dwHeight = facts.dwHeight;
    if (pPage->dwXResolution == 0)
        pPage->dwXResolution = dwX;
    if (pPage->dwYResolution == 0)
        pPage->dwYResolution = dwY;
    return 1;
}
