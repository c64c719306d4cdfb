// FaxImage.h - the image object of a fax TIFF page.
#pragma once

#include "api/PageList.h"
#include "platform/FileApi.h"

// Inspects the TIFF, then writes a CCITTFaxDecode image object whose data is
// the TIFF's strip, most significant bit first.  1 when the whole object was
// written; 0 when the file is refused (nothing written) or a write or the
// copy fails.
int WriteFaxImageObject(HANDLE hPdfFile, HANDLE hImageFile, PDFPAGE_INFO *pPage);
