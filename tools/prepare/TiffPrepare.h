// TiffPrepare.h - writing one black-and-white page of a TIFF file as a file
// the library takes by construction: little-endian, one directory of
// ImageWidth, ImageLength, BitsPerSample 1, Compression 3,
// PhotometricInterpretation 0, FillOrder (2 only, when the data keeps it),
// StripOffsets, SamplesPerPixel 1, RowsPerStrip, StripByteCounts,
// XResolution, YResolution, T4Options and ResolutionUnit 2, each with a type
// and count the library allows and in tag order, no PageNumber, next
// directory 0; then the two resolutions and the one strip of Group 3
// one-dimensional data.
//
// The strip comes one of two ways, by the page's method (TiffFile.h):
//  - TIFF_PAGE_JOIN: the page's strips' bytes in order, copied without
//    decoding, keeping the page's FillOrder (the library reverses the bits)
//    and its fill-bit option;
//  - TIFF_PAGE_REENCODE: the page decoded row by row and each row coded
//    anew, an EOL before it and one after the last, FillOrder 1; inverted for
//    PhotometricInterpretation 1, so that black stays black.  The EOLs are
//    written byte-aligned (fill bits, T4Options 4): every row then starts on
//    a byte boundary, so that a reader that loses its place finds the next
//    row again, at an average cost of half a byte a row.
// Both stream through buffers of 64 KiB: memory does not grow with the page.
#pragma once

#include <cstdint>
#include <string>

#include "tools/input/TiffFile.h"

enum PREPARED_METHOD : uint32_t {
    PREPARED_JOINED,
    PREPARED_REENCODED,
};

struct PREPARED_PAGE {
    PREPARED_METHOD method; // how the strip was made
    uint64_t cbStrip;       // the strip's bytes in the written file
    std::string reason;     // why the page could not be prepared
    // When the file itself failed, not the page: the system's error, and
    // whether the file could not even be created.
    int nFileError;
    bool bNotCreated;
};

// Writes page (of *pFile, as ReadTiffPage gave it) to a new file at pszPath
// (made by HostCreateNewFile: never over a name that exists, through the
// private folder's handle), its resolutions given as dwXDpi and dwYDpi
// pixels per inch (at least 1: the host's choice for the page).  The caller
// chooses the folder and removes the file after use.  1 with *pResult saying how the strip was
// made; 0 with pResult->reason ("the image data is damaged: row 12 is
// longer than the page is wide", "cannot be written: ..."), the file
// removed.  A page the reader refused is refused here too.
int PrepareTiffPage(TIFF_FILE *pFile, const TIFF_PAGE &page, uint32_t dwXDpi, uint32_t dwYDpi,
                    const char *pszPath, PREPARED_PAGE *pResult);
