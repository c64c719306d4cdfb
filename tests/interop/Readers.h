// Readers.h - the four PDF readers the documents are shown in: poppler
// (pdftoppm, pdfinfo), MuPDF (mutool), Ghostscript (gs) and pdf.js (on
// Node, through render-pdfjs.mjs).  Each renders pages so that one image
// pixel falls on one device pixel, and reports the page count and every
// page's /MediaBox as it reads them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "Raster.h"

enum class READER { Poppler, MuPdf, Ghostscript, PdfJs };
inline constexpr READER ALL_READERS[] = {READER::Poppler, READER::MuPdf, READER::Ghostscript, READER::PdfJs};

const char *ReaderName(READER reader);
void PrintTo(READER reader, std::ostream *pStream); // for the test names' values

// A page to render: its number and its image's size and resolution, which
// give the device resolution that maps one image pixel to one device pixel.
struct PAGE_REQUEST {
    int nPage = 0;
    uint32_t dwWidth = 0, dwHeight = 0;
    uint32_t dwXDpi = 0, dwYDpi = 0;
    bool bTurned = false; // the page shows its image turned or mirrored
};

// A reader's output for some pages: one raster per request, in order, and
// what the reader printed (its images go to files, so it should print
// nothing) or how it exited, less the harmless lines listed in
// Readers.cpp.  A reader that
// said nothing has empty complaints.
struct READER_RUN {
    std::vector<RASTER> pages;
    std::string complaints;
};

// Renders the pages.  0 when the reader gave no image for one of them;
// *pError then says why.
bool RenderPages(READER reader, const std::string &pdfPath, const std::vector<PAGE_REQUEST> &requests,
                 const std::string &workDir, READER_RUN *pRun, std::string *pError);

// A /MediaBox in hundredths of a point, as the reader reads it.
struct PAGE_BOX {
    int64_t nLeft = 0, nBottom = 0, nRight = 0, nTop = 0;
    bool operator==(const PAGE_BOX &other) const
    {
        return nLeft == other.nLeft && nBottom == other.nBottom && nRight == other.nRight &&
               nTop == other.nTop;
    }
};
std::string DescribeBox(const PAGE_BOX &box);

// The document's pages as the reader counts them, with their boxes.
bool ReadPageBoxes(READER reader, const std::string &pdfPath, const std::string &workDir,
                   std::vector<PAGE_BOX> *pBoxes, std::string *pComplaints, std::string *pError);
