// ImageCopy.h - the image data copy: the one way image bytes reach the
// output, as the data of an image stream.
#pragma once

#include <cstdint>

#include "platform/FileApi.h"

// Bytes of the image file that a reader has already read (the window of
// the fax inspection or of the JPEG colour walk): cbData bytes from file
// offset dwPos, in a buffer the copy may bit-reverse in place.  When
// cbCapacity, the buffer's size, is at least COPY_BLOCK_SIZE, the copy
// reads the rest of a range into that buffer instead of taking one of its
// own.
struct IMAGE_BYTES {
    uint8_t *pbData;
    uint32_t dwPos;
    uint32_t cbData;
    uint32_t cbCapacity = 0;
};

// Copies dwLength bytes from dwOffset of the image file to the output's end,
// bit-reversing every byte when bMsbFirst is 0.  1 when all dwLength bytes
// were moved, else 0; what was written before a failure stays written.  A
// range that starts within *pHeld takes what it can of it from there (all
// of it, or its first whole 4,096-byte chunks), without reading those bytes
// again: a small image costs one read a page.  An offset above 0x7FFFFFFF
// fails, whatever the length.
int CopyImageData(HANDLE hPdfFile, HANDLE hImageFile, uint32_t dwOffset, uint32_t dwLength,
                  int bMsbFirst, IMAGE_BYTES *pHeld = nullptr);

// Replaces each of the first dwLength bytes of pBuffer by the byte with its
// eight bits in reverse order.
void ReverseBitOrder(uint8_t *pBuffer, uint32_t dwLength);

// The copy moves data in blocks of this size; a reader whose file fits in
// one reads it whole.
constexpr uint32_t COPY_BLOCK_SIZE = 256 * 1024;
