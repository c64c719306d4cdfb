// TiffPages.cpp - a TIFF file's pages into the document, one at a time.
//
// Local functions: EnsurePrepareFolder, TryAsIs, ReopenPage, AddPreparedPage.
#include "tools/pages/TiffPages.h"

#include "OrvImgPDF.h"
#include "tools/decide/PageCheck.h"
#include "tools/output/Cleanup.h"
#include "tools/platform/HostFile.h"
#include "tools/prepare/TiffPrepare.h"

namespace {

// The private folder for prepared pages, made at the first one; it stays
// on the cleanup list until the run ends.
std::string g_prepareFolder;
uint64_t g_cPrepared = 0;

int EnsurePrepareFolder(std::string *pProblem)
{
    if (!g_prepareFolder.empty())
        return 1;
    std::string problem;
    if (!MakePrivateTempFolder(&g_prepareFolder, &problem)) {
        g_prepareFolder.clear();
        *pProblem = "the page could not be prepared: " + problem;
        return 0;
    }
    return 1;
}

// The one page of the file, as it is, from its own path.  1 when the
// library took it.
int TryAsIs(TIFF_PAGES *pPages, const IMGFILE_INFO &info)
{
    // On Windows the library opens the image for itself alone.
    CloseSource(pPages->pSource);
    return OrvImgPdfFileWrite(pPages->path.c_str(), &info);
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
    if (!EnsurePrepareFolder(&pReport->problem))
        return;
    std::string prepared = g_prepareFolder + "/page-" + std::to_string(++g_cPrepared) + ".tif";
    // Listed before it exists: an interruption while it is written then
    // removes it too, and removing a path not made yet is harmless.
    HostHoldInterrupts();
    int bListed = AddCleanupPath(prepared, false);
    HostReleaseInterrupts();
    if (!bListed) {
        pReport->problem = "the page could not be prepared: too many temporary files";
        return;
    }

    PREPARED_PAGE result;
    if (PrepareTiffPage(&pPages->file, page, info.dwXResolution, info.dwYResolution, prepared.c_str(), &result)) {
        pReport->method = result.method == PREPARED_JOINED ? PAGE_JOINED : PAGE_REENCODED;
        pReport->outcome = AddPage(prepared, NameTiffPage(pPages->path, pReport->nFilePage), info, output, nPage,
                                   pWait, &pReport->problem);
        (void)HostRemoveFile(prepared.c_str());
    } else {
        pReport->problem = result.reason;
    }
    DropCleanupPath(prepared);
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
        if (TryAsIs(pPages, plan.info)) {
            pReport->outcome = PAGE_ADDED;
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
    return path + " page " + std::to_string(nFilePage);
}
