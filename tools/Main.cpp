// Main.cpp - orvimgpdf, the command-line host of the library: makes a PDF
// of the pages of the image files, in the order given.
//
// It uses the library as any host does, through its three exported calls.
// Everything the library leaves to its host is done in the rooms of tools/,
// a folder for each stage, used here in this order: the command line read
// (cli/) and the output opened under a temporary name (output/); then for
// each image, wait for it (pages/ImageWait) and open it and read its
// headers (input/), decide whether and how it can be a page (decide/),
// check a TIFF page's coded data, or prepare a TIFF page or a PNG image as
// a file the library takes where it cannot take the page as it is
// (prepare/, through pages/TiffPages and pages/PngPages), and add the page
// (pages/); then the document is closed and published (output/).  Beneath
// them lie the codecs (codec/), reading by position (io/) and the system
// calls (platform/).  What the library reports only as 0 comes back
// from them in words, and is printed here (cli/Messages).
//
// Messages name files as a shell would read them back (QuoteName).
//
// Local functions: ReportOutcome, MakeJpegPage, MakePngPage, MakeTiffPages,
// MakeImagePages, DescribeShortfall, FinishOutput, RunHost.
#include <cstdio>
#include <string>
#include <vector>

#include "OrvImgPDF.h"
#include "tools/cli/Messages.h"
#include "tools/cli/Options.h"
#include "tools/decide/PageCheck.h"
#include "tools/input/ImageFile.h"
#include "tools/input/JpegEnd.h"
#include "tools/output/Cleanup.h"
#include "tools/output/Output.h"
#include "tools/pages/ImageWait.h"
#include "tools/pages/PageAdd.h"
#include "tools/pages/PngPages.h"
#include "tools/pages/TiffPages.h"
#include "tools/platform/HostFile.h"
#include "tools/platform/QuotedName.h"

namespace {

constexpr int EXIT_ALL_PAGES = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_SIGNAL_BASE = 128;

// Shorter waits for an image are the usual turn-taking of programs that
// share it, not worth a line.
constexpr uint64_t MIN_WAIT_TO_NOTE_MS = 100;

// Bytes the close writes for a document of cPages pages: the page tree's
// entries, the catalog, a 20-byte cross-reference entry per object, the
// trailer.  A rough figure, to tell whether it had room.
uint64_t GetCloseSize(size_t cPages)
{
    return 512 + 32 * uint64_t{cPages} + 20 * (3 * uint64_t{cPages} + 3);
}

// The one message line of a page that did not go in; pageName as messages
// show it.
void ReportOutcome(PAGE_OUTCOME outcome, const std::string &pageName, const std::string &problem)
{
    if (outcome == PAGE_NO_ROOM)
        ReportError(problem);
    else if (outcome == PAGE_REFUSED)
        ReportError(pageName + ": " + problem);
}

// A JPEG file made the next page: read → decide → add.
PAGE_OUTCOME MakeJpegPage(const std::string &imagePath, IMAGE_FILE *pImage, const OPTIONS &options,
                          const OUTPUT &output, IMAGE_WAIT *pWait, PAGE_TALLY *pTally)
{
    IMAGE_HEADER header{};
    PAGE_PLAN plan{};
    std::string problem, pageName = QuoteName(imagePath);
    PAGE_OUTCOME outcome = PAGE_REFUSED;
    size_t nPage = CountAddedPages(*pTally) + 1;
    pTally->cTried++;
    // Headers that read well say nothing of image data cut short: the walk
    // to the end marker does.
    if (ReadJpegFileHeader(pImage, &header, &problem) &&
        PlanPage(header, options.dwXDpi, options.dwYDpi, options.bStoredOrientation, &plan, &problem) &&
        FindJpegEnd(&pImage->source, &problem)) {
        // On Windows the library opens the image for itself alone.
        CloseSource(&pImage->source);
        outcome = AddPage(imagePath, pageName, plan.info, pImage->source.cbSize, output, nPage, pWait, &problem);
    }
    if (outcome == PAGE_ADDED) {
        pTally->acAdded[PAGE_AS_IS]++;
        if (!plan.note.empty())
            ReportNote(pageName + ": " + plan.note);
        ReportPageMethod(pageName, GetOutputName(output), nPage, PAGE_AS_IS, plan.wOrientation);
    }
    ReportOutcome(outcome, pageName, problem);
    return outcome;
}

// A PNG image made the next page: read → decide → (prepare →) add.
PAGE_OUTCOME MakePngPage(const std::string &imagePath, IMAGE_FILE *pImage, const OPTIONS &options,
                         const OUTPUT &output, IMAGE_WAIT *pWait, PAGE_TALLY *pTally)
{
    std::string pageName = QuoteName(imagePath);
    size_t nPage = CountAddedPages(*pTally) + 1;
    pTally->cTried++;
    PNG_PAGE_REPORT report;
    AddPngPage(imagePath, &pImage->source, options.dwXDpi, options.dwYDpi, options.bStoredOrientation, output, nPage,
               pWait, &report);
    if (report.outcome == PAGE_ADDED) {
        pTally->acAdded[report.method]++;
        if (!report.note.empty())
            ReportNote(pageName + ": " + report.note);
        ReportPageMethod(pageName, GetOutputName(output), nPage, report.method, report.wOrientation);
    }
    ReportOutcome(report.outcome, pageName, report.problem);
    return report.outcome;
}

// Each page of a TIFF file made the next page; PAGE_NO_ROOM when the output
// took no more, PAGE_SIGNALLED when an interruption was noted (Windows).
PAGE_OUTCOME MakeTiffPages(const std::string &imagePath, IMAGE_FILE *pImage, const OPTIONS &options,
                           const OUTPUT &output, IMAGE_WAIT *pWait, PAGE_TALLY *pTally, int *pnSignal)
{
    TIFF_PAGES pages;
    std::string problem;
    if (!OpenTiffPages(imagePath, &pImage->source, &pages, &problem)) {
        pTally->cTried++;
        ReportError(QuoteName(imagePath) + ": " + problem);
        return PAGE_REFUSED;
    }
    const TIFF_PAGE_OPTIONS pageOptions = {
        {options.dwXDpi, options.dwYDpi, options.bStoredOrientation, options.bCompact}, options.bKeepDamaged};
    TIFF_PAGE_REPORT report;
    PAGE_OUTCOME last = PAGE_ADDED;
    for (;;) {
        size_t nPage = CountAddedPages(*pTally) + 1;
        if (!AddNextTiffPage(&pages, pageOptions, output, nPage, pWait, &report))
            break;
        // No page, but where the file's pages end for the host.
        if (report.outcome == PAGE_UNREAD) {
            pTally->cFilesCut++;
            ReportError(QuoteName(imagePath) + ": " + report.problem);
            break;
        }
        pTally->cTried++;
        std::string pageName = NameTiffPage(imagePath, report.nFilePage);
        if (report.outcome == PAGE_ADDED) {
            pTally->acAdded[report.method]++;
            if (!report.note.empty())
                ReportNote(pageName + ": " + report.note);
            if (!report.warning.empty())
                ReportNote(pageName + ": " + report.warning);
            ReportPageMethod(pageName, GetOutputName(output), nPage, report.method, report.wOrientation);
        } else {
            last = PAGE_REFUSED;
        }
        ReportOutcome(report.outcome, pageName, report.problem);
        if (report.outcome == PAGE_NO_ROOM)
            return PAGE_NO_ROOM;
        if ((*pnSignal = HostTakeInterrupt()) != 0)
            return PAGE_SIGNALLED;
    }
    return last;
}

// The pages of one image file; the outcome of its last page.
PAGE_OUTCOME MakeImagePages(const std::string &imagePath, const OPTIONS &options, const OUTPUT &output,
                            PAGE_TALLY *pTally, int *pnSignal)
{
    IMAGE_WAIT wait{options.dwWaitSeconds, 0};
    IMAGE_FILE image;
    std::string problem;
    PAGE_OUTCOME outcome = PAGE_REFUSED;
    if (!WaitForImage(imagePath, &wait, &problem) || !OpenImageFile(imagePath, &image, &problem)) {
        pTally->cTried++;
        ReportError(QuoteName(imagePath) + ": " + problem);
    } else if (image.kind == IMAGE_JPEG) {
        outcome = MakeJpegPage(imagePath, &image, options, output, &wait, pTally);
    } else if (image.kind == IMAGE_PNG) {
        outcome = MakePngPage(imagePath, &image, options, output, &wait, pTally);
    } else {
        outcome = MakeTiffPages(imagePath, &image, options, output, &wait, pTally, pnSignal);
    }
    if (outcome == PAGE_ADDED && wait.msWaited >= MIN_WAIT_TO_NOTE_MS)
        ReportNote(DescribeWait(imagePath, wait));
    return outcome;
}

// What the summary adds when not every page went in: "2 of 8 pages could
// not be added", "1 file was not read to its end", or both.
std::string DescribeShortfall(const PAGE_TALLY &tally)
{
    std::string text;
    size_t cPages = CountAddedPages(tally);
    if (cPages < tally.cTried)
        text = std::to_string(tally.cTried - cPages) + " of " + std::to_string(tally.cTried) +
               " pages could not be added";
    if (tally.cFilesCut != 0)
        text += (text.empty() ? "" : ", and ") + std::to_string(tally.cFilesCut) +
                (tally.cFilesCut == 1 ? " file was" : " files were") + " not read to its end";
    return text;
}

// The close, and the document published under its name: the exit status.
int FinishOutput(const OUTPUT &output, const PAGE_TALLY &tally, bool bQuiet)
{
    std::string name = GetOutputName(output);
    size_t cPages = CountAddedPages(tally);
    // With no page, the close leaves the header line alone, which is no PDF.
    int bClosed = OrvImgPdfClose();
    if (cPages == 0) {
        DiscardOutput(output);
        ReportError(name + ": not made: none of the pages could be added");
        return EXIT_FAILED;
    }
    if (!bClosed) {
        std::string noRoom = ExplainNoRoom(output, GetCloseSize(cPages));
        DiscardOutput(output);
        ReportError(name + ": not made: " +
                    (noRoom.empty() ? "a write failed while completing it" : noRoom + ", so it could not be completed"));
        return EXIT_FAILED;
    }
    std::string problem;
    if (!PublishOutput(output, &problem)) {
        ReportError(problem);
        return EXIT_FAILED;
    }

    std::string pages = DescribePageTally(tally);
    std::string shortfall = DescribeShortfall(tally);
    if (!shortfall.empty()) {
        ReportError(name + " holds " + pages + "; " + shortfall);
        return EXIT_FAILED;
    }
    if (!bQuiet && !output.bToStdout)
        std::printf("%s: %s\n", name.c_str(), pages.c_str());
    return EXIT_ALL_PAGES;
}

int RunHost(int argc, char **argv, uint32_t fClosedStreams)
{
    OPTIONS options{};
    std::string problem;
    if (!ParseOptions(argc, argv, &options, &problem)) {
        std::fprintf(stderr, "orvimgpdf: %s\nTry 'orvimgpdf --help' for more.\n", problem.c_str());
        return EXIT_USAGE;
    }
    if (options.bHelp) {
        std::fputs(GetUsageText().c_str(), stdout);
        return EXIT_ALL_PAGES;
    }
    if (options.bVersion) {
        std::puts(ORVIMGPDF_VERSION);
        return EXIT_ALL_PAGES;
    }

    size_t cImages = options.imagePaths.size();
    SetUpMessages(options.bQuiet, options.bVerbose, cImages);
    InstallCleanup();
    if (options.bToStdout && (fClosedStreams & 2) != 0) {
        ReportError("standard output is closed, so the PDF has nowhere to go: give -o FILE");
        return EXIT_FAILED;
    }
    OUTPUT output{};
    if (!CheckOutput(options.outputPath, options.bToStdout, options.imagePaths, &problem) ||
        !OpenOutput(options.outputPath, options.bToStdout, &output, &problem)) {
        ReportError(problem);
        return EXIT_FAILED;
    }

    PAGE_TALLY tally{};
    for (size_t i = 0; i < cImages; i++) {
        // Only noted on Windows, where the handler cannot remove a file the
        // library holds open.
        int nSignal = HostTakeInterrupt();
        PAGE_OUTCOME outcome =
            nSignal != 0 ? PAGE_SIGNALLED : MakeImagePages(options.imagePaths[i], options, output, &tally, &nSignal);
        if (outcome == PAGE_SIGNALLED) {
            OrvImgPdfClose();
            DiscardOutput(output);
            return EXIT_SIGNAL_BASE + nSignal;
        }
        ShowProgress(i + 1, cImages);
        if (outcome == PAGE_NO_ROOM)
            break;
    }
    return FinishOutput(output, tally, options.bQuiet);
}

} // namespace

int main(int argc, char **argv)
{
    // Before anything is opened: a file the run makes must not take the
    // place of a closed standard stream, where messages would go into it.
    uint32_t fClosedStreams = 0;
    if (!HostOpenStandardStreams(&fClosedStreams))
        return EXIT_FAILED;
    // One way out: whatever the run made and did not publish goes; what
    // cannot go is named, and the run has failed.
    int nStatus = RunHost(argc, argv, fClosedStreams);
    std::vector<std::string> left = RemoveCleanupPaths();
    for (const std::string &message : left)
        ReportError(message);
    return left.empty() ? nStatus : EXIT_FAILED;
}
