// Reference.h - black-and-white test images, and libtiff as the reference
// that writes and decodes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/codec/fax/FaxRow.h"

// An image as stored pixel values, rows packed eight pixels to a byte, most
// significant bit first; what a value means is the file's photometric
// interpretation.
struct BILEVEL {
    uint32_t dwWidth = 0;
    uint32_t dwHeight = 0;
    std::vector<uint8_t> abPixels;

    size_t RowBytes() const { return (dwWidth + size_t{7}) / 8; }
    const uint8_t *Row(uint32_t y) const { return abPixels.data() + RowBytes() * y; }
    uint8_t *Row(uint32_t y) { return abPixels.data() + RowBytes() * y; }
    bool Pixel(uint32_t x, uint32_t y) const { return (Row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
    void SetPixel(uint32_t x, uint32_t y, bool bOne);
    FAX_ROW Runs(uint32_t y) const; // 1 read as black
    bool operator==(const BILEVEL &other) const
    {
        return dwWidth == other.dwWidth && dwHeight == other.dwHeight && abPixels == other.abPixels;
    }
};

enum PATTERN {
    PATTERN_TEXT,        // blocks and strokes like a page of text, from a seed
    PATTERN_WHITE,       // all 0
    PATTERN_BLACK,       // all 1
    PATTERN_ALTERNATING, // runs of one pixel after a white start (libtiff holds no more
                         // runs a one-dimensional row than it has pixels), shifting by row
    PATTERN_LONG_RUNS,   // runs of thousands of pixels, make-up codes beyond 2,560
    PATTERN_NOISE,       // random pixels
};

BILEVEL MakeImage(PATTERN pattern, uint32_t dwWidth, uint32_t dwHeight, uint32_t dwSeed = 1);

// The same image with every pixel inverted.
BILEVEL Inverted(const BILEVEL &image);

// How libtiff writes a page.
struct TIFF_OPTIONS {
    uint16_t wCompression = 3;
    uint32_t dwT4Options = 0; // bit 0: 2-D, bit 2: fill bits
    uint16_t wFillOrder = 1;
    uint16_t wPhotometric = 0;
    uint32_t dwRowsPerStrip = 0; // 0: one strip
    float fXResolution = 204;
    float fYResolution = 196;    // above 150 libtiff codes 2-D with K = 4, else K = 2
    uint16_t wResolutionUnit = 2;
    bool bResolution = true;
    bool bBigEndian = false;
    uint16_t wBitsPerSample = 1;  // for pages that are not black and white
    uint16_t wSamplesPerPixel = 1;
    bool bTiled = false;
    uint32_t dwTileSize = 16;     // tiles of this width and length
    bool bBigTiff = false;
    // A palette page (PhotometricInterpretation 3) with these two colours,
    // each 16-bit red, green and blue alike: index 0's, then index 1's.
    bool bPalette = false;
    uint16_t awPalette[2] = {65535, 0};
};

// Options of a coding and its T4Options, the rest as change leaves them.
template <typename F>
TIFF_OPTIONS Options(uint16_t wCompression, uint32_t dwT4Options, F change)
{
    TIFF_OPTIONS options;
    options.wCompression = wCompression;
    options.dwT4Options = dwT4Options;
    change(&options);
    return options;
}

inline TIFF_OPTIONS Options(uint16_t wCompression, uint32_t dwT4Options = 0)
{
    return Options(wCompression, dwT4Options, [](TIFF_OPTIONS *) {});
}

// Writes the pages with libtiff, each with the options.  Pages with more
// than one bit a pixel are written from dwWidth x dwHeight grey or colour
// samples of their own (abPixels is not used for them).
void WriteWithLibtiff(const std::string &path, const std::vector<BILEVEL> &pages,
                      const TIFF_OPTIONS &options);

// The same, each page with options of its own.
void WritePagesWithLibtiff(const std::string &path, const std::vector<BILEVEL> &pages,
                           const std::vector<TIFF_OPTIONS> &options);

// A page of a file as libtiff decodes it: stored values.  Fails the test
// when libtiff cannot read it.
BILEVEL DecodeWithLibtiff(const std::string &path, int iPage);

// The number of pages libtiff finds in the file.
int CountWithLibtiff(const std::string &path);

// Where libtiff says a page's strips are.
struct STRIPS {
    std::vector<uint64_t> aqwOffsets;
    std::vector<uint64_t> aqwByteCounts;
    uint32_t dwRowsPerStrip = 0;
};
STRIPS StripsWithLibtiff(const std::string &path, int iPage);

// The page's pixels as they look: 1 for black, whatever the photometric
// interpretation the file gives (libtiff's decoding and its tag, or its
// palette of black and white).
BILEVEL LookWithLibtiff(const std::string &path, int iPage);

// Modified Huffman codes of the rows' runs, with no EOLs: the bytes of a
// Group 3 one-dimensional strip whose rows have no EOL (bByteAlign false),
// or of a Compression 2 strip (bByteAlign true).
std::string CodeRowsWithoutEol(const BILEVEL &image, bool bByteAlign);
