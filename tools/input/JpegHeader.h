// JpegHeader.h - reading a JPEG file's size and kind from its frame header,
// its density from the JFIF or EXIF segment and its EXIF Orientation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/input/ImageHeader.h"

// The buffer starts with the SOI marker and the first byte of the marker
// after it.
bool IsJpegStart(const uint8_t *pbData, size_t cbData);

// Walks the segments up to the first scan: the size, the marker and the
// sample precision from the first frame header (any SOFn: baseline,
// progressive, lossless, arithmetic), the density from JFIF APP0 (units 1
// dpi, 2 dots per cm) or else from the EXIF APP1 segment's XResolution,
// YResolution and ResolutionUnit, and the EXIF Orientation.  Whether PDF
// readers can show such a JPEG is for PageCheck to say.
HEADER_STATUS ReadJpegHeader(const uint8_t *pbData, size_t cbData, IMAGE_HEADER *pHeader);
