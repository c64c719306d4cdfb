// FaxSamples.h - fax TIFF files of every coding, made in the test by
// libtiff's tiffcp (package libtiff-tools) from one black-and-white
// picture, and what the library's TIFF page kind must make of each.  The
// API tests check the image objects' bytes, the interop tests what the
// readers show of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The picture: 301 x 67 pixels, at 200 x 100 dpi (so that every page size
// is exact to 1/100 pt and a reader rendering at that density maps each
// pixel to one), of runs of every length, a dither, and black in its first
// and last rows and columns.  Its rows as bits, 1 black, most significant
// first, each row padded to a whole byte.
constexpr uint32_t FAX_PICTURE_WIDTH = 301;
constexpr uint32_t FAX_PICTURE_HEIGHT = 67;
constexpr uint32_t FAX_PICTURE_XDPI = 200;
constexpr uint32_t FAX_PICTURE_YDPI = 100;
std::string FaxPictureBits();

// An uncompressed TIFF of the picture, white is 0 or (bBlackIsZero) black
// is 0, with its resolution in inches.
std::string UncompressedFaxPicture(bool bBlackIsZero);

struct FAX_SAMPLE {
    const char *pszName;
    const char *pszTiffcp; // tiffcp's options
    bool bBlackIsZero;     // made from the black-is-0 picture
    int nK;                // the /K the object must have: 0, -1, or > 0 (the height)
    uint32_t cStrips;
    bool bTaken;           // the library takes the page
};

// Every coding, both byte orders, both fill orders, both photometrics, one
// strip or several, classic TIFF and BigTIFF.
const std::vector<FAX_SAMPLE> &FaxSamples();

// Writes the sample into folder (as <name>.tif, from the picture written
// there too); its path, or "" with *pError.
std::string MakeFaxSample(const FAX_SAMPLE &sample, const std::string &folder, std::string *pError);

// The strips of page iPage of a TIFF file as libtiff lists them (tiffinfo
// -s): each strip's bytes, in order.  false with *pError when tiffinfo
// cannot tell.
bool ReadStripsWithLibtiff(const std::string &path, int iPage, std::vector<std::string> *pStrips,
                           std::string *pError);

// Bits as written, "0" and "1" (anything else is skipped), most
// significant first, padded with 0 to whole bytes.
std::string BitsToBytes(const std::string &bits);

// The bytes with the bits of each reversed (FillOrder 2).
std::string ReverseBits(std::string bytes);

// The end-of-page codes the library appends, on a byte boundary.
extern const std::string RTC_ONE_D;
extern const std::string RTC_TWO_D;
extern const std::string EOFB_CODE;
