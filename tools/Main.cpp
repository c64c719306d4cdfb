// Main.cpp - orvimgpdf, the command-line host of the library: makes a PDF
// of one page per image file, in the order given.
//
// It uses the library as any host does, through its three exported calls.
// Everything the library leaves to its host is done here: the file type,
// size and density of each image come from the host's own header readers,
// and what the library reports only as 0 is put in words for the user.
//
// Local functions: IsTerminal, ReportError, ShowProgress, GetFileSize,
// PathExists, DescribeOpenFailure, RemoveFile, DescribeImage.
#include <cstdio>
#include <filesystem>
#include <string>

#include "OrvImgPDF.h"
#include "tools/ImageFile.h"
#include "tools/ImageHeader.h"
#include "tools/Options.h"
#include "tools/PageCheck.h"
#include "tools/PageRefusal.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr int EXIT_ALL_PAGES = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// Below this many pages a run is over too soon for a progress line to help.
constexpr size_t MIN_PAGES_FOR_PROGRESS = 21;

struct PROGRESS {
    bool bShown;   // progress lines are written at all
    bool bOnLine;  // the cursor stands at the end of a progress line
};

bool IsTerminal(std::FILE *pFile)
{
#if defined(_WIN32)
    return _isatty(_fileno(pFile)) != 0;
#else
    return isatty(fileno(pFile)) != 0;
#endif
}

void ReportError(PROGRESS *pProgress, const std::string &message)
{
    // An error gets a line of its own, not the end of a progress line.
    if (pProgress->bOnLine) {
        std::fputc('\n', stderr);
        pProgress->bOnLine = false;
    }
    std::fprintf(stderr, "orvimgpdf: %s\n", message.c_str());
}

void ShowProgress(PROGRESS *pProgress, size_t cDone, size_t cTotal)
{
    if (!pProgress->bShown)
        return;
    std::string line = "\rorvimgpdf: " + std::to_string(cDone) + "/" + std::to_string(cTotal) + " pages";
    std::fputs(line.c_str(), stderr);
    pProgress->bOnLine = cDone < cTotal;
    if (cDone == cTotal)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

uint64_t GetFileSize(const std::string &path)
{
    std::error_code error;
    uint64_t cb = std::filesystem::file_size(path, error);
    return error ? 0 : cb;
}

bool PathExists(const std::string &path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

std::string DescribeOpenFailure(const std::string &path)
{
    namespace fs = std::filesystem;
    if (PathExists(path))
        return path + ": already exists; it is left as it is (give a new name or remove it)";
    fs::path folder = fs::path(path).parent_path();
    std::error_code error;
    if (!folder.empty() && !fs::is_directory(folder, error))
        return path + ": cannot be created: folder " + folder.string() + " does not exist";
    return path + ": cannot be created (is its folder writable?)";
}

// The host made the file and the library is done with it, so removing it
// takes nothing from the user.
void RemoveFile(const std::string &path)
{
    std::error_code error;
    std::filesystem::remove(path, error);
}

// The description of one image for the library; 0 with *pProblem set when
// the file cannot be read as an image or cannot be a page readers show.
int DescribeImage(const std::string &path, const OPTIONS &options, PAGE_PLAN *pPlan, std::string *pProblem)
{
    IMAGE_HEADER header{};
    return ReadImageFileHeader(path, &header, pProblem) &&
           PlanPage(header, options.dwXDpi, options.dwYDpi, pPlan, pProblem);
}

} // namespace

int main(int argc, char **argv)
{
    OPTIONS options{};
    std::string error;
    if (!ParseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "orvimgpdf: %s\nTry 'orvimgpdf --help' for more.\n", error.c_str());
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

    const std::string &outputPath = options.outputPath;
    size_t cImages = options.imagePaths.size();
    PROGRESS progress{!options.bQuiet && cImages >= MIN_PAGES_FOR_PROGRESS && IsTerminal(stderr), false};

    if (PathExists(outputPath) || !OrvImgPdfOpen(outputPath.c_str())) {
        ReportError(&progress, DescribeOpenFailure(outputPath));
        return EXIT_FAILED;
    }

    size_t cPages = 0;
    for (size_t i = 0; i < cImages; i++) {
        const std::string &imagePath = options.imagePaths[i];
        PAGE_PLAN plan{};
        const IMGFILE_INFO &info = plan.info;
        std::string problem;
        if (!DescribeImage(imagePath, options, &plan, &problem)) {
            ReportError(&progress, imagePath + ": " + problem);
        } else {
            if (!plan.warning.empty() && !options.bQuiet)
                ReportError(&progress, imagePath + ": " + plan.warning);
            // A page refused for the size it would give the PDF writes
            // nothing, so the output's size after the call is the size the
            // refusal was judged on.
            if (OrvImgPdfFileWrite(imagePath.c_str(), &info))
                cPages++;
            else
                ReportError(&progress, imagePath + ": " +
                                           ExplainPageRefusal(imagePath, &info, GetFileSize(outputPath)));
        }
        ShowProgress(&progress, i + 1, cImages);
    }

    // With no page, the close leaves the header line alone, which is no PDF.
    int bClosed = OrvImgPdfClose();
    if (cPages == 0) {
        RemoveFile(outputPath);
        ReportError(&progress, outputPath + ": not made: none of the images could be added");
        return EXIT_FAILED;
    }
    if (!bClosed) {
        RemoveFile(outputPath);
        ReportError(&progress, outputPath + ": could not be completed (a write failed); removed");
        return EXIT_FAILED;
    }

    std::string pages = std::to_string(cPages) + (cPages == 1 ? " page" : " pages");
    if (cPages < cImages) {
        size_t cFailed = cImages - cPages;
        ReportError(&progress, outputPath + " holds " + pages + "; " + std::to_string(cFailed) + " of " +
                                   std::to_string(cImages) + " images could not be added");
        return EXIT_FAILED;
    }
    if (!options.bQuiet)
        std::printf("%s: %s\n", outputPath.c_str(), pages.c_str());
    return EXIT_ALL_PAGES;
}
