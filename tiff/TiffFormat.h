// TiffFormat.h - numbers of the TIFF format: field types, tag numbers and
// the values of the fields the readers look at.
//
// Header-only and free of the library's other headers, so that the
// library, its tests and the command-line host spell them the same way.
#pragma once

#include <cstdint>

// Field types, BigTIFF's 8-byte ones included.
constexpr uint16_t TIFF_TYPE_BYTE = 1;
constexpr uint16_t TIFF_TYPE_ASCII = 2;
constexpr uint16_t TIFF_TYPE_SHORT = 3;
constexpr uint16_t TIFF_TYPE_LONG = 4;
constexpr uint16_t TIFF_TYPE_RATIONAL = 5;
constexpr uint16_t TIFF_TYPE_SBYTE = 6;
constexpr uint16_t TIFF_TYPE_UNDEFINED = 7;
constexpr uint16_t TIFF_TYPE_SSHORT = 8;
constexpr uint16_t TIFF_TYPE_SLONG = 9;
constexpr uint16_t TIFF_TYPE_SRATIONAL = 10;
constexpr uint16_t TIFF_TYPE_FLOAT = 11;
constexpr uint16_t TIFF_TYPE_DOUBLE = 12;
constexpr uint16_t TIFF_TYPE_IFD = 13;
constexpr uint16_t TIFF_TYPE_LONG8 = 16;
constexpr uint16_t TIFF_TYPE_SLONG8 = 17;
constexpr uint16_t TIFF_TYPE_IFD8 = 18;

// The version numbers of the header: classic TIFF and BigTIFF.
constexpr uint16_t TIFF_VERSION_CLASSIC = 42;
constexpr uint16_t TIFF_VERSION_BIG = 43;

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
constexpr uint16_t TIFF_TAG_T6_OPTIONS = 293;
constexpr uint16_t TIFF_TAG_RESOLUTION_UNIT = 296;
constexpr uint16_t TIFF_TAG_PAGE_NUMBER = 297;
constexpr uint16_t TIFF_TAG_PREDICTOR = 317;
constexpr uint16_t TIFF_TAG_COLOR_MAP = 320;
constexpr uint16_t TIFF_TAG_TILE_WIDTH = 322;
constexpr uint16_t TIFF_TAG_TILE_LENGTH = 323;
constexpr uint16_t TIFF_TAG_TILE_OFFSETS = 324;
constexpr uint16_t TIFF_TAG_TILE_BYTE_COUNTS = 325;
constexpr uint16_t TIFF_TAG_INK_SET = 332;
constexpr uint16_t TIFF_TAG_EXTRA_SAMPLES = 338;
constexpr uint16_t TIFF_TAG_SAMPLE_FORMAT = 339;
constexpr uint16_t TIFF_TAG_JPEG_TABLES = 347;

// Compression.
constexpr uint32_t TIFF_COMPRESSION_UNCOMPRESSED = 1;
constexpr uint32_t TIFF_COMPRESSION_CCITT_RLE = 2; // modified Huffman, rows byte-aligned, no EOLs
constexpr uint32_t TIFF_COMPRESSION_CCITT_T4 = 3;
constexpr uint32_t TIFF_COMPRESSION_CCITT_T6 = 4;
constexpr uint32_t TIFF_COMPRESSION_LZW = 5;
constexpr uint32_t TIFF_COMPRESSION_OLD_JPEG = 6;
constexpr uint32_t TIFF_COMPRESSION_JPEG = 7;
constexpr uint32_t TIFF_COMPRESSION_ADOBE_DEFLATE = 8;
constexpr uint32_t TIFF_COMPRESSION_PACK_BITS = 32773;
constexpr uint32_t TIFF_COMPRESSION_DEFLATE = 32946;

// PhotometricInterpretation.
constexpr uint32_t TIFF_PHOTOMETRIC_WHITE_IS_ZERO = 0;
constexpr uint32_t TIFF_PHOTOMETRIC_BLACK_IS_ZERO = 1;
constexpr uint32_t TIFF_PHOTOMETRIC_RGB = 2;
constexpr uint32_t TIFF_PHOTOMETRIC_PALETTE = 3;
constexpr uint32_t TIFF_PHOTOMETRIC_MASK = 4;
constexpr uint32_t TIFF_PHOTOMETRIC_SEPARATED = 5;
constexpr uint32_t TIFF_PHOTOMETRIC_YCBCR = 6;

// Predictor.
constexpr uint32_t TIFF_PREDICTOR_NONE = 1;
constexpr uint32_t TIFF_PREDICTOR_HORIZONTAL = 2;

// InkSet.
constexpr uint32_t TIFF_INK_SET_CMYK = 1;

// T4Options and T6Options bits.
constexpr uint32_t TIFF_T4_OPTION_2D = 1;           // rows may be coded two-dimensionally
constexpr uint32_t TIFF_T4_OPTION_UNCOMPRESSED = 2; // uncompressed mode may occur
constexpr uint32_t TIFF_T4_OPTION_FILL = 4;         // EOLs end on byte boundaries
constexpr uint32_t TIFF_T6_OPTION_UNCOMPRESSED = 2;

// ResolutionUnit.
constexpr uint32_t TIFF_RESOLUTION_UNIT_NONE = 1;
constexpr uint32_t TIFF_RESOLUTION_UNIT_INCH = 2;
constexpr uint32_t TIFF_RESOLUTION_UNIT_CM = 3;
