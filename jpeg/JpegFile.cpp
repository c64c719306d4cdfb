// JpegFile.cpp - the image object of a JPEG page described by its own
// headers.
#include "jpeg/JpegFile.h"

int WriteJpegFileObject(HANDLE hPdfFile, HANDLE hImageFile, PDFPAGE_INFO *pPage)
{
    (void)hPdfFile;
    (void)hImageFile;
    (void)pPage;
    return 0;
}
