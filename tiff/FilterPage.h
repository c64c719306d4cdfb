// FilterPage.h - the image object of a TIFF page whose samples a PDF filter
// other than the fax one reads as the strips hold them: uncompressed data
// (Compression 1), LZW (5, as LZWDecode), Deflate (8 and 32946, as
// FlateDecode) and PackBits (32773, as RunLengthDecode).
#pragma once

#include "api/PageList.h"
#include "platform/FileApi.h"
#include "tiff/TiffChain.h"

// Checks that the page is grey, RGB, palette or CMYK samples that the
// filter of its coding reads as they are, in one strip or, uncompressed and
// PackBits, in strips whose bytes in order are one stream of its rows, then
// writes the object: the strips' bytes (bit-reversed for FillOrder 2), and
// for PackBits the end-of-data byte of RunLengthDecode.  The record's size
// and resolution are those of the page (TiffPage.cpp has filled them in).
// 1 when the whole object was written; 0 when the page is refused (nothing
// written) or a read, a write or the copy fails.
int WriteFilterImageObject(HANDLE hPdfFile, TIFF_FILE_SOURCE *pSource, const TIFF_HEADER &header,
                           const TIFF_IMAGE &image, const PDFPAGE_INFO *pPage);
