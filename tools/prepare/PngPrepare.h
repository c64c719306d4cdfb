// PngPrepare.h - writing a PNG page that the library does not take as it
// is as a PNG file it takes by construction (PngWrite.h): not interlaced,
// its chunks where the library looks for them, the same samples row for
// row, a palette image's indices mapped and written at the bit depth of
// the plan (decide/PngPlan.h).
//
// The rows come one at a time from the reader that read the file for the
// decision (an interlaced file's pass by pass, codec/PngRead.h), every IDAT
// chunk's CRC checked on the way; each is filtered and deflated into the
// new file at once, so memory does not grow with the page.  Image data that
// turns out damaged (a wrong CRC, data that ends inside a row, a filter
// type PNG does not have) stops the preparation, and the file is removed.
#pragma once

#include <string>

#include "tools/decide/PngPlan.h"
#include "tools/input/PngFile.h"

struct PNG_PREPARED {
    std::string reason; // why the page could not be prepared
    // When the new file itself failed, not the page: the system's error,
    // and whether the file could not even be created.
    int nFileError;
    bool bNotCreated;
    uint64_t cbFile; // the size of the complete file
};

// Writes the page of *pFile (read by ReadPngFile, no row read yet) as the
// plan asks, to a new file at pszPath (made by HostCreateNewFile: never
// over a name that exists, through the private folder's handle), with a
// pHYs of the record's resolutions.  The caller chooses the folder and
// removes the file after use.  1 when the file is complete; 0 with
// pResult->reason ("the PNG file is damaged: the CRC of an IDAT chunk is
// wrong", "the prepared page cannot be written: ..."), the file removed.
int PreparePngPage(PNG_FILE *pFile, const PNG_PLAN &plan, const char *pszPath, PNG_PREPARED *pResult);
