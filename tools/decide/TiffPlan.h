// TiffPlan.h - deciding, from a TIFF page's one reading (TiffFile.h), how it
// becomes a page: as it is, through the library's TIFF page kind and the
// page's index; prepared, as a file the library takes; or refused, with
// the reason.
//
// A page goes in as it is exactly when the library takes its form, whose
// rules are repeated here and held against it by the tests over the
// producers' corpora:
//  - CCITT data (tiff/CcittPage.cpp) of one 1-bit sample, not tiled,
//    FillOrder 1 or 2, white-is-0, black-is-0 or a palette of exactly black
//    and white, without T4Options' or T6Options' uncompressed mode, in one
//    strip or (Group 3) in strips that join, none of them empty and all
//    within the file's first 2 GiB, which the library reaches;
//  - uncompressed, LZW, Deflate or PackBits samples (tiff/FilterPage.cpp):
//    grey of 1, 2, 4 or 8 bits, RGB or CMYK (InkSet 1) of 8, a palette of
//    1, 2, 4 or 8 bits whose ColorMap is not one of 8-bit values; not
//    tiled, no extra samples, unsigned samples all of one depth, samples
//    contiguous or one in planes; LZW (of the current bit order) and
//    Deflate in one strip, Predictor 1 or, at 8 bits, 2; uncompressed and
//    PackBits (without a 128 run header) in any number of strips, each
//    holding its rows (TIFF_CHUNKS.bFilterForm).
// Under --compact only single-strip Group 4 of the black-and-white pages
// goes in as it is: every other black-and-white page the library would take
// is coded as Group 4 too, the smallest of the lossless fax codings.
//
// Prepared, losslessly, in the run's private folder (prepare/):
//  - black-and-white pages the library does not take (or --compact codes
//    again): coded as Group 4 into a TIFF file of one page;
//  - grey and colour pages whose strips are Deflate streams the library
//    does not take as they are (several of them): the strips joined into
//    one stream without compressing again (DeflateJoin.h), in a
//    single-strip TIFF; where the join turns out impossible, decoded as
//    the next;
//  - every other grey or colour page of a coding the host decodes (LZW,
//    Deflate, PackBits, uncompressed; in strips, tiles, or planes of 8-bit
//    samples): decoded row by row and written as a PNG or a single-strip
//    Deflate TIFF, as PreparedFormat.h chooses;
//  - JPEG data (Compression 7) in one strip: the tables and the scan as one
//    JPEG file (JpegFromTiff.h), added as a JPEG with the TIFF's size and
//    resolution in the record.
// Refused: samples of more than 8 bits, extra samples (alpha), codings the
// host has no codec for (JBIG, LZMA, Zstandard, WebP, JPEG 2000, old-style
// JPEG), YCbCr that is not JPEG, planes that cannot be joined, JPEG in
// several strips or in tiles (each strip is a scan of its own: there is no
// joining them without decoding), colour models PDF 1.3 does not hold, and
// a page too small or too large for the PDF's numbers, before anything is
// prepared for it.
#pragma once

#include <cstdint>
#include <string>

#include "tools/codec/StripRead.h"
#include "tools/codec/fax/FaxDecode.h"
#include "tools/decide/PageCheck.h"
#include "tools/input/TiffFile.h"

enum TIFF_ROUTE : uint32_t {
    TIFF_ROUTE_AS_IS,   // the file's own page, IMGFILE_TYPE_TIFF_PAGE with its index
    TIFF_ROUTE_PREPARE, // written as a file of one page, as output says
    TIFF_ROUTE_REFUSED,
};

// What a prepared page is written as.
enum TIFF_OUTPUT : uint32_t {
    TIFF_OUTPUT_G4,   // its rows coded as Group 4, a TIFF (TiffPrepare.h)
    TIFF_OUTPUT_JOIN, // its Deflate strips joined, a single-strip TIFF
    TIFF_OUTPUT_PNG,  // its rows written as a PNG
    TIFF_OUTPUT_TIFF, // its rows written as a single-strip Deflate TIFF
    TIFF_OUTPUT_JPEG, // its JPEG data as a JPEG file
};

// Where a prepared page's rows come from.
enum TIFF_ROWS : uint32_t {
    TIFF_ROWS_FAX,    // strips of a fax coding, PackBits or uncompressed (FaxDecode.h)
    TIFF_ROWS_STRIPS, // strips of LZW or Deflate (StripRead.h)
    TIFF_ROWS_TILES,  // tiles of any of those (TileRead.h)
    TIFF_ROWS_PLANES, // strips of each plane side by side, interleaved (StripRead.h)
};

struct TIFF_PLAN_OPTIONS {
    uint32_t dwXDpi;         // --dpi, 0 when not given
    uint32_t dwYDpi;
    bool bStoredOrientation; // --orientation=stored
    bool bCompact;           // --compact
};

struct TIFF_PLAN {
    TIFF_ROUTE route;
    // The record: for TIFF_ROUTE_AS_IS the file's page by its index, for
    // TIFF_ROUTE_PREPARE the prepared file's one page; the size and
    // densities, the Orientation and its note, as PlanPage gives them.
    PAGE_PLAN page;
    std::string reason;  // for TIFF_ROUTE_REFUSED: one sentence without the page's name
    bool bTakenAsIs;     // the library takes the page's form as it is, whatever the route
    bool bJoined;        // ... in several strips, which it joins
    // The coding of the strips or tiles: a fax coding (FAX_CODING_T4_1D,
    // _T4_2D, _T6, _MH), FAX_CODING_PACKBITS or FAX_CODING_NONE; for LZW
    // and Deflate, stripCoding.
    FAX_CODING coding;
    STRIP_CODING stripCoding;
    bool bCheckable;     // Group 3 or Group 4 data, which the check takes (FaxCheck.h)
    TIFF_ROWS rows;      // for TIFF_ROUTE_PREPARE
    bool bInvert;        // for TIFF_ROUTE_PREPARE: the 1 bits of the page are white
    TIFF_OUTPUT output;  // for TIFF_ROUTE_PREPARE
    // What the samples are, for the grey and colour pages: the
    // PhotometricInterpretation as the library takes it (grey without the
    // field is white-is-0 at 1 bit, black-is-0 deeper), and horizontal
    // differencing that the strips' reader undoes.
    uint32_t dwPhotometric;
    bool bDifferenced;
};

// The plan for the page.  1 with *pPlan (refused or not); 0 for a "page"
// that is the end of the file's chain (page.chainEnd), for which there is
// no plan.
int PlanTiffPage(const TIFF_PAGE &page, const TIFF_PLAN_OPTIONS &options, TIFF_PLAN *pPlan);

// The rows of strip iStrip of the page, by RowsPerStrip (the last may hold
// fewer); for tiles, of the tiles in that band.
uint32_t GetTiffStripRows(const TIFF_IMAGE &image, uint64_t iStrip);
