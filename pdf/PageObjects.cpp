// PageObjects.cpp - a page's image object, content stream and page object.
//
// Local functions: IsTurnedAcross, GetPageDimensions, FormatMatrixNumber,
// FormatPageContents, FormatPageObject, GetPageTexts.
#include "pdf/PageObjects.h"

#include <array>
#include <cstdio>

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

// How each orientation draws the image's unit square onto the page: the
// six numbers of the cm matrix [a b c d e f], each -1, 0 or 1 times the
// page's width (a, c, e: the x of a point) or its height (b, d, f: its y).
// The unit square has the image's first row at the top (v = 1) and its
// first column at the left (u = 0); a point (u, v) lands at (a u + c v + e,
// b u + d v + f).  Orientation 1 is [W 0 0 H 0 0], the matrix of an image
// shown as stored; 5 to 8 take the image's rows to the page's columns,
// which is why their page has the image's height as its width.
constexpr std::array<std::array<int8_t, 6>, 8> ORIENTATION_MATRICES = {{
    {{1, 0, 0, 1, 0, 0}},   // 1: as stored
    {{-1, 0, 0, 1, 1, 0}},  // 2: mirrored left to right
    {{-1, 0, 0, -1, 1, 1}}, // 3: turned 180 degrees
    {{1, 0, 0, -1, 0, 1}},  // 4: mirrored top to bottom
    {{0, -1, -1, 0, 1, 1}}, // 5: mirrored along the top-left to bottom-right diagonal
    {{0, -1, 1, 0, 0, 1}},  // 6: turned 90 degrees clockwise
    {{0, 1, 1, 0, 0, 0}},   // 7: mirrored along the top-right to bottom-left diagonal
    {{0, 1, -1, 0, 1, 0}},  // 8: turned 90 degrees counter-clockwise
}};

// Orientations 5 to 8 show the image's rows as the page's columns.
constexpr bool IsTurnedAcross(uint32_t dwOrientation)
{
    return dwOrientation >= 5;
}

// The page's width and height in hundredths of a point, as the content
// stream's matrix and the media box print them: the image's size at its
// resolutions, turned.  Each side keeps its own axis's resolution, so a
// turned page has the two sides of the page as stored, swapped, and
// passes the size limits exactly when the page as stored does.
int GetPageDimensions(const PDFPAGE_INFO *pPage, int *pnWidth, int *pnHeight)
{
    // Every record holds 1 to 8 (NewPageEntry); anything else is refused
    // rather than drawn some way.
    if (pPage->dwOrientation < 1 || pPage->dwOrientation > ORIENTATION_MATRICES.size())
        return 0;
    uint32_t dwAcross = 0, dwDown = 0;
    auto *pfnGetSize = pPage->bExactSize ? GetExactPageSize : GetPageSize;
    if (!pfnGetSize(pPage->dwWidth, pPage->dwXResolution, &dwAcross) ||
        !pfnGetSize(pPage->dwHeight, pPage->dwYResolution, &dwDown))
        return 0;
    bool bTurned = IsTurnedAcross(pPage->dwOrientation);
    *pnWidth = static_cast<int>(bTurned ? dwDown : dwAcross);
    *pnHeight = static_cast<int>(bTurned ? dwAcross : dwDown);
    return 1;
}

// One number of the matrix, nSign (-1, 0 or 1) times nSize hundredths of
// a point: "0", or the size as "%d.%02d", after a minus sign when it is
// negative.  A size prints as the media box prints it, and orientation 1
// prints exactly the matrix "W 0 0 H 0 0" of a page shown as stored.
struct MATRIX_NUMBER {
    char szText[16];
};

int FormatMatrixNumber(int nSign, int nSize, MATRIX_NUMBER *pNumber)
{
    if (nSign == 0) {
        pNumber->szText[0] = '0';
        pNumber->szText[1] = '\0';
        return 1;
    }
    int cch = std::snprintf(pNumber->szText, sizeof(pNumber->szText), "%s%d.%02d",
                            nSign < 0 ? "-" : "", nSize / 100, nSize % 100);
    return cch > 0 && static_cast<size_t>(cch) < sizeof(pNumber->szText);
}

// The content stream of page n: the graphics state saved, the image's unit
// square mapped onto the whole page as the orientation asks, the image
// painted, the state restored.
int FormatPageContents(const PDFPAGE_INFO *pPage, PDF_TEXT *pText)
{
    int w = 0, h = 0;
    if (!GetPageDimensions(pPage, &w, &h))
        return 0;
    int32_t n = GetPageCount();

    const std::array<int8_t, 6> &anSigns = ORIENTATION_MATRICES[pPage->dwOrientation - 1];
    std::array<MATRIX_NUMBER, 6> matrix{};
    for (size_t i = 0; i < matrix.size(); i++)
        if (!FormatMatrixNumber(anSigns[i], i % 2 == 0 ? w : h, &matrix[i]))
            return 0;

    // The stream's data first, then the object around it.
    PDF_TEXT data;
    if (!FormatPdfText(&data, "\tq\r\n\t%s %s %s %s %s %s cm\r\n\t/Im%d Do\r\n\tQ",
                       matrix[0].szText, matrix[1].szText, matrix[2].szText, matrix[3].szText,
                       matrix[4].szText, matrix[5].szText, n))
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
