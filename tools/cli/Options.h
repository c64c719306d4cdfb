// Options.h - the command line of orvimgpdf.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How long a page waits for an image another program holds, by default.
constexpr uint32_t DEFAULT_WAIT_SECONDS = 10;

struct OPTIONS {
    std::string outputPath; // "-": standard output
    bool bToStdout;
    std::vector<std::string> imagePaths;
    uint32_t dwXDpi; // --dpi, 0 when not given: then each file's own density
    uint32_t dwYDpi;
    uint32_t dwWaitSeconds; // --wait, DEFAULT_WAIT_SECONDS when not given
    bool bStoredOrientation; // --orientation=stored: every page as stored, whatever its file's Orientation
    bool bCompact;     // --compact: every TIFF page coded as Group 4 that is not already single-strip Group 4
    bool bKeepDamaged; // --keep-damaged: a TIFF page whose data is damaged goes in, with a warning
    bool bQuiet;
    bool bVerbose; // a line for each page: how it went in
    bool bHelp;
    bool bVersion;
};

// 1 with *pOptions filled in; 0 with *pError set on a usage error.  --help
// and --version end the checking: what else the line holds does not matter.
int ParseOptions(int argc, const char *const *argv, OPTIONS *pOptions, std::string *pError);

// Text for --help (and, on Windows, /?).
std::string GetUsageText();
