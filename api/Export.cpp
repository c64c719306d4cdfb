// Export.cpp - the three exported calls: open a document, add a page,
// close it.
//
// A page call either adds its page or returns 0 and leaves no page behind:
// its record is taken off the page list again, so the closed document
// refers only to complete pages (bytes a failed page already wrote stay in
// the file, unreferenced).  Everything a call can check without touching a
// file, it checks first.
//
// Every call runs under the library's lock (platform/LibraryLock.h), so
// calls from several threads run one after the other and see the document
// as the one before left it.
//
// Local functions: IsPageInfoValid.
#include "api/OrvImgPDF.h"

#include "api/DocState.h"
#include "api/ImageKind.h"
#include "api/PageList.h"
#include "pdf/DocFrame.h"
#include "pdf/PageObjects.h"
#include "pdf/PdfText.h"
#include "platform/LibraryLock.h"
#include "tiff/TiffPage.h"

namespace {

// The file type asks for what a page can be, and, for the kinds that take
// their numbers from the record alone, both dimensions give a printable
// page size (resolutions of at least 1, sizes in range).  A page turned a
// quarter has the same two sides, swapped, so the check holds for every
// orientation.  The kinds that read the file check their numbers once they
// have read it, before they write anything.
bool IsPageInfoValid(const IMGFILE_INFO *pImageInfo)
{
    IMAGE_REQUEST request{};
    if (!DecodeFileType(pImageInfo->dwFileType, &request))
        return false;
    if (IsSelfDescribedKind(request.dwKind))
        return true;
    uint32_t dwSize = 0;
    return GetPageSize(pImageInfo->dwWidth, pImageInfo->dwXResolution, &dwSize) &&
           GetPageSize(pImageInfo->dwHeight, pImageInfo->dwYResolution, &dwSize);
}

} // namespace

extern "C" ORVIMGPDF_API int ORVIMGPDF_CALL OrvImgPdfOpen(const char *pszPdfPath)
{
    ScopedLibraryLock lock;
    if (pszPdfPath == nullptr || pszPdfPath[0] == '\0')
        return 0;
    if (g_hPdfFile != INVALID_HANDLE_VALUE)
        return 0;

    ScopedFile pdfFile(FileCreateNew(pszPdfPath));
    if (!pdfFile.IsValid())
        return 0;
    // A file whose header line failed stays on disk as it is.
    StartPdfOutput(pdfFile.Get(), 0);
    if (!WritePdfHeader(pdfFile.Get()) || !FlushPdfBuffer(pdfFile.Get())) {
        EndPdfOutput();
        return 0;
    }

    g_hPdfFile = pdfFile.Release();
    g_PdfDocInfo = PDFDOC_INFO{};
    FreePageList();
    return 1;
}

extern "C" ORVIMGPDF_API int ORVIMGPDF_CALL OrvImgPdfFileWrite(const char *pszImagePath,
                                                               const IMGFILE_INFO *pImageInfo)
{
    ScopedLibraryLock lock;
    if (g_hPdfFile == INVALID_HANDLE_VALUE)
        return 0;
    if (pszImagePath == nullptr || pszImagePath[0] == '\0' || pImageInfo == nullptr ||
        !IsPageInfoValid(pImageInfo))
        return 0;

    ScopedFile imageFile(FileOpenRead(pszImagePath));
    if (!imageFile.IsValid())
        return 0;

    PDFPAGE_INFO *pPage = NewPageEntry(pImageInfo);
    if (pPage == nullptr)
        return 0;

    // What the page appended goes out now, also when it failed: its bytes
    // stay in the file, unreferenced.
    int nResult = WriteImageObject(g_hPdfFile, imageFile.Get(), pImageInfo->dwFileType, pPage) &&
                  WritePageContents(g_hPdfFile, pPage) && WritePageObject(g_hPdfFile, pPage);
    if (!FlushPdfBuffer(g_hPdfFile))
        nResult = 0;
    if (nResult)
        return 1;

    DropLastPageEntry(pPage);
    return 0;
}

extern "C" ORVIMGPDF_API int ORVIMGPDF_CALL OrvImgPdfClose(void)
{
    ScopedLibraryLock lock;
    ForgetTiffPages();
    if (g_hPdfFile == INVALID_HANDLE_VALUE) {
        FreePageList();
        return 0;
    }

    // Each closing section only if the one before was written; a document
    // without pages keeps its header line alone.
    int nResult = GetPageCount() > 0 && WritePageTree(g_hPdfFile, &g_PdfDocInfo) &&
                  WriteCatalog(g_hPdfFile, &g_PdfDocInfo) &&
                  WriteXrefTable(g_hPdfFile, &g_PdfDocInfo) &&
                  WriteTrailer(g_hPdfFile, &g_PdfDocInfo);
    if (!FlushPdfBuffer(g_hPdfFile))
        nResult = 0;

    EndPdfOutput();
    FileClose(g_hPdfFile);
    g_hPdfFile = INVALID_HANDLE_VALUE;
    FreePageList();
    return nResult ? 1 : 0;
}
