// PngPages.h - a PNG image into the document: read once, planned, added as
// it is or prepared first, and how it went, or why it did not, back to the
// caller, which prints it.
//
// A file the library takes as it is goes in from its own path, kind 5.
// Any other that a lossless rewrite makes one it takes (decide/PngPlan.h)
// is written as a new PNG in the run's private temporary folder
// (pages/PrepareFolder.h), added from there and removed right after its
// page call.  A temporary folder that cannot be made or cannot take the
// prepared page stops the run (PAGE_NO_ROOM), as a full output does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/io/ByteSource.h"
#include "tools/output/Output.h"
#include "tools/pages/ImageWait.h"
#include "tools/pages/PageAdd.h"

// How the page went.
struct PNG_PAGE_REPORT {
    PAGE_OUTCOME outcome;
    PAGE_METHOD method;    // for PAGE_ADDED: PAGE_AS_IS, or PAGE_WRITTEN_AGAIN when prepared
    uint16_t wOrientation; // for PAGE_ADDED: how the page shows the image (1: as stored)
    std::string note;      // for PAGE_ADDED: "" or why the file's orientation is not followed
    std::string problem;   // for PAGE_REFUSED one sentence without the file's name;
                           // for PAGE_NO_ROOM a whole message about the output or
                           // the temporary folder
};

// The PNG file at path, open in *pSource, as page nPage of the output, at
// dwXDpi x dwYDpi when given (--dpi; 0 for the file's own), as stored when
// bStoredOrientation (--orientation=stored).  The source is closed before
// the library's page call, which on Windows opens the file for itself
// alone.
void AddPngPage(const std::string &path, BYTE_SOURCE *pSource, uint32_t dwXDpi, uint32_t dwYDpi,
                bool bStoredOrientation, const OUTPUT &output, size_t nPage, IMAGE_WAIT *pWait,
                PNG_PAGE_REPORT *pReport);
