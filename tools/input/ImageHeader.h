// ImageHeader.h - what the command-line host reads from an image file to
// describe it to the library: the kind of file (told from its first bytes
// by ImageFile.h), its size in pixels and the density it declares.  The
// density arithmetic the JPEG and TIFF readers use is the library's
// (pdf/PageSize.h).
//
// The library takes an image's size and resolution from its host and never
// reads them from the file, so the host reads them, with code of its own:
// JPEG headers from a buffer that holds the file's beginning (JpegHeader.h),
// TIFF directories page by page by seeking (TiffFile.h).  The JPEG reader
// never reads outside its buffer, and any content ends in one of the
// statuses below, which makes it an entry point for fuzzing.
#pragma once

#include <cstdint>

#include "pdf/PageSize.h"

enum IMAGE_KIND : uint32_t {
    IMAGE_NONE = 0,
    IMAGE_JPEG = 1, // starts with the SOI marker
    IMAGE_TIFF = 2, // starts with a classic TIFF header, either byte order
    IMAGE_PNG = 3,  // starts with PNG's signature (read by input/PngFile.h)
};

enum HEADER_STATUS : uint32_t {
    HEADER_OK,
    HEADER_NOT_IMAGE, // neither a JPEG nor a TIFF
    HEADER_SHORT,     // the buffer ends before the headers that give the size
    HEADER_BAD,       // a JPEG or TIFF whose size cannot be taken
};

// An Orientation as a file declares it: the TIFF tag (274), which a JPEG's
// EXIF block holds too, numbering the eight ways alike (1 as stored, 2 to
// 8 turned or mirrored).  What the value means for the page is for
// PageCheck to say; a value outside 1 to 8 is kept as it is.
enum ORIENTATION_STATUS : uint32_t {
    ORIENTATION_NONE,       // the file declares none
    ORIENTATION_GIVEN,      // wValue is the file's, valid or not
    ORIENTATION_UNREADABLE, // the tag, or the EXIF block that holds it, is damaged
};

struct IMAGE_ORIENTATION {
    ORIENTATION_STATUS status;
    uint16_t wValue;
};

// A JPEG file's headers (a TIFF page's are a TIFF_PAGE, from which the
// host fills one in to plan the page).
struct IMAGE_HEADER {
    IMAGE_KIND kind;
    uint32_t dwWidth;           // pixels, at least 1 when the status is HEADER_OK
    uint32_t dwHeight;
    uint32_t dwXDensity;        // pixels per inch, rounded; 0: the file declares none
    uint32_t dwYDensity;
    const char *pszProblem;     // why, for HEADER_SHORT and HEADER_BAD; else null
    IMAGE_ORIENTATION orientation; // EXIF's (JPEG) or the page's own (TIFF)
    // JPEG only: the frame header's marker (0xC0 to 0xCF: SOF0 to SOF15)
    // and sample precision.
    uint8_t bFrameMarker;
    uint8_t bPrecision;
};
