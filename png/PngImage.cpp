// PngImage.cpp - the image object of a PNG page.
#include "png/PngImage.h"

int WritePngImageObject(HANDLE hPdfFile, HANDLE hImageFile, PDFPAGE_INFO *pPage)
{
    (void)hPdfFile;
    (void)hImageFile;
    (void)pPage;
    return 0;
}
