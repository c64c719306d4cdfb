// FaxDecode.h - decoding one strip of black-and-white image data, one row at
// a time, into run lengths (FaxRow.h).
//
// The strip is read from a BYTE_SOURCE through a buffer of FAX_INPUT_BUFFER
// bytes; besides it the decoder holds two rows' worth of changing elements
// (or, for PackBits and uncompressed data, one row of packed pixels).  So
// memory depends on the page's width only, never on its length or on how
// many strips and pages there are.
//
// Codings, as a TIFF page names them:
//  - FAX_CODING_T4_1D (Compression 3, T4Options bit 0 clear): modified
//    Huffman rows, each preceded by an EOL, with or without fill bits
//    before it.  Rows without their EOL are read as well: the row's width
//    tells where it ends.
//  - FAX_CODING_T4_2D (Compression 3, T4Options bit 0 set): modified READ.
//    Every row starts with an EOL and a tag bit, 1 for a one-dimensional
//    row, 0 for a row coded against the one above it; how many
//    two-dimensional rows may follow one another (K) is not needed.
//  - FAX_CODING_T6 (Compression 4): modified modified READ, every row coded
//    against the one above it, no EOLs; the data may end with EOFB.
//  - FAX_CODING_MH (Compression 2): modified Huffman rows without EOLs,
//    each starting on a byte boundary.
//  - FAX_CODING_PACKBITS (Compression 32773) and FAX_CODING_NONE
//    (Compression 1): one bit a pixel, 1 for black, each row a whole number
//    of bytes.
// The first row of a strip is coded against an all-white row.  With
// bMsbFirst 0 (FillOrder 2) the bits of every byte of the strip are taken
// least significant first, whatever the coding.
//
// A strip that is not a valid coding of its rows (a row too long or too
// short, a code that is not one, a missing EOL, an empty row between two
// EOLs, data that ends early, a two-dimensional code pointing outside the
// row) stops the decoding with a reason in words; the decoder never reads outside the strip, and every
// call consumes data or ends, so damaged data cannot make it loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/codec/PackBits.h"
#include "tools/codec/fax/FaxRow.h"
#include "tools/io/ByteSource.h"

enum FAX_CODING : uint32_t {
    FAX_CODING_T4_1D,
    FAX_CODING_T4_2D,
    FAX_CODING_T6,
    FAX_CODING_MH,
    FAX_CODING_PACKBITS,
    FAX_CODING_NONE,
};

// What the decoder needs to know of a strip.
struct FAX_STRIP {
    FAX_CODING coding;
    uint32_t dwWidth;    // pixels a row, at least 1
    uint32_t cRows;      // rows the strip holds
    uint32_t dwFirstRow; // the page's number of the strip's first row, from 0, for messages
    bool bMsbFirst;      // FillOrder 1; false for FillOrder 2
};

constexpr size_t FAX_INPUT_BUFFER = size_t{64} * 1024;

// The widest row the decoder takes: its buffers are a few times this many
// 32-bit numbers.
constexpr uint32_t FAX_MAX_WIDTH = 1u << 17;

// The decoder's state; its buffers are kept from strip to strip.
struct FAX_DECODER {
    FAX_STRIP strip;
    uint32_t iRow; // rows of the strip decoded so far

    // Input: the strip's bytes not yet fetched, the fetched ones, and the
    // next bits, most significant first, in qwBits.
    BYTE_SOURCE *pSource;
    uint64_t ibNext;
    uint64_t cbLeft;
    std::vector<uint8_t> abInput;
    size_t iInput;
    size_t cbInput;
    uint64_t qwBits;
    // Valid bits in qwBits.  A size_t, not a uint32_t, for speed: the row's
    // changes are uint32_t, and C++ lets a store through a uint32_t pointer
    // change any uint32_t object, so the compiler would reload the count
    // from memory after every change the decoder writes.  Where size_t is
    // another type than uint32_t (64-bit builds) such a store cannot
    // change it.
    size_t cBits;
    uint64_t cbitPast; // bits taken beyond the end of the strip (read as 0)

    // Changing elements of the row above, ended by the width three times
    // over, and of this row (cChanges of them); room for a row's worth each.
    std::vector<uint32_t> adwReference;
    std::vector<uint32_t> adwChanges;
    size_t cChanges;

    // PackBits and uncompressed data: the row's packed pixels, and the
    // PackBits run under way (which may go on into the next row).
    std::vector<uint8_t> abPixels;
    PACKBITS_DECODER packBits;

    std::string reason; // why the decoding stopped, once it has
};

// Makes the decoder ready for the cbStrip bytes at ibStrip of *pSource.  0
// (with pDecoder->reason) when the strip's format cannot be decoded: a
// width of 0 or above FAX_MAX_WIDTH, an unknown coding.
int StartFaxStrip(FAX_DECODER *pDecoder, BYTE_SOURCE *pSource, uint64_t ibStrip, uint64_t cbStrip,
                  const FAX_STRIP &strip);

// Decodes the strip's next row into *pRow.  1 on success; 0 when the data is
// damaged, cannot be read, or all the strip's rows have been decoded, with
// pDecoder->reason saying why ("row 12 is longer than the page is wide").
int DecodeFaxRow(FAX_DECODER *pDecoder, FAX_ROW *pRow);
