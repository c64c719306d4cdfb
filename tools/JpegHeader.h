// JpegHeader.h - reading a JPEG file's size from its frame header and its
// density from the JFIF or EXIF segment.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/ImageHeader.h"

// The buffer starts with the SOI marker and the first byte of the marker
// after it.
bool IsJpegStart(const uint8_t *pbData, size_t cbData);

// Walks the segments up to the first scan: the size from the first frame
// header (any SOFn: baseline, progressive, lossless, arithmetic), the density
// from JFIF APP0 (units 1 dpi, 2 dots per cm) or else from the EXIF APP1
// segment's XResolution, YResolution and ResolutionUnit.
HEADER_STATUS ReadJpegHeader(const uint8_t *pbData, size_t cbData, IMAGE_HEADER *pHeader);
