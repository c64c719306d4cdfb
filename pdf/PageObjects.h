// PageObjects.h - the three objects of a page: its image object (3n), its
// content stream (3n+1) and its page object (3n+2), n being the page count
// when they are written.
#pragma once

#include <cstdint>

#include "api/PageList.h"
#include "pdf/ImageCopy.h"
#include "pdf/PageSize.h"
#include "pdf/PdfText.h"
#include "platform/FileApi.h"

// Writes the image object for the kind that dwFileType names (api/
// ImageKind.h), recording its offset first.  1 on success, else 0.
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
// CopyImageData), then the stream's end: BeginImageStream, one
// CopyImageData and EndImageStream.
int WriteImageStream(HANDLE hPdfFile, HANDLE hImageFile, const PDFPAGE_INFO *pPage,
                     const PDF_TEXT *pOpening, uint32_t dwOffset, uint32_t dwLength, int bMsbFirst,
                     IMAGE_BYTES *pHeld = nullptr);

// The two ends of an image object whose data the caller writes in between,
// qwDataLength bytes in all (its /Length), for data that comes in more than
// one range of the file or with bytes of the library's own after it.
// BeginImageStream first makes sure that the whole page, and after it the
// frame of the close, still begin below byte 2^31, and that the page's
// content stream and page object can be formatted (its size is printable);
// if not, the page is refused with 0 and nothing is written.  Then it
// writes the opening text, cchOpening bytes at pchOpening (it may be longer
// than a PDF_TEXT holds: a palette, say).  EndImageStream writes
// "\r\nendstream\r\nendobj\r\n".
int BeginImageStream(HANDLE hPdfFile, const PDFPAGE_INFO *pPage, const char *pchOpening,
                     uint32_t cchOpening, uint64_t qwDataLength);
int EndImageStream(HANDLE hPdfFile);
