/*
 * MakePdf.c - a command-line host of the library: makes one document from
 * the pages named on its command line, through the three calls and nothing
 * else, and prints each call's result.  The same source is built against
 * the Linux shared library and against the DLL's import library, so the
 * two builds can be given the same inputs and their documents compared.
 *
 *     make_pdf OUT.pdf [TYPE WIDTH HEIGHT XRES YRES IMAGE]...
 *
 * TYPE is "jpeg", "tiff" or a number (passed on as dwFileType).  Prints
 * "open R", one "page R IMAGE" line per page and "close R", R being the
 * call's result; exits 0 once the calls have run, 2 on a bad command line.
 */
#include "OrvImgPDF.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int ParseNumber(const char *pszText, uint32_t *pdwValue)
{
    char *pszEnd = NULL;
    unsigned long ulValue = strtoul(pszText, &pszEnd, 10);
    if (*pszText == '\0' || *pszEnd != '\0' || ulValue > 0xFFFFFFFFul)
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
    return ParseNumber(pszText, pdwType);
}

/* Five arguments TYPE WIDTH HEIGHT XRES YRES into *pInfo. */
static int ParsePage(char **ppszArgs, IMGFILE_INFO *pInfo)
{
    return ParseType(ppszArgs[0], &pInfo->dwFileType) && ParseNumber(ppszArgs[1], &pInfo->dwWidth) &&
           ParseNumber(ppszArgs[2], &pInfo->dwHeight) &&
           ParseNumber(ppszArgs[3], &pInfo->dwXResolution) &&
           ParseNumber(ppszArgs[4], &pInfo->dwYResolution);
}

int main(int argc, char **argv)
{
    int i;
    if (argc < 2 || (argc - 2) % 6 != 0) {
        fprintf(stderr, "usage: make_pdf OUT.pdf [TYPE WIDTH HEIGHT XRES YRES IMAGE]...\n");
        return 2;
    }
    /* The whole command line is checked before the document is begun. */
    for (i = 2; i < argc; i += 6) {
        IMGFILE_INFO info;
        if (!ParsePage(argv + i, &info)) {
            fprintf(stderr, "make_pdf: bad page description at argument %d\n", i);
            return 2;
        }
    }

    printf("open %d\n", OrvImgPdfOpen(argv[1]));
    for (i = 2; i < argc; i += 6) {
        IMGFILE_INFO info;
        ParsePage(argv + i, &info);
        printf("page %d %s\n", OrvImgPdfFileWrite(argv[i + 5], &info), argv[i + 5]);
    }
    printf("close %d\n", OrvImgPdfClose());
    return 0;
}
