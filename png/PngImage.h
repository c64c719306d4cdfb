// PngImage.h - the image object of a PNG page (IMGFILE_TYPE_PNG): the
// chunk walk that reads and checks the file's structure, and the writer.
#pragma once

#include <cstdint>

#include "api/PageFacts.h"
#include "api/PageList.h"
#include "platform/FileApi.h"
#include "platform/FileWindow.h"

// PNG colour types the library takes.
enum PNG_COLOR_TYPE : uint8_t {
    PNG_COLOR_GRAY = 0,
    PNG_COLOR_RGB = 2,
    PNG_COLOR_PALETTE = 3,
};

// What the walk takes from an accepted file.
struct PNG_INFO {
    IMAGE_FACTS facts;        // size from IHDR, density from pHYs (0: none)
    uint8_t bBitDepth;        // 1, 2, 4 or 8
    uint8_t bColorType;       // PNG_COLOR_TYPE
    uint16_t cPalette;        // PLTE entries of a palette image, 1 to 256
    uint8_t abPalette[768];   // their RGB bytes
    uint8_t cMask;            // numbers of the colour-key mask: 0 (none), 2 or 6
    uint16_t awMask[6];       // [min max] per colour component, from tRNS
    uint32_t dwIdatOffset;    // file offset of the first IDAT chunk
    uint32_t dwIdatEnd;       // file offset right after the last one
    uint32_t dwIdatLength;    // the IDAT chunks' data, in bytes
};

// Reads the PNG file through *pWindow, a window on the file with nothing
// read yet, from the signature to IEND.  1 with *pInfo when the file is a
// PNG image the library takes; 0 when it is not, is damaged, holds what a
// page cannot show, or a read fails.
int ScanPng(FILE_WINDOW *pWindow, PNG_INFO *pInfo);

// Reads the PNG file's chunks, fills in and checks the page record's size
// and resolution, then writes a FlateDecode image object whose data is the
// IDAT chunks' data in order, with the PNG predictors.  1 when the whole
// object was written; 0 when the file is refused (nothing written) or a
// write or the copy fails.
int WritePngImageObject(HANDLE hPdfFile, HANDLE hImageFile, PDFPAGE_INFO *pPage);
