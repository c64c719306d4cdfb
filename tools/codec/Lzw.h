// Lzw.h - decoding the LZW data of TIFF strips and tiles (Compression 5),
// streaming between fixed buffers (CodecIo.h).
//
// Two bit orders are in use:
//  - LZW_CURRENT: codes most significant bit first, the code width growing
//    one code early (at 511, 1023 and 2047 entries), as TIFF 6.0 writers
//    and PDF's LZWDecode (EarlyChange 1) have it;
//  - LZW_OLD_STYLE: codes least significant bit first, the width growing
//    when the table reaches 512, 1024 and 2048, as writers before 1992
//    made it.  PDF readers cannot take it; the host decodes it.
// IsOldStyleLzw tells them apart from a strip's first two bytes: a
// current strip starts with the Clear code's 9 bits most significant first
// (0x80, ...), an old-style one with them least significant first (0x00,
// then bit 0 set).
//
// Codes 0 to 255 stand for themselves, 256 clears the table, 257 ends the
// data, and each code after the first adds an entry: the previous code's
// string and the first byte of this one's.  A code beyond the next entry,
// or one of the table's before any string, is damage; so is a strip whose
// table fills without a Clear only if a code then needs an entry (the
// table then stays full, as readers keep it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/codec/CodecIo.h"

enum LZW_ORDER : uint32_t {
    LZW_CURRENT,
    LZW_OLD_STYLE,
};

// The strip's first bytes (after any FillOrder reversal) are old-style LZW.
bool IsOldStyleLzw(const uint8_t *pbData, size_t cbData);

constexpr uint32_t LZW_TABLE_SIZE = 4096;

struct LZW_DECODER {
    LZW_ORDER order;
    uint64_t qwBits;  // bits read and not yet taken: the low cBits
    uint32_t cBits;
    uint32_t cbitCode;   // the width of the next code
    uint32_t dwNext;     // the next entry's code
    uint32_t dwPrevious; // the last code, or LZW_TABLE_SIZE after a Clear
    bool bEnded;         // the end code has been read
    uint64_t qwCodes;    // codes read, for messages

    // For each code: the code of its string less the last byte, its last
    // byte, its first byte and its length.
    std::vector<uint16_t> awPrefix;
    std::vector<uint8_t> abLast;
    std::vector<uint8_t> abFirst;
    std::vector<uint16_t> awLength;

    // A string that did not fit the room, and how much of it is still to
    // be given out.
    std::vector<uint8_t> abPending;
    uint32_t ibPending;
    uint32_t cbPending;

    std::string reason;
};

// Makes the decoder ready for a new strip of the given bit order.
void StartLzw(LZW_DECODER *pDecoder, LZW_ORDER order);

// Decodes from pIo's input into its room.  CODEC_END at the end code,
// once every byte before it is out; CODEC_FAILED with the reason ("the LZW
// data is damaged: code 3000 lies beyond the table's 2004 entries").
CODEC_RESULT DecodeLzw(LZW_DECODER *pDecoder, CODEC_IO *pIo);
