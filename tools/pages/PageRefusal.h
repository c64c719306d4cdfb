// PageRefusal.h - telling the user why the library refused a page.
#pragma once

#include <cstdint>
#include <string>

#include "OrvImgPDF.h"

// The room a page's own objects take next to its image data, and the close's
// page tree and catalog after it: a rough figure (the page tree grows by a
// few bytes a page), enough to say what went wrong and to bound what is
// prepared for a page.
constexpr uint64_t PAGE_OVERHEAD = uint64_t{1024} * 1024;

// The most bytes a PDF's signed 32-bit offsets reach.
constexpr uint64_t MAX_PDF_OFFSET = 0x7FFFFFFF;

// Why the page call for an image described by info (a JPEG, a TIFF page
// the host took as it is or prepared, a PNG as it is or prepared), which
// brings cbImage bytes into the output, returned 0, as far as the host can
// tell from the numbers: a page too large for a PDF's numbers, a document
// that would pass 2 GiB.
// cbOutput is the size the output had before the call.  One sentence
// without the file name, or "" when neither shows a reason: then
// *pcbNeeded tells how many bytes the page needed in the output, for
// asking whether it had room.
std::string ExplainPageRefusal(const IMGFILE_INFO &info, uint64_t cbImage, uint64_t cbOutput, uint64_t *pcbNeeded);
