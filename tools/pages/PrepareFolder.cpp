// PrepareFolder.cpp - the run's folder of prepared pages.
//
// Local functions: none.
#include "tools/pages/PrepareFolder.h"

#include <cstdint>

#include "tools/output/Cleanup.h"
#include "tools/platform/HostFile.h"

namespace {

// Empty means no folder has been made yet; ListPreparedFile builds its paths on this without
// checking.
std::string g_prepareFolder;
// Not reset between pages or files, so names don't repeat: page-1.png may be followed by
// page-2.tif.
uint64_t g_cPrepared = 0;

} // namespace

int EnsurePrepareFolder(std::string *pProblem)
{
    if (!g_prepareFolder.empty())
        return 1;
    if (!MakePrivateTempFolder(&g_prepareFolder, pProblem)) {
        // Whatever a failed attempt left here would pass for a made folder on the next call.
        g_prepareFolder.clear();
        return 0;
    }
    return 1;
}

int ListPreparedFile(const char *pszExtension, std::string *pPath, std::string *pProblem)
{
    *pPath = g_prepareFolder + "/page-" + std::to_string(++g_cPrepared) + pszExtension;
    // Keeps an interruption from arriving while the cleanup list is being changed.
    HostHoldInterrupts();
    int bListed = AddCleanupPath(*pPath, false);
    HostReleaseInterrupts();
    if (!bListed)
        *pProblem = "the page could not be prepared: too many temporary files";
    return bListed;
}

std::string DescribeFolderTrouble(int nFileError, bool bNotCreated)
{
    switch (ClassifyHostError(nFileError)) {
    case HOST_ERROR_DEVICE_FULL:
        return "the device is full";
    case HOST_ERROR_QUOTA:
        return "the disk quota is used up";
    case HOST_ERROR_TOO_LARGE:
        return "a prepared page would grow past the file-size limit";
    default:
        // With any other error, a file that was created but failed later yields "", which callers
        // take as the page's own failure.
        return bNotCreated ? "no prepared page can be made there: " + DescribeHostError(nFileError) : "";
    }
}
