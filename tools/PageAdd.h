// PageAdd.h - adding one page to the open document through the library's
// page call, and finding out why when the call fails.
#pragma once

#include <cstddef>
#include <string>

#include "OrvImgPDF.h"
#include "tools/ImageWait.h"
#include "tools/Output.h"

enum PAGE_OUTCOME {
    PAGE_ADDED,
    PAGE_REFUSED, // this page is not in the document; the next may be
    PAGE_NO_ROOM, // the output has no room left: no further page can go in
};

// The image at imagePath, described by info, as page nPage of the output.
// An image that another program takes between the host's wait and the
// library's open is waited for again, within what is left of *pWait.
// *pProblem for PAGE_REFUSED is one sentence without the file name; for
// PAGE_NO_ROOM a sentence about the output, naming the image.
PAGE_OUTCOME AddPage(const std::string &imagePath, const IMGFILE_INFO &info, const OUTPUT &output, size_t nPage,
                     IMAGE_WAIT *pWait, std::string *pProblem);
