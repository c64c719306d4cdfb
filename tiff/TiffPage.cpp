// TiffPage.cpp - the image object of one page of a TIFF file: the page
// found along the file's chain of directories, its description read and
// held against the host's record, then written by the writer of its
// coding.  CCITT fax data (Compression 3 and 4) has one (CcittPage.cpp);
// Deflate, LZW, PackBits and uncompressed pages, which PDF filters read as
// they are too, are refused until they have theirs.
//
// Local functions: CompleteTiffPageRecord.
#include "tiff/TiffPage.h"

#include <array>

#include "pdf/PageSize.h"
#include "tiff/CcittPage.h"
#include "tiff/TiffChain.h"

namespace {

// Fills in the record's zeros from the page: its size, and its resolution
// (the file's, one axis given holding for both; without either,
// IMGFILE_DEFAULT_DPI_FAX for 1-bit samples and IMGFILE_DEFAULT_DPI for
// the rest).  A resolution the record gives is kept whatever the file
// says.  0 when a size the record gives is not the file's.
int CompleteTiffPageRecord(const TIFF_IMAGE &image, PDFPAGE_INFO *pPage)
{
    if ((pPage->dwWidth != 0 && pPage->dwWidth != image.dwWidth) ||
        (pPage->dwHeight != 0 && pPage->dwHeight != image.dwLength))
        return 0;
    pPage->dwWidth = image.dwWidth;
    pPage->dwHeight = image.dwLength;

    // ResolutionUnit defaults to the inch, as the format has it: fax files
    // that leave it out give their 204 x 196 in dots per inch.
    DENSITY_UNIT unit = image.dwResolutionUnit == TIFF_RESOLUTION_UNIT_INCH ? DENSITY_INCH
                        : image.dwResolutionUnit == TIFF_RESOLUTION_UNIT_CM ? DENSITY_CM
                                                                            : DENSITY_NONE;
    uint32_t dwX = GetDensityPerInch(image.xResolution.qwNumerator, image.xResolution.qwDenominator, unit);
    uint32_t dwY = GetDensityPerInch(image.yResolution.qwNumerator, image.yResolution.qwDenominator, unit);
    CompleteDensity(&dwX, &dwY);
    if (dwX == 0)
        dwX = dwY = image.dwBitsPerSample == 1 ? IMGFILE_DEFAULT_DPI_FAX : IMGFILE_DEFAULT_DPI;
    if (pPage->dwXResolution == 0)
        pPage->dwXResolution = dwX;
    if (pPage->dwYResolution == 0)
        pPage->dwYResolution = dwY;
    return 1;
}

} // namespace

int WriteTiffPageObject(HANDLE hPdfFile, HANDLE hImageFile, uint32_t dwPageIndex, PDFPAGE_INFO *pPage)
{
    std::array<uint8_t, TIFF_SOURCE_WINDOW> abWindow;
    TIFF_FILE_SOURCE source;
    TIFF_HEADER header{};
    TIFF_DIRECTORY directory;
    TIFF_IMAGE image;
    if (!OpenTiffFileSource(hImageFile, abWindow.data(), TIFF_SOURCE_WINDOW, &source) ||
        !ReadTiffPageDirectory(&source, dwPageIndex, &header, &directory) ||
        GetTiffImage(&source, header, directory, &image) != TIFF_OK || !CompleteTiffPageRecord(image, pPage))
        return 0;

    switch (image.dwCompression) {
    case TIFF_COMPRESSION_CCITT_T4:
    case TIFF_COMPRESSION_CCITT_T6:
        return WriteCcittImageObject(hPdfFile, &source, header, image, pPage);
    default:
        return 0;
    }
}

void ForgetTiffPages()
{
    ForgetTiffChain();
}
