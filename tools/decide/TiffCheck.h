// TiffCheck.h - checking a TIFF page's coded data before it goes in as it
// is.  The library copies a page's data unchanged and never looks at it,
// and PDF readers show a damaged page each in their own way (a row cut
// short, the rest of the page shifted, or nothing at all), so the host
// walks every strip of Group 3 and Group 4 data with the check of coded
// data (FaxCheck.h), which decodes nothing and keeps two rows' changes.
// Pages that are prepared are checked by their decoding instead.
#pragma once

#include <cstdint>
#include <string>

#include "tools/codec/fax/FaxCheck.h"
#include "tools/decide/TiffPlan.h"
#include "tools/input/TiffFile.h"

// Checks every strip of the page (plan.bCheckable: Group 3 or Group 4 data)
// with *pChecker, whose buffers serve page after page.  1 when every row of
// every strip is whole; else 0 with *pProblem, one sentence without the
// page's name: for damage *pbDamaged and "damaged at row 1,207 (longer than
// the page is wide)", the row counted on the page from 1; else why the data
// could not be checked ("the file cannot be read").
int CheckTiffPageData(TIFF_FILE *pFile, const TIFF_PAGE &page, const TIFF_PLAN &plan, FAX_CHECKER *pChecker,
                      std::string *pProblem, bool *pbDamaged);
