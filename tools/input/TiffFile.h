// TiffFile.h - the host's reading of a TIFF file page by page: every
// directory of the chain, in either byte order, and for each page what
// becomes of it.
//
// The file is read by position through a BYTE_SOURCE, a directory and a few
// values at a time, never whole: memory stays within a few KiB per page
// whatever the file's size, its number of pages or strips.  Offsets and
// counts are checked against the file's size before anything is read at
// them; a directory chain that comes back to a directory already read, or
// that goes on past TIFF_MAX_PAGES, ends the walk.  (Besides a few KiB, the
// walk keeps each directory's offset: some 32 bytes a page.)
//
// A page is one of (TIFF_PAGE_METHOD):
//  - TIFF_PAGE_JOIN: Group 3 one-dimensional data, white is 0, every strip
//    starting with an EOL.  Such rows each start with an EOL, so the padding
//    at the end of a strip reads as fill bits before the next strip's EOL,
//    and the strips' bytes in order make one strip of the same image.  A
//    strip other than the last must not end with an EOL (an RTC, or an EOL
//    after its last row), which would put an empty row between the rows;
//  - TIFF_PAGE_REENCODE: any other black-and-white page in strips (Group 3
//    two-dimensional, Group 4, modified Huffman RLE, PackBits, uncompressed,
//    PhotometricInterpretation 1, a Group 3 strip without its EOL): decoded
//    and coded anew;
//  - TIFF_PAGE_REFUSED: what cannot become a black-and-white page; reason
//    says why in the host's words ("8-bit grey; only black-and-white pages
//    can be added", "the directory is damaged: ...").
// bTryAsIs marks the one page of a single-page file that the library may
// take unchanged (little-endian, one strip of Group 3 one-dimensional data,
// white is 0): the library's own rules decide, so the host tries the file
// first and prepares the page (TiffPrepare.h) only when it is refused.  On
// Windows the library opens an image for itself alone: the file's
// BYTE_SOURCE must be closed before the library is given the file.
//
// Typical use:
//     BYTE_SOURCE source;  TIFF_FILE file;  TIFF_PAGE page;
//     OpenFileSource(path, &source, &problem) && OpenTiffFile(&source, &file, &problem);
//     while (ReadTiffPage(&file, &page))
//         ... page.method, page.reason; PrepareTiffPage(&file, page, ...)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>

#include "tools/input/ImageHeader.h"
#include "tools/io/ByteSource.h"

constexpr uint32_t TIFF_MAX_PAGES = 65536;

enum TIFF_PAGE_METHOD : uint32_t {
    TIFF_PAGE_REFUSED,
    TIFF_PAGE_JOIN,
    TIFF_PAGE_REENCODE,
};

// Where the chain of directories stands at a page: it goes on, or it has
// come back to a directory already read or run past TIFF_MAX_PAGES, and the
// "page" is no page but the end of what can be read.
enum TIFF_CHAIN_END : uint32_t {
    TIFF_CHAIN_GOES_ON,
    TIFF_CHAIN_LOOPS,
    TIFF_CHAIN_TOO_LONG,
};

// Compression values the host reads.
constexpr uint32_t TIFF_COMPRESSION_NONE = 1;
constexpr uint32_t TIFF_COMPRESSION_MH = 2;
constexpr uint32_t TIFF_COMPRESSION_T4 = 3;
constexpr uint32_t TIFF_COMPRESSION_T6 = 4;
constexpr uint32_t TIFF_COMPRESSION_PACKBITS = 32773;

constexpr uint32_t TIFF_T4_2D = 1;            // T4Options bit 0: two-dimensional rows
constexpr uint32_t TIFF_T4_UNCOMPRESSED = 2;  // T4Options bit 1: uncompressed mode may occur
constexpr uint32_t TIFF_T4_FILL_BITS = 4;     // T4Options bit 2: EOLs end on byte boundaries

// An array of SHORT or LONG values: where it lies in the file (in the
// directory entry itself when it fits there).
struct TIFF_VALUES {
    uint16_t wType;
    uint32_t cValues;
    uint64_t ibValues;
};

struct TIFF_PAGE {
    uint32_t iPage;          // 0 for the first page of the chain
    uint64_t ibDirectory;
    uint32_t dwWidth;
    uint32_t dwLength;
    uint32_t dwBitsPerSample; // of the first sample
    uint32_t dwSamplesPerPixel;
    uint32_t dwCompression;
    uint32_t dwPhotometric;   // 0 white is 0, 1 black is 0, ...; the default when absent
    uint32_t dwFillOrder;     // 1 most significant bit first, 2 least
    uint32_t dwT4Options;
    uint32_t dwT6Options;
    uint32_t dwPlanarConfiguration;
    bool bTiled;
    uint32_t dwRowsPerStrip;  // 1 to dwLength
    uint32_t cStrips;         // strips the rows fill: the first cStrips of the arrays
    TIFF_VALUES stripOffsets;
    TIFF_VALUES stripByteCounts;
    uint64_t cbStripData;     // all strips' bytes together
    bool bHasResolution;      // XResolution or YResolution in a unit: inch or cm
    uint32_t dwXDpi;          // pixels per inch, rounded (cm converted); 0 without
    uint32_t dwYDpi;
    IMAGE_ORIENTATION orientation; // the page's Orientation tag: one SHORT, or unreadable
    bool bTryAsIs;
    TIFF_PAGE_METHOD method;
    std::string reason;       // for TIFF_PAGE_REFUSED
    TIFF_CHAIN_END chainEnd;  // TIFF_CHAIN_GOES_ON for every real page
};

// A small window on one array of values, so that walking a page's strips
// reads the file a few hundred values at a time.
struct TIFF_WINDOW {
    uint64_t ibStart;
    uint32_t cbHeld;
    uint8_t abValues[1024];
};

struct TIFF_FILE {
    BYTE_SOURCE *pSource;
    bool bBigEndian;
    uint64_t ibNextDirectory;          // 0 when the chain has ended
    uint32_t cPages;                   // pages handed out so far
    std::unordered_set<uint64_t> setDirectories; // offsets of the directories read so far
    TIFF_WINDOW offsetWindow;
    TIFF_WINDOW countWindow;
};

// Reads the header of the TIFF file in *pSource, which must outlive *pFile.
// 1 when it is a classic TIFF file of either byte order; 0 with *pReason
// ("not a TIFF file", "a BigTIFF file, which cannot be read", ...).
int OpenTiffFile(BYTE_SOURCE *pSource, TIFF_FILE *pFile, std::string *pReason);

// Reads the next page of the directory chain into *pPage.  1 with the page,
// refused or not; 0 when the chain has ended.  A page whose directory
// cannot be read is handed out refused ("the directory is damaged: ..."),
// and ends the chain.
int ReadTiffPage(TIFF_FILE *pFile, TIFF_PAGE *pPage);

// The number of pages ReadTiffPage hands out for the file, by a walk of the
// chain alone.
uint32_t CountTiffPages(BYTE_SOURCE *pSource);

// The buffer starts with a TIFF header: "II" or "MM" and the version 42, or
// the version 43 of BigTIFF (which OpenTiffFile refuses with its reason).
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

// Where strip iStrip (below page.cStrips) of the page lies.  1 on success;
// 0 when the file cannot be read there.  ReadTiffPage has checked that
// every strip of a page it does not refuse lies inside the file.
int ReadTiffStrip(TIFF_FILE *pFile, const TIFF_PAGE &page, uint32_t iStrip, uint64_t *pibOffset,
                  uint64_t *pcbStrip);
