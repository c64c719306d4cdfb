// JpegColor.h - the colour space a JPEG image is declared with, read from
// the file's marker segments up to its frame header.
#pragma once

#include "platform/FileApi.h"
#include "platform/FileWindow.h"

enum JPEG_COLOR {
    JPEG_COLOR_RGB,        // three components, or anything not understood
    JPEG_COLOR_GRAY,       // one component
    JPEG_COLOR_CMYK,       // four components
    JPEG_COLOR_CMYK_ADOBE, // four components after an Adobe segment: stored inverted
};

// Reads the JPEG file from its start into *pColor; leaves the file's
// position anywhere.  A file that ends early or is not understood gives
// JPEG_COLOR_RGB and 1; 0 only when a read or seek reports an error.
int ScanJpegColor(HANDLE hImageFile, JPEG_COLOR *pColor);

// The /ColorSpace value and the line that follows the /ColorSpace line
// (empty, or the /Decode array that undoes Adobe's inverted CMYK).
const char *GetJpegColorSpaceName(JPEG_COLOR color);
const char *GetJpegDecodeLine(JPEG_COLOR color);

// ScanJpegColor through a window the caller made on the image file
// (InitFileWindow, any size), so that what the walk read can serve the
// copy too; it leaves the window wherever the walk stopped.
int ScanJpegColorWindow(FILE_WINDOW *pWindow, JPEG_COLOR *pColor);
