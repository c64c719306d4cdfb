// TiffPlan.cpp - how a TIFF page becomes a page, from its one reading.
//
// The tests that make a page black and white come first, each with the
// reason a page is refused for; then whether the library takes its form
// as it is; then the route, and the record.
//
// Local functions: DescribeCompression, DescribeNotBilevel, GetCoding,
// IsTakenAsIs.
#include "tools/decide/TiffPlan.h"

#include <algorithm>

namespace {

// The library's copy of a strip reaches the file's first 2 GiB, as its
// seek does; the data's length and the page's numbers are printed as
// signed 32-bit numbers, with room for the end code it appends.
constexpr uint64_t MAX_LIBRARY_OFFSET = 0x80000000u;
constexpr uint64_t MAX_LIBRARY_DATA = 0x7FFFFFFFu - 16;

const char *DescribeCompression(uint32_t dwCompression)
{
    switch (dwCompression) {
    case 32771:
        return "word-aligned modified Huffman";
    case 34661:
        return "JBIG";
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

// Why a page is not black and white, or an empty text when it is.
std::string DescribeNotBilevel(const TIFF_PAGE &page)
{
    const TIFF_IMAGE &image = page.image;
    const std::string ONLY = "; only black-and-white pages can be added";
    if (image.dwCompression == TIFF_COMPRESSION_OLD_JPEG || image.dwCompression == TIFF_COMPRESSION_JPEG ||
        image.dwCompression == 34892)
        return "JPEG-compressed" + ONLY;
    switch (image.dwPhotometric) {
    case TIFF_PHOTOMETRIC_WHITE_IS_ZERO:
    case TIFF_PHOTOMETRIC_BLACK_IS_ZERO:
        break;
    case TIFF_PHOTOMETRIC_PALETTE:
        if (image.cSamples == 1 && image.dwBitsPerSample == 1 && page.palette != TIFF_PALETTE_OTHER)
            break;
        return "colour" + ONLY;
    case TIFF_PHOTOMETRIC_MASK:
        return "a transparency mask" + ONLY;
    case 2: case 5: case 6: case 8: case 9: case 10: case 32844: case 32845:
        return "colour" + ONLY;
    default:
        return "an unknown colour model (PhotometricInterpretation " + std::to_string(image.dwPhotometric) + ")" +
               ONLY;
    }
    if (image.cSamples != 1)
        return "colour" + ONLY;
    if (image.dwBitsPerSample != 1)
        return std::to_string(image.dwBitsPerSample) + "-bit grey" + ONLY;
    if (image.cExtraSamples != 0)
        return "a picture with a mask (ExtraSamples)" + ONLY;
    if (image.dwSampleFormat != 1)
        return "samples of SampleFormat " + std::to_string(image.dwSampleFormat) + ONLY;
    return "";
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
    const char *pszName = DescribeCompression(image.dwCompression);
    pPlan->reason = (pszName != nullptr ? std::string("compressed with ") + pszName
                                        : "compressed with method " + std::to_string(image.dwCompression)) +
                    "; black-and-white pages can be added fax-coded, PackBits-, LZW- or Deflate-compressed, or "
                    "uncompressed";
    return 0;
}

// The library takes the page's form as it is (tiff/CcittPage.cpp): CCITT
// data without uncompressed mode, in one strip or in Group 3 strips that
// join, none empty, all within its reach.  The colours and samples have
// passed DescribeNotBilevel.
bool IsTakenAsIs(const TIFF_PAGE &page)
{
    const TIFF_IMAGE &image = page.image;
    if (image.bTiled || (image.dwPlanarConfig != 1 && image.dwPlanarConfig != 2))
        return false;
    if (image.dwCompression == TIFF_COMPRESSION_CCITT_T4) {
        if ((image.dwT4Options & TIFF_T4_OPTION_UNCOMPRESSED) != 0 || (image.cChunks > 1 && !page.chunks.bJoinable))
            return false;
    } else if (image.dwCompression == TIFF_COMPRESSION_CCITT_T6) {
        if ((image.dwT6Options & TIFF_T6_OPTION_UNCOMPRESSED) != 0 || image.cChunks != 1)
            return false;
    } else {
        return false;
    }
    return !page.chunks.bAnyEmpty && page.chunks.qwEnd <= MAX_LIBRARY_OFFSET &&
           page.chunks.cbData <= MAX_LIBRARY_DATA;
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
    plan.reason = DescribeNotBilevel(page);
    if (!plan.reason.empty())
        return 1;
    if (image.dwFillOrder != 1 && image.dwFillOrder != 2) {
        plan.reason = "the directory is damaged: FillOrder is " + std::to_string(image.dwFillOrder);
        return 1;
    }
    if (!GetCoding(image, &plan))
        return 1;

    // The page's size at its own resolution, --dpi's, or the default.
    IMAGE_HEADER header{};
    header.kind = IMAGE_TIFF;
    header.dwWidth = image.dwWidth;
    header.dwHeight = image.dwLength;
    header.dwXDensity = page.dwXDpi;
    header.dwYDensity = page.dwYDpi;
    header.orientation = page.orientation;
    if (!PlanPage(header, options.dwXDpi, options.dwYDpi, options.bStoredOrientation, &plan.page, &plan.reason))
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
    plan.route = TIFF_ROUTE_PREPARE;
    return 1;
}
