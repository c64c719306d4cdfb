// TiffPages.cpp - a TIFF file's pages into the document, one at a time.
//
// Local functions: TryAsIs, ReopenPage, AddPreparedPage, DescribeChainEnd.
#include "tools/pages/TiffPages.h"

#include "OrvImgPDF.h"
#include "tools/decide/PageCheck.h"
#include "tools/output/Cleanup.h"
#include "tools/pages/PrepareFolder.h"
#include "tools/platform/HostFile.h"
#include "tools/platform/QuotedName.h"
#include "tools/prepare/TiffPrepare.h"

namespace {

enum TRY_RESULT {
    TRY_ADDED,
    TRY_REFUSED, // the library does not take the file as it is
    TRY_HELD,    // another program held it for all the time there was
};

// The one page of the file, as it is, from its own path.  An image that
// another program takes between the wait for it and this call is waited for
// again, as every page call does (AddPage); TRY_HELD with *pProblem when it
// is still held once the time is up.
TRY_RESULT TryAsIs(TIFF_PAGES *pPages, const IMGFILE_INFO &info, IMAGE_WAIT *pWait, std::string *pProblem)
{
    // On Windows the library opens the image for itself alone.
    CloseSource(pPages->pSource);
    while (!OrvImgPdfFileWrite(pPages->path.c_str(), &info)) {
        if (HostProbeLock(pPages->path.c_str()) != HOST_LOCK_HELD)
            return TRY_REFUSED;
        if (!WaitForImage(pPages->path, pWait, pProblem))
            return TRY_HELD;
    }
    return TRY_ADDED;
}

// Reads the file's first page again after a try as it is.  0 with
// *pProblem when the file cannot be read again, or no longer gives a page
// that can be prepared.
int ReopenPage(TIFF_PAGES *pPages, TIFF_PAGE *pPage, std::string *pProblem)
{
    if (!OpenFileSource(pPages->path.c_str(), pPages->pSource, pProblem) ||
        !OpenTiffFile(pPages->pSource, &pPages->file, pProblem))
        return 0;
    if (!ReadTiffPage(&pPages->file, pPage)) {
        *pProblem = "the file changed while it was read";
        return 0;
    }
    if (pPage->method == TIFF_PAGE_REFUSED) {
        *pProblem = pPage->reason;
        return 0;
    }
    return 1;
}

// The page written as a file the library takes, added, and removed.
void AddPreparedPage(TIFF_PAGES *pPages, const TIFF_PAGE &page, const IMGFILE_INFO &info, const OUTPUT &output,
                     size_t nPage, IMAGE_WAIT *pWait, TIFF_PAGE_REPORT *pReport)
{
    // A temporary folder that fails fails every page after this one too:
    // said once, and the run stops, as it does when the output is full.
    std::string pageName = NameTiffPage(pPages->path, pReport->nFilePage);
    const std::string STOP = pageName + " could not be prepared, and no further image was tried";
    if (!EnsurePrepareFolder(&pReport->problem)) {
        pReport->problem += "; " + STOP;
        pReport->outcome = PAGE_NO_ROOM;
        return;
    }
    std::string prepared;
    if (!ListPreparedFile(".tif", &prepared, &pReport->problem))
        return;

    PREPARED_PAGE result;
    if (PrepareTiffPage(&pPages->file, page, info.dwXResolution, info.dwYResolution, prepared.c_str(), &result)) {
        pReport->method = result.method == PREPARED_JOINED ? PAGE_JOINED : PAGE_REENCODED;
        // The library opens the file by a path that leads into the folder
        // the host holds, whatever has become of the folder's name.
        pReport->outcome =
            AddPage(HostGetHeldPath(prepared), pageName, info, output, nPage, pWait, &pReport->problem);
    } else if (std::string trouble = DescribeFolderTrouble(result.nFileError, result.bNotCreated); !trouble.empty()) {
        pReport->problem = QuoteName(HostGetTempFolder()) + ": " + trouble + "; " + STOP;
        pReport->outcome = PAGE_NO_ROOM;
    } else {
        pReport->problem = result.reason;
    }
    // One that cannot be removed now stays listed, for the end of the run.
    RemoveCleanupPath(prepared);
}

// Why the file's chain of pages ends at this page, which is none.
std::string DescribeChainEnd(const TIFF_PAGE &page)
{
    if (page.chainEnd == TIFF_CHAIN_LOOPS)
        return "after page " + std::to_string(page.iPage) + " its chain of pages leads back to an earlier "
               "page: the file is damaged, and any pages after page " + std::to_string(page.iPage) +
               " cannot be read";
    return "only its first " + std::to_string(TIFF_MAX_PAGES) + " pages were read: a file of more pages "
           "cannot be added whole (split it into files of fewer pages)";
}

} // namespace

int OpenTiffPages(const std::string &path, BYTE_SOURCE *pSource, TIFF_PAGES *pPages, std::string *pProblem)
{
    pPages->path = path;
    pPages->pSource = pSource;
    return OpenTiffFile(pSource, &pPages->file, pProblem);
}

int AddNextTiffPage(TIFF_PAGES *pPages, uint32_t dwXDpi, uint32_t dwYDpi, bool bStoredOrientation,
                    const OUTPUT &output, size_t nPage, IMAGE_WAIT *pWait, TIFF_PAGE_REPORT *pReport)
{
    TIFF_PAGE page;
    if (!ReadTiffPage(&pPages->file, &page))
        return 0;
    *pReport = TIFF_PAGE_REPORT{page.iPage + 1, PAGE_REFUSED, PAGE_AS_IS, 1, "", ""};
    if (page.chainEnd != TIFF_CHAIN_GOES_ON) {
        pReport->outcome = PAGE_UNREAD;
        pReport->problem = DescribeChainEnd(page);
        return 1;
    }
    if (page.method == TIFF_PAGE_REFUSED) {
        pReport->problem = page.reason;
        return 1;
    }

    // The page's size at its own resolution, --dpi's, or the default.
    IMAGE_HEADER header{};
    header.kind = IMAGE_TIFF;
    header.dwWidth = page.dwWidth;
    header.dwHeight = page.dwLength;
    header.dwXDensity = page.dwXDpi;
    header.dwYDensity = page.dwYDpi;
    header.orientation = page.orientation;
    PAGE_PLAN plan;
    if (!PlanPage(header, dwXDpi, dwYDpi, bStoredOrientation, &plan, &pReport->problem))
        return 1;
    pReport->wOrientation = plan.wOrientation;
    pReport->note = plan.note;

    if (page.bTryAsIs) {
        TRY_RESULT tried = TryAsIs(pPages, plan.info, pWait, &pReport->problem);
        if (tried != TRY_REFUSED) {
            pReport->outcome = tried == TRY_ADDED ? PAGE_ADDED : PAGE_REFUSED;
            return 1;
        }
        if (!ReopenPage(pPages, &page, &pReport->problem))
            return 1;
    }
    AddPreparedPage(pPages, page, plan.info, output, nPage, pWait, pReport);
    return 1;
}

std::string NameTiffPage(const std::string &path, uint32_t nFilePage)
{
    return QuoteName(path) + " page " + std::to_string(nFilePage);
}
