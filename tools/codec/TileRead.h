// TileRead.h - the rows of a tiled TIFF page, one band of tiles at a time.
//
// A band is a row of tiles across the page, TileLength rows high.  Its
// tiles are decoded one after the other into a buffer as wide as the
// tiles together; the page's rows are then taken from it, cut to the
// page's width.  So memory is one band (TileLength rows of the page, capped
// at TILE_MAX_BAND bytes) and a decoder's state, whatever the page's
// length.  The bottom band's rows below the page are not decoded.
//
// Tiles are coded as strips are (StripRead.h: uncompressed, PackBits, LZW,
// Deflate, Predictor 2), or, for black-and-white pages, with one of the fax
// codings (FaxDecode.h), each tile a strip of its own.  A tile row is a
// whole number of bytes (TIFF's tiles are a multiple of 16 pixels wide),
// so tiles sit side by side in the band byte for byte.  Rows come out as
// stored values, as StripRead.h gives them; fax tiles as 1 bit a pixel, 1
// where the fax data is black.
//
// Typical use, tiles numbered across then down (as TileOffsets lists them
// for PlanarConfiguration 1):
//     StartTileReader(&reader, format);
//     for (iDown ...) {
//         for (iAcross ...) ReadTile(&reader, &source, iAcross, iDown, ibTile, cbTile);
//         for (r = 0; r < GetBandRows(&reader, iDown); r++) ... GetBandRow(&reader, r)
//     }
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/io/ByteSource.h"
#include "tools/codec/StripRead.h"
#include "tools/codec/fax/FaxDecode.h"

constexpr uint64_t TILE_MAX_BAND = uint64_t{128} * 1024 * 1024;

struct TILE_FORMAT {
    bool bFax;             // the tiles are fax-coded: faxCoding, 1 bit a pixel
    FAX_CODING faxCoding;
    STRIP_FORMAT strip;    // the coding and samples; its dwWidth is ignored
    uint32_t dwImageWidth;
    uint32_t dwImageLength;
    uint32_t dwTileWidth;
    uint32_t dwTileLength;
};

struct TILE_READER {
    TILE_FORMAT format;
    size_t cbTileRow;  // bytes of a tile's row
    size_t cbImageRow; // bytes of the page's row
    uint32_t cAcross;  // tiles across the page
    uint32_t cDown;    // bands down the page
    std::vector<uint8_t> abBand; // the band's rows, cAcross tiles wide
    STRIP_READER strip;
    FAX_DECODER fax;
    FAX_ROW faxRow;
    std::string reason;
};

// Makes the reader ready for a page of the format.  0 with pReader->reason
// when it cannot be read this way ("tiles of 17 pixels end inside a byte",
// a band larger than TILE_MAX_BAND, a coding the strip reader refuses).
int StartTileReader(TILE_READER *pReader, const TILE_FORMAT &format);

// The page's rows in band iDown.
uint32_t GetBandRows(const TILE_READER *pReader, uint32_t iDown);

// Decodes tile iAcross of band iDown, cbTile bytes at ibTile of *pSource,
// into the band.  0 with pReader->reason when its data is damaged or
// cannot be read ("tile 5: the image data ends inside row 300").
int ReadTile(TILE_READER *pReader, BYTE_SOURCE *pSource, uint32_t iAcross, uint32_t iDown, uint64_t ibTile,
             uint64_t cbTile);

// Row iRow of the current band as the page's row: cbImageRow bytes, the
// bits past the page's width 0.
const uint8_t *GetBandRow(TILE_READER *pReader, uint32_t iRow);
