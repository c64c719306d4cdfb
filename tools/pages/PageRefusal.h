// PageRefusal.h - telling the user why the library refused a page.
#pragma once

#include <cstdint>
#include <string>

#include "OrvImgPDF.h"

// Why the page call for the image file at path (a JPEG, a TIFF page the
// host prepared or tried as it is, a PNG as it is or prepared), described
// by *pInfo, returned 0, as far as the host can tell from the numbers and
// the file's size: a page too large for a PDF's numbers, a document that
// would pass 2 GiB.  cbOutput is
// the size the output had before the call.  One sentence without the file name,
// or "" when neither shows a reason: then *pcbNeeded tells how many bytes
// the page needed in the output, for asking whether it had room.
std::string ExplainPageRefusal(const std::string &path, const IMGFILE_INFO *pInfo, uint64_t cbOutput,
                               uint64_t *pcbNeeded);
