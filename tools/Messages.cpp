// Messages.cpp - the lines orvimgpdf writes on standard error.
//
// Local functions: WriteLine.
#include "tools/Messages.h"

#include <cstdio>

#include "tools/platform/HostFile.h"

namespace {

// Below this many pages a run is over too soon for a progress line to help.
constexpr size_t MIN_PAGES_FOR_PROGRESS = 21;

bool g_bQuiet = false;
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

} // namespace

void SetUpMessages(bool bQuiet, size_t cImages)
{
    g_bQuiet = bQuiet;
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
