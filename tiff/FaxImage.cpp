// FaxImage.cpp - the image object of a fax TIFF page.
//
// The dictionary is fixed but for the page's numbers.  Two of its features
// are deliberate:
//  - /BlackIs1 true stands in the image dictionary, where readers ignore it:
//    the decoder keeps its default, 0 for black and 1 for white, which the
//    /Decode [0 1] gray image shows black on white as the fax was sent.
//    Inside /DecodeParms the key would invert every page;
//  - no /EncodedByteAlign, even for T4Options 0: the G3 1-D data that fax
//    TIFF writers produce renders right in every reader without it, and is
//    garbled by several with it.
#include "tiff/FaxImage.h"

#include <array>

#include "pdf/PageObjects.h"
#include "platform/Memory.h"
#include "tiff/TiffG3.h"

int WriteFaxImageObject(HANDLE hPdfFile, HANDLE hImageFile, PDFPAGE_INFO *pPage)
{
    MemPtr<TIFFG3_INFO> pTiffInfo = MemNew<TIFFG3_INFO>();
    if (!pTiffInfo)
        return 0;
    // The inspection's window stays with the object: when it holds the
    // whole strip, the copy takes the strip from it instead of reading the
    // file again.  A file that fits the window (a small single-page fax)
    // comes in one read; a larger one that fits a copy block gets a window
    // of its size from the heap, so that it too is read once, directory
    // and strip; a file larger still is inspected through the small window
    // and its strip copied in blocks.  The window is a byte larger than the
    // file, so that the read that fills it also finds the end.
    std::array<uint8_t, TIFF_WINDOW_SIZE> abWindow;
    uint8_t *pbWindow = abWindow.data();
    uint32_t cbWindow = TIFF_WINDOW_SIZE;
    MemPtr<uint8_t> pWholeFile;
    uint64_t qwSize = 0;
    if (!FileGetSize(hImageFile, &qwSize))
        return 0;
    if (qwSize >= TIFF_WINDOW_SIZE && qwSize < COPY_BLOCK_SIZE) {
        cbWindow = static_cast<uint32_t>(qwSize) + 1;
        pWholeFile.reset(static_cast<uint8_t *>(MemAlloc(cbWindow)));
        if (!pWholeFile)
            return 0;
        pbWindow = pWholeFile.get();
    }
    FILE_WINDOW window;
    InitFileWindow(&window, hImageFile, pbWindow, cbWindow);
    if (!ScanTiffG3Window(&window, pTiffInfo.get()))
        return 0;

    // /Length is printed as a signed 32-bit number, and the copy cannot
    // reach a strip beyond byte 2^31: refuse both before writing anything.
    if (pTiffInfo->dwStripByteCount > MAX_PDF_OFFSET || pTiffInfo->dwStripOffset > MAX_PDF_OFFSET)
        return 0;

    PDF_TEXT opening;
    if (!FormatPdfText(&opening,
                       "%d 0 obj\r\n<<\r\n  /Type /XObject\r\n  /Subtype /Image\r\n  /Filter "
                       "/CCITTFaxDecode\r\n  /Width %d\r\n  /Height %d\r\n  /Length %d\r\n  "
                       "/BitsPerComponent 1\r\n  /ColorSpace /DeviceGray\r\n  /Decode [0 1]\r\n  "
                       "/BlackIs1 true\r\n  /DecodeParms\r\n  <<\r\n    /K 0\r\n    /Columns "
                       "%d\r\n  >>\r\n>>\r\nstream\r\n",
                       3 * GetPageCount(), static_cast<int>(pPage->dwWidth),
                       static_cast<int>(pPage->dwHeight),
                       static_cast<int>(pTiffInfo->dwStripByteCount),
                       static_cast<int>(pPage->dwWidth)))
        return 0;
    IMAGE_BYTES held = {pbWindow, window.dwBufferPos, window.cbBuffer, cbWindow};
    return WriteImageStream(hPdfFile, hImageFile, pPage, &opening, pTiffInfo->dwStripOffset,
                            pTiffInfo->dwStripByteCount, static_cast<int>(pTiffInfo->bMsbFirst), &held);
}
