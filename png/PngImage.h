// PngImage.h - the image object of a PNG page (IMGFILE_TYPE_PNG).
#pragma once

#include "api/PageList.h"
#include "platform/FileApi.h"

// Reads the PNG file's chunks, fills in and checks the page record's size
// and resolution, then writes a FlateDecode image object whose data is the
// IDAT chunks' data in order, with the PNG predictors.  1 when the whole
// object was written; 0 when the file is refused (nothing written) or a
// write or the copy fails.
int WritePngImageObject(HANDLE hPdfFile, HANDLE hImageFile, PDFPAGE_INFO *pPage);
