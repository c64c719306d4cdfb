// Raster.h - pages as readers render them and images as the reference
// decoders give them: 8-bit RGB pixels, read from PNM files, and the
// measures of how far two of them differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RASTER {
    uint32_t dwWidth = 0;
    uint32_t dwHeight = 0;
    std::vector<uint8_t> abRgb; // dwWidth * dwHeight * 3 bytes, row by row, top row first

    const uint8_t *Pixel(uint32_t x, uint32_t y) const { return &abRgb[(size_t(y) * dwWidth + x) * 3]; }
    uint8_t *Pixel(uint32_t x, uint32_t y) { return &abRgb[(size_t(y) * dwWidth + x) * 3]; }
};

// Reads a binary PNM file: P4 (bilevel, 1 is black), P5 (gray) or P6
// (RGB), 8 bits per sample, with or without comment lines in the header.
// Gray and bilevel pixels become RGB with three equal samples.
bool ReadPnmFile(const std::string &path, RASTER *pRaster, std::string *pError);

// Writes the raster as a binary PPM file (P6).
bool WritePnmFile(const std::string &path, const RASTER &raster, std::string *pError);

// The image with every sample s replaced by 255 - s.
RASTER InvertRaster(const RASTER &raster);

// How far a rendered page is from its reference, over rows yFirst to
// yEnd - 1 (all rows by default).  Pixels differ when any of their three
// samples differ.
struct RASTER_DIFF {
    bool bSameSize = false;
    double dRmse = 0;          // over all samples compared
    int nMaxDelta = 0;         // largest difference of one sample
    uint64_t cDiffering = 0;   // pixels with any difference
    uint64_t cPixels = 0;      // pixels compared
    std::string sizes;         // "W x H vs W x H" when the sizes differ

    double PerMille() const { return cPixels ? 1000.0 * double(cDiffering) / double(cPixels) : 0; }
};
RASTER_DIFF CompareRasters(const RASTER &rendered, const RASTER &reference, uint32_t yFirst = 0,
                           uint32_t yEnd = UINT32_MAX);

// "RMSE 0.43, max 3, 1712 of 9600 pixels differ" and the like.
std::string DescribeDiff(const RASTER_DIFF &diff);
