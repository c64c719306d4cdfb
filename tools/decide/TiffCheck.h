// TiffCheck.h - checking a TIFF page's coded data before it goes in as it
// is.  The library copies a page's data unchanged and never looks at it,
// and PDF readers show a damaged page each in their own way (a row cut
// short, the rest of the page shifted, or nothing at all), so the host
// walks every strip of Group 3 and Group 4 data with the check of coded
// data (FaxCheck.h), which decodes nothing and keeps two rows' changes.
// Pages that are prepared are checked by their decoding instead.
//
// A page is checked straight from its file, or from a copy of its strips
// in memory (TIFF_CHECK_JOB), which any thread may check while the main
// flow reads on and the library writes other pages: the check costs some
// 0.4 ms a typed page of 1-D data and 0.7 to 1 ms one of 2-D or Group 4,
// several times what the library's page call takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/codec/fax/FaxCheck.h"
#include "tools/decide/TiffPlan.h"
#include "tools/input/TiffFile.h"

// What the check found.
struct TIFF_CHECK_RESULT {
    bool bWhole;        // every row of every strip is whole
    bool bDamaged;      // else: the data is damaged
    bool bUncheckable;  // else: rows wider than the check reads (FAX_MAX_WIDTH)
    // For a page that is not whole, one sentence without the page's name:
    // "damaged at row 1,207 (longer than the page is wide)", the row
    // counted on the page from 1; or why it could not be checked ("the
    // file cannot be read").
    std::string problem;
};

// Checks every strip of the page (plan.bCheckable: Group 3 or Group 4
// data) from its file, with *pChecker, whose buffers serve page after page.
// 1 when the page is whole; else 0, with *pResult saying why.
int CheckTiffPageData(TIFF_FILE *pFile, const TIFF_PAGE &page, const TIFF_PLAN &plan, FAX_CHECKER *pChecker,
                      TIFF_CHECK_RESULT *pResult);

// A page's strips copied for a check away from its file.
struct TIFF_CHECK_STRIP {
    uint64_t ibData; // where in abData
    uint64_t cb;
    FAX_STRIP strip;
};
struct TIFF_CHECK_JOB {
    std::vector<uint8_t> abData;
    std::vector<TIFF_CHECK_STRIP> strips;
    FAX_CHECKER checker;
    TIFF_CHECK_RESULT result;
};

// The most of a page's data, and the most strips, that are copied to be
// checked away from the file; a larger page is checked from it.
constexpr uint64_t TIFF_CHECK_COPY_MAX = uint64_t{4} << 20;
constexpr uint64_t TIFF_CHECK_STRIPS_MAX = 4096;

// Copies the strips of the page into *pJob.  1 when they are copied; 0
// when they are more than the limits above take, or the file cannot be
// read: then the page is to be checked from its file.
int LoadTiffCheck(TIFF_FILE *pFile, const TIFF_PAGE &page, const TIFF_PLAN &plan, TIFF_CHECK_JOB *pJob);

// Checks the copy into pJob->result; touches nothing but *pJob, so that it
// may run on a thread of its own (the argument is the TIFF_CHECK_JOB).
void RunTiffCheck(void *pJob);
