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
    // Seven characters are enough for 1000000, the largest value accepted, and the cap keeps the
    // sum below 10,000,000, so dwValue cannot overflow. It counts leading zeros too: "0000300"
    // gives 300, while "00000300" is refused.
    if (text.empty() || text.size() > 7)
        return 0;
    uint32_t dwValue = 0;
    // Signs, spaces and decimal points fail here as well as letters, so "-5", "+5" and "1.5" are
    // all refused instead of being read up to the odd character.
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            return 0;
        // Each digit shifts the earlier ones one decimal place: "300" goes 3, 30, 300.
        dwValue = dwValue * 10 + static_cast<uint32_t>(ch - '0');
    }
    // Zero is refused here for the sake of densities, which is why ParseWait deals with "0" before
    // it calls this function. *pdwValue is written only after this test, so a refused text leaves
    // it as it was.
    if (dwValue == 0 || dwValue > 1000000)
        return 0;
    *pdwValue = dwValue;
    return 1;
}

// Seconds from 0 (do not wait) to a day.
int ParseWait(const std::string &text, uint32_t *pdwSeconds)
{
    // The match is on the exact text: "00" goes on to ParseNumber and is refused there as zero.
    if (text == "0") {
        *pdwSeconds = 0;
        return 1;
    }
    // ParseNumber stores its result before the upper limit is tested, so for "90000" this returns
    // 0 with 90000 already in *pdwSeconds. The value counts only when the result is 1.
    return ParseNumber(text, pdwSeconds) && *pdwSeconds <= 86400;
}

// "N" for both axes or "XxY".
int ParseDpi(const std::string &text, uint32_t *pdwX, uint32_t *pdwY)
{
    // The split is at the first x: "300x600" gives ibX 3 and the parts "300" and "600". An empty
    // part, as in "300x", fails in ParseNumber, and so does "1x2x3", whose second part still holds
    // an x.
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
    // cchName is the length of the option name as it was typed. The caller must have matched that
    // many characters already, so that pszArg[cchName] is at worst the terminating zero.
    const char *pszArg = argv[*piArg];
    // One '=' after the name is dropped: "-oout.pdf" and "-o=out.pdf" both give "out.pdf".
    // "--dpi=" also ends here, with an empty value, and does not take the next argument; judging
    // an empty value is left to the caller.
    if (pszArg[cchName] != '\0') {
        *pValue = pszArg + cchName + (pszArg[cchName] == '=' ? 1 : 0);
        return 1;
    }
    // The option is the last argument, so reading on would pass the end of the list.
    if (*piArg + 1 >= argc) {
        *pError = std::string("option ") + pszOption + " needs a value";
        return 0;
    }
    *pValue = argv[++*piArg];
    // *piArg now stands on the value, so the loop in ParseOptions steps over it and does not parse
    // it again. The value is taken whatever it starts with, which is what lets "-o -" work.
    return 1;
}

// Matches a long option alone or with "=VALUE" attached. The character after the name decides:
// "--dpi" and "--dpi=300" match, "--dpix" does not and ends up as an unknown option.
bool IsOption(const char *pszArg, const char *pszLong)
{
    size_t cch = std::strlen(pszLong);
    return std::strncmp(pszArg, pszLong, cch) == 0 && (pszArg[cch] == '\0' || pszArg[cch] == '=');
}

// A name like "-page.jpg" is more likely a file than a mistyped option: say
// how to give it.
std::string DescribeUnknownOption(const std::string &arg)
{
    // With an error_code, exists() returns false when the file system cannot answer, instead of
    // throwing; the error itself is not looked at, since only the hint depends on it.
    std::error_code error;
    // A dot is enough even when no such file exists, so a mistyped file name gets the hint too.
    bool bFile = std::filesystem::exists(NativePath(arg), error) || arg.find('.') != std::string::npos;
    std::string text = "unknown option " + QuoteName(arg);
    if (bFile)
        text += " (for a file of that name, put -- before it or write " + QuoteName("./" + arg) + ")";
    return text;
}

} // namespace

// Goes through the arguments once, left to right, and returns 0 at the first error with *pError
// set, or 1 with *pOptions filled. A caller must look at bHelp and bVersion first: when one is
// set, the output and image paths may be missing. Of a repeated --wait, --dpi or --orientation the
// last one counts; a repeated output is an error.
int ParseOptions(int argc, const char *const *argv, OPTIONS *pOptions, std::string *pError)
{
    *pOptions = OPTIONS{};
    // This has to follow the reset above, which would overwrite it; a --wait further on replaces
    // it.
    pOptions->dwWaitSeconds = DEFAULT_WAIT_SECONDS;
    bool bOutputGiven = false;
    bool bOptionsEnded = false;
    // argv[0] is the program's own name. iArg also moves inside the loop, when TakeValue uses the
    // next argument as a value.
    for (int iArg = 1; iArg < argc; iArg++) {
        const char *pszArg = argv[iArg];
        // HostIsHelpSwitch is asked here as well as below because a switch it accepts need not
        // start with '-', and would otherwise be taken for an image. After "--" nothing is an
        // option any more, so even "-h" or "-" is a file name.
        if (bOptionsEnded || (pszArg[0] != '-' && !HostIsHelpSwitch(pszArg))) {
            pOptions->imagePaths.emplace_back(pszArg);
            continue;
        }
        if (std::strcmp(pszArg, "--") == 0) {
            bOptionsEnded = true;
        } else if (std::strcmp(pszArg, "-h") == 0 || std::strcmp(pszArg, "--help") == 0 || HostIsHelpSwitch(pszArg)) {
            // Returning at once skips the checks after the loop, so "-h" works without an output
            // or images. An error in an earlier argument still comes first, since that argument
            // has been parsed by now.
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
            // -o and --output share this flag, so giving one of each is refused as well.
            if (bOutputGiven) {
                *pError = "the output file is given twice";
                return 0;
            }
            // The second character tells the two spellings apart: 'o' in "-oOUT.pdf", '-' in
            // "--output=OUT.pdf".
            size_t cchName = pszArg[1] == 'o' ? 2 : std::strlen("--output");
            if (!TakeValue(argc, argv, &iArg, cchName, "-o", &pOptions->outputPath, pError))
                return 0;
            // Reached with "--output=" or with an empty argument after -o.
            if (pOptions->outputPath.empty()) {
                *pError = "the output file name is empty";
                return 0;
            }
            // Only the bare "-" means standard output; "./-" still names a file.
            pOptions->bToStdout = pOptions->outputPath == "-";
            bOutputGiven = true;
        } else if (IsOption(pszArg, "--wait")) {
            std::string value;
            if (!TakeValue(argc, argv, &iArg, std::strlen("--wait"), "--wait", &value, pError))
                return 0;
            // ParseWait may have changed dwWaitSeconds even when it fails, which does no harm as
            // the parse ends here.
            if (!ParseWait(value, &pOptions->dwWaitSeconds)) {
                *pError = "--wait takes seconds, a whole number from 0 to 86400, not '" + value + "'";
                return 0;
            }
        } else if (IsOption(pszArg, "--orientation")) {
            std::string value;
            if (!TakeValue(argc, argv, &iArg, std::strlen("--orientation"), "--orientation", &value, pError))
                return 0;
            // The comparison is exact, so "Auto" or an empty value is refused.
            if (value != "auto" && value != "stored") {
                *pError = "--orientation takes auto or stored, not '" + value + "'";
                return 0;
            }
            // Assigned either way, not just set, so that a later "auto" undoes an earlier
            // "stored".
            pOptions->bStoredOrientation = value == "stored";
        } else if (IsOption(pszArg, "--dpi")) {
            std::string value;
            if (!TakeValue(argc, argv, &iArg, std::strlen("--dpi"), "--dpi", &value, pError))
                return 0;
            // A single number fills both axes, so "--dpi 300" sets dwXDpi and dwYDpi to 300.
            if (!ParseDpi(value, &pOptions->dwXDpi, &pOptions->dwYDpi)) {
                *pError = "--dpi takes N or XxY, whole numbers from 1 to 1000000, not '" + value + "'";
                return 0;
            }
        } else if (std::strcmp(pszArg, "-") == 0) {
            *pError = "images are read from files only, not from standard input";
            // The "-" of "-o -" does not come here, because TakeValue has already used it up.
            return 0;
        } else {
            *pError = DescribeUnknownOption(pszArg);
            // Short options cannot be run together: "-qv" matches none of the tests above and is
            // reported as unknown.
            return 0;
        }
    }

    // These two checks wait until all arguments are read, because -o may stand before, between or
    // after the images. With no arguments at all, the missing output is what gets reported.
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

// The table of what goes in unchanged, what is prepared and what is
// refused is the one of README.md and packaging/orvimgpdf.1: the same rows
// in all three.
std::string GetUsageText()
{
    // The temporary folder's name is put in at run time, so the text is built anew on each call.
    // Limits and defaults are typed out in it: the "default 10" of --wait does not follow
    // DEFAULT_WAIT_SECONDS, nor do the option names follow ParseOptions, so a change there needs
    // one here.
    return "Usage: orvimgpdf [OPTIONS] -o OUT.pdf IMAGE...\n"
           "Makes a PDF of the images, in the order given: one page for each JPEG\n"
           "file, one page for each PNG file, one page for each page of a TIFF\n"
           "file.  What goes in unchanged, what is prepared and what is refused is\n"
           "below; a page that is prepared is written without loss, pixel for pixel\n"
           "the same, in a private temporary folder, removed however the run ends,\n"
           "under " + HostDescribeTempFolder() + ".\n"
           "\n"
           "JPEG file\n"
           "  unchanged  baseline, extended or progressive JPEG of 8-bit samples\n"
           "  refused    arithmetic-coded, lossless or hierarchical JPEG and other\n"
           "             sample depths, which PDF readers do not show; data cut\n"
           "             short before its end marker\n"
           "PNG image\n"
           "  unchanged  grey of 1, 2, 4 or 8 bits, RGB of 8, a palette of 1 to 8,\n"
           "             not interlaced, its colour key and chunks as the library\n"
           "             takes them\n"
           "  prepared   written again as a PNG: interlaced, or a palette's\n"
           "             transparency or chunks the library does not take\n"
           "  refused    16-bit samples, alpha, partly transparent palette entries,\n"
           "             which PDF 1.3 cannot hold; damaged files\n"
           "TIFF page, black and white\n"
           "  unchanged  Group 3 or 4 in one strip, Group 3 in strips that join,\n"
           "             its data checked; uncompressed, PackBits, LZW or Deflate\n"
           "             as the library takes them\n"
           "  prepared   coded as Group 4: Group 4 in several strips, strips that\n"
           "             do not join, modified Huffman, tiles, the rest; with\n"
           "             --compact all but Group 4 in one strip\n"
           "  refused    damaged data (see --keep-damaged)\n"
           "TIFF page, grey (1, 2, 4, 8 bits), RGB, CMYK or a palette (1 to 8 bits)\n"
           "  unchanged  uncompressed or PackBits in any strips, LZW or Deflate in\n"
           "             one strip\n"
           "  prepared   Deflate in several strips: the strips joined; LZW or\n"
           "             Deflate in several strips, tiles, planes of 8-bit samples,\n"
           "             old-style LZW, PackBits holding 128: written again as a\n"
           "             PNG or a TIFF of one Deflate strip\n"
           "  refused    16-bit samples, alpha (extra samples), YCbCr that is not\n"
           "             JPEG, planes of other depths; JBIG, LZMA, Zstandard, WebP\n"
           "             and JPEG 2000, which have no codec here; damaged data\n"
           "TIFF page, JPEG-compressed\n"
           "  prepared   one strip: its tables and data as a JPEG file, unchanged,\n"
           "             added as a JPEG\n"
           "  refused    several strips or tiles (each a JPEG of its own, not\n"
           "             joined without decoding); old-style JPEG; what JPEG files\n"
           "             are refused for\n"
           "\n"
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
           "                        that declares none is taken as 200 dpi (black-\n"
           "                        and-white TIFF) or 72 dpi (JPEG, PNG, other\n"
           "                        TIFF)\n"
           "      --orientation auto | stored\n"
           "                        auto (the default): each page stands as its\n"
           "                        EXIF (JPEG, PNG) or TIFF Orientation asks, turned\n"
           "                        or mirrored as a photo viewer shows it; stored:\n"
           "                        every page shows the image as stored\n"
           "      --compact         code every black-and-white TIFF page as Group\n"
           "                        4, the smallest lossless fax coding, but those\n"
           "                        that are Group 4 in one strip already; without\n"
           "                        it, pages the library takes go in as they are\n"
           "      --keep-damaged    a black-and-white TIFF page whose data is\n"
           "                        damaged goes in, with a warning: as it is\n"
           "                        where the library takes it so, else with the\n"
           "                        rows before the damage and white rows after\n"
           "                        them; without it, such a page is refused,\n"
           "                        naming the row (a grey or colour one always)\n"
           "      --wait SECONDS    how long to wait for an image that another\n"
           "                        program holds locked (default 10; 0: no wait)\n"
           "  -v, --verbose         a line for each page: which page of the PDF it\n"
           "                        is, whether it went in as it was, with its\n"
           "                        strips joined, coded as Group 4, written\n"
           "                        again or as a JPEG, and how it is shown\n"
           "                        turned or mirrored\n"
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
           "Group 4, written again and as JPEGs.\n"
           "\n"
           "A page is refused with the file, the page and the reason (\"fax.tif page\n"
           "3: damaged at row 1,207\"), as the table says, and so are pages smaller\n"
           "than 1/100 inch, or too large for a PDF.  The other pages still go in.\n"
           "The image data is never changed to turn a page: the page is drawn\n"
           "turned, and its size is the turned image's.  An Orientation of 0 or\n"
           "above 8, or one that cannot be read, leaves the page as stored, with a\n"
           "note.  A name starting with - is given after -- or as ./-name.\n"
           "\n"
           "Exit status: 0 every page went in; 1 a page or the output failed (the\n"
           "PDF then holds the other pages, or is not made); 2 a usage error;\n"
           "128+N ended by signal N (by any signal but SIGKILL, nothing is left).\n";
}
