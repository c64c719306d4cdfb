// Corpus.h - the interop corpus as pages: each image file with the size
// and resolution the host gives for it, the page size that follows, and
// the reference that the page must show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Raster.h"
#include "Readers.h"
#include "OrvImgPDF.h"

enum class PAGE_KIND { JpegRgb, JpegGray, JpegCmyk, Fax };

struct CORPUS_PAGE {
    std::string file; // in tests/interop/data
    PAGE_KIND kind;
    uint32_t dwWidth, dwHeight; // pixels
    uint32_t dwXDpi, dwYDpi;

    IMGFILE_INFO Info() const;
    // The page size rule: each side is pixels * 100 / resolution, cut to
    // whole hundredths of an inch, times 72: hundredths of a point.
    PAGE_BOX Box() const;
    // Rendering one image pixel on one device pixel; only meaningful where
    // the cut above loses nothing.
    PAGE_REQUEST Request(int nPage) const;
};

// Every image of the corpus, as the mixed document holds them, in order.
// Resolutions are chosen so that no page loses anything to the cut.
const std::vector<CORPUS_PAGE> &MixedPages();

std::string CorpusPath(const std::string &name);

// The reference rasters of one page, decoded by independent tools: for
// JPEG pages djpeg's default decode and its -nosmooth decode (see
// PageCheck.h), for fax pages tiffcp's.
struct PAGE_REFERENCE {
    RASTER smooth;
    RASTER repeat;
};
bool DecodePageReference(const CORPUS_PAGE &page, const std::string &workDir, PAGE_REFERENCE *pReference,
                         std::string *pError);
