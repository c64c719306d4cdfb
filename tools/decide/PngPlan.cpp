// PngPlan.cpp - a PNG page as it is, prepared or refused.
//
// Local functions: DescribeUnheld, DescribeDensity,
// DescribeSizeProblem, FindTransparentRuns, IsPaletteKeyTaken,
// FindLayoutMisfit, PlanRewrite.
#include "tools/decide/PngPlan.h"

#include "pdf/PageSize.h"
#include "tools/codec/PngFormat.h"

namespace {

// The offsets the library prints and reaches are signed 32-bit numbers.
constexpr uint64_t MAX_FILE_OFFSET = 0x7FFFFFFF;

// What PDF 1.3 cannot hold of the image's samples; "" when it holds them.
// The reader has checked that the bit depth goes with the colour type, so
// what is left is grey at 1 to 8 bits, RGB at 8 and a palette at 1 to 8:
// what the library takes.
std::string DescribeUnheld(const PNG_READ_INFO &info)
{
    bool b16 = info.bBitDepth == 16;
    bool bAlpha = info.bColourType == PNG_GREY_ALPHA || info.bColourType == PNG_RGB_ALPHA;
    if (!b16 && !bAlpha)
        return "";
    std::string what = b16 && bAlpha ? "16-bit samples and an alpha channel" : b16 ? "16-bit samples" : "an alpha channel";
    return what + ", which PDF 1.3 cannot hold";
}

std::string DescribeDensity(const IMGFILE_INFO &info)
{
    return std::to_string(info.dwWidth) + " x " + std::to_string(info.dwHeight) + " pixels at " +
           std::to_string(info.dwXResolution) + " x " + std::to_string(info.dwYResolution) + " dpi";
}

// Why the library would refuse the page for its size (its exact size, to
// 1/100 point); "" when it takes it.
std::string DescribeSizeProblem(const IMGFILE_INFO &info)
{
    uint32_t dwSize = 0;
    bool bSmall = uint64_t{info.dwWidth} * 100 < info.dwXResolution ||
                  uint64_t{info.dwHeight} * 100 < info.dwYResolution;
    if (bSmall)
        return "the page would be smaller than 1/100 inch: " + DescribeDensity(info) + " (give a lower --dpi)";
    if (!GetExactPageSize(info.dwWidth, info.dwXResolution, &dwSize) ||
        !GetExactPageSize(info.dwHeight, info.dwYResolution, &dwSize))
        return "the page would be too large: " + DescribeDensity(info) + " (give a higher --dpi)";
    return "";
}

// A palette's transparency: the entries of alpha 0, how many runs of
// consecutive entries they make and the first of them; 0 when an entry is
// partly transparent.
struct TRANSPARENT_RUNS {
    uint32_t cRuns;
    uint32_t cEntries;
    uint32_t iFirst;
};

int FindTransparentRuns(const std::vector<uint8_t> &abAlpha, TRANSPARENT_RUNS *pRuns)
{
    *pRuns = TRANSPARENT_RUNS{};
    for (size_t i = 0; i < abAlpha.size(); i++) {
        if (abAlpha[i] == 255)
            continue;
        if (abAlpha[i] != 0)
            return 0;
        if (pRuns->cEntries == 0)
            pRuns->iFirst = static_cast<uint32_t>(i);
        if (i == 0 || abAlpha[i - 1] != 0)
            pRuns->cRuns++;
        pRuns->cEntries++;
    }
    return 1;
}

// The colour key the library takes of a palette: one run of entries; below
// 8 bits entry 0 alone (MuPDF applies no other key to such an image).
bool IsPaletteKeyTaken(const TRANSPARENT_RUNS &runs, uint8_t bBitDepth)
{
    if (runs.cEntries == 0)
        return true;
    return runs.cRuns == 1 && (bBitDepth == 8 || (runs.iFirst == 0 && runs.cEntries == 1));
}

// What of the file's chunks the library's walk would not take where they
// stand; null when it takes them all.
const char *FindLayoutMisfit(const PNG_READ_INFO &info, const PNG_LAYOUT &layout)
{
    const bool bPalette = info.bColourType == PNG_PALETTE;
    if (info.bInterlaced)
        return "it is interlaced";
    if (layout.ibEnd > MAX_FILE_OFFSET)
        return "its chunks reach past 2 GiB";
    if (layout.cPalettes > 1 || layout.bPaletteAfterData)
        return "a PLTE chunk stands after its image data";
    if (bPalette && layout.cPaletteEntries > (1u << info.bBitDepth))
        return "its palette has more entries than its bit depth reaches";
    if (layout.cTransparencies > 1)
        return "it has more than one tRNS chunk";
    if (layout.cTransparencies == 1) {
        uint32_t cbExpected = info.bColourType == PNG_GREY ? 2 : info.bColourType == PNG_RGB ? 6 : 0;
        bool bFits = cbExpected != 0 ? layout.cbTransparency == cbExpected
                                     : !layout.bTransparencyFirst && layout.cbTransparency > 0 &&
                                           layout.cbTransparency <= layout.cPaletteEntries;
        if (!bFits)
            return "its tRNS chunk does not fit the image";
    }
    if (layout.cDensities > 1 || (layout.cDensities == 1 && layout.cbDensity != 9))
        return "its pHYs chunk is repeated or not 9 bytes long";
    if (layout.bDataSplit)
        return "other chunks stand between its IDAT chunks";
    if (!layout.bZlibHeader)
        return "its image data does not start with a zlib header";
    if (layout.cbEndData != 0)
        return "its IEND chunk is not empty";
    return nullptr;
}

// The written file's form: the file's own, but for a palette's
// transparency where the library would not take it.
void PlanRewrite(const PNG_READ_INFO &info, const TRANSPARENT_RUNS &runs, PNG_REWRITE *pRewrite)
{
    pRewrite->bBitDepth = info.bBitDepth;
    pRewrite->abTransparency = info.abTransparency;
    for (size_t i = 0; i < pRewrite->abIndex.size(); i++)
        pRewrite->abIndex[i] = static_cast<uint8_t>(i);
    if (info.bColourType != PNG_PALETTE || IsPaletteKeyTaken(runs, info.bBitDepth))
        return;
    TRANSPARENT_RUNS written = runs;
    if (runs.cRuns > 1) {
        // Every transparent pixel onto the first transparent entry, which
        // alone stays transparent.
        std::vector<uint8_t> &abAlpha = pRewrite->abTransparency;
        for (size_t i = 0; i < abAlpha.size(); i++)
            if (abAlpha[i] == 0)
                pRewrite->abIndex[i] = static_cast<uint8_t>(runs.iFirst);
        abAlpha.assign(runs.iFirst + size_t{1}, 255);
        abAlpha[runs.iFirst] = 0;
        written = TRANSPARENT_RUNS{1, 1, runs.iFirst};
    }
    if (!IsPaletteKeyTaken(written, info.bBitDepth))
        pRewrite->bBitDepth = 8;
}

} // namespace

int PlanPngPage(const PNG_FILE &file, uint32_t dwXDpi, uint32_t dwYDpi, bool bStoredOrientation, PNG_PLAN *pPlan,
                std::string *pRefusal)
{
    const PNG_READ_INFO &info = file.reader.info;
    *pRefusal = DescribeUnheld(info);
    if (!pRefusal->empty())
        return 0;
    TRANSPARENT_RUNS runs{};
    if (info.bColourType == PNG_PALETTE && !FindTransparentRuns(info.abTransparency, &runs)) {
        *pRefusal = "partial transparency (palette entries neither opaque nor wholly transparent), which PDF 1.3 "
                    "cannot hold";
        return 0;
    }

    // The densities the library reads of pHYs, with its default.
    uint32_t dwFileX = 0, dwFileY = 0;
    if (info.bHasPhys && info.bPhysUnit == 1) {
        dwFileX = GetDensityPerInch(info.dwPhysX, 1, DENSITY_METRE);
        dwFileY = GetDensityPerInch(info.dwPhysY, 1, DENSITY_METRE);
        CompleteDensity(&dwFileX, &dwFileY);
    }
    if (dwFileX == 0)
        dwFileX = dwFileY = IMGFILE_DEFAULT_DPI;
    PAGE_PLAN &page = pPlan->page;
    page.info = IMGFILE_INFO{IMGFILE_TYPE_PNG, info.dwWidth, info.dwHeight, dwXDpi != 0 ? dwXDpi : dwFileX,
                             dwYDpi != 0 ? dwYDpi : dwFileY};
    *pRefusal = DescribeSizeProblem(page.info);
    if (!pRefusal->empty())
        return 0;

    page.note.clear();
    page.wOrientation = bStoredOrientation ? 1 : FollowOrientation(file.orientation, "EXIF Orientation", &page.note);
    if (page.wOrientation != 1)
        page.info.dwFileType |= IMGFILE_ORIENTATION(page.wOrientation);

    PlanRewrite(info, runs, &pPlan->rewrite);
    const char *pszMisfit = FindLayoutMisfit(info, file.layout);
    if (pszMisfit == nullptr && !IsPaletteKeyTaken(runs, info.bBitDepth))
        pszMisfit = runs.cRuns > 1 ? "its transparent palette entries are not one run"
                                   : "below 8 bits its transparent palette entry is not entry 0 alone";
    pPlan->bPrepare = pszMisfit != nullptr;
    pPlan->rewrite.pszWhy = pszMisfit;
    return 1;
}
