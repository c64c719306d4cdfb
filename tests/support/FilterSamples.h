// FilterSamples.h - TIFF pages of grey, colour, palette and CMYK samples in
// every coding that a PDF filter reads as it is (uncompressed, LZW, Deflate,
// PackBits), made in the test by libtiff's tiffcp (package libtiff-tools)
// from uncompressed pictures of known samples, and what the library's TIFF
// page kind must make of each.  The API tests check the image objects'
// bytes, the interop tests what the readers show of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The pictures' density: a reader rendering at it maps each pixel to one,
// and the page sizes are exact to 1/100 pt.
constexpr uint32_t FILTER_PICTURE_XDPI = 300;
constexpr uint32_t FILTER_PICTURE_YDPI = 150;

struct FILTER_SAMPLE {
    const char *pszName;
    uint32_t dwPhotometric; // of the picture: 0 or 1 grey, 2 RGB, 3 palette, 5 CMYK
    uint32_t dwBits;
    const char *pszTiffcp;  // tiffcp's options
    const char *pszFilter;  // the object's /Filter, "" for none
    bool bPredictor;        // with /Predictor 2
    uint32_t cStrips;
    uint32_t dwWidth = 61;  // rows of 1, 2 and 4 bits end inside a byte
    uint32_t dwHeight = 37;
    bool bPillowMap = false; // a palette's 8-bit colours stored as v * 256 (Pillow's), else v * 257

    uint32_t Samples() const { return dwPhotometric == 2 ? 3 : dwPhotometric == 5 ? 4 : 1; }
    uint32_t RowBytes() const { return (dwWidth * Samples() * dwBits + 7) / 8; }
};

// Every colour model and depth the kind takes, in each coding, with and
// without Predictor 2, both byte orders and fill orders, classic TIFF and
// BigTIFF, in one strip or (uncompressed, PackBits) several, and one
// PackBits strip larger than the window the kind reads through.
const std::vector<FILTER_SAMPLE> &FilterSamples();

// The picture's samples: its rows, each to a whole byte, as a reader
// decodes them (PNG_SAMPLES's pattern, tests/support/PngBuilder.h).
std::string FilterPictureRows(const FILTER_SAMPLE &sample);

// A palette picture's colours, three bytes an entry, 2^bits of them.
std::string FilterPicturePalette(const FILTER_SAMPLE &sample);

// The picture as an uncompressed TIFF in one strip.
std::string UncompressedFilterPicture(const FILTER_SAMPLE &sample);

// Writes the sample into folder (as <name>.tif, from its picture written
// there as <name>-picture.tif); its path, or "" with *pError.
std::string MakeFilterSample(const FILTER_SAMPLE &sample, const std::string &folder, std::string *pError);
