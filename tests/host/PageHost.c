/*
 * PageHost.c - a host of the library in C, as an application would write
 * one: makes one document from the pages named on its command line through
 * the three calls and nothing else.  The same source is built against the
 * Linux shared library, against the DLL's import library and against the
 * installed packages, so that builds can be given the same pages and their
 * documents compared; the benchmarks time it.
 *
 *     page_host [-q] [-t] [-i] [-n PAGES] OUT.pdf [TYPE WIDTH HEIGHT XRES YRES IMAGE]...
 *
 * TYPE is "jpeg", "tiff" or a number (passed on as dwFileType).  It prints
 * "open R", one "page R IMAGE" line per page and "close R", R being the
 * call's result.
 *
 *   -q        no result lines; a call that returns 0 is named on stderr
 *   -n PAGES  PAGES pages, cycling through the pages given
 *   -i        each round of the cycle asks for the next page of its files:
 *             page call k adds IMGFILE_PAGE_INDEX(k / D) to its TYPE, D
 *             being the number of pages given (with one page given, call
 *             k asks for page k of the file)
 *   -t        one line of figures measured inside the process (POSIX
 *             builds only):
 *
 *     pages N open_s T pages_s T close_s T first_us T last_us T maxrss_kb K
 *
 *             pages_s is the time of all page calls, close_s that of the
 *             close; first_us and last_us are the mean cost of one page
 *             call over the first and the last tenth of the document, so
 *             that a page call that grows with the document shows as
 *             last_us well above first_us.  maxrss_kb is the process's
 *             peak resident size.
 *
 * Exit status: 0 when every call returned 1, 1 when one returned 0, 2 on a
 * bad command line (checked whole before the document is begun).
 */
#if !defined(_WIN32)
#define _POSIX_C_SOURCE 200809L
#endif

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <time.h>
#endif

#include "OrvImgPDF.h"

#define PAGE_ARGS 6 /* TYPE WIDTH HEIGHT XRES YRES IMAGE */

static int ParseNumber(const char *pszText, unsigned long ulMax, uint32_t *pdwValue)
{
    char *pszEnd = NULL;
    unsigned long ulValue = strtoul(pszText, &pszEnd, 10);
    if (*pszText < '0' || *pszText > '9' || *pszEnd != '\0' || ulValue > ulMax)
        return 0;
    *pdwValue = (uint32_t)ulValue;
    return 1;
}

static int ParseType(const char *pszText, uint32_t *pdwType)
{
    if (strcmp(pszText, "jpeg") == 0) {
        *pdwType = IMGFILE_TYPE_JPEG;
        return 1;
    }
    if (strcmp(pszText, "tiff") == 0) {
        *pdwType = IMGFILE_TYPE_TIFF;
        return 1;
    }
    return ParseNumber(pszText, 0xFFFFFFFFul, pdwType);
}

/* TYPE WIDTH HEIGHT XRES YRES into *pInfo. */
static int ParsePage(char **ppszArgs, IMGFILE_INFO *pInfo)
{
    return ParseType(ppszArgs[0], &pInfo->dwFileType) &&
           ParseNumber(ppszArgs[1], 0xFFFFFFFFul, &pInfo->dwWidth) &&
           ParseNumber(ppszArgs[2], 0xFFFFFFFFul, &pInfo->dwHeight) &&
           ParseNumber(ppszArgs[3], 0xFFFFFFFFul, &pInfo->dwXResolution) &&
           ParseNumber(ppszArgs[4], 0xFFFFFFFFul, &pInfo->dwYResolution);
}

static int Usage(const char *pszWhy)
{
    fprintf(stderr, "page_host: %s\n", pszWhy);
    fprintf(stderr, "usage: page_host [-q] [-t] [-i] [-n PAGES] OUT.pdf [TYPE WIDTH HEIGHT XRES YRES IMAGE]...\n");
    return 2;
}

/* Prints a call's result line ("open R", "page R IMAGE", "close R"), or
 * with -q names a call that returned 0 on stderr; gives the result. */
static int Report(int bQuiet, const char *pszCall, const char *pszImage, int nResult)
{
    const char *pszSpace = pszImage != NULL ? " " : "";
    if (pszImage == NULL)
        pszImage = "";
    if (!bQuiet)
        printf("%s %d%s%s\n", pszCall, nResult, pszSpace, pszImage);
    else if (!nResult)
        fprintf(stderr, "page_host: %s%s%s returned 0\n", pszCall, pszSpace, pszImage);
    return nResult;
}

#if !defined(_WIN32)
static double GetSeconds(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static long GetPeakKilobytes(void)
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
#else
/* Without -t nothing is timed. */
static double GetSeconds(void)
{
    return 0.0;
}

static long GetPeakKilobytes(void)
{
    return 0;
}
#endif

int main(int argc, char **argv)
{
    int bQuiet = 0, bTimes = 0, bIndexes = 0, bAllDone = 1, nResult;
    int iArg = 1, iPages, cDescribed, i;
    uint32_t dwPages = 0, dwPage, dwTenth;
    IMGFILE_INFO *pInfos, info;
    double tStart, tOpened, tFirstEnd, tLastStart, tPages, tClosed;

    for (; iArg < argc && argv[iArg][0] == '-' && argv[iArg][1] != '\0'; iArg++) {
        if (strcmp(argv[iArg], "-q") == 0) {
            bQuiet = 1;
        } else if (strcmp(argv[iArg], "-t") == 0) {
#if defined(_WIN32)
            return Usage("-t needs the POSIX clocks, which this build does not have");
#else
            bTimes = 1;
#endif
        } else if (strcmp(argv[iArg], "-i") == 0) {
            bIndexes = 1;
        } else if (strcmp(argv[iArg], "-n") == 0 && iArg + 1 < argc) {
            if (!ParseNumber(argv[++iArg], 0x7FFFFFFFul, &dwPages) || dwPages == 0)
                return Usage("-n takes a number of pages from 1 to 2147483647");
        } else {
            return Usage("unknown option");
        }
    }
    if (iArg >= argc || (argc - iArg - 1) % PAGE_ARGS != 0)
        return Usage("OUT.pdf, then six arguments per page");
    iPages = iArg + 1;
    cDescribed = (argc - iPages) / PAGE_ARGS;
    if (dwPages == 0)
        dwPages = (uint32_t)cDescribed;
    else if (cDescribed == 0)
        return Usage("-n needs at least one page to cycle through");

    pInfos = (IMGFILE_INFO *)malloc(sizeof(IMGFILE_INFO) * (size_t)(cDescribed > 0 ? cDescribed : 1));
    if (pInfos == NULL) {
        fprintf(stderr, "page_host: out of memory\n");
        return 2;
    }
    for (i = 0; i < cDescribed; i++) {
        if (!ParsePage(argv + iPages + i * PAGE_ARGS, &pInfos[i])) {
            fprintf(stderr, "page_host: bad page description at argument %d\n", iPages + i * PAGE_ARGS);
            free(pInfos);
            return 2;
        }
    }

    /* A tenth of at least one page, so that small documents still get
     * both figures. */
    dwTenth = dwPages / 10 > 0 ? dwPages / 10 : 1;

    tStart = GetSeconds();
    nResult = OrvImgPdfOpen(argv[iArg]);
    tOpened = GetSeconds();
    if (!Report(bQuiet, "open", NULL, nResult))
        bAllDone = 0;

    tFirstEnd = tLastStart = tOpened;
    for (dwPage = 0; dwPage < dwPages; dwPage++) {
        int iDescribed = (int)(dwPage % (uint32_t)cDescribed);
        const char *pszImage = argv[iPages + iDescribed * PAGE_ARGS + 5];
        if (dwPage == dwPages - dwTenth)
            tLastStart = GetSeconds();
        info = pInfos[iDescribed];
        if (bIndexes)
            info.dwFileType |= IMGFILE_PAGE_INDEX(dwPage / (uint32_t)cDescribed);
        nResult = OrvImgPdfFileWrite(pszImage, &info);
        if (dwPage + 1 == dwTenth)
            tFirstEnd = GetSeconds();
        if (!Report(bQuiet, "page", pszImage, nResult))
            bAllDone = 0;
    }
    tPages = GetSeconds();

    nResult = OrvImgPdfClose();
    tClosed = GetSeconds();
    if (!Report(bQuiet, "close", NULL, nResult))
        bAllDone = 0;

    if (bTimes && bAllDone)
        printf("pages %lu open_s %.6f pages_s %.6f close_s %.6f first_us %.3f last_us %.3f maxrss_kb %ld\n",
               (unsigned long)dwPages, tOpened - tStart, tPages - tOpened, tClosed - tPages,
               (tFirstEnd - tOpened) * 1e6 / (double)dwTenth,
               (tPages - tLastStart) * 1e6 / (double)dwTenth, GetPeakKilobytes());
    free(pInfos);
    return bAllDone ? 0 : 1;
}
