// PageCheck.cpp - deciding whether an image can be a page that PDF readers
// show, and which way up.
//
// PDF readers decode baseline and progressive JPEG with Huffman coding and
// 8-bit samples.  Given the rest, the library would embed the file all the
// same and report success, and readers would draw a blank or garbled page,
// so the host refuses it here with the reason.
//
// A phone's photo often stores its pixels sideways and says so in EXIF, and
// a scanner marks an upside-down or mirrored page with the TIFF tag; the
// page then shows the image as a viewer that follows the tag does, by the
// record's orientation, and the data goes in unchanged.
//
// Local functions: IsBelowHundredthInch.
#include "tools/decide/PageCheck.h"

namespace {

// Fewer pixels than a hundredth of an inch holds: the page size the
// library prints (GetPageSize, GetExactPageSize) is 0, which it refuses.
bool IsBelowHundredthInch(uint32_t dwPixels, uint32_t dwResolution)
{
    return uint64_t{dwPixels} * 100 < dwResolution;
}

} // namespace

uint16_t FollowOrientation(const IMAGE_ORIENTATION &orientation, const std::string &tag, std::string *pNote)
{
    if (orientation.status == ORIENTATION_UNREADABLE)
        *pNote = "its " + tag + " cannot be read; the page shows the image as stored";
    else if (orientation.status == ORIENTATION_GIVEN && (orientation.wValue == 0 || orientation.wValue > 8))
        *pNote = "its " + tag + " " + std::to_string(orientation.wValue) +
                 " is not a valid value; the page shows the image as stored";
    else if (orientation.status == ORIENTATION_GIVEN)
        return orientation.wValue;
    return 1;
}

const char *DescribeOrientation(uint16_t wOrientation)
{
    switch (wOrientation) {
    case 2:
        return "mirrored left to right";
    case 3:
        return "turned 180 degrees";
    case 4:
        return "mirrored top to bottom";
    case 5:
        return "mirrored along its top-left to bottom-right diagonal";
    case 6:
        return "turned 90 degrees clockwise";
    case 7:
        return "mirrored along its top-right to bottom-left diagonal";
    case 8:
        return "turned 90 degrees counter-clockwise";
    default:
        return nullptr;
    }
}

std::string DescribeUnshownJpeg(uint8_t bFrameMarker, uint8_t bPrecision)
{
    // SOFn: bit 3 arithmetic coding, bit 2 hierarchical, the low two bits 3
    // lossless (SOF3, SOF7, SOF11, SOF15).
    uint32_t n = bFrameMarker - 0xC0u;
    bool bArithmetic = (n & 8) != 0;
    bool bHierarchical = (n & 4) != 0;
    bool bLossless = (n & 3) == 3;
    std::string kinds;
    for (auto [bIs, pszKind] : {std::pair<bool, const char *>{bHierarchical, "hierarchical"},
                                {bLossless, "lossless"},
                                {bArithmetic, "arithmetic-coded"}}) {
        if (bIs)
            kinds += (kinds.empty() ? "" : ", ") + std::string(pszKind);
    }
    std::string what;
    if (!kinds.empty())
        what = kinds + " JPEG (SOF" + std::to_string(n) + ")";
    else if (bPrecision != 8)
        what = std::to_string(bPrecision) + "-bit samples";
    else
        return "";
    return "JPEG file: " + what + ", which PDF readers do not show; only baseline or progressive JPEG "
           "with Huffman coding and 8-bit samples is taken";
}

int PlanPage(const IMAGE_HEADER &header, uint32_t dwXDpi, uint32_t dwYDpi, bool bStoredOrientation,
             PAGE_PLAN *pPlan, std::string *pRefusal)
{
    bool bTiff = header.kind == IMAGE_TIFF;
    if (!bTiff) {
        *pRefusal = DescribeUnshownJpeg(header.bFrameMarker, header.bPrecision);
        if (!pRefusal->empty())
            return 0;
    }

    uint32_t dwDefault = bTiff ? DEFAULT_TIFF_DPI : DEFAULT_JPEG_DPI;
    IMGFILE_INFO &info = pPlan->info;
    info.dwFileType = bTiff ? IMGFILE_TYPE_TIFF_PAGE : IMGFILE_TYPE_JPEG;
    info.dwWidth = header.dwWidth;
    info.dwHeight = header.dwHeight;
    info.dwXResolution = dwXDpi != 0 ? dwXDpi : header.dwXDensity != 0 ? header.dwXDensity : dwDefault;
    info.dwYResolution = dwYDpi != 0 ? dwYDpi : header.dwYDensity != 0 ? header.dwYDensity : dwDefault;

    // A page the library's size (pdf/PageSize.h) cuts to 0 hundredths of
    // an inch shows nothing.  One too large to print: a TIFF page's is
    // exact, and refused here, before anything is prepared for it; a
    // JPEG's is the library's to refuse, and PageRefusal's to explain.
    std::string size = std::to_string(info.dwWidth) + " x " + std::to_string(info.dwHeight) + " pixels at " +
                       std::to_string(info.dwXResolution) + " x " + std::to_string(info.dwYResolution) + " dpi";
    if (IsBelowHundredthInch(info.dwWidth, info.dwXResolution) ||
        IsBelowHundredthInch(info.dwHeight, info.dwYResolution)) {
        *pRefusal = "the page would be smaller than 1/100 inch: " + size + " (give a lower --dpi)";
        return 0;
    }
    uint32_t dwSize = 0;
    if (bTiff && (!GetExactPageSize(info.dwWidth, info.dwXResolution, &dwSize) ||
                  !GetExactPageSize(info.dwHeight, info.dwYResolution, &dwSize) || info.dwWidth > MAX_PAGE_SIZE ||
                  info.dwHeight > MAX_PAGE_SIZE)) {
        *pRefusal = "the page would be too large: " + size + " (give a higher --dpi)";
        return 0;
    }

    pPlan->wOrientation = 1;
    pPlan->note.clear();
    if (!bStoredOrientation)
        pPlan->wOrientation =
            FollowOrientation(header.orientation, bTiff ? "TIFF Orientation" : "EXIF Orientation", &pPlan->note);
    // Orientation 1 asks for nothing: the record stays as it always was.
    if (pPlan->wOrientation != 1)
        info.dwFileType |= IMGFILE_ORIENTATION(pPlan->wOrientation);
    return 1;
}
