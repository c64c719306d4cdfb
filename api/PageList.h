// PageList.h - the list of the open document's pages.
//
// One PDFPAGE_INFO per page, in page order.  A record's 1-based position is
// its page number, and right after a record is appended the page count is
// that page's number: the page writers take n from GetPageCount().
#pragma once

#include <cstdint>

#include "api/OrvImgPDF.h"

struct PDFPAGE_INFO {
    uint32_t dwWidth;          // image width in pixels
    uint32_t dwHeight;         // image height in pixels
    uint32_t dwXResolution;    // pixels per inch across
    uint32_t dwYResolution;    // pixels per inch down
    uint32_t dwImageOffset;    // byte offset of the image object, 3n
    uint32_t dwContentsOffset; // byte offset of the content stream, 3n+1
    uint32_t dwPageOffset;     // byte offset of the page object, 3n+2
    PDFPAGE_INFO *pNext;       // next page, or null for the last
    uint32_t dwOrientation;    // 1 to 8: how the stored image is shown (TIFF/EXIF Orientation)
    uint32_t bExactSize;       // 1: the page is the image's size exactly, to 1/100 pt;
                               // 0 (kinds 1 and 2): cut to whole 1/100 inch first
};

// A new record holding the host's size and resolution, offsets 0, already
// appended to the list; null when no memory is left (the list unchanged).
// Its orientation and size rule come from the record's dwFileType, which
// must have passed DecodeFileType (api/ImageKind.h).  Of the kinds that
// read the file, the image writer fills in the sizes and resolutions the
// record left 0.
PDFPAGE_INFO *NewPageEntry(const IMGFILE_INFO *pImageInfo);

// Takes the last record off the list and frees it: a page whose call failed
// leaves no page behind, and the next page takes its number.  pPage must be
// the last record, appended by NewPageEntry since the last drop: a page
// call drops only the record it appended.
void DropLastPageEntry(PDFPAGE_INFO *pPage);

// The number of records; 0 for an empty list.
int32_t GetPageCount();

// The record of page nPage (1-based), or null outside 1 to the page count.
// It walks from the head: the close lists the pages by walking pNext from
// page 1.
PDFPAGE_INFO *GetPageEntry(int32_t nPage);

// Frees every record and empties the list.  Always 1.
int FreePageList();
