/*
 * host.c - a tiny C host built against the installed library, once through
 * its CMake package and once through pkg-config: makes a one-page PDF.
 *
 *     package_host OUT.pdf IMAGE.jpg WIDTH HEIGHT
 */
#include <stdio.h>
#include <stdlib.h>

#include <OrvImgPDF.h>

int main(int argc, char **argv)
{
    IMGFILE_INFO info;
    if (argc != 5) {
        fprintf(stderr, "usage: package_host OUT.pdf IMAGE.jpg WIDTH HEIGHT\n");
        return 2;
    }
    info.dwFileType = IMGFILE_TYPE_JPEG;
    info.dwWidth = (uint32_t)strtoul(argv[3], NULL, 10);
    info.dwHeight = (uint32_t)strtoul(argv[4], NULL, 10);
    info.dwXResolution = 72;
    info.dwYResolution = 72;
    if (!OrvImgPdfOpen(argv[1]))
        return 1;
    if (!OrvImgPdfFileWrite(argv[2], &info)) {
        OrvImgPdfClose();
        return 1;
    }
    return OrvImgPdfClose() ? 0 : 1;
}
