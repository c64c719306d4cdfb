// ImageCopy.h - the image data copy: the one way image bytes reach the
// output, as the data of an image stream.
#pragma once

#include <cstdint>

#include "platform/FileApi.h"

// Bytes of the image file that a reader has already read (the fax
// inspection's window): cbData bytes from file offset dwPos, in a buffer
// the copy may bit-reverse in place.
struct IMAGE_BYTES {
    uint8_t *pbData;
    uint32_t dwPos;
    uint32_t cbData;
};

// Copies dwLength bytes from dwOffset of the image file to the output's end,
// bit-reversing every byte when bMsbFirst is 0.  1 when all dwLength bytes
// were moved, else 0; what was written before a failure stays written.  A
// range that lies wholly within *pHeld is taken from there, without reading
// the file again: the same bytes, two system calls fewer a page.
int CopyImageData(HANDLE hPdfFile, HANDLE hImageFile, uint32_t dwOffset, uint32_t dwLength,
                  int bMsbFirst, IMAGE_BYTES *pHeld = nullptr);

// Replaces each of the first dwLength bytes of pBuffer by the byte with its
// eight bits in reverse order.
void ReverseBitOrder(uint8_t *pBuffer, uint32_t dwLength);
