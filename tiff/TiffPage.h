// TiffPage.h - the image object of one page of a TIFF file whose data a
// PDF filter reads as it is (IMGFILE_TYPE_TIFF_PAGE).
#pragma once

#include <cstdint>

#include "api/PageList.h"
#include "platform/FileApi.h"

// Finds page dwPageIndex (0 for the first) of the TIFF file, fills in and
// checks the page record's size and resolution, then writes an image
// object whose data is the page's coded data, unchanged, described to the
// filter that reads it.  1 when the whole object was written; 0 when the
// page is refused (nothing written) or a write or the copy fails.
int WriteTiffPageObject(HANDLE hPdfFile, HANDLE hImageFile, uint32_t dwPageIndex,
                        PDFPAGE_INFO *pPage);

// Lets go of what the TIFF pages keep from one call to the next (where the
// directories of the last file read lie): when a document is closed.
void ForgetTiffPages();
