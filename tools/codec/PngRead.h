// PngRead.h - reading a PNG file's rows, one at a time, from a BYTE_SOURCE:
// the chunks before the image data (IHDR, PLTE, tRNS, pHYs), then the
// IDAT chunks' zlib stream, inflated and unfiltered row by row, and for an
// interlaced file (Adam7) put together again into the image's rows.
//
// Every chunk's length is checked against the file before it is read, and
// every chunk the reader uses (IDAT among them) against its CRC; a
// critical chunk the reader does not know refuses the file.  Ancillary
// chunks it has no use for are passed over unread.  After the last row the
// rest of the IDAT chunk that held it is read for its CRC; what follows is
// not looked at.
//
// Memory: a non-interlaced file takes one inflater (zlib's 32 KiB window),
// an input buffer and two rows.  An interlaced file stores its seven
// passes one after the other, and a row of the image takes pixels from up
// to four of them; rather than hold the earlier passes whole (a quarter of
// the image before the last pass starts), the reader inflates the stream
// once for each pass, each from the first IDAT chunk on, the pass's
// inflater passing over the passes before its own.  So memory is seven
// inflaters, input buffers and pass rows (under three image rows together,
// twice over), whatever the image's height, at the cost of inflating the
// stream's first parts again: about twice the work of one inflation, since
// the passes before the last hold half the data.
//
// Rows come out as the file packs them: PNG's bit depth and channels,
// most significant bit first, (width x channels x depth + 7) / 8 bytes;
// the bits past the last pixel are 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/io/ByteSource.h"
#include "tools/codec/ZlibStream.h"

// The longest row the reader takes, in bytes.
constexpr uint64_t PNG_MAX_ROW = uint64_t{64} * 1024 * 1024;

struct PNG_READ_INFO {
    uint32_t dwWidth;
    uint32_t dwHeight;
    uint8_t bBitDepth;
    uint8_t bColourType;  // PngFormat.h
    bool bInterlaced;
    uint32_t cChannels;
    size_t cbRow;
    std::vector<uint8_t> abPalette;      // PLTE of a palette image, at most 2^depth entries
    std::vector<uint8_t> abTransparency; // the first tRNS, where it fits the colour type
    bool bHasPhys;        // the first pHYs of 9 bytes, of unit 0 or 1:
    uint32_t dwPhysX;     // pixels per unit
    uint32_t dwPhysY;
    uint8_t bPhysUnit;    // 1: metre; 0: the aspect ratio only
};

// One pass of the image (the whole image when it is not interlaced), with
// its own walk through the IDAT chunks and its own inflater.
struct PNG_PASS {
    uint32_t dwX0, dwDx, dwY0, dwDy; // where the pass's pixels go in the image
    uint32_t dwWidth;  // its pixels a row
    uint32_t dwHeight; // its rows
    size_t cbRow;
    uint64_t cbSkip;   // bytes of the stream before the pass's own
    uint32_t iRow;

    uint64_t ibNext;      // the file's next byte of the current IDAT chunk's data
    uint32_t cbChunkLeft; // bytes of it not yet read
    uint32_t dwCrc;       // the CRC of its type and the data read so far
    bool bDataEnded;      // no IDAT chunk follows
    std::vector<uint8_t> abInput;
    size_t iInput, cbInput;
    INFLATER inflater;

    std::vector<uint8_t> abAbove; // the row above, unfiltered
    std::vector<uint8_t> abRow;   // the filter byte and the row
};

struct PNG_READER {
    BYTE_SOURCE *pSource;
    PNG_READ_INFO info;
    uint64_t ibFirstData;  // the first IDAT chunk's data
    uint32_t cbFirstData;
    std::vector<PNG_PASS> passes; // 1, or 7 for Adam7
    std::vector<uint8_t> abScratch;
    uint32_t iRow;
    std::string reason;
};

// The file starts with PNG's signature.
bool IsPngStart(const uint8_t *pbData, size_t cbData);

// Reads the chunks up to the first IDAT and makes the reader ready for the
// rows.  1 with pReader->info; 0 with pReader->reason ("not a PNG file",
// "the PNG file is damaged: the CRC of its PLTE chunk is wrong", "holds a
// chunk 'zzZZ' that is not understood", rows too long to read).
int OpenPngImage(PNG_READER *pReader, BYTE_SOURCE *pSource);

// Reads the image's next row into pbRow (info.cbRow bytes).  0 with the
// reason when the data is damaged, ends early ("the image data ends inside
// row 12") or cannot be read, or every row has been read.
int ReadPngRow(PNG_READER *pReader, uint8_t *pbRow);
