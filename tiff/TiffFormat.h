// TiffFormat.h - numbers of the TIFF format: field types and tag numbers.
//
// Header-only and free of the library's other headers, so that the
// library, its tests and the command-line host spell them the same way.
#pragma once

#include <cstdint>

// Field types.
constexpr uint16_t TIFF_TYPE_BYTE = 1;
constexpr uint16_t TIFF_TYPE_ASCII = 2;
constexpr uint16_t TIFF_TYPE_SHORT = 3;
constexpr uint16_t TIFF_TYPE_LONG = 4;
constexpr uint16_t TIFF_TYPE_RATIONAL = 5;

// Tags.
constexpr uint16_t TIFF_TAG_NEW_SUBFILE_TYPE = 254;
constexpr uint16_t TIFF_TAG_IMAGE_WIDTH = 256;
constexpr uint16_t TIFF_TAG_IMAGE_LENGTH = 257;
constexpr uint16_t TIFF_TAG_BITS_PER_SAMPLE = 258;
constexpr uint16_t TIFF_TAG_COMPRESSION = 259;
constexpr uint16_t TIFF_TAG_PHOTOMETRIC = 262;
constexpr uint16_t TIFF_TAG_FILL_ORDER = 266;
constexpr uint16_t TIFF_TAG_STRIP_OFFSETS = 273;
constexpr uint16_t TIFF_TAG_ORIENTATION = 274;
constexpr uint16_t TIFF_TAG_SAMPLES_PER_PIXEL = 277;
constexpr uint16_t TIFF_TAG_ROWS_PER_STRIP = 278;
constexpr uint16_t TIFF_TAG_STRIP_BYTE_COUNTS = 279;
constexpr uint16_t TIFF_TAG_X_RESOLUTION = 282;
constexpr uint16_t TIFF_TAG_Y_RESOLUTION = 283;
constexpr uint16_t TIFF_TAG_PLANAR_CONFIG = 284;
constexpr uint16_t TIFF_TAG_T4_OPTIONS = 292;
constexpr uint16_t TIFF_TAG_RESOLUTION_UNIT = 296;
constexpr uint16_t TIFF_TAG_PAGE_NUMBER = 297;
