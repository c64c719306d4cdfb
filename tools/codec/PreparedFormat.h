// PreparedFormat.h - which file a grey or colour page the library cannot
// take as it is gets prepared as: a PNG (PngWrite.h) or a single-strip
// Deflate TIFF (TiffWrite.h).
//
// Both hold the rows losslessly; the filtered PNG is the smaller file by
// some 7 % and the TIFF the quicker to write by a quarter (bench/README.md,
// the host's lossless codecs), so a page goes out as PNG wherever PNG holds
// its samples and their meaning exactly: grey of 1 to 8 bits whose black is
// 0 (PhotometricInterpretation 1), RGB of 8 bits, and palettes of 1 to 8
// bits whose colour map's 16-bit values are 8-bit ones (each v = 257 x its
// high byte, as writers of 8-bit palettes store them).  Everything else
// keeps TIFF's own description: grey whose white is 0, CMYK, palettes of
// finer colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum PREPARED_FORMAT : uint32_t {
    PREPARED_AS_PNG,
    PREPARED_AS_TIFF,
};

// awColorMap: the page's ColorMap (3 x 2^bits values), for palettes.
PREPARED_FORMAT ChoosePreparedFormat(uint32_t dwBitsPerSample, uint32_t cSamples, uint32_t dwPhotometric,
                                     const std::vector<uint16_t> &awColorMap);

// A TIFF colour map (the reds, then the greens, then the blues) as PNG's
// palette of RGB triples; each value's high byte.
std::vector<uint8_t> GetPngPalette(const std::vector<uint16_t> &awColorMap);
