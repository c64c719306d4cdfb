// TiffPrepare.h - writing one black-and-white page of a TIFF file that the
// library cannot take as it is (TiffPlan.h: TIFF_ROUTE_PREPARE) as a file
// it takes by construction: little-endian, one directory of ImageWidth,
// ImageLength, BitsPerSample 1, Compression 4, PhotometricInterpretation 0,
// StripOffsets, SamplesPerPixel 1, RowsPerStrip, StripByteCounts,
// XResolution, YResolution and ResolutionUnit 2, in tag order, next
// directory 0; then the two resolutions and the one strip of Group 4 data,
// ended by EOFB.
//
// The page's rows are decoded one at a time (FaxDecode.h for fax codings,
// PackBits and uncompressed strips, StripRead.h for LZW and Deflate,
// TileRead.h for tiles), inverted where the page's 1 bits are white so
// that black stays black in the white-is-0 file, and coded as Group 4, the
// smallest of the lossless fax codings.  The page's Orientation is not
// written: the record asks for it (PlanPage), as for a page taken as it
// is.  The decoding is the check of the page's data: a page that does not
// decode is damaged.  Everything streams through buffers of 64 KiB, the
// decoder's two rows and, for tiles, one band of tiles: memory does not
// grow with the page's length.
//
// Bounds: the file stops growing, and the page is refused, when it would
// pass what the caller says the document can still hold (its 2^31 limit
// less what is in it), or what Group 4 can take at most for a page of this
// size (GetGroup4Bound), whichever is less; so no page writes more than its
// page in the PDF will hold.
#pragma once

#include <cstdint>
#include <string>

#include "tools/decide/TiffPlan.h"
#include "tools/input/TiffFile.h"

struct PREPARED_PAGE {
    uint64_t cbFile;     // the written file's bytes
    std::string reason;  // why the page could not be prepared
    bool bDamaged;       // the page's data is damaged: reason says where
                         // ("damaged at row 1,207 (longer than the page is wide)")
    bool bTooLarge;      // the prepared page would not fit the document
    // When the file itself failed, not the page: the system's error, and
    // whether the file could not even be created.
    int nFileError;
    bool bNotCreated;
};

// The most bytes a Group 4 strip of dwLength rows of dwWidth pixels can
// take: every row's codes at their longest, and EOFB.
uint64_t GetGroup4Bound(uint32_t dwWidth, uint32_t dwLength);

// Writes page (of *pFile, as ReadTiffPage gave it, planned as plan) to a
// new file at pszPath (made by HostCreateNewFile: never over a name that
// exists, through the private folder's handle), its resolutions the
// record's.  cbRoom is the most the file may take.  With bKeepDamaged a
// page whose data is damaged is written all the same, with the rows that
// decoded before the damage and white rows from there on, and reason and
// bDamaged say where.  The caller chooses the folder and removes the file
// after use.  1 with *pResult; 0 with pResult->reason ("damaged at row 12
// (...)", "the prepared page cannot be written: ..."), the file removed.
int PrepareTiffPage(TIFF_FILE *pFile, const TIFF_PAGE &page, const TIFF_PLAN &plan, uint64_t cbRoom,
                    bool bKeepDamaged, const char *pszPath, PREPARED_PAGE *pResult);
