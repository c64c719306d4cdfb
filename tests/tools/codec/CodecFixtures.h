// CodecFixtures.h - grey and colour test pictures, libtiff and libpng as
// the references that write and decode them, and the host's codecs driven
// over whole pages, for the codec tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Stored sample values, rows packed as TIFF and PNG pack them (samples of
// a pixel together, most significant bit first), cbRow bytes a row.
struct RASTER {
    uint32_t dwWidth = 0;
    uint32_t dwHeight = 0;
    uint32_t dwBits = 8;
    uint32_t cSamples = 1;
    size_t cbRow = 0;
    std::vector<uint8_t> abPixels;

    const uint8_t *Row(uint32_t y) const { return abPixels.data() + cbRow * y; }
    uint8_t *Row(uint32_t y) { return abPixels.data() + cbRow * y; }
    bool operator==(const RASTER &other) const
    {
        return dwWidth == other.dwWidth && dwHeight == other.dwHeight && dwBits == other.dwBits &&
               cSamples == other.cSamples && abPixels == other.abPixels;
    }
};

enum PICTURE {
    PICTURE_SCAN,  // smooth shading with a little noise, as a scanned page looks
    PICTURE_NOISE, // every sample random
    PICTURE_FLAT,  // one value throughout: the longest runs and strings
    PICTURE_TEXT,  // mostly the lightest value, with dark marks
};

// A picture of the size and samples, the same on every machine.  Bits of
// the last byte of a row past the last pixel are 0.
RASTER MakeRaster(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBits, uint32_t cSamples, PICTURE picture,
                  uint32_t dwSeed = 1);

// How libtiff writes a page.
struct TIFF_LAYOUT {
    uint16_t wCompression = 1;
    uint16_t wPredictor = 1;
    uint16_t wPhotometric = 1;   // with 3 samples 2, with 4 samples 5, unless set
    uint32_t dwRowsPerStrip = 0; // 0: one strip
    bool bTiled = false;
    uint32_t dwTileWidth = 32;
    uint32_t dwTileLength = 16;
    uint16_t wFillOrder = 1;
    uint16_t wPlanar = 1;        // 2: the samples plane by plane (strips only)
    int nZipLevel = 6;           // libtiff's Deflate level; 0 stores
    int nJpegQuality = 90;
    bool bJpegRgb = false;       // JPEG of RGB samples rather than YCbCr
    std::vector<uint16_t> awColorMap; // photometric 3
};

// Writes the picture as a one-page TIFF file with libtiff.
void WriteTiff(const std::string &path, const RASTER &raster, const TIFF_LAYOUT &layout);

// The first page of a TIFF file as libtiff decodes it: stored values (for
// JPEG pages, RGB as libjpeg converts them).
RASTER ReadTiff(const std::string &path);

// Where libtiff says the first page's strips (or tiles) are.
struct STRILES {
    std::vector<uint64_t> aqwOffsets;
    std::vector<uint64_t> aqwByteCounts;
    uint32_t dwRowsPerStrip = 0;
};
STRILES GetStriles(const std::string &path);

// A single-strip TIFF holding the bytes given as its strip, written with
// libtiff's raw strip call, for data the tests make themselves.
void WriteRawTiff(const std::string &path, const RASTER &format, uint16_t wCompression, const std::string &strip,
                  uint16_t wPredictor = 1);
// The same with several strips of dwRowsPerStrip rows.
void WriteRawTiffStrips(const std::string &path, const RASTER &format, uint16_t wCompression,
                        const std::vector<std::string> &strips, uint32_t dwRowsPerStrip, uint16_t wPredictor = 1);

// How libpng writes a picture.
struct PNG_LAYOUT {
    uint8_t bColourType = 0;
    bool bInterlaced = false;
    int nFilters = -1;    // libpng's PNG_FILTER_ mask; -1 its default
    std::vector<uint8_t> abPalette; // RGB triples
    std::vector<uint8_t> abTransparency;
    uint32_t dwPhysX = 0; // pixels per metre; 0 no pHYs
    uint32_t dwPhysY = 0;
};

void WritePng(const std::string &path, const RASTER &raster, const PNG_LAYOUT &layout);

// A PNG file as libpng decodes it: packed rows, as stored.
struct PNG_REFERENCE {
    RASTER raster;
    uint8_t bColourType = 0;
    std::vector<uint8_t> abPalette;
    std::vector<uint8_t> abTransparency;
    uint32_t dwPhysX = 0, dwPhysY = 0;
    int nPhysUnit = -1;
};
PNG_REFERENCE ReadPng(const std::string &path);

// The host's codecs over whole pages.  Each fails the test when a row
// cannot be read, with the reader's reason.
RASTER ReadPngWithCodec(const std::string &path);
// The first page's strips (or tiles), where libtiff says they are, with
// the page's own tags for the format.
RASTER ReadTiffWithCodec(const std::string &path);

// The reason the codec gives for a damaged page ("" when it reads).
std::string PngCodecFailure(const std::string &path);
std::string TiffCodecFailure(const std::string &path);

// LZW coded by the tests' own encoder: a Clear code first, the end code
// last, a Clear whenever the table would fill; codes most significant bit
// first with the early width change, or least significant first without.
std::string EncodeLzw(const std::string &data, bool bOldStyle);

std::string Bytes(const RASTER &raster);
