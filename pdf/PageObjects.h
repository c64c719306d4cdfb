// PageObjects.h - the three objects of a page: its image object (3n), its
// content stream (3n+1) and its page object (3n+2), n being the page count
// when they are written.
#pragma once

#include <cstdint>

#include "api/PageList.h"
#include "pdf/ImageCopy.h"
#include "pdf/PdfText.h"
#include "platform/FileApi.h"

// The page's size along one dimension in hundredths of a point: pixels * 100
// / resolution, cut to whole hundredths of an inch, times 72.  0 when it
// cannot be printed: a resolution of 0, pixels * 100 beyond 32 bits, a size
// of 0 (less than a hundredth of an inch), or a size beyond 2,147,483,647.
int GetPageSize(uint32_t dwPixels, uint32_t dwResolution, uint32_t *pdwSize);

// Writes the image object for the file type (IMGFILE_TYPE_JPEG or
// IMGFILE_TYPE_TIFF), recording its offset first.  1 on success, else 0.
int WriteImageObject(HANDLE hPdfFile, HANDLE hImageFile, uint32_t dwFileType, PDFPAGE_INFO *pPage);
int WriteJpegImageObject(HANDLE hPdfFile, HANDLE hImageFile, PDFPAGE_INFO *pPage);
// The page's objects go through the output buffer (PdfText.h): a page of
// a small image is one write, made when the page call ends.  The image
// object asks the file for its offset; the two after it take theirs from
// the count of bytes appended.
int WritePageContents(HANDLE hPdfFile, PDFPAGE_INFO *pPage);
int WritePageObject(HANDLE hPdfFile, PDFPAGE_INFO *pPage);

// Writes an image object whose opening text, up to "stream\r\n", is
// *pOpening, with dwLength bytes of the image file from dwOffset as its data
// (bit-reversed when bMsbFirst is 0; from *pHeld when it holds them, see
// CopyImageData), then the stream's end.  Before writing
// anything it makes sure that the whole page, and after it the frame of the
// close, still begin below byte 2^31; if not, the page is refused with 0
// and nothing is written.
int WriteImageStream(HANDLE hPdfFile, HANDLE hImageFile, const PDFPAGE_INFO *pPage,
                     const PDF_TEXT *pOpening, uint32_t dwOffset, uint32_t dwLength, int bMsbFirst,
                     IMAGE_BYTES *pHeld = nullptr);
