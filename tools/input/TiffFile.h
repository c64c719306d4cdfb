// TiffFile.h - the host's reading of a TIFF file page by page, through the
// TIFF reader it shares with the library (tiff/TiffDirectory.h): every
// directory of the chain, classic TIFF or BigTIFF, in either byte order,
// and for each page what it is, in the host's words where it cannot be
// read.
//
// The file is read by position through a BYTE_SOURCE, a directory and a few
// values at a time, never whole: memory stays within a few KiB per page
// whatever the file's size, its number of pages or strips.  The shared
// reader checks every offset and count against the file's size before it
// reads there; a directory chain that comes back to a directory already
// read, or that goes on past TIFF_MAX_DIRECTORIES, ends the walk.  (Besides
// a few KiB, the walk keeps each directory's offset: some 32 bytes a page.)
//
// A page is read once, for everything the host decides about it: its
// fields (TIFF_IMAGE), its density and Orientation as the host takes them,
// whether its palette is black and white, and what its strips or tiles are
// (TIFF_CHUNKS): where they end, whether one is empty, and for Group 3
// data in several strips whether they can be joined, by the test the
// library applies (tiff/FaxEdges.h).  Whether and how the page becomes a
// PDF page is decide/'s to say from that.  On Windows the library opens an
// image for itself alone: the file's BYTE_SOURCE must be closed before the
// library is given the file.
//
// Typical use:
//     BYTE_SOURCE source;  TIFF_FILE file;  TIFF_PAGE page;
//     OpenFileSource(path, &source, &problem) && OpenTiffFile(&source, &file, &problem);
//     while (ReadTiffPage(&file, &page))
//         ... page.chainEnd, page.damage, page.image, page.chunks
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "tools/input/ImageHeader.h"
#include "tools/io/ByteSource.h"

// The shared reader reads through these two (TiffDirectory.h), declared for
// the host's source before the reader's templates.
int ReadTiffSource(BYTE_SOURCE *pSource, uint64_t qwOffset, uint8_t *pb, uint32_t cb);
uint64_t GetTiffSourceSize(const BYTE_SOURCE *pSource);

#include "tiff/TiffDirectory.h"

// Where the chain of directories stands at a page: it goes on, or it has
// come back to a directory already read or run past TIFF_MAX_DIRECTORIES,
// and the "page" is no page but the end of what can be read.
enum TIFF_CHAIN_END : uint32_t {
    TIFF_CHAIN_GOES_ON,
    TIFF_CHAIN_LOOPS,
    TIFF_CHAIN_TOO_LONG,
};

// What a palette of a 1-bit page holds: red, green and blue of index 0 and
// 1, exactly black (0) and white (65535) in one order or the other, as the
// library takes them, or anything else.
enum TIFF_PALETTE : uint32_t {
    TIFF_PALETTE_NONE,        // no palette page
    TIFF_PALETTE_WHITE_BLACK, // index 0 white: as white-is-0
    TIFF_PALETTE_BLACK_WHITE, // index 0 black: as black-is-0
    TIFF_PALETTE_OTHER,
};

// What the page's strips or tiles are, from their lists and, for Group 3
// data in several strips, their first and last bytes; for strips of the
// codings PDF filters read (uncompressed, LZW, Deflate, PackBits), whether
// each passes the tests the library's page call makes of it
// (tiff/FilterPage.cpp): an uncompressed strip holds its rows, LZW begins
// in the current bit order, Deflate with a zlib header, and PackBits runs
// (walked header by header, as the library walks them) hold no 128 header
// and give the strip's rows, the last strip at least its rows.
struct TIFF_CHUNKS {
    uint64_t cbData;    // all their bytes
    uint64_t qwEnd;     // where the one that ends last in the file ends
    bool bAnyEmpty;     // one of them holds no byte
    bool bJoinable;     // Group 3 strips, more than one: each begins with an
                        // EOL (with the tag bit 1 in 2-D data), none but the
                        // last ends with one
    bool bFilterForm;   // strips of those codings, each as the library takes it
    bool bOldStyleLzw;  // an LZW strip begins in the old bit order
    bool bPackBitsNoOp; // a PackBits strip holds a 128 header
};

struct TIFF_PAGE {
    uint32_t iPage;          // 0 for the first page of the chain
    uint64_t ibDirectory;
    TIFF_CHAIN_END chainEnd; // TIFF_CHAIN_GOES_ON for every real page
    // Why the page cannot be read, in the host's words ("the directory is
    // damaged: ImageWidth is missing", "the file cannot be read"); "" when
    // it was.  The rest is meaningful only then.
    std::string damage;
    TIFF_IMAGE image;
    uint32_t dwXDpi;          // pixels per inch, rounded (cm converted); 0 without
    uint32_t dwYDpi;
    IMAGE_ORIENTATION orientation; // the page's Orientation tag: one SHORT, or unreadable
    TIFF_PALETTE palette;
    // A palette page's ColorMap of 1 to 8 bits: its 3 x 2^bits 16-bit
    // values (the reds, then the greens, then the blues); empty when the
    // page has none, or one of another type or length.
    std::vector<uint16_t> awColorMap;
    TIFF_CHUNKS chunks;
};

struct TIFF_FILE {
    BYTE_SOURCE *pSource;
    TIFF_HEADER header;
    uint64_t ibNextDirectory;          // 0 when the chain has ended
    uint32_t cPages;                   // pages handed out so far
    std::unordered_set<uint64_t> setDirectories; // offsets of the directories read so far
};

// Reads the header of the TIFF file in *pSource, which must outlive *pFile.
// 1 when it is a TIFF or BigTIFF file of either byte order with a page; 0
// with *pReason ("not a TIFF file", "the file holds no pages", ...).
int OpenTiffFile(BYTE_SOURCE *pSource, TIFF_FILE *pFile, std::string *pReason);

// Reads the next page of the directory chain into *pPage.  1 with the page,
// read or damaged; 0 when the chain has ended.  A page whose directory
// cannot be read is handed out with its damage, and ends the chain.
int ReadTiffPage(TIFF_FILE *pFile, TIFF_PAGE *pPage);

// Where strips (or tiles) iFirst to iFirst + cChunks - 1 of a page read
// without damage lie, cChunks up to TIFF_CHUNK_BATCH.  1 on success; 0
// when the file cannot be read there.  ReadTiffPage has checked that each
// lies inside the file.
int ReadTiffPageChunks(TIFF_FILE *pFile, const TIFF_PAGE &page, uint64_t iFirst, uint32_t cChunks,
                       uint64_t *pqwOffsets, uint64_t *pqwByteCounts);

// Where a page's strips or tiles lie, read from the file TIFF_CHUNK_BATCH
// at a time, from the one first asked for: a page read strip by strip
// costs two reads per batch.  cBatch 0 before the first.
struct TIFF_CHUNK_CURSOR {
    std::array<uint64_t, TIFF_CHUNK_BATCH> aqwOffsets;
    std::array<uint64_t, TIFF_CHUNK_BATCH> aqwCounts;
    uint64_t iBatch;
    uint32_t cBatch;
};

// Where strip (or tile) iChunk of a page read without damage lies, through
// *pCursor.  0 when the file cannot be read there.
int GetTiffPageChunk(TIFF_FILE *pFile, const TIFF_PAGE &page, TIFF_CHUNK_CURSOR *pCursor, uint64_t iChunk,
                     uint64_t *pqwOffset, uint64_t *pcb);

// The buffer starts with a TIFF header: "II" or "MM" and the version 42, or
// the version 43 of BigTIFF.
bool IsTiffStart(const uint8_t *pbData, size_t cbData);

// What the first directory of a TIFF structure inside another file tells of
// the picture (the EXIF block of a JPEG file): its resolutions as pixels
// per inch, completed as a page's are (0 without), and its Orientation, read
// as a page's is.  1 when the directory could be read.
struct TIFF_EXIF {
    uint32_t dwXDpi;
    uint32_t dwYDpi;
    IMAGE_ORIENTATION orientation;
};
int ReadTiffExif(BYTE_SOURCE *pSource, TIFF_EXIF *pExif);
