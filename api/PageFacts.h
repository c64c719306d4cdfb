// PageFacts.h - what an image file tells of its page, for the kinds that
// read the file (api/ImageKind.h): its size, and its density where it
// declares one, merged into the page record by the rules of the public
// header.  The one home of those rules: the TIFF page, the JPEG file and
// the PNG kinds all merge their facts here, and a TIFF directory's
// resolution (a TIFF page's, a JPEG file's EXIF block's) becomes a density
// here.
//
// Local functions: none; each is a few lines, inline.
#pragma once

#include <cstdint>

#include "api/PageList.h"
#include "pdf/PageSize.h"
#include "tiff/TiffDirectory.h"

struct IMAGE_FACTS {
    uint32_t dwWidth;    // pixels, as stored
    uint32_t dwHeight;
    uint32_t dwXDensity; // pixels per inch; 0 where the file declares none
    uint32_t dwYDensity;
};

// A TIFF directory's resolution in pixels per inch across and down, each 0
// where there is none: no resolution, a ResolutionUnit of none (1) or one
// the format does not define, or a fraction that is no density.  The unit
// is the inch when the field is left out, as the format has it: fax files
// that leave it out give their 204 x 196 in dots per inch.
inline void GetTiffDensity(const TIFF_RESOLUTION &resolution, uint32_t *pdwX, uint32_t *pdwY)
{
    DENSITY_UNIT unit = resolution.dwUnit == TIFF_RESOLUTION_UNIT_INCH ? DENSITY_INCH
                        : resolution.dwUnit == TIFF_RESOLUTION_UNIT_CM ? DENSITY_CM
                                                                       : DENSITY_NONE;
    *pdwX = GetDensityPerInch(resolution.x.qwNumerator, resolution.x.qwDenominator, unit);
    *pdwY = GetDensityPerInch(resolution.y.qwNumerator, resolution.y.qwDenominator, unit);
}

// A TIFF page's, as GetTiffImage gives it.
inline void GetTiffDensity(const TIFF_IMAGE &image, uint32_t *pdwX, uint32_t *pdwY)
{
    GetTiffDensity(TIFF_RESOLUTION{image.dwResolutionUnit, image.xResolution, image.yResolution}, pdwX, pdwY);
}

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
