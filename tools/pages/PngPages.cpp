// PngPages.cpp - a PNG image's page, as it is or prepared.
//
// Local functions: AddPreparedPage.
#include "tools/pages/PngPages.h"

#include "tools/decide/PngPlan.h"
#include "tools/input/PngFile.h"
#include "tools/output/Cleanup.h"
#include "tools/pages/PrepareFolder.h"
#include "tools/platform/HostFile.h"
#include "tools/platform/QuotedName.h"
#include "tools/prepare/PngPrepare.h"

namespace {

// The page written as a new PNG in the private folder, added, and removed.
void AddPreparedPage(const std::string &path, BYTE_SOURCE *pSource, PNG_FILE *pFile, const PNG_PLAN &plan,
                     const OUTPUT &output, size_t nPage, IMAGE_WAIT *pWait, PNG_PAGE_REPORT *pReport)
{
    // A temporary folder that fails fails every page after this one too:
    // said once, and the run stops, as it does when the output is full.
    std::string pageName = QuoteName(path);
    const std::string STOP = pageName + " could not be prepared, and no further image was tried";
    if (!EnsurePrepareFolder(&pReport->problem)) {
        pReport->problem += "; " + STOP;
        pReport->outcome = PAGE_NO_ROOM;
        return;
    }
    std::string prepared;
    if (!ListPreparedFile(".png", &prepared, &pReport->problem))
        return;

    PNG_PREPARED result;
    if (PreparePngPage(pFile, plan, prepared.c_str(), &result)) {
        CloseSource(pSource);
        pReport->method = PAGE_WRITTEN_AGAIN;
        // The library opens the file by a path that leads into the folder
        // the host holds, whatever has become of the folder's name.
        pReport->outcome =
            AddPage(HostGetHeldPath(prepared), pageName, plan.page.info, result.cbFile, output, nPage, pWait,
                    &pReport->problem);
    } else if (std::string trouble = DescribeFolderTrouble(result.nFileError, result.bNotCreated); !trouble.empty()) {
        pReport->problem = QuoteName(HostGetTempFolder()) + ": " + trouble + "; " + STOP;
        pReport->outcome = PAGE_NO_ROOM;
    } else {
        pReport->problem = result.reason;
    }
    // One that cannot be removed now stays listed, for the end of the run.
    RemoveCleanupPath(prepared);
}

} // namespace

void AddPngPage(const std::string &path, BYTE_SOURCE *pSource, uint32_t dwXDpi, uint32_t dwYDpi,
                bool bStoredOrientation, const OUTPUT &output, size_t nPage, IMAGE_WAIT *pWait,
                PNG_PAGE_REPORT *pReport)
{
    *pReport = PNG_PAGE_REPORT{PAGE_REFUSED, PAGE_AS_IS, 1, "", ""};
    PNG_FILE file;
    PNG_PLAN plan{};
    if (!ReadPngFile(pSource, &file, &pReport->problem) ||
        !PlanPngPage(file, dwXDpi, dwYDpi, bStoredOrientation, &plan, &pReport->problem))
        return;
    pReport->wOrientation = plan.page.wOrientation;
    pReport->note = plan.page.note;
    if (plan.bPrepare) {
        AddPreparedPage(path, pSource, &file, plan, output, nPage, pWait, pReport);
        return;
    }
    uint64_t cbFile = pSource->cbSize;
    CloseSource(pSource);
    pReport->outcome =
        AddPage(path, QuoteName(path), plan.page.info, cbFile, output, nPage, pWait, &pReport->problem);
}
