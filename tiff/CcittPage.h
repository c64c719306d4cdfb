// CcittPage.h - the image object of a TIFF page of CCITT fax data: T.4
// (Compression 3, one- or two-dimensional) or T.6 (Compression 4), its data
// embedded as it is in one CCITTFaxDecode stream.
#pragma once

#include "api/PageList.h"
#include "platform/FileApi.h"
#include "tiff/TiffChain.h"

// Checks that the page is black and white fax data the filter reads as it
// is, in one strip or in T.4 strips that can be joined, then writes the
// object: the strips' bytes (bit-reversed for FillOrder 2) and, where the
// data does not end with one, an end-of-page code.  The record's size and
// resolution are those of the page (TiffPage.cpp has filled them in).  1
// when the whole object was written; 0 when the page is refused (nothing
// written) or a write or the copy fails.
int WriteCcittImageObject(HANDLE hPdfFile, TIFF_FILE_SOURCE *pSource, const TIFF_HEADER &header,
                          const TIFF_IMAGE &image, const PDFPAGE_INFO *pPage);
