// ZlibStream.h - zlib's inflate and deflate in fixed buffers, for the
// host's Deflate strips of TIFF pages (Compression 8 and 32946), PNG IDAT
// streams and the prepared pages it writes; and zlib's checksums.
//
// zlib itself stays inside tools/codec's sources: the streams here hold it
// behind a pointer, so that what includes this header needs no zlib
// header, and nothing of the library links it.
//
// An inflater never writes more than the room it is given: a stream that
// would inflate to far more than a row (a "bomb") fills the room, and the
// caller, which asks for no more than the page holds, stops there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/codec/CodecIo.h"

// The z_stream and its mode, in ZlibStream.cpp.
struct ZLIB_STATE;
struct ZLIB_STATE_DELETER {
    void operator()(ZLIB_STATE *pState) const;
};

enum ZLIB_FORMAT : uint32_t {
    ZLIB_WRAPPED, // a zlib stream: header, Deflate data, Adler-32 (TIFF, PNG)
    ZLIB_RAW,     // Deflate data alone
};

struct INFLATER {
    std::unique_ptr<ZLIB_STATE, ZLIB_STATE_DELETER> pState;
    std::string reason; // why the stream failed, once it has
};

// Makes the inflater ready for a new stream, keeping its memory from the
// last one.  0 with pInflater->reason when zlib has no memory for it.
int StartInflater(INFLATER *pInflater, ZLIB_FORMAT format);

// Inflates from pIo's input into its room.  CODEC_END once the stream's end
// (and for ZLIB_WRAPPED its checksum, verified) has been read;
// CODEC_FAILED with the reason ("the Deflate data is damaged: invalid
// distance too far back").
CODEC_RESULT RunInflater(INFLATER *pInflater, CODEC_IO *pIo);

struct DEFLATER {
    std::unique_ptr<ZLIB_STATE, ZLIB_STATE_DELETER> pState;
    std::string reason;
};

// How the deflater looks for repeats.
enum DEFLATE_STRATEGY : uint32_t {
    DEFLATE_MATCHES, // zlib's default: repeated strings anywhere in the window, more of them the higher the level
    DEFLATE_RUNS,    // zlib's Z_RLE: runs of one byte only, whatever the level
};

// What the host's prepared pages are deflated with.  On rows of scans,
// filtered or differenced (bench/CodecBench.cpp, bench/README.md), runs
// alone give streams smaller than level 1's matches and no larger than
// level 6's, at a third to a tenth of their time: a scan's sensor noise
// leaves few repeated strings beyond the runs the filters make.
constexpr int PREPARED_DEFLATE_LEVEL = 6;
constexpr DEFLATE_STRATEGY PREPARED_DEFLATE_STRATEGY = DEFLATE_RUNS;

// Makes the deflater ready for a new zlib stream at nLevel (1 to 9), with
// zlib's default window and memory.
int StartDeflater(DEFLATER *pDeflater, int nLevel, DEFLATE_STRATEGY strategy = DEFLATE_MATCHES);

// Deflates pIo's input into its room; with bFinish, once all input is
// taken, ends the stream.  CODEC_END when the stream is complete in the
// output; CODEC_GO_ON while input is left or the room filled up.
CODEC_RESULT RunDeflater(DEFLATER *pDeflater, CODEC_IO *pIo, bool bFinish);

// zlib's checksums, continued from dwValue over cb bytes (start with
// 0 for CRC-32, 1 for Adler-32).
uint32_t UpdateCrc32(uint32_t dwCrc, const uint8_t *pb, size_t cb);
uint32_t UpdateAdler32(uint32_t dwAdler, const uint8_t *pb, size_t cb);
// The Adler-32 of A then B, from A's and B's and B's length.
uint32_t CombineAdler32(uint32_t dwAdlerA, uint32_t dwAdlerB, uint64_t cbB);
