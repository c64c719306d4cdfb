// Main.cpp - orvimgpdf, the command-line host of the library: makes a PDF
// of one page per image file, in the order given.
//
// It uses the library as any host does, through its three exported calls.
// Everything the library leaves to its host is done by the host's own
// modules, in this order for each image: read its headers (ImageWait,
// ImageFile), decide whether and how it can be a page (PageCheck), add the
// page (PageAdd); then the document is closed and published (Output).  What
// the library reports only as 0 comes back from them in words, and is
// printed here (Messages).
//
// Local functions: MakePage, FinishOutput, RunHost.
#include <cstdio>
#include <string>

#include "OrvImgPDF.h"
#include "tools/Cleanup.h"
#include "tools/ImageFile.h"
#include "tools/ImageWait.h"
#include "tools/Messages.h"
#include "tools/Options.h"
#include "tools/Output.h"
#include "tools/PageAdd.h"
#include "tools/PageCheck.h"
#include "tools/platform/HostFile.h"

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

// One image made the next page: read → decide → add.  Its messages are
// printed here, one line each.
PAGE_OUTCOME MakePage(const std::string &imagePath, const OPTIONS &options, const OUTPUT &output, size_t nPage)
{
    IMAGE_WAIT wait{options.dwWaitSeconds, 0};
    IMAGE_HEADER header{};
    PAGE_PLAN plan{};
    std::string problem;
    PAGE_OUTCOME outcome = PAGE_REFUSED;
    if (WaitForImage(imagePath, &wait, &problem) && ReadImageFileHeader(imagePath, &header, &problem) &&
        PlanPage(header, options.dwXDpi, options.dwYDpi, &plan, &problem))
        outcome = AddPage(imagePath, plan.info, output, nPage, &wait, &problem);

    if (outcome == PAGE_ADDED) {
        if (!plan.warning.empty())
            ReportNote(imagePath + ": " + plan.warning);
        if (wait.msWaited >= MIN_WAIT_TO_NOTE_MS)
            ReportNote(DescribeWait(imagePath, wait));
    } else if (outcome == PAGE_NO_ROOM) {
        ReportError(GetOutputName(output) + ": " + problem);
    } else {
        ReportError(imagePath + ": " + problem);
    }
    return outcome;
}

// The close, and the document published under its name: the exit status.
int FinishOutput(const OUTPUT &output, size_t cPages, size_t cImages, bool bQuiet)
{
    std::string name = GetOutputName(output);
    // With no page, the close leaves the header line alone, which is no PDF.
    int bClosed = OrvImgPdfClose();
    if (cPages == 0) {
        DiscardOutput(output);
        ReportError(name + ": not made: none of the images could be added");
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

    std::string pages = std::to_string(cPages) + (cPages == 1 ? " page" : " pages");
    if (cPages < cImages) {
        size_t cFailed = cImages - cPages;
        ReportError(name + " holds " + pages + "; " + std::to_string(cFailed) + " of " + std::to_string(cImages) +
                    " images could not be added");
        return EXIT_FAILED;
    }
    if (!bQuiet && !output.bToStdout)
        std::printf("%s: %s\n", name.c_str(), pages.c_str());
    return EXIT_ALL_PAGES;
}

int RunHost(int argc, char **argv)
{
    OPTIONS options{};
    std::string problem;
    if (!ParseOptions(argc, argv, &options, &problem)) {
        std::fprintf(stderr, "orvimgpdf: %s\nTry 'orvimgpdf --help' for more.\n", problem.c_str());
        return EXIT_USAGE;
    }
    if (options.bHelp) {
        std::fputs(GetUsageText(), stdout);
        return EXIT_ALL_PAGES;
    }
    if (options.bVersion) {
        std::puts(ORVIMGPDF_VERSION);
        return EXIT_ALL_PAGES;
    }

    size_t cImages = options.imagePaths.size();
    SetUpMessages(options.bQuiet, cImages);
    InstallCleanup();
    OUTPUT output{};
    if (!CheckOutput(options.outputPath, options.bToStdout, options.imagePaths, &problem) ||
        !OpenOutput(options.outputPath, options.bToStdout, &output, &problem)) {
        ReportError(problem);
        return EXIT_FAILED;
    }

    size_t cPages = 0;
    for (size_t i = 0; i < cImages; i++) {
        // Only noted on Windows, where the handler cannot remove a file the
        // library holds open.
        if (int nSignal = HostTakeInterrupt()) {
            OrvImgPdfClose();
            DiscardOutput(output);
            return EXIT_SIGNAL_BASE + nSignal;
        }
        PAGE_OUTCOME outcome = MakePage(options.imagePaths[i], options, output, cPages + 1);
        if (outcome == PAGE_ADDED)
            cPages++;
        ShowProgress(i + 1, cImages);
        if (outcome == PAGE_NO_ROOM)
            break;
    }
    return FinishOutput(output, cPages, cImages, options.bQuiet);
}

} // namespace

int main(int argc, char **argv)
{
    // One way out: whatever the run made and did not publish goes.
    int nStatus = RunHost(argc, argv);
    RemoveCleanupPaths();
    return nStatus;
}
