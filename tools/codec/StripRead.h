// StripRead.h - the rows of one TIFF strip (or tile) of uncompressed,
// PackBits, LZW or Deflate data, one row at a time, with TIFF's horizontal
// differencing undone.
//
// The strip is read from a BYTE_SOURCE through a buffer of
// STRIP_INPUT_BUFFER bytes and decoded straight into the caller's row:
// besides that buffer and the decoder's own state (zlib's 32 KiB window,
// the LZW table of 4,096 entries) the reader holds nothing, so memory
// depends on neither the strip's length nor the page's.  Each call asks the
// decoder for exactly one row's bytes, so a strip that would decode to far
// more than its rows (an inflate bomb, an endless PackBits run) costs no
// more than its rows.
//
// Rows are stored values, packed as the file packs them (most significant
// bit first within a byte; samples of a pixel together); a row is a whole
// number of bytes.  With bMsbFirst false (FillOrder 2) every byte of the
// strip has its bits reversed before decoding, as readers do for every
// coding.  LZW of the old bit order (Lzw.h) is told apart by the strip's
// first bytes and decoded as well; bOldStyleLzw says that it was found.
//
// A strip that ends before its last row, or whose data is damaged, stops
// the reading with a reason in words ("the image data ends inside row 12",
// "the LZW data is damaged: code 3000 lies beyond the table's 2004
// entries, in row 7"); rows are named by their number on the page, from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/io/ByteSource.h"
#include "tools/codec/Lzw.h"
#include "tools/codec/PackBits.h"
#include "tools/codec/ZlibStream.h"

enum STRIP_CODING : uint32_t {
    STRIP_NONE,     // Compression 1
    STRIP_PACKBITS, // Compression 32773
    STRIP_LZW,      // Compression 5
    STRIP_DEFLATE,  // Compression 8 and 32946
};

struct STRIP_FORMAT {
    STRIP_CODING coding;
    uint32_t dwWidth;         // pixels a row (the tile's width for a tile), at least 1
    uint32_t dwBitsPerSample; // 1, 2, 4, 8 or 16
    uint32_t cSamples;        // samples a pixel, at least 1
    bool bDifferenced;        // Predictor 2: 8-bit samples only
    bool bMsbFirst;           // FillOrder 1
};

constexpr size_t STRIP_INPUT_BUFFER = size_t{64} * 1024;

// The longest row the reader takes, in bytes: a row is the memory the
// reading of a strip needs.
constexpr uint64_t STRIP_MAX_ROW = uint64_t{64} * 1024 * 1024;

// The bytes of a row of the format; 0 when it is wider than STRIP_MAX_ROW
// or has no pixels or samples.
uint64_t GetStripRowBytes(const STRIP_FORMAT &format);

struct STRIP_READER {
    STRIP_FORMAT format;
    size_t cbRow;
    uint32_t cRows;      // rows the strip holds
    uint32_t dwFirstRow; // the page's number of the strip's first row, from 0
    uint32_t iRow;       // rows read so far
    bool bOldStyleLzw;

    // Input: the strip's bytes not yet fetched, and the fetched ones.
    BYTE_SOURCE *pSource;
    uint64_t ibNext;
    uint64_t cbLeft;
    bool bInputEnded; // the strip, or the file, has no more bytes
    std::vector<uint8_t> abInput;
    size_t iInput;
    size_t cbInput;

    LZW_DECODER lzw;
    PACKBITS_DECODER packBits;
    INFLATER inflater;

    std::string reason;
};

// Makes the reader ready for the cbStrip bytes at ibStrip of *pSource,
// holding cRows rows of the format.  0 with pReader->reason when the format
// cannot be read ("horizontal differencing of 16-bit samples cannot be
// undone", rows too long) or the strip's start cannot be read.  Buffers and
// zlib's state are kept from strip to strip.
int StartStripReader(STRIP_READER *pReader, BYTE_SOURCE *pSource, uint64_t ibStrip, uint64_t cbStrip,
                     const STRIP_FORMAT &format, uint32_t cRows, uint32_t dwFirstRow);

// A row of a page stored plane by plane (PlanarConfiguration 2) put back
// together: cPlanes rows of dwWidth 8-bit samples, one from each plane's
// reader, into one row of cPlanes samples a pixel.  Each plane's strips
// are read by a reader of their own, side by side, so that memory stays a
// row of each.
void InterleavePlanes(const uint8_t *const *ppbPlanes, uint32_t cPlanes, uint32_t dwWidth, uint8_t *pbRow);

// Reads the strip's next row into pbRow (pReader->cbRow bytes).  1 on
// success; 0 with pReader->reason when the data is damaged, ends early or
// cannot be read, or every row has been read.
int ReadStripRow(STRIP_READER *pReader, uint8_t *pbRow);
