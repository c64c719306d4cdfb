/*
 * PageHost.c - a minimal host that calls the library directly, for the
 * benchmarks: one document of COUNT pages, cycling through the images
 * given, with one size and resolution for all of them.
 *
 *     orvimgpdf_pagehost OUT.pdf COUNT jpeg|tiff WIDTH HEIGHT XDPI YDPI IMAGE...
 *
 * On success it prints one line of figures measured inside the process:
 *
 *     pages N open_s T pages_s T close_s T first_us T last_us T maxrss_kb K
 *
 * pages_s is the time of all page calls, close_s that of the close;
 * first_us and last_us are the mean cost of one page call over the first
 * and the last tenth of the document, so that a page call that grows with
 * the document shows as last_us well above first_us.  maxrss_kb is the
 * process's peak resident size.  Exit status 0 when every call returned 1.
 */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sys/resource.h>
#include <time.h>

#include "OrvImgPDF.h"

static double GetSeconds(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec * 1e-9;
}

static int ParseCount(const char *pszText, unsigned long ulMax, unsigned long *pulValue)
{
    char *pszEnd = NULL;
    unsigned long ulValue = strtoul(pszText, &pszEnd, 10);
    if (pszEnd == pszText || *pszEnd != '\0' || ulValue == 0 || ulValue > ulMax)
        return 0;
    *pulValue = ulValue;
    return 1;
}

static int Usage(void)
{
    fprintf(stderr, "usage: orvimgpdf_pagehost OUT.pdf COUNT jpeg|tiff WIDTH HEIGHT XDPI YDPI IMAGE...\n");
    return 2;
}

int main(int argc, char **argv)
{
    unsigned long ulPages = 0, aulSize[4] = {0, 0, 0, 0};
    IMGFILE_INFO info;
    int i, cImages;
    char **ppszImages;
    unsigned long ulPage, ulTenth;
    double tStart, tOpened, tFirstEnd, tLastStart, tPages, tClosed;
    struct rusage usage;

    if (argc < 9)
        return Usage();
    if (!ParseCount(argv[2], 0x7FFFFFFFul, &ulPages))
        return Usage();
    if (strcmp(argv[3], "jpeg") == 0)
        info.dwFileType = IMGFILE_TYPE_JPEG;
    else if (strcmp(argv[3], "tiff") == 0)
        info.dwFileType = IMGFILE_TYPE_TIFF;
    else
        return Usage();
    for (i = 0; i < 4; i++)
        if (!ParseCount(argv[4 + i], 0xFFFFFFFFul, &aulSize[i]))
            return Usage();
    info.dwWidth = (uint32_t)aulSize[0];
    info.dwHeight = (uint32_t)aulSize[1];
    info.dwXResolution = (uint32_t)aulSize[2];
    info.dwYResolution = (uint32_t)aulSize[3];
    ppszImages = argv + 8;
    cImages = argc - 8;

    /* A tenth of at least one page, so that small documents still get
     * both figures. */
    ulTenth = ulPages / 10 > 0 ? ulPages / 10 : 1;

    tStart = GetSeconds();
    if (!OrvImgPdfOpen(argv[1])) {
        fprintf(stderr, "orvimgpdf_pagehost: cannot open %s\n", argv[1]);
        return 1;
    }
    tOpened = GetSeconds();
    tFirstEnd = tLastStart = tOpened;
    for (ulPage = 0; ulPage < ulPages; ulPage++) {
        const char *pszImage = ppszImages[ulPage % (unsigned long)cImages];
        if (ulPage == ulPages - ulTenth)
            tLastStart = GetSeconds();
        if (!OrvImgPdfFileWrite(pszImage, &info)) {
            fprintf(stderr, "orvimgpdf_pagehost: page %lu (%s) refused\n", ulPage + 1, pszImage);
            OrvImgPdfClose();
            return 1;
        }
        if (ulPage + 1 == ulTenth)
            tFirstEnd = GetSeconds();
    }
    tPages = GetSeconds();
    if (!OrvImgPdfClose()) {
        fprintf(stderr, "orvimgpdf_pagehost: close failed\n");
        return 1;
    }
    tClosed = GetSeconds();

    getrusage(RUSAGE_SELF, &usage);
    printf("pages %lu open_s %.6f pages_s %.6f close_s %.6f first_us %.3f last_us %.3f maxrss_kb %ld\n",
           ulPages, tOpened - tStart, tPages - tOpened, tClosed - tPages,
           (tFirstEnd - tOpened) * 1e6 / (double)ulTenth,
           (tPages - tLastStart) * 1e6 / (double)ulTenth,
           usage.ru_maxrss);
    return 0;
}
