// PngPlan.h - deciding how a PNG image becomes a page: as it is, through
// the library's kind 5 (IMGFILE_TYPE_PNG), when the library takes the file
// as it stands; prepared, when a lossless rewrite makes a file it takes;
// refused, with the reason, when neither can be.
//
// "As it is" mirrors the library's own walk of the file rule for rule
// (png/PngImage.cpp), so that a page given to it as it is is never refused
// for its form: grey at 1, 2, 4 or 8 bits, RGB at 8, a palette at 1, 2, 4
// or 8, not interlaced; each of PLTE, tRNS and pHYs at most once before the
// image data, tRNS after PLTE and of the length its colour type gives,
// pHYs of 9 bytes, no PLTE after the image data, a palette of no more
// entries than its bit depth reaches; the IDAT chunks one run, starting
// with a zlib header, everything within the first 2 GiB; an empty IEND;
// and a palette's transparency one run of entries, each wholly
// transparent, entry 0 alone below 8 bits.
//
// Prepared (decoded and written again as a PNG, prepare/PngPrepare.h), the
// same samples in a file of that form:
//  - an interlaced image, not interlaced;
//  - a palette below 8 bits whose transparent entries are other than entry
//    0 alone: the same palette and indices at 8 bits;
//  - a palette whose transparent entries are not one run: every
//    transparent pixel takes the first transparent entry, the one the
//    written tRNS keeps transparent (transparent pixels show the page
//    whatever their colour), at the file's bit depth where that is entry 0
//    and at 8 bits otherwise;
//  - chunks the library does not take where they stand: a tRNS that does
//    not fit the image (left out, as PNG decoders leave it out), a second
//    tRNS or pHYs (the first holds), a pHYs of another length, a PLTE
//    after the image data, IDAT chunks with others between them, an IEND
//    with data, a file beyond 2 GiB.
// Refused: 16-bit samples and alpha channels (colour types 4 and 6), which
// PDF 1.3 cannot hold, and a palette with entries partly transparent (a
// soft mask in PDF); a page too small or too large for the library.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/decide/PageCheck.h"
#include "tools/input/PngFile.h"

// A prepared page's file: the image's samples, a palette image's indices
// mapped and written at another bit depth where the plan says so.
struct PNG_REWRITE {
    uint8_t bBitDepth;                    // of the written file
    std::vector<uint8_t> abTransparency;  // the written tRNS chunk's data, or none
    std::array<uint8_t, 256> abIndex;     // a palette index as written, by the file's index
    const char *pszWhy;                   // what the library would not take: "it is interlaced", ...
};

struct PNG_PLAN {
    PAGE_PLAN page;     // the record for the library's call (kind 5, the size, the
                        // resolutions, the orientation) and the note on its orientation
    bool bPrepare;      // the page is prepared as rewrite says
    PNG_REWRITE rewrite;
};

// The plan for the PNG file read as *pFile; dwXDpi and dwYDpi are --dpi's
// (0 when not given: the file's pHYs, else IMGFILE_DEFAULT_DPI), and
// bStoredOrientation --orientation=stored (else the eXIf chunk's EXIF
// Orientation is followed, as a JPEG's is).  The record gives the size and
// the resolutions (the same the library reads from the file when given 0,
// by the same arithmetic: pdf/PageSize.h), so that the page's size is
// known here and a page the library would refuse for it is refused before
// anything is prepared.  1 with *pPlan; 0 with *pRefusal, one sentence
// without the file's name.
int PlanPngPage(const PNG_FILE &file, uint32_t dwXDpi, uint32_t dwYDpi, bool bStoredOrientation, PNG_PLAN *pPlan,
                std::string *pRefusal);
