// PngWrite.h - writing a prepared page as a PNG file, one row at a time.
//
// The file: the signature; IHDR (not interlaced); PLTE and tRNS when the
// page has them; pHYs with the page's density in pixels per metre (rounded,
// so that it reads back as the same whole dpi); the image data as one
// zlib stream in IDAT chunks of up to PNG_IDAT_CHUNK bytes, each written as
// soon as it is full; IEND.  Every chunk carries its CRC.
//
// Rows are filtered before they are deflated: with PNG_FILTERS_BEST each
// row gets the filter whose output looks cheapest to deflate (the sum of
// its bytes as signed magnitudes), except for palette images and depths
// below 8 bits, which are better left unfiltered; PNG_FILTERS_NONE leaves
// every row as it is.  The filtered rows are PNG's predictors, which the
// library hands on to PDF readers as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/codec/OutputFile.h"
#include "tools/codec/PngFormat.h"
#include "tools/codec/ZlibStream.h"

constexpr size_t PNG_IDAT_CHUNK = size_t{64} * 1024;

struct PNG_WRITE_FORMAT {
    uint32_t dwWidth;
    uint32_t dwHeight;
    uint8_t bBitDepth;   // as PNG allows it for the colour type
    uint8_t bColourType; // PNG_GREY, PNG_RGB or PNG_PALETTE
    std::vector<uint8_t> abPalette;      // 3 bytes an entry, 1 to 2^depth entries (palette only)
    std::vector<uint8_t> abTransparency; // the tRNS chunk's data, or empty
    uint32_t dwXDpi; // pixels per inch; 0 for no pHYs
    uint32_t dwYDpi;
};

enum PNG_FILTERING : uint32_t {
    PNG_FILTERS_BEST,
    PNG_FILTERS_NONE,
};

struct PNG_WRITER {
    OUTPUT_FILE out;
    DEFLATER deflater;
    PNG_WRITE_FORMAT format;
    bool bFilter;     // rows are filtered (PNG_FILTERS_BEST and a depth of 8)
    size_t cbRow;     // a row's bytes, without its filter byte
    uint32_t cbPixel; // the filters' left neighbour distance
    uint32_t iRow;
    std::vector<uint8_t> abAbove;    // the previous row, as given
    std::vector<uint8_t> abFiltered; // the filter byte and the filtered row
    std::vector<uint8_t> abScratch;
    std::vector<uint8_t> abChunk; // "IDAT" and the chunk's data so far
};

// Creates the file at pszPath and writes every chunk before the image
// data; nLevel and strategy are zlib's (ZlibStream.h: the host's prepared
// pages take PREPARED_DEFLATE_LEVEL and PREPARED_DEFLATE_STRATEGY).  0 with pWriter->out.reason when
// the format is not one PNG allows or the file cannot be written.
int StartPngWriter(PNG_WRITER *pWriter, const char *pszPath, const PNG_WRITE_FORMAT &format, PNG_FILTERING filtering,
                   int nLevel, DEFLATE_STRATEGY strategy);

// Writes the next row: the page's packed row, (width x channels x depth +
// 7) / 8 bytes.
int WritePngRow(PNG_WRITER *pWriter, const uint8_t *pbRow);

// Ends the image data once every row is written, writes IEND and closes
// the file.  1 when the file is complete; else 0 with the reason, the file
// removed.
int FinishPngWriter(PNG_WRITER *pWriter);
