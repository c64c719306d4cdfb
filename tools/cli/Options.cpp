// Options.cpp - parsing the command line of orvimgpdf.
//
// Local functions: ParseNumber, ParseDpi, ParseWait, TakeValue, IsOption,
// DescribeUnknownOption.
#include "tools/cli/Options.h"

#include <cstring>
#include <filesystem>

#include "tools/platform/HostFile.h"
#include "tools/platform/NativePath.h"
#include "tools/platform/QuotedName.h"

namespace {

// A whole number from 1 to 1,000,000: a density above that gives pages too
// small to show anything.
int ParseNumber(const std::string &text, uint32_t *pdwValue)
{
    if (text.empty() || text.size() > 7)
        return 0;
    uint32_t dwValue = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return 0;
        dwValue = dwValue * 10 + static_cast<uint32_t>(ch - '0');
    }
    if (dwValue == 0 || dwValue > 1000000)
        return 0;
    *pdwValue = dwValue;
    return 1;
}

// Seconds from 0 (do not wait) to a day.
int ParseWait(const std::string &text, uint32_t *pdwSeconds)
{
    if (text == "0") {
        *pdwSeconds = 0;
        return 1;
    }
    return ParseNumber(text, pdwSeconds) && *pdwSeconds <= 86400;
}

// "N" for both axes or "XxY".
int ParseDpi(const std::string &text, uint32_t *pdwX, uint32_t *pdwY)
{
    size_t ibX = text.find_first_of("xX");
    if (ibX == std::string::npos)
        return ParseNumber(text, pdwX) && ParseNumber(text, pdwY);
    return ParseNumber(text.substr(0, ibX), pdwX) && ParseNumber(text.substr(ibX + 1), pdwY);
}

// The value of an option given as "--name=VALUE", "-oVALUE" or in the next
// argument.
int TakeValue(int argc, const char *const *argv, int *piArg, size_t cchName, const char *pszOption,
              std::string *pValue, std::string *pError)
{
    const char *pszArg = argv[*piArg];
    if (pszArg[cchName] != '\0') {
        *pValue = pszArg + cchName + (pszArg[cchName] == '=' ? 1 : 0);
        return 1;
    }
    if (*piArg + 1 >= argc) {
        *pError = std::string("option ") + pszOption + " needs a value";
        return 0;
    }
    *pValue = argv[++*piArg];
    return 1;
}

bool IsOption(const char *pszArg, const char *pszLong)
{
    size_t cch = std::strlen(pszLong);
    return std::strncmp(pszArg, pszLong, cch) == 0 && (pszArg[cch] == '\0' || pszArg[cch] == '=');
}

// A name like "-page.jpg" is more likely a file than a mistyped option: say
// how to give it.
std::string DescribeUnknownOption(const std::string &arg)
{
    std::error_code error;
    bool bFile = std::filesystem::exists(NativePath(arg), error) || arg.find('.') != std::string::npos;
    std::string text = "unknown option " + QuoteName(arg);
    if (bFile)
        text += " (for a file of that name, put -- before it or write " + QuoteName("./" + arg) + ")";
    return text;
}

} // namespace

int ParseOptions(int argc, const char *const *argv, OPTIONS *pOptions, std::string *pError)
{
    *pOptions = OPTIONS{};
    pOptions->dwWaitSeconds = DEFAULT_WAIT_SECONDS;
    bool bOutputGiven = false;
    bool bOptionsEnded = false;
    for (int iArg = 1; iArg < argc; iArg++) {
        const char *pszArg = argv[iArg];
        if (bOptionsEnded || (pszArg[0] != '-' && !HostIsHelpSwitch(pszArg))) {
            pOptions->imagePaths.emplace_back(pszArg);
            continue;
        }
        if (std::strcmp(pszArg, "--") == 0) {
            bOptionsEnded = true;
        } else if (std::strcmp(pszArg, "-h") == 0 || std::strcmp(pszArg, "--help") == 0 || HostIsHelpSwitch(pszArg)) {
            pOptions->bHelp = true;
            return 1;
        } else if (std::strcmp(pszArg, "--version") == 0) {
            pOptions->bVersion = true;
            return 1;
        } else if (std::strcmp(pszArg, "-q") == 0 || std::strcmp(pszArg, "--quiet") == 0) {
            pOptions->bQuiet = true;
        } else if (std::strcmp(pszArg, "-v") == 0 || std::strcmp(pszArg, "--verbose") == 0) {
            pOptions->bVerbose = true;
        } else if (std::strcmp(pszArg, "--compact") == 0) {
            pOptions->bCompact = true;
        } else if (std::strcmp(pszArg, "--keep-damaged") == 0) {
            pOptions->bKeepDamaged = true;
        } else if (std::strncmp(pszArg, "-o", 2) == 0 || IsOption(pszArg, "--output")) {
            if (bOutputGiven) {
                *pError = "the output file is given twice";
                return 0;
            }
            size_t cchName = pszArg[1] == 'o' ? 2 : std::strlen("--output");
            if (!TakeValue(argc, argv, &iArg, cchName, "-o", &pOptions->outputPath, pError))
                return 0;
            if (pOptions->outputPath.empty()) {
                *pError = "the output file name is empty";
                return 0;
            }
            pOptions->bToStdout = pOptions->outputPath == "-";
            bOutputGiven = true;
        } else if (IsOption(pszArg, "--wait")) {
            std::string value;
            if (!TakeValue(argc, argv, &iArg, std::strlen("--wait"), "--wait", &value, pError))
                return 0;
            if (!ParseWait(value, &pOptions->dwWaitSeconds)) {
                *pError = "--wait takes seconds, a whole number from 0 to 86400, not '" + value + "'";
                return 0;
            }
        } else if (IsOption(pszArg, "--orientation")) {
            std::string value;
            if (!TakeValue(argc, argv, &iArg, std::strlen("--orientation"), "--orientation", &value, pError))
                return 0;
            if (value != "auto" && value != "stored") {
                *pError = "--orientation takes auto or stored, not '" + value + "'";
                return 0;
            }
            pOptions->bStoredOrientation = value == "stored";
        } else if (IsOption(pszArg, "--dpi")) {
            std::string value;
            if (!TakeValue(argc, argv, &iArg, std::strlen("--dpi"), "--dpi", &value, pError))
                return 0;
            if (!ParseDpi(value, &pOptions->dwXDpi, &pOptions->dwYDpi)) {
                *pError = "--dpi takes N or XxY, whole numbers from 1 to 1000000, not '" + value + "'";
                return 0;
            }
        } else if (std::strcmp(pszArg, "-") == 0) {
            *pError = "images are read from files only, not from standard input";
            return 0;
        } else {
            *pError = DescribeUnknownOption(pszArg);
            return 0;
        }
    }

    if (!bOutputGiven) {
        *pError = "no output file: give it with -o OUT.pdf";
        return 0;
    }
    if (pOptions->imagePaths.empty()) {
        *pError = "no image files";
        return 0;
    }
    return 1;
}

// What goes in unchanged, what is prepared and what is refused is said
// kind by kind below; the one table of them all, when every lossless kind
// is in, takes the place of those paragraphs here, in README.md and in
// packaging/orvimgpdf.1 alike.
std::string GetUsageText()
{
    return "Usage: orvimgpdf [OPTIONS] -o OUT.pdf IMAGE...\n"
           "Makes a PDF of the images, in the order given: one page for each JPEG\n"
           "file, one page for each PNG file, one page for each page of a TIFF\n"
           "file.  JPEG files go in as they are, and so does each TIFF page of fax\n"
           "data the library takes (Group 3 1-D or 2-D, or Group 4, in one strip or\n"
           "in Group 3 strips that join; TIFF or BigTIFF, either byte order), once\n"
           "its data is checked.  Any other black-and-white TIFF page (Group 4 in\n"
           "several strips, strips that do not join, modified Huffman, PackBits,\n"
           "LZW, Deflate, uncompressed, tiles) is coded as Group 4, pixel for pixel\n"
           "the same, in a private temporary folder, removed however the run ends,\n"
           "under " + HostDescribeTempFolder() + ".\n"
           "PNG images of grey, RGB or a palette at up to 8 bits go in as they are\n"
           "when the library takes them; an interlaced one, or one whose palette's\n"
           "transparency or whose chunks the library does not take as they stand,\n"
           "is first written again as a PNG the library takes, the same pixels, in\n"
           "that folder.\n"
           "Each page is the image's size at its density.  OUT.pdf must not exist\n"
           "yet; it is never overwritten.  It appears only once it is complete:\n"
           "until then the PDF is written as OUT.pdf.orvimgpdf-XXXXXX.part beside\n"
           "it, which is removed if the run fails or is interrupted.  Only when\n"
           "another program takes the name OUT.pdf during the run, or the complete\n"
           "PDF cannot be renamed, is the .part kept, whole, and named in a message.\n"
           "\n"
           "Options:\n"
           "  -o, --output OUT.pdf  the PDF file to make; - writes it to standard\n"
           "                        output once it is complete\n"
           "      --dpi N | XxY     density for every page, in pixels per inch, in\n"
           "                        place of the files' own; without it, a page\n"
           "                        that declares none is taken as 200 dpi (TIFF)\n"
           "                        or 72 dpi (JPEG, PNG)\n"
           "      --orientation auto | stored\n"
           "                        auto (the default): each page stands as its\n"
           "                        EXIF (JPEG, PNG) or TIFF Orientation asks, turned\n"
           "                        or mirrored as a photo viewer shows it; stored:\n"
           "                        every page shows the image as stored\n"
           "      --compact         code every TIFF page as Group 4, the smallest\n"
           "                        lossless fax coding, but those that are Group 4\n"
           "                        in one strip already; without it, fax data the\n"
           "                        library takes goes in as it is\n"
           "      --keep-damaged    a TIFF page whose fax data is damaged goes in,\n"
           "                        with a warning: as it is where the library\n"
           "                        takes it so, else with the rows before the\n"
           "                        damage and white rows after them; without it,\n"
           "                        such a page is refused, naming the row\n"
           "      --wait SECONDS    how long to wait for an image that another\n"
           "                        program holds locked (default 10; 0: no wait)\n"
           "  -v, --verbose         a line for each page: which page of the PDF it\n"
           "                        is, whether it went in as it was, with its\n"
           "                        strips joined, or coded as Group 4, and how it\n"
           "                        is shown turned or mirrored\n"
           "  -q, --quiet           no summary, progress line, warning or note;\n"
           "                        errors only\n"
           "  -h, --help            this text\n"
           "      --version         the version\n"
           "\n"
           "The file type comes from the content, not the name.  A page's density\n"
           "comes from JFIF or EXIF (JPEG), pHYs (PNG) or its own XResolution,\n"
           "YResolution and ResolutionUnit (TIFF).  The summary on standard output\n"
           "says how many pages the PDF holds and, when not all went in as they\n"
           "were, how many went in as they were, with their strips joined, coded as\n"
           "Group 4 and written again.\n"
           "\n"
           "Refused, with the file, the page and the reason: TIFF pages that are not\n"
           "black and white (grey, colour, JPEG-compressed) or whose data is damaged\n"
           "(\"fax.tif page 3: damaged at row 1,207\"); JPEG files that PDF readers\n"
           "cannot show (arithmetic coding, lossless and hierarchical JPEG, samples\n"
           "of other than 8 bits) or that are cut short before their end marker; PNG\n"
           "images of 16-bit samples, with an alpha channel or with partial\n"
           "transparency, which PDF 1.3 cannot hold, and damaged ones (a wrong CRC,\n"
           "cut short); pages smaller than 1/100 inch, or too large for a PDF.  The\n"
           "other pages still go in.  The image data is never changed to turn a\n"
           "page: the page is drawn turned, and its size is the turned image's.  An\n"
           "Orientation of 0 or above 8, or one that cannot be read, leaves the page\n"
           "as stored, with a note.  A name starting with - is given after -- or as\n"
           "./-name.\n"
           "\n"
           "Exit status: 0 every page went in; 1 a page or the output failed (the\n"
           "PDF then holds the other pages, or is not made); 2 a usage error;\n"
           "128+N ended by signal N (by any signal but SIGKILL, nothing is left).\n";
}
