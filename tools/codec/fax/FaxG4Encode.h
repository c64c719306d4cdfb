// FaxG4Encode.h - encoding rows as Group 4 data (modified modified READ):
// each row coded against the row above it, the first against an all-white
// row, with pass, horizontal and vertical codes, most significant bit first
// (FillOrder 1), and EOFB after the last row.  Group 4 is the smallest of
// the lossless fax codings: a row that repeats the one above with its edges
// moved by a pixel or so takes a few bits.
//
// The encoder streams as FaxEncode.h's does: it holds the changing elements
// of the row above and of the row being coded (a row's worth of 32-bit
// numbers each), and the coded bytes collect in abOut for the caller to
// take as it likes (and clear), so memory stays bounded by what it leaves
// there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/codec/fax/FaxEncode.h"
#include "tools/codec/fax/FaxRow.h"

struct FAX_G4_ENCODER {
    uint32_t dwWidth;
    // Changing elements, each list ended by the width three times over: the
    // row above (cReference of them) and the row coded.
    std::vector<uint32_t> adwReference;
    std::vector<uint32_t> adwChanges;
    size_t cReference;
    uint64_t qwBits; // bits not yet in abOut, the first at bit 63
    uint32_t cBits;
    std::vector<uint8_t, UNINITIALISED_ALLOCATOR<uint8_t>> abOut;
};

// Makes the encoder ready for rows of dwWidth pixels, the first coded
// against an all-white row.  0 for a width of 0 or above FAX_MAX_WIDTH
// (FaxDecode.h), as the decoder takes.
int StartFaxG4Encoder(FAX_G4_ENCODER *pEncoder, uint32_t dwWidth);

// Appends the row's codes.  The row is as FaxRow.h describes it (runs of 0
// inside it are taken as no change).  0, with nothing appended, when its
// runs do not add up to the encoder's width.
int EncodeFaxG4Row(FAX_G4_ENCODER *pEncoder, const FAX_ROW &row);

// Appends EOFB, pads the last byte with 0 bits and moves it to abOut.
void FinishFaxG4Encoder(FAX_G4_ENCODER *pEncoder);
