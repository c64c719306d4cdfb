// Corpus.cpp - the corpus table.
#include "Corpus.h"

#include "References.h"

namespace {

// Dividing before multiplying by 72 drops any part of a hundredth of an inch: 100 pixels at 300
// dpi give 33 * 72 = 2376, not 2400. The resolution must not be 0.
int64_t PageSide(uint32_t dwPixels, uint32_t dwDpi)
{
    return int64_t(uint64_t(dwPixels) * 100 / dwDpi) * 72;
}

// The kinds that read the file: to the nearest hundredth of a point.
int64_t ExactPageSide(uint32_t dwPixels, uint32_t dwDpi)
{
    // Adding dwDpi, half of the divisor, turns the truncating division into rounding: 1 pixel at 7
    // dpi gives 14407 / 14 = 1029, where 7200 / 7 is 1028.57.
    return int64_t((uint64_t(dwPixels) * 14400 + dwDpi) / (uint64_t(dwDpi) * 2));
}

std::vector<CORPUS_PAGE> BuildMixedPages()
{
    // JPEG pages at varied resolutions, each dividing the pixel counts
    // (times 100) evenly.
    std::vector<CORPUS_PAGE> pages = {
        {"rgb_baseline.jpg", PAGE_KIND::JpegRgb, 120, 80, 100, 100},
        {"rgb_progressive.jpg", PAGE_KIND::JpegRgb, 120, 80, 200, 200},
        {"gray.jpg", PAGE_KIND::JpegGray, 120, 80, 50, 50},
        {"cmyk_adobe.jpg", PAGE_KIND::JpegCmyk, 120, 80, 25, 25},
        {"rgb_420.jpg", PAGE_KIND::JpegRgb, 121, 81, 100, 100},
        {"rgb_444.jpg", PAGE_KIND::JpegRgb, 120, 80, 40, 40},
        {"rgb_restart.jpg", PAGE_KIND::JpegRgb, 120, 80, 80, 80},
        {"rgb_1x1.jpg", PAGE_KIND::JpegRgb, 1, 1, 50, 50},
        {"rgb_3001x7.jpg", PAGE_KIND::JpegRgb, 3001, 7, 100, 100},
    };
    // Fax pages: every writer and bit order at both widths and both line
    // resolutions, 200 dpi across.
    static const char *const s_apszFaxKinds[] = {"g3", "g3fill", "g3lsb", "g3filllsb"};
    static const char *const s_apszFaxSizes[] = {"1728x98", "1728x196", "2048x98", "2048x196"};
    for (const char *pszKind : s_apszFaxKinds) {
        for (const char *pszSize : s_apszFaxSizes) {
            std::string size = pszSize;
            uint32_t dwWidth = size.rfind("2048", 0) == 0 ? 2048 : 1728;
            uint32_t dwLines = size.find("x196") != std::string::npos ? 196 : 98;
            // The line count doubles as the vertical resolution, so each fax page is one inch high
            // (98 * 100 / 98 * 72 = 7200) and loses nothing to the cut in PageSide.
            pages.push_back({std::string(pszKind) + "_" + size + ".tif", PAGE_KIND::Fax, dwWidth, dwLines, 200, dwLines});
        }
    }
    return pages;
}

bool IsTurnedAcross(uint32_t dwOrientation)
{
    // Expects an Orientation from 1 to 8; 5 to 8 exchange the image's axes, while 2 to 4 keep
    // them.
    return dwOrientation >= 5;
}

} // namespace

IMGFILE_INFO CORPUS_PAGE::Info() const
{
    // The orientation travels in the type word, so even the lossless kinds, whose other fields
    // stay 0, carry it.
    uint32_t dwTurn = IMGFILE_ORIENTATION(dwOrientation);
    if (kind == PAGE_KIND::Png)
        return IMGFILE_INFO{IMGFILE_TYPE_PNG | dwTurn, 0, 0, 0, 0};
    if (kind == PAGE_KIND::TiffPage)
        return IMGFILE_INFO{IMGFILE_TYPE_TIFF_PAGE | dwTurn, 0, 0, 0, 0};
    uint32_t dwKind = kind == PAGE_KIND::Fax ? uint32_t(IMGFILE_TYPE_TIFF) : uint32_t(IMGFILE_TYPE_JPEG);
    return IMGFILE_INFO{dwKind | dwTurn, dwWidth, dwHeight, dwXDpi, dwYDpi};
}

PAGE_BOX CORPUS_PAGE::Box() const
{
    auto *pfnSide = IsLosslessKind(kind) ? ExactPageSide : PageSide;
    // Each side is worked out with its own resolution before the sides are exchanged: 23 x 14
    // pixels at 100 x 50 dpi are 1656 by 2016, and turned across the box is 2016 wide and 1656
    // high.
    int64_t nAcross = pfnSide(dwWidth, dwXDpi), nDown = pfnSide(dwHeight, dwYDpi);
    if (IsTurnedAcross(dwOrientation))
        return PAGE_BOX{0, 0, nDown, nAcross};
    return PAGE_BOX{0, 0, nAcross, nDown};
}

PAGE_REQUEST CORPUS_PAGE::Request(int nPage) const
{
    // True for the mirrored and upside-down orientations 2 to 4 as well, although their width and
    // height are not exchanged below.
    bool bTurned = dwOrientation != 1;
    if (IsTurnedAcross(dwOrientation))
        return PAGE_REQUEST{nPage, dwHeight, dwWidth, dwYDpi, dwXDpi, bTurned};
    return PAGE_REQUEST{nPage, dwWidth, dwHeight, dwXDpi, dwYDpi, bTurned};
}

std::string CORPUS_PAGE::Name() const
{
    return dwOrientation == 1 ? file : file + ", orientation " + std::to_string(dwOrientation);
}

const std::vector<CORPUS_PAGE> &MixedPages()
{
    // Built on the first call and kept until exit, so callers may hold references to its pages.
    static const std::vector<CORPUS_PAGE> s_pages = BuildMixedPages();
    return s_pages;
}

std::string CorpusPath(const std::string &name)
{
    return std::string(ORVIMGPDF_INTEROP_DIR) + "/data/" + name;
}

bool DecodePageReference(const CORPUS_PAGE &page, const std::string &workDir, PAGE_REFERENCE *pReference,
                         std::string *pError)
{
    return DecodeFileReference(CorpusPath(page.file), page, workDir, pReference, pError);
}

// Decodes the image as stored first and turns the results last. On failure *pReference may be left
// partly filled.
bool DecodeFileReference(const std::string &path, const CORPUS_PAGE &page, const std::string &workDir,
                         PAGE_REFERENCE *pReference, std::string *pError)
{
    if (IsLosslessKind(page.kind)) {
        bool bInexactColorMap = false;
        // Each branch is negated, so the condition is true when the chosen decoder fails; a TIFF
        // is read at its first page, index 0.
        if (page.kind == PAGE_KIND::Png ? !DecodePngReference(path, &pReference->smooth, pError)
                                        : !DecodeTiffPageReference(path, 0, workDir, &pReference->smooth,
                                                                   &bInexactColorMap, pError))
            return false;
        // Such a map's colours are one away from libtiff's in some
        // readers (References.h): not a reference to hold a page to exactly.
        if (bInexactColorMap) {
            *pError = path + ": a colour map with entries of no exact 8-bit value";
            return false;
        }
        // Smooth and Repeat differ only in how JPEG chroma is upsampled, so one decode serves for
        // both here.
        pReference->repeat = pReference->smooth;
    } else if (page.kind == PAGE_KIND::Fax) {
        if (!DecodeFaxReference(path, workDir, &pReference->smooth, pError))
            return false;
        pReference->repeat = pReference->smooth;
        RASTER &lastRow = pReference->lastRow;
        // Copied only to get a raster of the right size; the loops overwrite every pixel.
        lastRow = pReference->smooth;
        for (uint32_t y = 0; y < lastRow.dwHeight; y++)
            for (uint32_t x = 0; x < lastRow.dwWidth; x++)
                for (int i = 0; i < 3; i++)
                    lastRow.Pixel(x, y)[i] = y + 1 == lastRow.dwHeight ? 0 : 255;
    } else if (!DecodeJpegReference(path, JPEG_UPSAMPLING::Smooth, workDir, &pReference->smooth, pError) ||
               !DecodeJpegReference(path, JPEG_UPSAMPLING::Repeat, workDir, &pReference->repeat, pError)) {
        return false;
    }
    if (page.dwOrientation == 1)
        return true;
    // Each raster is turned in place. lastRow is filled for fax pages only, and the width test
    // skips it when empty. Its mark is made before this turn so that it moves with the row: for
    // orientation 3 the black row ends up at the top.
    for (RASTER *pRaster : {&pReference->smooth, &pReference->repeat, &pReference->lastRow})
        if (pRaster->dwWidth != 0 && !TurnRaster(*pRaster, page.dwOrientation, workDir, pRaster, pError))
            return false;
    return true;
}
