// PackBits.h - decoding PackBits data (TIFF Compression 32773), streaming
// between fixed buffers (CodecIo.h), and telling whether a PackBits strip
// holds a run header of 0x80.
//
// Each run starts with a header byte n: 0 to 127, the next n + 1 bytes
// literally; 129 to 255, the next byte 257 - n times; 128, nothing at all.
// PDF's RunLengthDecode reads the same runs but takes 128 as the end of the
// data, so a strip holding a 128 header cannot be handed on as it is: the
// scan finds those (PACKBITS_SCAN, FindPackBitsNoOp).
//
// Runs may go on from one row into the next, as decoders of whole strips
// read them; the decoder has no end of its own, so the caller asks for as
// many bytes as the strip's rows hold and stops there, whatever follows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/io/ByteSource.h"
#include "tools/codec/CodecIo.h"

struct PACKBITS_DECODER {
    uint32_t cbLeft;  // bytes the current run still gives
    bool bRepeat;     // the run repeats bByte; else it is literal
    bool bNeedByte;   // a repeat header was read, its byte not yet
    uint8_t bByte;
};

void StartPackBits(PACKBITS_DECODER *pDecoder);

// Decodes from pIo's input into its room.  Always CODEC_GO_ON: the data has
// no end code, and every byte sequence is PackBits data.
CODEC_RESULT DecodePackBits(PACKBITS_DECODER *pDecoder, CODEC_IO *pIo);

// A walk over the run headers of data given in pieces.
struct PACKBITS_SCAN {
    uint32_t cbSkip; // bytes of the current run still to pass over
    bool bNoOp;      // a 128 header was seen
};

void StartPackBitsScan(PACKBITS_SCAN *pScan);
void ScanPackBits(PACKBITS_SCAN *pScan, const uint8_t *pb, size_t cb);

// Whether the cbStrip bytes at ibStrip of *pSource hold a 128 header, the
// bits of every byte reversed first when !bMsbFirst (FillOrder 2).  1 with
// *pbNoOp; 0 when the file cannot be read there.
int FindPackBitsNoOp(BYTE_SOURCE *pSource, uint64_t ibStrip, uint64_t cbStrip, bool bMsbFirst, bool *pbNoOp);
