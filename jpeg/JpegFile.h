// JpegFile.h - the image object of a JPEG page described by the file's own
// headers (IMGFILE_TYPE_JPEG_FILE).
#pragma once

#include "api/PageList.h"
#include "platform/FileApi.h"

// Reads the JPEG file's frame header (and its density, for a record
// resolution of 0), fills in and checks the page record's size and
// resolution, then writes a DCTDecode image object holding the whole file.
// 1 when the whole object was written; 0 when the file is refused
// (nothing written) or a write or the copy fails.
int WriteJpegFileObject(HANDLE hPdfFile, HANDLE hImageFile, PDFPAGE_INFO *pPage);
