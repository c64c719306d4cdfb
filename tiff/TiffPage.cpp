// TiffPage.cpp - the image object of one page of a TIFF file: the page
// found along the file's chain of directories, its description read and
// held against the host's record, then written by the writer of its
// coding: CCITT fax data (Compression 3 and 4) by CcittPage.cpp;
// uncompressed, LZW, Deflate and PackBits data by FilterPage.cpp.  Every
// other coding is refused.
//
// Local functions: none.
#include "tiff/TiffPage.h"

#include <array>

#include "api/PageFacts.h"
#include "tiff/CcittPage.h"
#include "tiff/FilterPage.h"
#include "tiff/TiffChain.h"

int WriteTiffPageObject(HANDLE hPdfFile, HANDLE hImageFile, uint32_t dwPageIndex, PDFPAGE_INFO *pPage)
{
    std::array<uint8_t, TIFF_SOURCE_WINDOW> abWindow;
    TIFF_FILE_SOURCE source;
    TIFF_HEADER header{};
    TIFF_DIRECTORY directory;
    TIFF_IMAGE image;
    if (!OpenTiffFileSource(hImageFile, abWindow.data(), TIFF_SOURCE_WINDOW, &source) ||
        !ReadTiffPageDirectory(&source, dwPageIndex, &header, &directory) ||
        GetTiffImage(&source, header, directory, &image) != TIFF_OK)
        return 0;

    // The record's zeros from the page; without a density, a fax
    // machine's for 1-bit samples and the common default for the rest.
    IMAGE_FACTS facts = {image.dwWidth, image.dwLength, 0, 0};
    GetTiffDensity(image, &facts.dwXDensity, &facts.dwYDensity);
    if (!ApplyImageFacts(pPage, facts, image.dwBitsPerSample == 1 ? IMGFILE_DEFAULT_DPI_FAX : IMGFILE_DEFAULT_DPI))
        return 0;

    switch (image.dwCompression) {
    case TIFF_COMPRESSION_CCITT_T4:
    case TIFF_COMPRESSION_CCITT_T6:
        return WriteCcittImageObject(hPdfFile, &source, header, image, pPage);
    case TIFF_COMPRESSION_UNCOMPRESSED:
    case TIFF_COMPRESSION_LZW:
    case TIFF_COMPRESSION_ADOBE_DEFLATE:
    case TIFF_COMPRESSION_DEFLATE:
    case TIFF_COMPRESSION_PACK_BITS:
        return WriteFilterImageObject(hPdfFile, &source, header, image, pPage);
    default:
        return 0;
    }
}

void ForgetTiffPages()
{
    ForgetTiffChain();
}
