// TiffPlan.cpp - how a TIFF page becomes a page, from its one reading.
//
// The codings without a codec here are refused first; then a page is black
// and white or not.  For each, the tests that refuse it come first, each
// with its reason; then whether the library takes its form as it is; then
// the route, and the record.
//
// Local functions: DescribeCompression, IsBilevel, GetCoding, IsTakenAsIs,
// IsFilterForm, DescribeUnheld, PlanJpegPage, PlanLosslessPage, PlanRecord.
#include "tools/decide/TiffPlan.h"

#include <algorithm>

#include "tools/codec/PreparedFormat.h"

namespace {

// The library's copy of a strip reaches the file's first 2 GiB, as its
// seek does; the data's length and the page's numbers are printed as
// signed 32-bit numbers, with room for the end code it appends.
constexpr uint64_t MAX_LIBRARY_OFFSET = 0x80000000u;
constexpr uint64_t MAX_LIBRARY_DATA = 0x7FFFFFFFu - 16;

// What follows the name of a coding the host cannot decode.
const char *const UNKNOWN_CODING = ", which cannot be decoded here; pages can be added fax-coded, JPEG-, LZW-, "
                                   "Deflate- or PackBits-compressed, or uncompressed";

const char *DescribeCompression(uint32_t dwCompression)
{
    switch (dwCompression) {
    case TIFF_COMPRESSION_OLD_JPEG:
        return "old-style JPEG (Compression 6)";
    case 32771:
        return "word-aligned modified Huffman";
    case 34661:
        return "JBIG";
    case 33003:
    case 33004:
    case 33005:
    case 34712:
        return "JPEG 2000";
    case 34925:
        return "LZMA";
    case 50000:
        return "Zstandard";
    case 50001:
        return "WebP";
    default:
        return nullptr;
    }
}

// The page is black and white: one 1-bit sample, white-is-0, black-is-0
// or a palette of exactly black and white.
bool IsBilevel(const TIFF_PAGE &page)
{
    const TIFF_IMAGE &image = page.image;
    const bool bGrey = image.dwPhotometric == TIFF_PHOTOMETRIC_WHITE_IS_ZERO ||
                       image.dwPhotometric == TIFF_PHOTOMETRIC_BLACK_IS_ZERO;
    const bool bTwoColours = image.dwPhotometric == TIFF_PHOTOMETRIC_PALETTE && page.palette != TIFF_PALETTE_OTHER;
    return (bGrey || bTwoColours) && image.cSamples == 1 && image.dwBitsPerSample == 1 && image.cExtraSamples == 0 &&
           image.dwSampleFormat == 1;
}

// The coding of a black-and-white page's strips or tiles.  0 with *pReason
// for one the host cannot read.
int GetCoding(const TIFF_IMAGE &image, TIFF_PLAN *pPlan)
{
    pPlan->stripCoding = STRIP_NONE;
    pPlan->coding = FAX_CODING_NONE;
    switch (image.dwCompression) {
    case TIFF_COMPRESSION_UNCOMPRESSED:
        return 1;
    case TIFF_COMPRESSION_CCITT_RLE:
        pPlan->coding = FAX_CODING_MH;
        return 1;
    case TIFF_COMPRESSION_CCITT_T4:
        pPlan->coding = (image.dwT4Options & TIFF_T4_OPTION_2D) != 0 ? FAX_CODING_T4_2D : FAX_CODING_T4_1D;
        pPlan->bCheckable = true;
        return 1;
    case TIFF_COMPRESSION_CCITT_T6:
        pPlan->coding = FAX_CODING_T6;
        pPlan->bCheckable = true;
        return 1;
    case TIFF_COMPRESSION_PACK_BITS:
        pPlan->coding = FAX_CODING_PACKBITS;
        pPlan->stripCoding = STRIP_PACKBITS;
        return 1;
    case TIFF_COMPRESSION_LZW:
    case TIFF_COMPRESSION_ADOBE_DEFLATE:
    case TIFF_COMPRESSION_DEFLATE:
        if (image.dwPredictor != 1) {
            pPlan->reason = "horizontal differencing (Predictor " + std::to_string(image.dwPredictor) +
                            ") of black-and-white pages cannot be undone";
            return 0;
        }
        pPlan->stripCoding = image.dwCompression == TIFF_COMPRESSION_LZW ? STRIP_LZW : STRIP_DEFLATE;
        return 1;
    default:
        break;
    }
    pPlan->reason = "compressed with method " + std::to_string(image.dwCompression) + UNKNOWN_CODING;
    return 0;
}

// The library's filter page takes the strips (tiff/FilterPage.cpp): not
// tiled, one sample in planes at most, LZW and Deflate in one strip with a
// predictor the filter has, every strip of the form the library checks,
// none empty, all within its reach.  The colours and samples are the
// caller's to have checked.
bool IsFilterForm(const TIFF_PAGE &page)
{
    const TIFF_IMAGE &image = page.image;
    if (image.bTiled || (image.dwPlanarConfig != 1 && (image.dwPlanarConfig != 2 || image.cSamples != 1)) ||
        !image.bSameBitsPerSample || !image.bSameSampleFormat || !page.chunks.bFilterForm)
        return false;
    const bool bStream = image.dwCompression != TIFF_COMPRESSION_UNCOMPRESSED &&
                         image.dwCompression != TIFF_COMPRESSION_PACK_BITS;
    if (bStream && (image.cChunks != 1 || (image.dwPredictor != TIFF_PREDICTOR_NONE &&
                                           (image.dwPredictor != TIFF_PREDICTOR_HORIZONTAL ||
                                            image.dwBitsPerSample != 8))))
        return false;
    // What the library copies: an uncompressed page's rows, else every
    // strip whole.
    const uint64_t cbRow = (uint64_t{image.dwWidth} * image.cSamples * image.dwBitsPerSample + 7) / 8;
    const uint64_t cbCopy =
        image.dwCompression == TIFF_COMPRESSION_UNCOMPRESSED ? cbRow * image.dwLength : page.chunks.cbData;
    return !page.chunks.bAnyEmpty && page.chunks.qwEnd <= MAX_LIBRARY_OFFSET && cbRow <= MAX_LIBRARY_DATA &&
           cbCopy <= MAX_LIBRARY_DATA;
}

// The library takes the black-and-white page's form as it is: CCITT data
// (tiff/CcittPage.cpp) without uncompressed mode, in one strip or in Group
// 3 strips that join, none empty, all within its reach; or the strips of a
// filter's coding, as IsFilterForm takes them.
bool IsTakenAsIs(const TIFF_PAGE &page)
{
    const TIFF_IMAGE &image = page.image;
    if (image.dwCompression != TIFF_COMPRESSION_CCITT_T4 && image.dwCompression != TIFF_COMPRESSION_CCITT_T6)
        return image.dwCompression != TIFF_COMPRESSION_CCITT_RLE && IsFilterForm(page);
    if (image.bTiled || (image.dwPlanarConfig != 1 && image.dwPlanarConfig != 2))
        return false;
    if (image.dwCompression == TIFF_COMPRESSION_CCITT_T4) {
        if ((image.dwT4Options & TIFF_T4_OPTION_UNCOMPRESSED) != 0 || (image.cChunks > 1 && !page.chunks.bJoinable))
            return false;
    } else if (image.dwCompression == TIFF_COMPRESSION_CCITT_T6) {
        if ((image.dwT6Options & TIFF_T6_OPTION_UNCOMPRESSED) != 0 || image.cChunks != 1)
            return false;
    }
    return !page.chunks.bAnyEmpty && page.chunks.qwEnd <= MAX_LIBRARY_OFFSET &&
           page.chunks.cbData <= MAX_LIBRARY_DATA;
}

// What the page's samples are that PDF 1.3, or the host, cannot hold as a
// grey or colour page; "" when they can be.  *pdwPhotometric the colour
// model as the library takes it.
std::string DescribeUnheld(const TIFF_PAGE &page, uint32_t *pdwPhotometric)
{
    const TIFF_IMAGE &image = page.image;
    const uint32_t dwBits = image.dwBitsPerSample;
    const bool bSmallDepth = dwBits == 1 || dwBits == 2 || dwBits == 4 || dwBits == 8;
    uint32_t dwPhotometric = image.dwPhotometric;
    if (!image.bPhotometricGiven)
        dwPhotometric = dwBits == 1 ? TIFF_PHOTOMETRIC_WHITE_IS_ZERO : TIFF_PHOTOMETRIC_BLACK_IS_ZERO;
    *pdwPhotometric = dwPhotometric;
    if (image.cExtraSamples != 0)
        return "a picture with an alpha channel or other extra samples (ExtraSamples), which PDF 1.3 cannot hold";
    if (dwBits > 8)
        return std::to_string(dwBits) + "-bit samples, which PDF 1.3 cannot hold";
    if (image.dwSampleFormat != 1 || !image.bSameSampleFormat)
        return "samples of SampleFormat " + std::to_string(image.dwSampleFormat) +
               "; only unsigned whole numbers can be added";
    if (!image.bSameBitsPerSample)
        return "samples of different depths (BitsPerSample), which PDF 1.3 cannot hold";
    switch (dwPhotometric) {
    case TIFF_PHOTOMETRIC_WHITE_IS_ZERO:
    case TIFF_PHOTOMETRIC_BLACK_IS_ZERO:
        if (image.cSamples == 1 && bSmallDepth)
            return "";
        return image.cSamples != 1 ? "grey of " + std::to_string(image.cSamples) + " samples a pixel, which cannot be added"
                                   : std::to_string(dwBits) + "-bit grey; grey pages can be added of 1, 2, 4 or 8 bits";
    case TIFF_PHOTOMETRIC_RGB:
        if (image.cSamples == 3 && dwBits == 8)
            return "";
        return "RGB of " + std::to_string(image.cSamples) + " samples of " + std::to_string(dwBits) +
               " bits; RGB pages can be added of three 8-bit samples";
    case TIFF_PHOTOMETRIC_PALETTE: {
        if (image.cSamples != 1 || !bSmallDepth)
            return "a palette of " + std::to_string(dwBits) + "-bit indices; palettes can be added of 1, 2, 4 or 8 bits";
        if (page.awColorMap.empty())
            return "the directory is damaged: ColorMap is missing, or not of 3 x 2^" + std::to_string(dwBits) +
                   " SHORT values";
        // A map whose values are all below 256, and not all 0, is one of
        // 8-bit values in the 16-bit slots: readers show it each their own
        // way, as black or as those colours.
        bool bAllSmall = true, bAllZero = true;
        for (uint16_t wValue : page.awColorMap) {
            bAllSmall = bAllSmall && wValue < 256;
            bAllZero = bAllZero && wValue == 0;
        }
        if (bAllSmall && !bAllZero)
            return "its ColorMap holds 8-bit values where 16-bit ones belong, which readers show differently";
        return "";
    }
    case TIFF_PHOTOMETRIC_SEPARATED:
        if (image.cSamples == 4 && dwBits == 8 && image.dwInkSet == TIFF_INK_SET_CMYK)
            return "";
        return "separated colour other than CMYK of 8 bits (InkSet " + std::to_string(image.dwInkSet) + ", " +
               std::to_string(image.cSamples) + " samples of " + std::to_string(dwBits) +
               " bits); separated pages can be added as CMYK of 8 bits";
    case TIFF_PHOTOMETRIC_YCBCR:
        return "YCbCr that is not JPEG-compressed, which PDF 1.3 cannot hold without converting its colours";
    case TIFF_PHOTOMETRIC_MASK:
        return "a transparency mask, which cannot be a page";
    default:
        return "colours of PhotometricInterpretation " + std::to_string(dwPhotometric) +
               ", which PDF 1.3 cannot hold";
    }
}

// The record of a page of the given size and densities, or the reason it
// is refused.
int PlanRecord(const TIFF_PAGE &page, const TIFF_PLAN_OPTIONS &options, uint32_t dwDefaultDpi, TIFF_PLAN *pPlan)
{
    IMAGE_HEADER header{};
    header.kind = IMAGE_TIFF;
    header.dwWidth = page.image.dwWidth;
    header.dwHeight = page.image.dwLength;
    header.dwXDensity = page.dwXDpi != 0 ? page.dwXDpi : dwDefaultDpi;
    header.dwYDensity = page.dwYDpi != 0 ? page.dwYDpi : dwDefaultDpi;
    header.orientation = page.orientation;
    return PlanPage(header, options.dwXDpi, options.dwYDpi, options.bStoredOrientation, &pPlan->page, &pPlan->reason);
}

// The kind of the record of a prepared page: the file written is a PNG or
// a JPEG rather than a TIFF.
void SetRecordKind(TIFF_PLAN *pPlan, uint32_t dwKind)
{
    pPlan->page.info.dwFileType = (pPlan->page.info.dwFileType & ~IMGFILE_TYPE_MASK) | dwKind;
}

// JPEG data: one strip of it becomes a JPEG file, added as a JPEG.
void PlanJpegPage(const TIFF_PAGE &page, const TIFF_PLAN_OPTIONS &options, TIFF_PLAN *pPlan)
{
    const TIFF_IMAGE &image = page.image;
    const std::string JPEG = "JPEG-compressed ";
    uint32_t dwPhotometric = 0;
    pPlan->reason = DescribeUnheld(page, &dwPhotometric);
    const bool bYcbcr = image.dwPhotometric == TIFF_PHOTOMETRIC_YCBCR && image.cSamples == 3;
    if (bYcbcr)
        pPlan->reason = image.cExtraSamples != 0 || image.dwBitsPerSample != 8 ? pPlan->reason : "";
    if (!pPlan->reason.empty())
        return;
    if (image.dwBitsPerSample != 8 || dwPhotometric == TIFF_PHOTOMETRIC_PALETTE ||
        dwPhotometric == TIFF_PHOTOMETRIC_WHITE_IS_ZERO) {
        pPlan->reason = JPEG + (dwPhotometric == TIFF_PHOTOMETRIC_PALETTE ? "palette indices"
                                : dwPhotometric == TIFF_PHOTOMETRIC_WHITE_IS_ZERO ? "grey whose white is 0"
                                : std::to_string(image.dwBitsPerSample) + "-bit samples") +
                        "; JPEG pages can be added of 8-bit grey, RGB, YCbCr or CMYK";
        return;
    }
    if (image.bTiled || image.cChunks != 1) {
        pPlan->reason = JPEG + (image.bTiled ? "in tiles" : "in more than one strip") +
                        ", each a JPEG image of its own, which cannot be joined into one without decoding them";
        return;
    }
    if (!PlanRecord(page, options, DEFAULT_JPEG_DPI, pPlan))
        return;
    SetRecordKind(pPlan, IMGFILE_TYPE_JPEG);
    pPlan->dwPhotometric = dwPhotometric;
    pPlan->output = TIFF_OUTPUT_JPEG;
    pPlan->route = TIFF_ROUTE_PREPARE;
}

// A grey or colour page: as it is where the library takes its form, else
// decoded, or its Deflate strips joined.
void PlanLosslessPage(const TIFF_PAGE &page, const TIFF_PLAN_OPTIONS &options, TIFF_PLAN *pPlan)
{
    const TIFF_IMAGE &image = page.image;
    pPlan->reason = DescribeUnheld(page, &pPlan->dwPhotometric);
    if (!pPlan->reason.empty())
        return;
    const uint32_t dwBits = image.dwBitsPerSample;
    const bool bStream = image.dwCompression == TIFF_COMPRESSION_LZW ||
                         image.dwCompression == TIFF_COMPRESSION_ADOBE_DEFLATE ||
                         image.dwCompression == TIFF_COMPRESSION_DEFLATE;
    if (bStream && image.dwPredictor != TIFF_PREDICTOR_NONE &&
        (image.dwPredictor != TIFF_PREDICTOR_HORIZONTAL || dwBits != 8)) {
        pPlan->reason = image.dwPredictor == TIFF_PREDICTOR_HORIZONTAL
                            ? "horizontal differencing (Predictor 2) of " + std::to_string(dwBits) +
                                  "-bit samples, which cannot be undone here"
                            : "prediction of Predictor " + std::to_string(image.dwPredictor) +
                                  ", which cannot be undone here";
        return;
    }
    const bool bPlanes = image.dwPlanarConfig == 2 && image.cSamples > 1;
    if (bPlanes && (dwBits != 8 || image.bTiled)) {
        pPlan->reason = std::string("samples stored plane by plane ") +
                        (image.bTiled ? "in tiles" : "of " + std::to_string(dwBits) + " bits") +
                        ", which cannot be joined here; such pages can be added in strips of 8-bit samples";
        return;
    }
    if (image.dwPlanarConfig != 1 && image.dwPlanarConfig != 2) {
        pPlan->reason = "the directory is damaged: PlanarConfiguration is " + std::to_string(image.dwPlanarConfig);
        return;
    }
    if (!PlanRecord(page, options, IMGFILE_DEFAULT_DPI, pPlan))
        return;
    pPlan->bDifferenced = bStream && image.dwPredictor == TIFF_PREDICTOR_HORIZONTAL;
    pPlan->stripCoding = image.dwCompression == TIFF_COMPRESSION_UNCOMPRESSED ? STRIP_NONE
                         : image.dwCompression == TIFF_COMPRESSION_PACK_BITS ? STRIP_PACKBITS
                         : image.dwCompression == TIFF_COMPRESSION_LZW        ? STRIP_LZW
                                                                              : STRIP_DEFLATE;
    pPlan->bTakenAsIs = IsFilterForm(page);
    pPlan->bJoined = pPlan->bTakenAsIs && image.cChunks > 1;
    if (pPlan->bTakenAsIs) {
        pPlan->route = TIFF_ROUTE_AS_IS;
        pPlan->page.info.dwFileType |= IMGFILE_PAGE_INDEX(page.iPage);
        return;
    }
    pPlan->rows = image.bTiled ? TIFF_ROWS_TILES : bPlanes ? TIFF_ROWS_PLANES : TIFF_ROWS_STRIPS;
    if (pPlan->stripCoding == STRIP_DEFLATE && pPlan->rows == TIFF_ROWS_STRIPS && image.cChunks > 1) {
        pPlan->output = TIFF_OUTPUT_JOIN;
    } else {
        pPlan->output = ChoosePreparedFormat(dwBits, image.cSamples, pPlan->dwPhotometric, page.awColorMap) ==
                                PREPARED_AS_PNG
                            ? TIFF_OUTPUT_PNG
                            : TIFF_OUTPUT_TIFF;
        if (pPlan->output == TIFF_OUTPUT_PNG)
            SetRecordKind(pPlan, IMGFILE_TYPE_PNG);
    }
    pPlan->route = TIFF_ROUTE_PREPARE;
}

} // namespace

uint32_t GetTiffStripRows(const TIFF_IMAGE &image, uint64_t iStrip)
{
    uint32_t dwRowsPer = image.bTiled ? image.dwTileLength : image.dwRowsPerStrip;
    uint64_t qwFirst = uint64_t{dwRowsPer} * iStrip;
    if (qwFirst >= image.dwLength)
        return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(dwRowsPer, image.dwLength - qwFirst));
}

int PlanTiffPage(const TIFF_PAGE &page, const TIFF_PLAN_OPTIONS &options, TIFF_PLAN *pPlan)
{
    if (page.chainEnd != TIFF_CHAIN_GOES_ON)
        return 0;
    *pPlan = TIFF_PLAN{};
    TIFF_PLAN &plan = *pPlan;
    plan.route = TIFF_ROUTE_REFUSED;
    if (!page.damage.empty()) {
        plan.reason = page.damage;
        return 1;
    }
    const TIFF_IMAGE &image = page.image;
    if (const char *pszName = DescribeCompression(image.dwCompression); pszName != nullptr) {
        plan.reason = std::string("compressed with ") + pszName + UNKNOWN_CODING;
        return 1;
    }
    if (image.dwFillOrder != 1 && image.dwFillOrder != 2) {
        plan.reason = "the directory is damaged: FillOrder is " + std::to_string(image.dwFillOrder);
        return 1;
    }
    if (image.dwCompression == TIFF_COMPRESSION_JPEG) {
        PlanJpegPage(page, options, &plan);
        return 1;
    }
    if (!IsBilevel(page)) {
        const bool bKnown = image.dwCompression == TIFF_COMPRESSION_UNCOMPRESSED ||
                            image.dwCompression == TIFF_COMPRESSION_LZW ||
                            image.dwCompression == TIFF_COMPRESSION_ADOBE_DEFLATE ||
                            image.dwCompression == TIFF_COMPRESSION_DEFLATE ||
                            image.dwCompression == TIFF_COMPRESSION_PACK_BITS;
        if (!bKnown) {
            plan.reason = image.dwCompression <= TIFF_COMPRESSION_CCITT_T6
                              ? "fax-coded colours other than black and white, which cannot be added"
                              : "compressed with method " + std::to_string(image.dwCompression) + UNKNOWN_CODING;
            return 1;
        }
        PlanLosslessPage(page, options, &plan);
        return 1;
    }
    if (!GetCoding(image, &plan))
        return 1;
    if (!PlanRecord(page, options, 0, &plan))
        return 1;

    // The 1 bits of a page whose black is 0 (or whose palette's first colour
    // is black) are white: inverted when it is coded again, so that black
    // stays black in the prepared file, which is white-is-0.
    plan.bInvert = image.dwPhotometric == TIFF_PHOTOMETRIC_BLACK_IS_ZERO || page.palette == TIFF_PALETTE_BLACK_WHITE;
    plan.bTakenAsIs = IsTakenAsIs(page);
    plan.bJoined = plan.bTakenAsIs && image.cChunks > 1;
    bool bSmallest = image.dwCompression == TIFF_COMPRESSION_CCITT_T6 && image.cChunks == 1;
    if (plan.bTakenAsIs && (!options.bCompact || bSmallest)) {
        plan.route = TIFF_ROUTE_AS_IS;
        plan.page.info.dwFileType |= IMGFILE_PAGE_INDEX(page.iPage);
        return 1;
    }

    // Coded again: the decoder's widest row bounds the page.
    if (image.dwWidth > FAX_MAX_WIDTH) {
        plan.reason = "the page is " + std::to_string(image.dwWidth) + " pixels wide; pages of up to " +
                      std::to_string(FAX_MAX_WIDTH) + " pixels can be coded again";
        return 1;
    }
    plan.rows = image.bTiled ? TIFF_ROWS_TILES
                : plan.stripCoding == STRIP_LZW || plan.stripCoding == STRIP_DEFLATE ? TIFF_ROWS_STRIPS
                                                                                       : TIFF_ROWS_FAX;
    plan.output = TIFF_OUTPUT_G4;
    plan.route = TIFF_ROUTE_PREPARE;
    return 1;
}
