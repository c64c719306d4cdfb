// PngBuilder.h - PNG files for tests, made chunk by chunk: rows of samples
// filtered with every PNG filter type in turn and wrapped in a zlib stream
// of stored blocks, so that each byte of the file is known; and a plain
// reading of any PNG's chunks to check documents against.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Four bytes, most significant first.
std::string BigEndian32(uint32_t dwValue);

// The 8-byte signature, and one chunk: length, type, data and its CRC.
std::string PngSignature();
std::string PngChunk(const std::string &type, const std::string &data);

// IHDR's 13 bytes.
std::string PngHeaderData(uint32_t dwWidth, uint32_t dwHeight, uint8_t bDepth, uint8_t bColorType,
                          uint8_t bInterlace = 0);

// An image's samples: dwHeight rows of packed samples (no filter bytes),
// each row ceil(width * channels * depth / 8) bytes, unused low bits 0.
struct PNG_SAMPLES {
    uint32_t dwWidth = 0;
    uint32_t dwHeight = 0;
    uint8_t bDepth = 8;
    uint8_t cChannels = 1;
    std::string rows;

    uint32_t RowBytes() const { return (dwWidth * cChannels * bDepth + 7) / 8; }
};

// A pattern of samples that differs from row to row and pixel to pixel, at
// 1, 2, 4, 8 or 16 bits; with cLevels > 0, every sample is below cLevels
// (palette indices).
PNG_SAMPLES MakeSamples(uint32_t dwWidth, uint32_t dwHeight, uint8_t bDepth, uint8_t cChannels,
                        uint32_t cLevels = 0);

// The rows as PNG filters them, row i with filter type i % 5 (None, Sub,
// Up, Average, Paeth), and the same in a zlib stream of stored blocks.
std::string FilterRows(const PNG_SAMPLES &samples);
std::string ZlibStored(const std::string &raw);

// A whole file: signature, IHDR, the chunks given (PLTE, tRNS, pHYs ...),
// the zlib stream of the filtered rows in IDAT chunks of at most
// cbIdatChunk bytes, IEND.
std::string MakePng(const PNG_SAMPLES &samples, uint8_t bColorType, const std::string &chunksBeforeIdat = "",
                    size_t cbIdatChunk = 65536);

// The same with the image interlaced (Adam7): each of the seven passes'
// rows filtered as FilterRows filters a whole image's, one after the other
// in one zlib stream.
std::string MakeInterlacedPng(const PNG_SAMPLES &samples, uint8_t bColorType, const std::string &chunksBeforeIdat = "",
                              size_t cbIdatChunk = 65536);

// A palette of cEntries distinct colours, as PLTE's data.
std::string PaletteData(uint32_t cEntries);

// The chunks of a PNG file, read plainly: type and data of each, in order,
// up to IEND or the end of the file.
struct PNG_CHUNK {
    std::string type;
    std::string data;
};
std::vector<PNG_CHUNK> ReadPngChunks(const std::string &png);

// The IDAT chunks' data, joined.
std::string JoinedIdatData(const std::string &png);
