// Messages.h - what orvimgpdf tells its user on standard error: errors,
// warnings and notes as "orvimgpdf: FILE: what happened", and a progress
// line on a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/pages/PageAdd.h"

// Once, before the first message: bQuiet leaves errors only; bVerbose adds
// a note for each page; the progress line is shown for cImages images or
// more on a terminal.
void SetUpMessages(bool bQuiet, bool bVerbose, size_t cImages);

// One line each.  Errors are always shown; notes (warnings included) only
// without --quiet.
void ReportError(const std::string &message);
void ReportNote(const std::string &message);

// cDone of cTotal images handled.
void ShowProgress(size_t cDone, size_t cTotal);

// With --verbose, a note that the page named pageName ("fax.tif page 2",
// "photo.jpg") went in as page nPage of the output, and how, with the way
// it shows the image when wOrientation is not 1: "fax.tif page 2: page 7
// of out.pdf, coded as Group 4", "photo.jpg: page 3 of out.pdf, as it was,
// shown turned 90 degrees clockwise".
void ReportPageMethod(const std::string &pageName, const std::string &outputName, size_t nPage,
                      PAGE_METHOD method, uint16_t wOrientation);

// The pages the PDF holds, for the summary: "12 pages", and when some were
// prepared, how many went in each way: "12 pages (3 as they were, 2 with
// strips joined, 7 coded as Group 4)", naming only the ways some pages
// went.
std::string DescribePageTally(const PAGE_TALLY &tally);
