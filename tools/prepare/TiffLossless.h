// TiffLossless.h - writing a grey or colour TIFF page that the library
// cannot take as it is (TiffPlan.h: TIFF_ROUTE_PREPARE, every output but
// TIFF_OUTPUT_G4) as a file it takes by construction, without loss:
//  - TIFF_OUTPUT_JOIN: the page's Deflate strips joined into the one strip
//    of a TIFF (DeflateJoin.h, TiffWrite.h), nothing compressed again; a
//    page whose strips turn out not to join (one decodes to more than its
//    rows) is decoded and written as TIFF_OUTPUT_TIFF instead;
//  - TIFF_OUTPUT_PNG and TIFF_OUTPUT_TIFF: the rows decoded one at a time
//    (strips, tiles, or the strips of each plane side by side, StripRead.h
//    and TileRead.h), and written as a PNG (PngWrite.h) or a single-strip
//    Deflate TIFF (TiffWrite.h), the samples and what they mean unchanged;
//  - TIFF_OUTPUT_JPEG: the page's tables and its one strip of JPEG data as
//    one JPEG file (JpegFromTiff.h), every byte of them kept; the file is
//    read back as the host reads a JPEG, and refused where the host's JPEG
//    rules refuse it, or where its frame is not the page's size.
// Memory is a row (for planes, a row of each), a band of tiles, and the
// codecs' buffers: it does not grow with the page's length.  The file
// stops growing, and the page is refused, when it would pass what the
// caller says the document can still hold.
#pragma once

#include <cstdint>

#include "tools/decide/TiffPlan.h"
#include "tools/input/TiffFile.h"
#include "tools/prepare/TiffPrepare.h"

// Writes page (of *pFile, planned as plan) to a new file at pszPath (made
// by HostCreateNewFile through the private folder's handle), with the
// record's resolutions; cbRoom is the most the file may take.  The caller
// chooses the folder and removes the file after use.  1 with *pResult; 0
// with pResult->reason (the page's damage, bDamaged; the file's failure,
// nFileError), the file removed.
int PrepareLosslessTiffPage(TIFF_FILE *pFile, const TIFF_PAGE &page, const TIFF_PLAN &plan, uint64_t cbRoom,
                            const char *pszPath, PREPARED_PAGE *pResult);
