// PngFile.h - reading a PNG file for the decisions about its page, once:
// what the host's PNG reader (codec/PngRead.h) takes from the chunks
// before the image data (IHDR, PLTE, tRNS, pHYs), and the layout of every
// chunk from the signature to IEND, which the library's own walk judges
// when it is given the file as it is.  The one reading serves every
// decision (decide/PngPlan.h): the page as it is, the page prepared, whose
// rows come from the same reader, or why it is refused.
//
// The layout is read from the chunks' heads, hopping from one to the next
// as the library does; of their data only the first two bytes of the image
// data (the zlib header), the IEND chunk's CRC and the eXIf chunk are read.
// The image data's CRCs are checked only where the rows are read (a
// prepared page): checking them for a page that goes in as it is would
// read every byte once more, where the library reads the data once to copy
// it (bench/README.md, the PNG case).
//
// A file is damaged, and no page at all, when the reader cannot read it or
// when its chunks do not reach an intact IEND: a chunk that runs past the
// end of the file (a file cut short), no IEND, an IEND whose CRC is wrong,
// a second IHDR, a chunk type of other than letters.  A critical chunk the
// host does not know, wherever it stands, refuses the file too: it could
// change what the image is.
#pragma once

#include <cstdint>
#include <string>

#include "tools/codec/PngRead.h"
#include "tools/input/ImageHeader.h"
#include "tools/io/ByteSource.h"

// How the chunks lie, as the library's walk sees them.  Counts and lengths
// as the file has them, before the reader's corrections (a palette cut to
// its bit depth, a tRNS that does not fit left out).
struct PNG_LAYOUT {
    uint32_t cPalettes;          // PLTE chunks, wherever they stand
    bool bPaletteAfterData;      // one stands after the first IDAT
    uint32_t cPaletteEntries;    // the first PLTE's length / 3
    uint32_t cTransparencies;    // tRNS chunks before the first IDAT (the library ignores the rest)
    uint32_t cbTransparency;     // the first one's length
    bool bTransparencyFirst;     // the first came before any PLTE
    uint32_t cDensities;         // pHYs chunks before the first IDAT
    uint32_t cbDensity;          // the first one's length
    uint64_t cbData;             // the IDAT chunks' data
    bool bDataSplit;             // another chunk stands between two IDAT chunks
    bool bZlibHeader;            // the data starts with a zlib header FlateDecode reads
    uint32_t cbEndData;          // IEND's length (0 in a well-formed file)
    uint64_t ibEnd;              // where IEND ends: the file's last byte that is read
};

struct PNG_FILE {
    PNG_READER reader;              // its info the reader's; ready for the rows
    PNG_LAYOUT layout;
    IMAGE_ORIENTATION orientation;  // the eXIf chunk's EXIF Orientation
};

// Reads the PNG file open in *pSource, which must outlive *pFile.  1 with
// *pFile; 0 with *pProblem, one sentence without the file's name ("the PNG
// file is damaged: the CRC of its PLTE chunk is wrong", "the PNG file is
// damaged: it ends before its IEND chunk, cut short", "holds a chunk 'zzZZ'
// that is not understood") when it is no page at all.
int ReadPngFile(BYTE_SOURCE *pSource, PNG_FILE *pFile, std::string *pProblem);
