// PageAdd.h - adding one page to the open document through the library's
// page call, and finding out why when the call fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "OrvImgPDF.h"
#include "tools/output/Output.h"
#include "tools/pages/ImageWait.h"

enum PAGE_OUTCOME {
    PAGE_ADDED,
    PAGE_REFUSED, // this page is not in the document; the next may be
    PAGE_NO_ROOM, // the output, or the temporary folder, has no room left:
                  // no further page can go in
    PAGE_SIGNALLED, // an interruption was noted (Windows): the run ends
    PAGE_UNREAD,  // no page: the file's pages from here on cannot be read
                  // (a TIFF's chain of pages that loops, or is too long)
};

// How a page went in.
enum PAGE_METHOD : uint32_t {
    PAGE_AS_IS,       // the image's data as it was: a JPEG, or a TIFF page the library took
    PAGE_JOINED,      // a TIFF page's strips, which the library joined into one
    PAGE_CODED_G4,    // a TIFF page decoded and coded again as Group 4
    PAGE_WRITTEN_AGAIN, // an image decoded and written again, without loss, in a form the library takes
    PAGE_AS_JPEG,     // a TIFF page's JPEG data, unchanged, as a JPEG file
    PAGE_METHOD_COUNT,
};

// The pages of a run: how many went in each way, how many were tried (an
// image that could not be read counts as one), and how many files were not
// read to their end (PAGE_UNREAD).
struct PAGE_TALLY {
    size_t acAdded[PAGE_METHOD_COUNT];
    size_t cTried;
    size_t cFilesCut;
};

inline size_t CountAddedPages(const PAGE_TALLY &tally)
{
    size_t c = 0;
    for (size_t cAdded : tally.acAdded)
        c += cAdded;
    return c;
}

// The image file at imagePath, described by info, as page nPage of the
// output; pageName names it in messages ("fax.tif page 2"), and cbImage is
// how many of its bytes the page takes in (a JPEG file's all, a TIFF
// page's data), for telling whether the output had room.  An image that
// another program takes between the host's wait and the library's open is
// waited for again, within what is left of *pWait.  *pProblem for
// PAGE_REFUSED is one sentence without the page's name; for PAGE_NO_ROOM a
// whole message about the output, naming the page.
PAGE_OUTCOME AddPage(const std::string &imagePath, const std::string &pageName, const IMGFILE_INFO &info,
                     uint64_t cbImage, const OUTPUT &output, size_t nPage, IMAGE_WAIT *pWait,
                     std::string *pProblem);
