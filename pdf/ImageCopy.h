// ImageCopy.h - the image data copy: the one way image bytes reach the
// output, as the data of an image stream.
#pragma once

#include <cstdint>

#include "platform/FileApi.h"

// Copies dwLength bytes from dwOffset of the image file to the output's end,
// bit-reversing every byte when bMsbFirst is 0.  1 when all dwLength bytes
// were moved, else 0; what was written before a failure stays written.
int CopyImageData(HANDLE hPdfFile, HANDLE hImageFile, uint32_t dwOffset, uint32_t dwLength,
                  int bMsbFirst);

// Replaces each of the first dwLength bytes of pBuffer by the byte with its
// eight bits in reverse order.
void ReverseBitOrder(uint8_t *pBuffer, uint32_t dwLength);
