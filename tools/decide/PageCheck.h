// PageCheck.h - deciding, from an image's headers, whether it can be a page
// that PDF readers show, and how to describe it to the library.
#pragma once

#include <cstdint>
#include <string>

#include "OrvImgPDF.h"
#include "tools/input/ImageHeader.h"

// Densities for files that declare none: fax machines scan at about 200 dpi;
// 72 is the usual JPEG default.
constexpr uint32_t DEFAULT_TIFF_DPI = 200;
constexpr uint32_t DEFAULT_JPEG_DPI = 72;

struct PAGE_PLAN {
    IMGFILE_INFO info;     // for the library's page call
    uint16_t wOrientation; // how the page shows the stored image, 1 to 8 (1: as stored)
    std::string note;      // "" or why the file's orientation is not followed
};

// The page for an image with these headers; dwXDpi and dwYDpi are --dpi's
// (0 when not given: the file's own density, else the default).  A JPEG
// is described as IMGFILE_TYPE_JPEG, a TIFF page as IMGFILE_TYPE_TIFF_PAGE
// (its page index is the caller's to add), whose page is the exact size.
// The page shows the image as its Orientation (EXIF's, or the TIFF page's)
// asks, as a viewer that follows the tag shows it, unless
// bStoredOrientation (--orientation=stored) keeps every page as stored.
// An Orientation of 0 or above 8, or one that cannot be read, leaves the
// page as stored, with a note.  The record keeps the stored image's size
// and densities: the library turns the page.  1 with *pPlan; 0 with
// *pRefusal, one sentence without the file name, when PDF readers could
// not show the page: a JPEG of a kind they do not decode, a page smaller
// than 1/100 inch, or a TIFF page too large for the PDF's numbers.
int PlanPage(const IMAGE_HEADER &header, uint32_t dwXDpi, uint32_t dwYDpi, bool bStoredOrientation,
             PAGE_PLAN *pPlan, std::string *pRefusal);

// The orientation a file's tag asks for, 1 to 8; 1 with *pNote (one
// sentence without the file's name, naming the tag as tag says it: "TIFF
// Orientation", "EXIF Orientation") when it gives 0 or a value above 8 or
// cannot be read; 1 without a note when the file declares none.
uint16_t FollowOrientation(const IMAGE_ORIENTATION &orientation, const std::string &tag, std::string *pNote);

// What a page of orientation wOrientation shows of the stored image, as
// "turned 90 degrees clockwise"; null for 1 and for what is no orientation.
const char *DescribeOrientation(uint16_t wOrientation);

// Why PDF readers cannot show a JPEG with this frame marker and sample
// precision; "" when they can (baseline and extended Huffman SOF0 and SOF1,
// progressive SOF2, 8-bit samples).
std::string DescribeUnshownJpeg(uint8_t bFrameMarker, uint8_t bPrecision);
