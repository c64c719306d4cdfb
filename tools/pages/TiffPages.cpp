// TiffPages.cpp - a TIFF file's pages into the document, one at a time.
//
// Local functions: DescribeChainEnd, ReadAhead, FinishCheck, AddAsIs,
// AddPreparedPage.
#include "tools/pages/TiffPages.h"

#include "OrvImgPDF.h"
#include "tools/output/Cleanup.h"
#include "tools/pages/PageRefusal.h"
#include "tools/pages/PrepareFolder.h"
#include "tools/platform/HostFile.h"
#include "tools/platform/QuotedName.h"
#include "tools/prepare/TiffLossless.h"
#include "tools/prepare/TiffPrepare.h"

namespace {

// The end code the library appends to data without one: at most 10 bytes.
constexpr uint64_t END_CODE_SIZE = 16;

// Why the file's chain of pages ends at this page, which is none.
std::string DescribeChainEnd(const TIFF_PAGE &page)
{
    if (page.chainEnd == TIFF_CHAIN_LOOPS)
        return "after page " + std::to_string(page.iPage) + " its chain of pages leads back to an earlier "
               "page: the file is damaged, and any pages after page " + std::to_string(page.iPage) +
               " cannot be read";
    return "only its first " + std::to_string(TIFF_MAX_DIRECTORIES) + " pages were read: a file of more pages "
           "cannot be added whole (split it into files of fewer pages)";
}

// Reads pages ahead until cAhead are waiting or the chain ends: each one
// planned and, where it goes in as it is and threads check the pages,
// its strips copied and their check started.  A thread is started only
// where there is work beside it (another page waiting, or more to read):
// the one page of a single-page file, as most fax and scan files are, is
// checked in place, since a thread's start and join cost more than the
// check of a small page.
void ReadAhead(TIFF_PAGES *pPages, const TIFF_PAGE_OPTIONS &options)
{
    while (pPages->ahead.size() < pPages->cAhead) {
        std::unique_ptr<TIFF_AHEAD> pAhead;
        if (!pPages->spare.empty()) {
            pAhead = std::move(pPages->spare.back());
            pPages->spare.pop_back();
        } else {
            pAhead = std::make_unique<TIFF_AHEAD>();
        }
        TIFF_AHEAD &ahead = *pAhead;
        if (!ReadTiffPage(&pPages->file, &ahead.page)) {
            pPages->spare.push_back(std::move(pAhead));
            return;
        }
        ahead.bPlanned = PlanTiffPage(ahead.page, options.plan, &ahead.plan) != 0;
        ahead.bCopied = ahead.bThread = false;
        bool bOverlaps = !pPages->ahead.empty() || pPages->file.ibNextDirectory != 0;
        if (pPages->cAhead > 1 && bOverlaps && ahead.bPlanned && ahead.plan.route == TIFF_ROUTE_AS_IS &&
            ahead.plan.bCheckable)
            ahead.bCopied = LoadTiffCheck(&pPages->file, ahead.page, ahead.plan, &ahead.job) != 0;
        if (ahead.bCopied)
            ahead.bThread = HostStartThread(RunTiffCheck, &ahead.job, &ahead.hThread) != 0;
        pPages->ahead.push_back(std::move(pAhead));
    }
}

// The check of a page read ahead: waited for, or made now.
int FinishCheck(TIFF_PAGES *pPages, TIFF_AHEAD *pAhead, TIFF_CHECK_RESULT *pResult)
{
    if (pAhead->bThread) {
        HostJoinThread(pAhead->hThread);
        pAhead->bThread = false;
    } else if (pAhead->bCopied) {
        RunTiffCheck(&pAhead->job);
    } else {
        return CheckTiffPageData(&pPages->file, pAhead->page, pAhead->plan, &pPages->checker, pResult);
    }
    *pResult = pAhead->job.result;
    return pResult->bWhole ? 1 : 0;
}

// The page from the file itself, by its index.  On Windows the library
// opens the image for itself alone, so the host's own handle is closed
// for the call and the file opened again after it, for the pages that
// follow: it must then be the file it was.
void AddAsIs(TIFF_PAGES *pPages, const TIFF_PAGE &page, const TIFF_PLAN &plan, const OUTPUT &output, size_t nPage,
             IMAGE_WAIT *pWait, TIFF_PAGE_REPORT *pReport)
{
    bool bClose = HostImageOpensExclusively();
    uint64_t cbFile = pPages->pSource->cbSize;
    if (bClose)
        CloseSource(pPages->pSource);
    pReport->method = plan.bJoined ? PAGE_JOINED : PAGE_AS_IS;
    pReport->outcome = AddPage(pPages->path, NameTiffPage(pPages->path, pReport->nFilePage), plan.page.info,
                               page.chunks.cbData + END_CODE_SIZE, output, nPage, pWait, &pReport->problem);
    if (!bClose || (pPages->file.ibNextDirectory == 0 && pPages->ahead.empty()))
        return;
    std::string problem;
    if (!OpenFileSource(pPages->path.c_str(), pPages->pSource, &problem) || pPages->pSource->cbSize != cbFile) {
        // What was read ahead was read from the file as it was.
        pPages->file.ibNextDirectory = 0;
        pPages->ahead.clear();
        pPages->unreadRest = "the file changed while its pages were read: the pages after page " +
                             std::to_string(pReport->nFilePage) + " cannot be read";
    }
}

// The page written as a file the library takes, added, and removed.  0
// when its data turned out to be damaged and, as --keep-damaged asks, it is
// to go in as it is after all.
int AddPreparedPage(TIFF_PAGES *pPages, const TIFF_PAGE &page, const TIFF_PLAN &plan, bool bKeepDamaged,
                    const OUTPUT &output, size_t nPage, IMAGE_WAIT *pWait, TIFF_PAGE_REPORT *pReport)
{
    // A temporary folder that fails fails every page after this one too:
    // said once, and the run stops, as it does when the output is full.
    std::string pageName = NameTiffPage(pPages->path, pReport->nFilePage);
    const std::string STOP = pageName + " could not be prepared, and no further image was tried";
    if (!EnsurePrepareFolder(&pReport->problem)) {
        pReport->problem += "; " + STOP;
        pReport->outcome = PAGE_NO_ROOM;
        return 1;
    }
    std::string prepared;
    const char *pszExtension = plan.output == TIFF_OUTPUT_PNG ? ".png" : plan.output == TIFF_OUTPUT_JPEG ? ".jpg" : ".tif";
    if (!ListPreparedFile(pszExtension, &prepared, &pReport->problem))
        return 1;

    // The prepared page may take what the document can still hold.
    uint64_t cbUsed = GetOutputSize(output) + PAGE_OVERHEAD;
    uint64_t cbRoom = cbUsed < MAX_PDF_OFFSET ? MAX_PDF_OFFSET - cbUsed : 0;
    // A page the library takes as it is (coded again for --compact) keeps
    // its own data when that is damaged and is to be kept.
    bool bKeepHere = bKeepDamaged && !plan.bTakenAsIs;
    PREPARED_PAGE result;
    int nResult = 1;
    const bool bG4 = plan.output == TIFF_OUTPUT_G4;
    if (bG4 ? PrepareTiffPage(&pPages->file, page, plan, cbRoom, bKeepHere, prepared.c_str(), &result)
            : PrepareLosslessTiffPage(&pPages->file, page, plan, cbRoom, prepared.c_str(), &result)) {
        pReport->method = bG4                                ? PAGE_CODED_G4
                          : plan.output == TIFF_OUTPUT_JPEG ? PAGE_AS_JPEG
                                                            : PAGE_WRITTEN_AGAIN;
        if (result.bDamaged)
            pReport->warning = result.reason + "; it goes in as --keep-damaged asks, with the rows before the "
                               "damage and white rows from there on";
        // The library opens the file by a path that leads into the folder
        // the host holds, whatever has become of the folder's name.
        pReport->outcome = AddPage(HostGetHeldPath(prepared), pageName, plan.page.info, result.cbFile, output, nPage,
                                   pWait, &pReport->problem);
    } else if (std::string trouble = DescribeFolderTrouble(result.nFileError, result.bNotCreated); !trouble.empty()) {
        pReport->problem = QuoteName(HostGetTempFolder()) + ": " + trouble + "; " + STOP;
        pReport->outcome = PAGE_NO_ROOM;
    } else if (result.bDamaged && bKeepDamaged && plan.bTakenAsIs) {
        pReport->warning = result.reason + "; it goes in as it is, as --keep-damaged asks";
        nResult = 0;
    } else {
        pReport->problem = result.reason;
    }
    // One that cannot be removed now stays listed, for the end of the run.
    RemoveCleanupPath(prepared);
    return nResult;
}

} // namespace

TIFF_AHEAD::~TIFF_AHEAD()
{
    if (bThread)
        HostJoinThread(hThread);
}

int OpenTiffPages(const std::string &path, BYTE_SOURCE *pSource, TIFF_PAGES *pPages, std::string *pProblem)
{
    pPages->path = path;
    pPages->pSource = pSource;
    pPages->unreadRest.clear();
    pPages->ahead.clear();
    // The run's affinity does not change: asked once.
    static const uint32_t cProcessors = HostCountProcessors();
    pPages->cAhead = cProcessors < TIFF_MAX_AHEAD ? cProcessors : TIFF_MAX_AHEAD;
    return OpenTiffFile(pSource, &pPages->file, pProblem);
}

int AddNextTiffPage(TIFF_PAGES *pPages, const TIFF_PAGE_OPTIONS &options, const OUTPUT &output, size_t nPage,
                    IMAGE_WAIT *pWait, TIFF_PAGE_REPORT *pReport)
{
    if (pPages->ahead.empty() && !pPages->unreadRest.empty()) {
        *pReport = TIFF_PAGE_REPORT{pPages->file.cPages + 1, PAGE_UNREAD, PAGE_AS_IS, 1, "", "", pPages->unreadRest};
        pPages->unreadRest.clear();
        return 1;
    }
    ReadAhead(pPages, options);
    if (pPages->ahead.empty())
        return 0;
    std::unique_ptr<TIFF_AHEAD> pAhead = std::move(pPages->ahead.front());
    pPages->ahead.pop_front();
    // Kept for the next page read ahead, once this one is done with.
    struct SPARE {
        TIFF_PAGES *pPages;
        std::unique_ptr<TIFF_AHEAD> *ppAhead;
        ~SPARE() { pPages->spare.push_back(std::move(*ppAhead)); }
    } spare{pPages, &pAhead};
    const TIFF_PAGE &page = pAhead->page;
    const TIFF_PLAN &plan = pAhead->plan;
    *pReport = TIFF_PAGE_REPORT{page.iPage + 1, PAGE_REFUSED, PAGE_AS_IS, 1, "", "", ""};
    if (!pAhead->bPlanned) {
        pReport->outcome = PAGE_UNREAD;
        pReport->problem = DescribeChainEnd(page);
        return 1;
    }
    if (plan.route == TIFF_ROUTE_REFUSED) {
        pReport->problem = plan.reason;
        return 1;
    }
    pReport->wOrientation = plan.page.wOrientation;
    pReport->note = plan.page.note;

    if (plan.route == TIFF_ROUTE_PREPARE &&
        AddPreparedPage(pPages, page, plan, options.bKeepDamaged, output, nPage, pWait, pReport))
        return 1;
    if (plan.route == TIFF_ROUTE_AS_IS && plan.bCheckable) {
        // Every strip of fax data checked before the page call, which
        // copies them unchanged.  Data the check cannot take (rows wider
        // than it reads) is kept as damage is.
        TIFF_CHECK_RESULT check;
        if (!FinishCheck(pPages, pAhead.get(), &check)) {
            if (!(check.bDamaged || check.bUncheckable) || !options.bKeepDamaged) {
                pReport->problem = check.problem;
                return 1;
            }
            pReport->warning = check.problem + "; it goes in as it is, as --keep-damaged asks";
        }
    }
    // As it is: planned so, or prepared for --compact and found damaged.
    TIFF_PLAN asIs = plan;
    asIs.page.info.dwFileType |= IMGFILE_PAGE_INDEX(page.iPage);
    asIs.bJoined = page.image.cChunks > 1;
    AddAsIs(pPages, page, plan.route == TIFF_ROUTE_AS_IS ? plan : asIs, output, nPage, pWait, pReport);
    return 1;
}

std::string NameTiffPage(const std::string &path, uint32_t nFilePage)
{
    return QuoteName(path) + " page " + std::to_string(nFilePage);
}
