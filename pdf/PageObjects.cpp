// PageObjects.cpp - a page's image object, content stream and page object.
//
// Local functions: GetPageDimensions, FormatPageContents, FormatPageObject,
// GetPageTexts.
#include "pdf/PageObjects.h"

#include "api/ImageKind.h"
#include "api/PageList.h"
#include "jpeg/JpegColor.h"
#include "jpeg/JpegFile.h"
#include "pdf/DocFrame.h"
#include "pdf/ImageCopy.h"
#include "platform/FileWindow.h"
#include "platform/Memory.h"
#include "png/PngImage.h"
#include "tiff/FaxImage.h"
#include "tiff/TiffPage.h"

namespace {

constexpr char STREAM_END[] = "\r\nendstream\r\nendobj\r\n";
constexpr uint32_t STREAM_END_LENGTH = sizeof(STREAM_END) - 1;

// The page's width and height in hundredths of a point, as the content
// stream's matrix and the media box print them.
int GetPageDimensions(const PDFPAGE_INFO *pPage, int *pnWidth, int *pnHeight)
{
    uint32_t dwWidth = 0, dwHeight = 0;
    auto *pfnGetSize = pPage->bExactSize ? GetExactPageSize : GetPageSize;
    if (!pfnGetSize(pPage->dwWidth, pPage->dwXResolution, &dwWidth) ||
        !pfnGetSize(pPage->dwHeight, pPage->dwYResolution, &dwHeight))
        return 0;
    *pnWidth = static_cast<int>(dwWidth);
    *pnHeight = static_cast<int>(dwHeight);
    return 1;
}

// The content stream of page n: the graphics state saved, the image's unit
// square scaled onto the whole page, the image painted, the state restored.
int FormatPageContents(const PDFPAGE_INFO *pPage, PDF_TEXT *pText)
{
    int w = 0, h = 0;
    if (!GetPageDimensions(pPage, &w, &h))
        return 0;
    int32_t n = GetPageCount();

    // The stream's data first, then the object around it.
    PDF_TEXT data;
    if (!FormatPdfText(&data, "\tq\r\n\t%d.%02d 0 0 %d.%02d 0 0 cm\r\n\t/Im%d Do\r\n\tQ", w / 100,
                       w % 100, h / 100, h % 100, n))
        return 0;
    return FormatPdfText(pText, "%d 0 obj\r\n\t<</Length %d>>\r\n\tstream\r\n%s\r\n\tendstream\r\nendobj\r\n",
                         3 * n + 1, static_cast<int>(data.cchText), data.szText);
}

int FormatPageObject(const PDFPAGE_INFO *pPage, PDF_TEXT *pText)
{
    int w = 0, h = 0;
    if (!GetPageDimensions(pPage, &w, &h))
        return 0;
    int32_t n = GetPageCount();
    return FormatPdfText(pText,
                         "%d 0 obj\r\n\t<<\r\n\t/Type /Page\r\n\t/Parent 2 0 R\r\n\t/Resources\r\n"
                         "\t\t<<\r\n\t\t/XObject <</Im%d %d 0 R>>\r\n\t\t/ProcSet [/PDF /ImageC]\r\n"
                         "\t\t>>\r\n\t/MediaBox [0 0 %d.%02d %d.%02d]\r\n\t/Contents [%d 0 R]\r\n"
                         "\t>>\r\nendobj\r\n",
                         3 * n + 2, n, 3 * n, w / 100, w % 100, h / 100, h % 100, 3 * n + 1);
}

// The page's content stream and page object, formatted once: the image
// stream needs their lengths before it writes anything, and the two
// writers then write them as they are.  WriteImageObject empties it at the
// start of every page.
struct PAGE_TEXTS {
    const PDFPAGE_INFO *pPage; // the page they were formatted for, or null
    PDF_TEXT contents;
    PDF_TEXT page;
};

PAGE_TEXTS s_PageTexts = {};

// The two texts of pPage, formatted now unless they already are.
const PAGE_TEXTS *GetPageTexts(const PDFPAGE_INFO *pPage)
{
    if (s_PageTexts.pPage != pPage) {
        s_PageTexts.pPage = nullptr;
        if (!FormatPageContents(pPage, &s_PageTexts.contents) ||
            !FormatPageObject(pPage, &s_PageTexts.page))
            return nullptr;
        s_PageTexts.pPage = pPage;
    }
    return &s_PageTexts;
}

} // namespace

int WriteImageObject(HANDLE hPdfFile, HANDLE hImageFile, uint32_t dwFileType, PDFPAGE_INFO *pPage)
{
    s_PageTexts.pPage = nullptr;
    if (!GetOutputOffset(hPdfFile, &pPage->dwImageOffset))
        return 0;
    IMAGE_REQUEST request{};
    if (!DecodeFileType(dwFileType, &request))
        return 0;
    switch (request.dwKind) {
    case IMGFILE_TYPE_JPEG:
        return WriteJpegImageObject(hPdfFile, hImageFile, pPage);
    case IMGFILE_TYPE_TIFF:
        return WriteFaxImageObject(hPdfFile, hImageFile, pPage);
    case IMGFILE_TYPE_TIFF_PAGE:
        return WriteTiffPageObject(hPdfFile, hImageFile, request.dwPageIndex, pPage);
    case IMGFILE_TYPE_JPEG_FILE:
        return WriteJpegFileObject(hPdfFile, hImageFile, pPage);
    case IMGFILE_TYPE_PNG:
        return WritePngImageObject(hPdfFile, hImageFile, pPage);
    default:
        return 0;
    }
}

int WriteJpegImageObject(HANDLE hPdfFile, HANDLE hImageFile, PDFPAGE_INFO *pPage)
{
    // The file is embedded whole; /Length is its size, which must be
    // printable as a signed 32-bit number.
    uint64_t qwLength = 0;
    if (!FileGetSize(hImageFile, &qwLength) || qwLength > MAX_PDF_OFFSET)
        return 0;
    uint32_t dwLength = static_cast<uint32_t>(qwLength);

    // One buffer is the colour walk's window and then the copy's: a file
    // that fits it (with a byte to spare, so that the read that fills it
    // also finds the end) is read once, and a larger one has its first
    // block read once.
    uint32_t cbWindow = dwLength < COPY_BLOCK_SIZE ? dwLength + 1 : COPY_BLOCK_SIZE;
    MemPtr<uint8_t> pWindow(static_cast<uint8_t *>(MemAlloc(cbWindow)));
    if (!pWindow)
        return 0;
    FILE_WINDOW window;
    InitFileWindow(&window, hImageFile, pWindow.get(), cbWindow);

    JPEG_COLOR color = JPEG_COLOR_RGB;
    if (!ScanJpegColorWindow(&window, &color))
        return 0;
    PDF_TEXT opening;
    if (!FormatPdfText(&opening,
                       "%d 0 obj\r\n<<\r\n  /Type /XObject\r\n  /Subtype /Image\r\n  /Filter "
                       "/DCTDecode\r\n  /Width %d\r\n  /Height %d\r\n  /Length %d\r\n  "
                       "/BitsPerComponent 8\r\n  /ColorSpace %s\r\n%s>>\r\nstream\r\n",
                       3 * GetPageCount(), static_cast<int>(pPage->dwWidth),
                       static_cast<int>(pPage->dwHeight), static_cast<int>(dwLength),
                       GetJpegColorSpaceName(color), GetJpegDecodeLine(color)))
        return 0;
    IMAGE_BYTES held = {pWindow.get(), window.dwBufferPos, window.cbBuffer, cbWindow};
    return WriteImageStream(hPdfFile, hImageFile, pPage, &opening, 0, dwLength, 1, &held);
}

int BeginImageStream(HANDLE hPdfFile, const PDFPAGE_INFO *pPage, const char *pchOpening,
                     uint32_t cchOpening, uint64_t qwDataLength)
{
    // The whole page must fit below 2^31 and leave room for the page tree
    // and the catalog, so that the close can still list everything.  The
    // page's other two objects depend only on its record and number, so
    // their lengths are known now.
    const PAGE_TEXTS *pTexts = GetPageTexts(pPage);
    if (pTexts == nullptr)
        return 0;
    uint64_t qwEnd = static_cast<uint64_t>(pPage->dwImageOffset) + cchOpening + qwDataLength +
                     STREAM_END_LENGTH + pTexts->contents.cchText + pTexts->page.cchText +
                     GetFrameLength(GetPageCount());
    if (qwEnd > MAX_PDF_OFFSET)
        return 0;
    return WritePdfBytes(hPdfFile, pchOpening, cchOpening);
}

int EndImageStream(HANDLE hPdfFile)
{
    return WritePdfString(hPdfFile, STREAM_END);
}

int WriteImageStream(HANDLE hPdfFile, HANDLE hImageFile, const PDFPAGE_INFO *pPage,
                     const PDF_TEXT *pOpening, uint32_t dwOffset, uint32_t dwLength, int bMsbFirst,
                     IMAGE_BYTES *pHeld)
{
    if (!BeginImageStream(hPdfFile, pPage, pOpening->szText, pOpening->cchText, dwLength))
        return 0;
    if (!CopyImageData(hPdfFile, hImageFile, dwOffset, dwLength, bMsbFirst, pHeld))
        return 0;
    return EndImageStream(hPdfFile);
}

int WritePageContents(HANDLE hPdfFile, PDFPAGE_INFO *pPage)
{
    if (!GetNextOffset(hPdfFile, &pPage->dwContentsOffset))
        return 0;
    const PAGE_TEXTS *pTexts = GetPageTexts(pPage);
    return pTexts != nullptr && WritePdfText(hPdfFile, &pTexts->contents) ? 1 : 0;
}

int WritePageObject(HANDLE hPdfFile, PDFPAGE_INFO *pPage)
{
    if (!GetNextOffset(hPdfFile, &pPage->dwPageOffset))
        return 0;
    const PAGE_TEXTS *pTexts = GetPageTexts(pPage);
    return pTexts != nullptr && WritePdfText(hPdfFile, &pTexts->page) ? 1 : 0;
}
