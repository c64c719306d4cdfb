// DeflateJoin.h - joining the Deflate strips of a TIFF page into one zlib
// stream without compressing anything again.
//
// Each strip is a zlib stream of its own.  Their Deflate blocks, in order,
// decode to the page's rows in order, if only the blocks that end each
// strip's stream are not marked as the last: so every block's last-block
// bit is cleared, an empty stored block after each strip's data brings the
// next strip's blocks back to a byte boundary, and one empty last block
// and the Adler-32 of all the rows (combined from the strips') end the
// stream.  Back-references cannot reach from one strip into another,
// since each strip was compressed on its own.
//
// Where the blocks end is only known by decoding them: each strip is
// inflated once (into a scratch buffer, with zlib stopping at every block
// boundary), which also checks that it decodes, and to exactly the bytes
// its rows hold.  A strip that decodes to more, or whose stream does not
// end in the strip, cannot be joined this way (JOIN_NOT_JOINABLE: the
// caller decodes the page instead); one that is damaged or decodes to less
// fails (JOIN_FAILED).  Memory: zlib's inflate state and three buffers of
// 64 KiB.
//
// Typical use, writing the stream as a prepared file's strip:
//     StartTiffWriter(&writer, path, format, 0);       // TiffWrite.h
//     StartDeflateJoin(&join, &writer.out);
//     for each strip: JoinDeflateStrip(&join, &writer.out, &source, ib, cb, ...)
//     FinishDeflateJoin(&join, &writer.out) && FinishTiffWriter(&writer);
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/io/ByteSource.h"
#include "tools/codec/OutputFile.h"

enum JOIN_RESULT : uint32_t {
    JOIN_DONE,         // the strip's blocks are in the output
    JOIN_NOT_JOINABLE, // the strip is sound but cannot be joined; reason says why
    JOIN_FAILED,       // the strip is damaged or cannot be read, or the output written
};

// The raw inflater, in DeflateJoin.cpp.
struct JOIN_STATE;
struct JOIN_STATE_DELETER {
    void operator()(JOIN_STATE *pState) const;
};

struct DEFLATE_JOIN {
    std::unique_ptr<JOIN_STATE, JOIN_STATE_DELETER> pState;
    uint32_t dwAdler;     // of the rows joined so far
    uint32_t cStrips;     // strips joined so far
    std::vector<uint8_t> abInput;
    std::vector<uint8_t> abScratch;
    std::vector<uint8_t> abStaged; // bytes taken by the inflater, not yet written
    std::string reason;
};

// Makes the join ready and writes the stream's zlib header to *pOut.
int StartDeflateJoin(DEFLATE_JOIN *pJoin, OUTPUT_FILE *pOut);

// Appends the blocks of the strip of cbStrip bytes at ibStrip of
// *pSource, which must decode to cbDecoded bytes: its rows, cbRow bytes
// each, the first of them row dwFirstRow of the page (from 0; for
// messages).  bMsbFirst false reverses the bits of every byte first
// (FillOrder 2).
JOIN_RESULT JoinDeflateStrip(DEFLATE_JOIN *pJoin, OUTPUT_FILE *pOut, BYTE_SOURCE *pSource, uint64_t ibStrip,
                             uint64_t cbStrip, uint64_t cbDecoded, size_t cbRow, uint32_t dwFirstRow,
                             bool bMsbFirst);

// Ends the stream: an empty last block and the Adler-32 of every row.
int FinishDeflateJoin(DEFLATE_JOIN *pJoin, OUTPUT_FILE *pOut);

// The join in two steps, for strips held in memory: each strip scanned on
// its own (where its last block begins and where it ends, its rows'
// Adler-32, the same checks as JoinDeflateStrip's), which touches nothing
// but the strip's bytes and the scanner, so that strips may be scanned on
// threads side by side; then the strips appended in order, which is a
// copy.  The joined stream is the one JoinDeflateStrip makes.
struct DEFLATE_SCANNER {
    std::unique_ptr<JOIN_STATE, JOIN_STATE_DELETER> pState;
    std::vector<uint8_t> abScratch;
};

struct DEFLATE_STRIP_SCAN {
    JOIN_RESULT result;
    std::string reason;  // for a result other than JOIN_DONE
    uint64_t ibitLast;   // the last block's first bit (its last-block bit), from the strip's first byte
    size_t cbBlocks;     // the strip's bytes up to the end of its last block
    uint32_t cUsed;      // the bits of the last of those bytes that the block uses, 1 to 8
    uint32_t dwAdler;    // of the strip's rows
};

// Scans the cb bytes of a strip at pb (their bits reversed already for
// FillOrder 2), which must decode to cbDecoded bytes of rows of cbRow
// bytes, the first row dwFirstRow of the page.  pScan->result as
// JoinDeflateStrip's would be.
void ScanDeflateStrip(DEFLATE_SCANNER *pScanner, const uint8_t *pb, size_t cb, uint64_t cbDecoded, size_t cbRow,
                      uint32_t dwFirstRow, DEFLATE_STRIP_SCAN *pScan);

// Appends the blocks of a strip scanned JOIN_DONE (pb as scanned).
int AppendDeflateStrip(DEFLATE_JOIN *pJoin, OUTPUT_FILE *pOut, const uint8_t *pb, const DEFLATE_STRIP_SCAN &scan,
                       uint64_t cbDecoded);
