/* The public header compiles as C99 and is usable from a C host. */
#include "OrvImgPDF.h"

#include <stddef.h>

int main(void)
{
    IMGFILE_INFO info = {IMGFILE_TYPE_JPEG, 1, 1, 72, 72};
    /* Five unsigned 32-bit fields, in order, no padding. */
    if (sizeof(IMGFILE_INFO) != 20 || offsetof(IMGFILE_INFO, dwYResolution) != 16)
        return 1;
    if (IMGFILE_TYPE_JPEG != 1 || IMGFILE_TYPE_TIFF != 2)
        return 1;
    /* No document is open: every call fails cleanly. */
    return OrvImgPdfFileWrite("none.jpg", &info) == 0 && OrvImgPdfClose() == 0 ? 0 : 1;
}
