// TiffG3.h - inspecting a fax TIFF: one little-endian IFD describing one
// strip of CCITT Group 3 one-dimensional black-and-white data.
#pragma once

#include <cstdint>

#include "platform/FileWindow.h"
#include "platform/FileApi.h"

// What the inspection takes from an accepted file.
struct TIFFG3_INFO {
    uint32_t dwStripOffset;    // position of the strip's first byte in the file
    uint32_t dwStripByteCount; // the strip's length in bytes
    uint32_t bMsbFirst;        // 1: bytes go in unchanged; 0 (FillOrder 2): bit-reversed
};

// The required-tag mask: starts with its top seven bits set; each of the
// nine required tags sets one of the low nine bits; complete at 0xFFFF.
constexpr uint16_t TIFF_MASK_START = 0xFE00;
constexpr uint16_t TIFF_MASK_COMPLETE = 0xFFFF;

// Reads the header, the IFD and the four bytes after it.  1 when the file
// is accepted, with *pTiffInfo filled in (bMsbFirst is 1 unless a FillOrder
// entry says otherwise); 0 when it is refused.
int ScanTiffG3(HANDLE hImageFile, TIFFG3_INFO *pTiffInfo);

// The size of the inspection's window on the file: the header and a whole
// directory come in a read or two, and a small fax file, whose directory
// usually follows its strip, in one.
constexpr uint32_t TIFF_WINDOW_SIZE = 16384;

// ScanTiffG3 through a window the caller made on the image file
// (InitFileWindow, TIFF_WINDOW_SIZE bytes or more: the whole file, say), so
// that what the inspection read can serve the strip's copy too.
int ScanTiffG3Window(FILE_WINDOW *pWindow, TIFFG3_INFO *pTiffInfo);

// The entry rules: 1 when the entry passes (setting its tag's bit in
// *pwTagMask, if it has one), 0 when it is rejected.
int CheckTiffTag(uint16_t wTag, uint16_t wType, uint32_t dwCount, uint32_t dwValue,
                 uint16_t *pwTagMask);

// The store rules, for an entry that passed.
void StoreTiffTag(uint16_t wTag, uint32_t dwValue, TIFFG3_INFO *pTiffInfo);
