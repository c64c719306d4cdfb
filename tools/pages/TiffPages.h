// TiffPages.h - the pages of a TIFF file, one after the other: each read,
// planned (TiffPlan.h), its coded data checked, prepared when the library
// cannot take it as it is, and added to the document.  How each page went
// in, or why it did not, goes back to the caller, which prints it.
//
// A page the library takes as it is goes in from the file's own path, by
// its page index (IMGFILE_TYPE_TIFF_PAGE), once every strip of its data
// has passed the check of coded data (TiffCheck.h), which runs ahead of
// the page calls on threads of their own.  Every other page is
// written as a file the library takes by construction (TiffPrepare.h) in a
// private temporary folder, made at the first such page and removed with
// everything in it however the run ends; the prepared file itself is
// removed right after its page call.  A page whose data is damaged is
// refused, unless bKeepDamaged (--keep-damaged): then it goes in with a
// warning, as it is where the library takes its form (under --compact
// too), else with the rows that decoded and white rows after them.  A
// page's size comes from its own resolution, unless --dpi gives one;
// without either, DEFAULT_TIFF_DPI; its Orientation tag turns it as
// PlanPage decides, whether taken as it is or prepared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "tools/codec/fax/FaxCheck.h"
#include "tools/decide/TiffCheck.h"
#include "tools/decide/TiffPlan.h"
#include "tools/input/TiffFile.h"
#include "tools/io/ByteSource.h"
#include "tools/output/Output.h"
#include "tools/pages/ImageWait.h"
#include "tools/pages/PageAdd.h"
#include "tools/platform/HostThread.h"

// A page read ahead of the one going in: read, planned, and, where it goes
// in as it is, its strips copied and being checked on a thread of its own.
struct TIFF_AHEAD {
    TIFF_PAGE page;
    bool bPlanned;     // plan holds; false for the end of the file's chain
    TIFF_PLAN plan;
    bool bCopied;      // job holds the page's strips, to be checked from there
    bool bThread;      // ... by hThread
    HOSTTHREAD hThread;
    TIFF_CHECK_JOB job;

    TIFF_AHEAD() : page(), bPlanned(false), plan(), bCopied(false), bThread(false), hThread(nullptr), job() {}
    TIFF_AHEAD(const TIFF_AHEAD &) = delete;
    TIFF_AHEAD &operator=(const TIFF_AHEAD &) = delete;
    ~TIFF_AHEAD(); // waits for the check, if one is under way
};

// One TIFF file being read page by page; its source is open in between
// (on Windows closed for each page call on the file itself, and opened
// again after it).  So that checking the coded data of the pages that go
// in as they are, which costs several times the library's page call, runs
// on the processors the run has beside the main flow, as many pages are
// read ahead as there are processors (at most TIFF_MAX_AHEAD), each
// checked on a thread of its own while the pages before it go in.
struct TIFF_PAGES {
    std::string path;
    BYTE_SOURCE *pSource;    // the file's, owned by the caller's IMAGE_FILE
    TIFF_FILE file;
    FAX_CHECKER checker;     // for the pages checked from the file; its buffers serve every page
    std::string unreadRest;  // why the pages after the last one cannot be read
    uint32_t cAhead;         // how many pages are read ahead, 1 when no thread checks them
    std::deque<std::unique_ptr<TIFF_AHEAD>> ahead;
    std::vector<std::unique_ptr<TIFF_AHEAD>> spare; // done with, their buffers kept
};

constexpr uint32_t TIFF_MAX_AHEAD = 4;

struct TIFF_PAGE_OPTIONS {
    TIFF_PLAN_OPTIONS plan;
    bool bKeepDamaged; // --keep-damaged
};

// How one page went.
struct TIFF_PAGE_REPORT {
    uint32_t nFilePage;    // 1 for the file's first page
    PAGE_OUTCOME outcome;
    PAGE_METHOD method;    // for PAGE_ADDED
    uint16_t wOrientation; // for PAGE_ADDED: how the page shows the image (1: as stored)
    std::string note;      // for PAGE_ADDED: "" or PlanPage's note, without the page's name
    std::string warning;   // for PAGE_ADDED: "" or the damage a page kept has, and
                           // what became of it, without the page's name
    std::string problem;   // for PAGE_REFUSED one sentence without the page's
                           // name; for PAGE_NO_ROOM a whole message about the
                           // output or the temporary folder; for PAGE_UNREAD
                           // one about the file, without its name
};

// Starts reading the TIFF file at path, open in *pSource (which must
// outlive *pPages).  1 when it has pages to read; 0 with *pProblem ("not a
// TIFF file", "the file holds no pages", ...).
int OpenTiffPages(const std::string &path, BYTE_SOURCE *pSource, TIFF_PAGES *pPages, std::string *pProblem);

// The file's next page as page nPage of the output.  1 with *pReport; 0
// when the file has no more pages.  Where the file's chain of pages loops
// back or runs past TIFF_MAX_DIRECTORIES, or the file changed while it was
// read, the report is PAGE_UNREAD, which is no page, and the file has no
// more.  A temporary folder that cannot be made or cannot take a prepared
// page stops the run (PAGE_NO_ROOM).
int AddNextTiffPage(TIFF_PAGES *pPages, const TIFF_PAGE_OPTIONS &options, const OUTPUT &output, size_t nPage,
                    IMAGE_WAIT *pWait, TIFF_PAGE_REPORT *pReport);

// "fax.tif page 3", for messages (the name quoted as QuoteName does).
std::string NameTiffPage(const std::string &path, uint32_t nFilePage);
