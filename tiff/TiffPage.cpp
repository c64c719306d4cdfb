// TiffPage.cpp - the image object of one page of a TIFF file.
#include "tiff/TiffPage.h"

int WriteTiffPageObject(HANDLE hPdfFile, HANDLE hImageFile, uint32_t dwPageIndex,
                        PDFPAGE_INFO *pPage)
{
    (void)hPdfFile;
    (void)hImageFile;
    (void)dwPageIndex;
    (void)pPage;
    return 0;
}
