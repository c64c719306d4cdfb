// TiffHeader.h - reading the first directory of a TIFF structure, in either
// byte order: the size and density of a TIFF file, and the density in the
// EXIF block of a JPEG file, which is a TIFF structure of its own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tiff/TiffFormat.h"
#include "tools/ImageHeader.h"

// A TIFF structure in a buffer and its first directory.  Offsets in it count
// from the start of the buffer.
struct TIFF_VIEW {
    const uint8_t *pbData;
    size_t cbData;
    bool bBigEndian;
    uint32_t dwIfdOffset;
    uint32_t cEntries;
};

// One directory entry.
struct TIFF_FIELD {
    uint16_t wType;
    uint32_t dwCount;
    size_t ibValue; // where the entry's 4-byte value field lies
};

// The buffer starts with a TIFF header: "II" or "MM" and the version 42, or
// the version 43 of BigTIFF.
bool IsTiffStart(const uint8_t *pbData, size_t cbData);

// Takes the header and checks that the whole first directory lies inside the
// buffer: HEADER_OK, HEADER_SHORT when it does not, HEADER_BAD for BigTIFF or
// a bad version; *ppszProblem says why.
HEADER_STATUS OpenTiffView(const uint8_t *pbData, size_t cbData, TIFF_VIEW *pView,
                           const char **ppszProblem);

// The first entry of wTag in the directory; 0 when there is none.
int FindTiffField(const TIFF_VIEW *pView, uint16_t wTag, TIFF_FIELD *pField);

// The resolution tags as pixels per inch (0 for an axis without one):
// HEADER_OK, or HEADER_SHORT when a resolution's fraction lies outside the
// buffer.
HEADER_STATUS ReadTiffDensity(const TIFF_VIEW *pView, uint32_t *pdwX, uint32_t *pdwY);

// A TIFF file: its size from ImageWidth and ImageLength, its density from
// XResolution, YResolution and ResolutionUnit (inch when it is missing).
HEADER_STATUS ReadTiffHeader(const uint8_t *pbData, size_t cbData, IMAGE_HEADER *pHeader);
