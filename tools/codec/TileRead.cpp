// TileRead.cpp - tiles decoded side by side into a band, and the page's
// rows taken from it.
//
// Local functions: Fail.
#include "tools/codec/TileRead.h"

#include <algorithm>

namespace {

// Decodes the tiles of one band into a shared buffer and hands out page rows from it.
// StartTileReader works out the layout and sizes the buffer; ReadTile decodes a tile into its own
// column through the fax or the strip decoder; GetBandRow then points into the buffer. The buffer
// is zeroed only at the start and reused for each band, so all tiles of a band must be read before
// its rows are taken, or pixels of the band before show through.
int Fail(TILE_READER *p, const std::string &what)
{
    if (p->reason.empty())
        p->reason = what;
    return 0;
}

} // namespace

int StartTileReader(TILE_READER *pReader, const TILE_FORMAT &format)
{
    TILE_READER *p = pReader;
    p->format = format;
    p->reason.clear();
    if (format.dwImageWidth == 0 || format.dwImageLength == 0 || format.dwTileWidth == 0 || format.dwTileLength == 0)
        return Fail(p, "the page or its tiles have no size");

    STRIP_FORMAT tile = format.strip;
    tile.dwWidth = format.dwTileWidth;
    if (format.bFax) {
        tile.dwBitsPerSample = 1;
        tile.cSamples = 1;
        if (format.dwTileWidth > FAX_MAX_WIDTH)
            return Fail(p, "tiles of " + std::to_string(format.dwTileWidth) + " pixels are too wide to decode");
    }
    // Tiles are joined by whole bytes, so a tile row may not end inside one: 17 pixels of 8 bits
    // pass, 17 of 1 bit do not.
    uint64_t qwTileBits = uint64_t{format.dwTileWidth} * tile.cSamples * tile.dwBitsPerSample;
    if (qwTileBits % 8 != 0)
        return Fail(p, "tiles of " + std::to_string(format.dwTileWidth) + " pixels end inside a byte");
    uint64_t cbTileRow = GetStripRowBytes(tile);
    if (cbTileRow == 0)
        return Fail(p, "tiles of " + std::to_string(format.dwTileWidth) + " pixels are too wide to read");

    // Rounded up, so a partly used last tile counts: 2500 pixels in tiles of 1024 make 3 across.
    // The 64-bit sum keeps widths near the 32-bit limit from wrapping.
    p->cAcross = static_cast<uint32_t>((uint64_t{format.dwImageWidth} + format.dwTileWidth - 1) / format.dwTileWidth);
    p->cDown = static_cast<uint32_t>((uint64_t{format.dwImageLength} + format.dwTileLength - 1) / format.dwTileLength);
    uint64_t cbBandRow = cbTileRow * p->cAcross;
    uint64_t cbBand = cbBandRow * std::min(format.dwTileLength, format.dwImageLength);
    // cbBandRow is tested as well because cbBand can wrap 64 bits when the row alone is already
    // over the limit.
    if (cbBandRow > TILE_MAX_BAND || cbBand > TILE_MAX_BAND)
        return Fail(p, "a row of tiles " + std::to_string(format.dwTileLength) + " rows high is too large to read");
    STRIP_FORMAT image = tile;
    image.dwWidth = format.dwImageWidth;
    p->cbTileRow = static_cast<size_t>(cbTileRow);
    p->cbImageRow = static_cast<size_t>(GetStripRowBytes(image));
    p->abBand.assign(static_cast<size_t>(cbBand), 0);
    return 1;
}

uint32_t GetBandRows(const TILE_READER *pReader, uint32_t iDown)
{
    const TILE_FORMAT &format = pReader->format;
    uint64_t qwTop = uint64_t{iDown} * format.dwTileLength;
    // A band below the page has no rows. The bottom band has what is left: 2500 rows in tiles of
    // 1024 give 1024, 1024 and 452.
    if (qwTop >= format.dwImageLength)
        return 0;
    return static_cast<uint32_t>(std::min<uint64_t>(format.dwTileLength, format.dwImageLength - qwTop));
}

int ReadTile(TILE_READER *pReader, BYTE_SOURCE *pSource, uint32_t iAcross, uint32_t iDown, uint64_t ibTile,
             uint64_t cbTile)
{
    TILE_READER *p = pReader;
    p->reason.clear();
    if (iAcross >= p->cAcross || iDown >= p->cDown)
        return Fail(p, "the page has no such tile");
    const uint32_t cRows = GetBandRows(p, iDown);
    // Cannot wrap, since iDown was checked against cDown and the band's top row therefore lies on
    // the page. The decoders get it to name rows by their number on the page.
    const uint32_t dwFirstRow = iDown * p->format.dwTileLength;
    const size_t cbBandRow = p->cbTileRow * p->cAcross;
    // Each tile fills a column cbTileRow bytes wide; stepping by cbBandRow leads to the same
    // column one row down.
    uint8_t *pbColumn = p->abBand.data() + p->cbTileRow * iAcross;
    // Tiles count from 1, across then down: with 3 across, iDown 1 and iAcross 1 make tile 5.
    const std::string prefix = "tile " + std::to_string(uint64_t{iDown} * p->cAcross + iAcross + 1) + ": ";

    if (p->format.bFax) {
        FAX_STRIP strip = {p->format.faxCoding, p->format.dwTileWidth, cRows, dwFirstRow, p->format.strip.bMsbFirst};
        if (!StartFaxStrip(&p->fax, pSource, ibTile, cbTile, strip))
            return Fail(p, prefix + p->fax.reason);
        for (uint32_t r = 0; r < cRows; r++) {
            if (!DecodeFaxRow(&p->fax, &p->faxRow))
                return Fail(p, prefix + p->fax.reason);
            GetFaxRowBits(p->faxRow, pbColumn + cbBandRow * r);
        }
        return 1;
    }

    STRIP_FORMAT tile = p->format.strip;
    tile.dwWidth = p->format.dwTileWidth;
    if (!StartStripReader(&p->strip, pSource, ibTile, cbTile, tile, cRows, dwFirstRow))
        return Fail(p, prefix + p->strip.reason);
    // Only the rows on the page are asked for, so the padding below it in a bottom tile is never
    // decoded.
    for (uint32_t r = 0; r < cRows; r++)
        if (!ReadStripRow(&p->strip, pbColumn + cbBandRow * r))
            return Fail(p, prefix + p->strip.reason);
    return 1;
}

const uint8_t *GetBandRow(TILE_READER *pReader, uint32_t iRow)
{
    TILE_READER *p = pReader;
    uint8_t *pbRow = p->abBand.data() + p->cbTileRow * p->cAcross * iRow;
    const STRIP_FORMAT &strip = p->format.strip;
    uint64_t qwBits = uint64_t{p->format.dwImageWidth} * (p->format.bFax ? 1 : strip.cSamples * strip.dwBitsPerSample);
    uint32_t cbitLast = static_cast<uint32_t>(qwBits % 8);
    // Clears the tile's padding bits behind the page's last pixel, in the band itself. At 2499
    // pixels of 1 bit, 3 bits are used in the last byte and the mask's low byte is 0xE0.
    if (cbitLast != 0)
        pbRow[p->cbImageRow - 1] &= static_cast<uint8_t>(0xFF00u >> cbitLast);
    // The pointer leads into the band, so the row holds only until ReadTile overwrites it or
    // StartTileReader sets the buffer up anew.
    return pbRow;
}
