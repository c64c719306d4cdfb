// Messages.cpp - the lines orvimgpdf writes on standard error.
//
// Local functions: WriteLine, CountPages.
#include "tools/cli/Messages.h"

#include <cstdio>

#include "tools/decide/PageCheck.h"
#include "tools/platform/HostFile.h"

namespace {

// Below this many pages a run is over too soon for a progress line to help.
constexpr size_t MIN_PAGES_FOR_PROGRESS = 21;

bool g_bQuiet = false;
bool g_bVerbose = false;
bool g_bProgressShown = false; // progress lines are written at all
bool g_bOnProgressLine = false; // the cursor stands at the end of one

void WriteLine(const std::string &message)
{
    // A message gets a line of its own, not the end of a progress line.
    if (g_bOnProgressLine) {
        std::fputc('\n', stderr);
        g_bOnProgressLine = false;
    }
    std::fprintf(stderr, "orvimgpdf: %s\n", message.c_str());
}

std::string CountPages(size_t cPages)
{
    return std::to_string(cPages) + (cPages == 1 ? " page" : " pages");
}

} // namespace

void SetUpMessages(bool bQuiet, bool bVerbose, size_t cImages)
{
    g_bQuiet = bQuiet;
    g_bVerbose = bVerbose;
    g_bProgressShown = !bQuiet && cImages >= MIN_PAGES_FOR_PROGRESS && HostIsTerminal(2);
}

void ReportError(const std::string &message)
{
    WriteLine(message);
}

void ReportNote(const std::string &message)
{
    if (!g_bQuiet)
        WriteLine(message);
}

void ShowProgress(size_t cDone, size_t cTotal)
{
    if (!g_bProgressShown)
        return;
    std::string line = "\rorvimgpdf: " + std::to_string(cDone) + "/" + std::to_string(cTotal) + " pages";
    std::fputs(line.c_str(), stderr);
    g_bOnProgressLine = cDone < cTotal;
    if (cDone == cTotal)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

void ReportPageMethod(const std::string &pageName, const std::string &outputName, size_t nPage, PAGE_METHOD method,
                      uint16_t wOrientation)
{
    if (!g_bVerbose)
        return;
    const char *pszHow = method == PAGE_JOINED          ? "its strips joined"
                         : method == PAGE_CODED_G4      ? "coded as Group 4"
                         : method == PAGE_WRITTEN_AGAIN ? "written again"
                         : method == PAGE_AS_JPEG       ? "as a JPEG"
                                                        : "as it was";
    const char *pszTurn = DescribeOrientation(wOrientation);
    ReportNote(pageName + ": page " + std::to_string(nPage) + " of " + outputName + ", " + pszHow +
               (pszTurn != nullptr ? std::string(", shown ") + pszTurn : std::string()));
}

std::string DescribePageTally(const PAGE_TALLY &tally)
{
    size_t cPages = CountAddedPages(tally);
    std::string text = CountPages(cPages);
    // Pages that all went in as they were need no breakdown.
    if (tally.acAdded[PAGE_AS_IS] == cPages)
        return text;
    const char *const apszOne[PAGE_METHOD_COUNT] = {" as it was", " with its strips joined", " coded as Group 4",
                                                          " written again", " as a JPEG"};
    const char *const apszMany[PAGE_METHOD_COUNT] = {" as they were", " with strips joined", " coded as Group 4",
                                                           " written again", " as JPEGs"};
    std::string ways;
    for (size_t i = 0; i < PAGE_METHOD_COUNT; i++) {
        size_t c = tally.acAdded[i];
        if (c != 0)
            ways += (ways.empty() ? "" : ", ") + std::to_string(c) + (c == 1 ? apszOne[i] : apszMany[i]);
    }
    return text + " (" + ways + ")";
}
