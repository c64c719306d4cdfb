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
    IMGFILE_INFO info;   // for the library's page call
    std::string warning; // "" or how the page will differ from what a viewer shows
};

// The page for an image with these headers; dwXDpi and dwYDpi are --dpi's
// (0 when not given: the file's own density, else the default).  1 with
// *pPlan; 0 with *pRefusal, one sentence without the file name, when PDF
// readers could not show the page: a JPEG of a kind they do not decode, or
// a page smaller than 1/100 inch.
int PlanPage(const IMAGE_HEADER &header, uint32_t dwXDpi, uint32_t dwYDpi, PAGE_PLAN *pPlan,
             std::string *pRefusal);

// Why PDF readers cannot show a JPEG with this frame marker and sample
// precision; "" when they can (baseline and extended Huffman SOF0 and SOF1,
// progressive SOF2, 8-bit samples).
std::string DescribeUnshownJpeg(uint8_t bFrameMarker, uint8_t bPrecision);
