// PageCheck.h - what each reader is held to: when a rendered page shows
// its image.  The bounds, and why they are what they are, are all in
// PageCheck.cpp.
#pragma once

#include <string>

#include "Corpus.h"
#include "Raster.h"
#include "Readers.h"

struct PAGE_VERDICT {
    bool bShowsImage = false;
    std::string measure; // the measured difference, for the record
};

PAGE_VERDICT CheckPage(READER reader, PAGE_KIND kind, const RASTER &rendered, const PAGE_REFERENCE &reference);

// The reference with every pixel inverted: what a page whose black and
// white are swapped shows.
PAGE_REFERENCE InvertReference(const PAGE_REFERENCE &reference);
