// ImageKind.h - what a page call's dwFileType asks for: the kind of image,
// how it is to be shown, and for a multi-page file which page.
//
// The bits are those of the public header: the kind in bits 0-7, the
// orientation in bits 8-11, bits 12-15 reserved, the page index in bits
// 16-31.
#pragma once

#include <cstdint>

#include "api/OrvImgPDF.h"

struct IMAGE_REQUEST {
    uint32_t dwKind;        // IMGFILE_TYPE_...
    uint32_t dwOrientation; // 1 to 8 (0 in the record means 1)
    uint32_t dwPageIndex;   // 0 for the file's first page
};

// The kinds that read what describes the image from the file itself: a
// size or resolution of 0 in the record is the file's, and the page size is
// exact rather than cut to hundredths of an inch.
constexpr bool IsSelfDescribedKind(uint32_t dwKind)
{
    return dwKind == IMGFILE_TYPE_TIFF_PAGE || dwKind == IMGFILE_TYPE_JPEG_FILE ||
           dwKind == IMGFILE_TYPE_PNG;
}

// 1 with *pRequest when dwFileType names a known kind and asks for what a
// page of it can be; 0 for an unknown kind, a reserved bit set, an
// orientation above 8, or a page index for a kind that holds one image.
constexpr int DecodeFileType(uint32_t dwFileType, IMAGE_REQUEST *pRequest)
{
    uint32_t dwKind = dwFileType & IMGFILE_TYPE_MASK;
    uint32_t dwOrientation = (dwFileType >> 8) & 0xFu;
    uint32_t dwPageIndex = dwFileType >> 16;
    if (dwKind < IMGFILE_TYPE_JPEG || dwKind > IMGFILE_TYPE_PNG)
        return 0;
    if ((dwFileType & 0xF000u) != 0 || dwOrientation > 8)
        return 0;
    if (dwPageIndex != 0 && dwKind != IMGFILE_TYPE_TIFF_PAGE)
        return 0;
    *pRequest = IMAGE_REQUEST{dwKind, dwOrientation == 0 ? 1u : dwOrientation, dwPageIndex};
    return 1;
}
