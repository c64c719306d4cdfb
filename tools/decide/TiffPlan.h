// TiffPlan.h - deciding, from a TIFF page's one reading (TiffFile.h), how it
// becomes a page: as it is, through the library's TIFF page kind and the
// page's index; prepared, its rows coded as Group 4 in a file of one page;
// or refused, with the reason.
//
// A page goes in as it is exactly when the library takes its form
// (tiff/CcittPage.cpp, whose rules are repeated here and held against it
// by the tests over the producers' corpus): CCITT data of one 1-bit
// sample, not tiled, FillOrder 1 or 2, white-is-0, black-is-0 or a palette
// of exactly black and white, without T4Options' or T6Options'
// uncompressed mode, in one strip or (Group 3) in strips that join, none of
// them empty and all within the file's first 2 GiB, which the library
// reaches.  Under --compact only single-strip Group 4 goes in as it is:
// every other page the library would take is coded as Group 4 too, the
// smallest of the lossless fax codings.  Every other black-and-white page
// is prepared: Group 4 in several strips, strips that do not join,
// modified Huffman (Compression 2), PackBits, uncompressed, 1-bit LZW and
// Deflate, and tiles of any of those.  What is not black and white is
// refused, and so is a page too small or too large for the PDF's numbers,
// before anything is prepared for it.
//
// A page that grows a new way to go in (the lossless pages the library
// will take as they are, say) gets a route or a row source of its own
// here, and its preparation in prepare/.
#pragma once

#include <cstdint>
#include <string>

#include "tools/codec/StripRead.h"
#include "tools/codec/fax/FaxDecode.h"
#include "tools/decide/PageCheck.h"
#include "tools/input/TiffFile.h"

enum TIFF_ROUTE : uint32_t {
    TIFF_ROUTE_AS_IS,   // the file's own page, IMGFILE_TYPE_TIFF_PAGE with its index
    TIFF_ROUTE_PREPARE, // its rows coded as Group 4 into a file of one page
    TIFF_ROUTE_REFUSED,
};

// Where a prepared page's rows come from.
enum TIFF_ROWS : uint32_t {
    TIFF_ROWS_FAX,    // strips of a fax coding, PackBits or uncompressed (FaxDecode.h)
    TIFF_ROWS_STRIPS, // strips of LZW or Deflate (StripRead.h)
    TIFF_ROWS_TILES,  // tiles of any of those (TileRead.h)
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
};

// The plan for the page.  1 with *pPlan (refused or not); 0 for a "page"
// that is the end of the file's chain (page.chainEnd), for which there is
// no plan.
int PlanTiffPage(const TIFF_PAGE &page, const TIFF_PLAN_OPTIONS &options, TIFF_PLAN *pPlan);

// The rows of strip iStrip of the page, by RowsPerStrip (the last may hold
// fewer); for tiles, of the tiles in that band.
uint32_t GetTiffStripRows(const TIFF_IMAGE &image, uint64_t iStrip);
