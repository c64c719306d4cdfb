// JpegFile.h - the image object of a JPEG page described by the file's own
// headers (IMGFILE_TYPE_JPEG_FILE): the marker walk that reads them, and
// the writer.
#pragma once

#include <cstdint>

#include "api/PageFacts.h"
#include "api/PageList.h"
#include "jpeg/JpegColor.h"
#include "platform/FileApi.h"
#include "platform/FileWindow.h"

// What the walk takes from a JPEG file that PDF readers can show.
struct JPEG_FILE_INFO {
    IMAGE_FACTS facts; // size from the frame header, density from JFIF or EXIF (0: none)
    JPEG_COLOR color;  // as the image is declared, from its components
};

// Reads the JPEG file of cbFile bytes through *pWindow, a window on the
// file with nothing read yet, from SOI to its first scan.  1 with *pInfo when the file is a
// JPEG image that PDF readers show: Huffman-coded baseline, extended or
// progressive (SOF0, SOF1, SOF2), 8-bit samples, 1, 3 or 4 components,
// its height in the frame header.  0 when it is not, or a read fails.
int ScanJpegFile(FILE_WINDOW *pWindow, uint32_t cbFile, JPEG_FILE_INFO *pInfo);

// Reads the JPEG file's frame header (and its density, for a record
// resolution of 0: JFIF's, else EXIF's), fills in and checks the page record's size and
// resolution, then writes a DCTDecode image object holding the whole file.
// 1 when the whole object was written; 0 when the file is refused
// (nothing written) or a write or the copy fails.
int WriteJpegFileObject(HANDLE hPdfFile, HANDLE hImageFile, PDFPAGE_INFO *pPage);
