// PdfStructure.h - a quick structural check of a finished document, fast
// enough to run on every fuzz input where qpdf would be far too slow.
#pragma once

#include <string>

// "" when pdf is a complete document of nPages pages as the library writes
// them, else what is wrong:
//  - the header line, the table at startxref with 3N+3 entries and the
//    trailer that ends the file;
//  - every object where the table says, with its number, in file order
//    (pages in turn, then the page tree, then the catalog right before the
//    table), no object overlapping the next;
//  - each page's three objects back to back: the image stream and the
//    content stream as long as their /Length, the page object naming its
//    image, its content stream and its parent, its media box the size its
//    content stream paints (the image's unit square mapped onto the whole
//    page, as stored or turned and mirrored in any of the eight ways);
//  - the page tree listing every page object, the catalog naming it.
// Bytes between one page's page object and the next page's image object
// (what a failed page left) are allowed; nothing may refer to them.
std::string CheckPdfStructure(const std::string &pdf, int nPages);

// The data of page nPage's image stream, in a document of nPages pages that
// passed the check.
std::string GetImageData(const std::string &pdf, int nPages, int nPage);
