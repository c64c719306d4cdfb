// CodecFixtures.cpp - pictures, libtiff and libpng writing and decoding
// them, and the host's codecs over whole pages.
#include "CodecFixtures.h"

#include <csetjmp>
#include <map>
#include <memory>

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include "tools/io/ByteSource.h"
#include "tools/codec/PngRead.h"
#include "tools/codec/StripRead.h"
#include "tools/codec/TileRead.h"

namespace {

// Makes repeatable test pictures, writes them as TIFF or PNG with libtiff and libpng, and reads
// them back along two separate paths so that tests can compare the results. One path decodes with
// the reference libraries. The other drives the host's strip, tile and PNG readers a row at a
// time, with libtiff supplying just the tags and data positions of TIFF pages. A RASTER of packed
// rows is the common currency between them, with the spare bits at the end of a row held at 0 in
// the generator and the reference readers. Raw strips and an LZW encoder let tests build data that
// the libraries would not write themselves.
struct RANDOM {
    uint32_t dwState;
    uint32_t Next()
    {
        // The arithmetic wraps modulo 2^32, so a seed gives the same sequence on any machine. Both
        // constants are odd, which makes the lowest bit merely alternate; the shift below drops
        // the weak low eight bits and leaves values under 2^24.
        dwState = dwState * 1664525u + 1013904223u;
        return dwState >> 8;
    }
};

// unique_ptr does not call its deleter on null, so a failed TIFFOpen never reaches TIFFClose.
struct TIFF_CLOSER {
    void operator()(TIFF *pTiff) const { TIFFClose(pTiff); }
};
using TIFF_PTR = std::unique_ptr<TIFF, TIFF_CLOSER>;

// Runs as a static initialiser, so no test has to call it. Just the warning handler is replaced;
// libtiff's error messages still appear.
const bool g_bQuiet = [] {
    TIFFSetWarningHandler(nullptr);
    return true;
}();

// Expects dwValue to fit in dwBits. Below 8 bits a larger value would spill into the neighbouring
// samples.
void PutSample(RASTER *pRaster, uint32_t x, uint32_t y, uint32_t s, uint32_t dwValue)
{
    uint8_t *pbRow = pRaster->Row(y);
    const uint32_t dwBits = pRaster->dwBits;
    const size_t iSample = size_t{x} * pRaster->cSamples + s;
    // High byte first whatever the host's byte order, as PNG stores 16-bit samples.
    if (dwBits == 16) {
        pbRow[iSample * 2] = static_cast<uint8_t>(dwValue >> 8);
        pbRow[iSample * 2 + 1] = static_cast<uint8_t>(dwValue);
        return;
    }
    if (dwBits == 8) {
        pbRow[iSample] = static_cast<uint8_t>(dwValue);
        return;
    }
    // For 1, 2 or 4 bits, where a sample does not straddle two bytes. The value is ORed in, so the
    // row must start at zero and a sample may be set once. With 4 bits, sample 3 starts at bit 12:
    // byte 1, shift 8 - 4 - 4 = 0, the low half.
    size_t ibit = iSample * dwBits;
    pbRow[ibit / 8] = static_cast<uint8_t>(pbRow[ibit / 8] | dwValue << (8 - dwBits - ibit % 8));
}

// A photometric of 1 doubles as "not set", so min-is-black cannot be asked for with 3 or 4
// samples. Other values, and 1 with 1 or 2 samples, pass through unchanged.
uint16_t DefaultPhotometric(const RASTER &raster, const TIFF_LAYOUT &layout)
{
    if (raster.cSamples == 3 && layout.wPhotometric == 1)
        return PHOTOMETRIC_RGB;
    if (raster.cSamples == 4 && layout.wPhotometric == 1)
        return PHOTOMETRIC_SEPARATED;
    return layout.wPhotometric;
}

// libpng reports errors by longjmp; these functions hold nothing that
// needs destroying across it.
bool WritePngRows(png_structp pPng, png_infop pInfo, png_bytepp ppRows)
{
    // The jump target must lie in a function that is still running when libpng fails, so each of
    // these helpers sets its own before its first libpng call and turns the jump into a false
    // return.
    if (setjmp(png_jmpbuf(pPng)))
        return false;
    png_write_info(pPng, pInfo);
    // Does the Adam7 passes itself when the header asks for interlacing, so the caller hands over
    // plain full rows.
    png_write_image(pPng, ppRows);
    png_write_end(pPng, pInfo);
    return true;
}

bool ReadPngHeader(png_structp pPng, png_infop pInfo, FILE *pFile)
{
    if (setjmp(png_jmpbuf(pPng)))
        return false;
    png_init_io(pPng, pFile);
    png_read_info(pPng, pInfo);
    // Has to come before png_read_update_info, which fixes the row layout. No other transformation
    // is requested, so samples keep their stored depth and palette indices stay indices.
    png_set_interlace_handling(pPng);
    png_read_update_info(pPng, pInfo);
    return true;
}

bool ReadPngRows(png_structp pPng, png_infop pInfo, png_bytepp ppRows)
{
    if (setjmp(png_jmpbuf(pPng)))
        return false;
    // The row pointers must cover the full image height, with png_get_rowbytes bytes behind each.
    // After a failure the rows may be partly filled.
    png_read_image(pPng, ppRows);
    png_read_end(pPng, pInfo);
    return true;
}

} // namespace

RASTER MakeRaster(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBits, uint32_t cSamples, PICTURE picture,
                  uint32_t dwSeed)
{
    RASTER raster;
    raster.dwWidth = dwWidth;
    raster.dwHeight = dwHeight;
    raster.dwBits = dwBits;
    raster.cSamples = cSamples;
    // Rounds up to whole bytes: 10 pixels of 3 one-bit samples are 30 bits, so 4 bytes with 2 bits
    // spare.
    raster.cbRow = (size_t{dwWidth} * cSamples * dwBits + 7) / 8;
    // The zero fill is needed, not just tidy: PutSample ORs small samples into place, and the
    // spare bits at a row's end are never written.
    raster.abPixels.assign(raster.cbRow * dwHeight, 0);
    RANDOM random{dwSeed};
    // Shifting a 32-bit value by 32 is undefined, hence the separate case.
    const uint32_t dwMax = dwBits >= 32 ? 0xFFFFFFFFu : (1u << dwBits) - 1;
    // SCAN and NOISE draw one random number per sample, so the nesting of these loops is part of
    // the picture: reordering them changes the pixels for a given seed. FLAT and TEXT draw none
    // and ignore the seed.
    for (uint32_t y = 0; y < dwHeight; y++)
        for (uint32_t x = 0; x < dwWidth; x++)
            for (uint32_t s = 0; s < cSamples; s++) {
                uint32_t dwValue = 0;
                switch (picture) {
                case PICTURE_SCAN: {
                    // A ramp that rises to 255 and falls back, so there is no jump at the turn:
                    // 300 becomes 511 - 300 = 211. The 85 sets the samples of a pixel a third of
                    // the range apart.
                    uint32_t dwShade = (x * 3 + y * 2 + s * 85) % 512;
                    if (dwShade > 255)
                        dwShade = 511 - dwShade;
                    // Adds 0 to 4 of noise. The modulo keeps the result in a byte, so 254 + 4
                    // comes out as 2.
                    dwShade = (dwShade + random.Next() % 5) % 256;
                    // Scales the byte to the sample's range: 200 stays 200 at 8 bits, becomes
                    // 51400 at 16 bits, and at 4 bits is shifted down to 12.
                    dwValue = dwBits >= 8 ? dwShade * dwMax / 255 : dwShade >> (8 - dwBits);
                    break;
                }
                case PICTURE_NOISE:
                    dwValue = random.Next() & dwMax;
                    break;
                case PICTURE_FLAT:
                    // 85 at 8 bits, 21845 at 16 bits, but 0 at 1 bit.
                    dwValue = dwMax / 3;
                    break;
                case PICTURE_TEXT:
                    // Cells 5 pixels wide and 9 high, one in seven dark in its top 6 rows. Each
                    // line of cells moves the marks one cell left: columns 0-4 and 35-39 are dark
                    // at y = 0, columns 30-34 at y = 9.
                    dwValue = ((x / 5 + y / 9) % 7 == 0 && (y % 9) < 6) ? 0 : dwMax;
                    break;
                }
                PutSample(&raster, x, y, s, dwValue);
            }
    return raster;
}

// The ASSERT macros return from this function alone, so the calling test carries on unless it
// checks for fatal failures. The file is closed on those returns too, by TIFF_PTR.
void WriteTiff(const std::string &path, const RASTER &raster, const TIFF_LAYOUT &layout)
{
    TIFF_PTR tiff(TIFFOpen(path.c_str(), "w"));
    ASSERT_TRUE(tiff) << path;
    TIFF *p = tiff.get();
    TIFFSetField(p, TIFFTAG_IMAGEWIDTH, raster.dwWidth);
    TIFFSetField(p, TIFFTAG_IMAGELENGTH, raster.dwHeight);
    TIFFSetField(p, TIFFTAG_BITSPERSAMPLE, raster.dwBits);
    TIFFSetField(p, TIFFTAG_SAMPLESPERPIXEL, raster.cSamples);
    TIFFSetField(p, TIFFTAG_PLANARCONFIG, layout.wPlanar);
    // Must precede the JPEG quality, predictor and Deflate level tags below: libtiff knows those
    // tags only once the codec that owns them has been chosen.
    TIFFSetField(p, TIFFTAG_COMPRESSION, layout.wCompression);
    TIFFSetField(p, TIFFTAG_FILLORDER, layout.wFillOrder);
    TIFFSetField(p, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(p, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(p, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    uint16_t wPhotometric = DefaultPhotometric(raster, layout);
    if (layout.wCompression == COMPRESSION_JPEG) {
        TIFFSetField(p, TIFFTAG_JPEGQUALITY, layout.nJpegQuality);
        if (raster.cSamples == 3 && !layout.bJpegRgb) {
            // The file holds YCbCr, but in this colour mode libtiff accepts RGB rows and converts
            // them itself, so the raster goes in unchanged. ReadTiff sets the same mode to get RGB
            // back.
            wPhotometric = PHOTOMETRIC_YCBCR;
            TIFFSetField(p, TIFFTAG_PHOTOMETRIC, wPhotometric);
            TIFFSetField(p, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        }
    }
    TIFFSetField(p, TIFFTAG_PHOTOMETRIC, wPhotometric);
    if (layout.wPredictor != 1)
        TIFFSetField(p, TIFFTAG_PREDICTOR, layout.wPredictor);
    if (layout.wCompression == COMPRESSION_ADOBE_DEFLATE || layout.wCompression == COMPRESSION_DEFLATE)
        TIFFSetField(p, TIFFTAG_ZIPQUALITY, layout.nZipLevel);
    if (wPhotometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> map = layout.awColorMap;
        // The map is all reds, then all greens, then all blues. At 4 bits that is 16 entries and
        // 48 values, with green from index 16 and blue from 32. A map given in the layout must
        // hold three times cEntries values, since the pointers below are not checked against its
        // size.
        size_t cEntries = size_t{1} << raster.dwBits;
        if (map.empty())
            for (size_t c = 0; c < 3; c++)
                for (size_t i = 0; i < cEntries; i++)
                    map.push_back(static_cast<uint16_t>((i * 40503u + c * 21845u) & 0xFFFF));
        TIFFSetField(p, TIFFTAG_COLORMAP, map.data(), map.data() + cEntries, map.data() + 2 * cEntries);
    }

    // libtiff takes tiles of full size even where they overhang the page, so edge tiles are padded
    // here.
    if (layout.bTiled) {
        TIFFSetField(p, TIFFTAG_TILEWIDTH, layout.dwTileWidth);
        TIFFSetField(p, TIFFTAG_TILELENGTH, layout.dwTileLength);
        const size_t cbTileRow = (size_t{layout.dwTileWidth} * raster.cSamples * raster.dwBits + 7) / 8;
        std::vector<uint8_t> abTile(cbTileRow * layout.dwTileLength);
        for (uint32_t ty = 0; ty < raster.dwHeight; ty += layout.dwTileLength)
            for (uint32_t tx = 0; tx < raster.dwWidth; tx += layout.dwTileWidth) {
                // The buffer is reused, so without this an edge tile would carry pixels of the
                // tile before it in its padding.
                std::fill(abTile.begin(), abTile.end(), 0);
                // Must fall on a whole byte. TIFF tile widths are multiples of 16, which
                // guarantees it at any sample size.
                const size_t ibFrom = size_t{tx} * raster.cSamples * raster.dwBits / 8;
                for (uint32_t y = 0; y < layout.dwTileLength && ty + y < raster.dwHeight; y++) {
                    // Stops at the end of the page's row. For a 40-pixel grey page at 8 bits with
                    // 32-pixel tiles, the second tile starts at byte 32 and copies min(32, 40 -
                    // 32) = 8 bytes.
                    size_t cb = std::min(cbTileRow, raster.cbRow - ibFrom);
                    std::copy(raster.Row(ty + y) + ibFrom, raster.Row(ty + y) + ibFrom + cb,
                              abTile.begin() + static_cast<std::ptrdiff_t>(cbTileRow * y));
                }
                ASSERT_GT(TIFFWriteTile(p, abTile.data(), tx, ty, 0, 0), 0);
            }
    } else if (layout.wPlanar == PLANARCONFIG_SEPARATE) {
        // 8-bit samples, one plane after the other.
        TIFFSetField(p, TIFFTAG_ROWSPERSTRIP, layout.dwRowsPerStrip != 0 ? layout.dwRowsPerStrip : raster.dwHeight);
        std::vector<uint8_t> abRow(raster.dwWidth);
        // A whole plane is finished before the next begins, because each plane has its own strips
        // and libtiff needs the rows of a compressed strip in order.
        for (uint32_t s = 0; s < raster.cSamples; s++)
            for (uint32_t y = 0; y < raster.dwHeight; y++) {
                for (uint32_t x = 0; x < raster.dwWidth; x++)
                    abRow[x] = raster.Row(y)[size_t{x} * raster.cSamples + s];
                ASSERT_EQ(TIFFWriteScanline(p, abRow.data(), y, static_cast<uint16_t>(s)), 1) << "row " << y;
            }
    } else {
        TIFFSetField(p, TIFFTAG_ROWSPERSTRIP, layout.dwRowsPerStrip != 0 ? layout.dwRowsPerStrip : raster.dwHeight);
        // TIFFWriteScanline takes a non-const buffer, so each row is copied and the caller's
        // raster stays out of its reach.
        std::vector<uint8_t> abRow(raster.cbRow);
        for (uint32_t y = 0; y < raster.dwHeight; y++) {
            std::copy(raster.Row(y), raster.Row(y) + raster.cbRow, abRow.begin());
            ASSERT_EQ(TIFFWriteScanline(p, abRow.data(), y, 0), 1) << "row " << y;
        }
    }
    // Checked here because TIFFClose returns nothing: a failure to write the last data or the
    // directory would otherwise pass unseen.
    ASSERT_EQ(TIFFWriteDirectory(p), 1);
}

RASTER ReadTiff(const std::string &path)
{
    RASTER raster;
    TIFF_PTR tiff(TIFFOpen(path.c_str(), "r"));
    // EXPECT rather than ASSERT, which needs a void function. A file that does not open gives an
    // empty raster as well as a test failure.
    EXPECT_TRUE(tiff) << path;
    if (!tiff)
        return raster;
    TIFF *p = tiff.get();
    // libtiff stores these tags through 16-bit pointers, so they cannot be read straight into
    // RASTER's 32-bit fields.
    uint16_t wBits = 1, wSamples = 1, wCompression = 1, wPhotometric = 0;
    TIFFGetField(p, TIFFTAG_IMAGEWIDTH, &raster.dwWidth);
    TIFFGetField(p, TIFFTAG_IMAGELENGTH, &raster.dwHeight);
    TIFFGetFieldDefaulted(p, TIFFTAG_BITSPERSAMPLE, &wBits);
    TIFFGetFieldDefaulted(p, TIFFTAG_SAMPLESPERPIXEL, &wSamples);
    TIFFGetFieldDefaulted(p, TIFFTAG_COMPRESSION, &wCompression);
    TIFFGetFieldDefaulted(p, TIFFTAG_PHOTOMETRIC, &wPhotometric);
    if (wCompression == COMPRESSION_JPEG && wPhotometric == PHOTOMETRIC_YCBCR)
        TIFFSetField(p, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    raster.dwBits = wBits;
    raster.cSamples = wSamples;
    raster.cbRow = (size_t{raster.dwWidth} * wSamples * wBits + 7) / 8;
    raster.abPixels.assign(raster.cbRow * raster.dwHeight, 0);
    if (TIFFIsTiled(p)) {
        uint32_t dwTileWidth = 0, dwTileLength = 0;
        TIFFGetField(p, TIFFTAG_TILEWIDTH, &dwTileWidth);
        TIFFGetField(p, TIFFTAG_TILELENGTH, &dwTileLength);
        std::vector<uint8_t> abTile(static_cast<size_t>(TIFFTileSize(p)));
        const size_t cbTileRow = static_cast<size_t>(TIFFTileRowSize(p));
        for (uint32_t ty = 0; ty < raster.dwHeight; ty += dwTileLength)
            for (uint32_t tx = 0; tx < raster.dwWidth; tx += dwTileWidth) {
                // A tile that fails to decode marks the test as failed, but the loop goes on to
                // the remaining tiles.
                EXPECT_GT(TIFFReadTile(p, abTile.data(), tx, ty, 0, 0), 0) << path;
                const size_t ibTo = size_t{tx} * wSamples * wBits / 8;
                for (uint32_t y = 0; y < dwTileLength && ty + y < raster.dwHeight; y++) {
                    // Leaves out the padding of tiles that overhang the right edge; the row loop's
                    // second condition does the same at the bottom.
                    size_t cb = std::min(cbTileRow, raster.cbRow - ibTo);
                    std::copy(abTile.begin() + static_cast<std::ptrdiff_t>(cbTileRow * y),
                              abTile.begin() + static_cast<std::ptrdiff_t>(cbTileRow * y + cb),
                              raster.Row(ty + y) + ibTo);
                }
            }
    } else {
        // A strip at a time, as one stream: runs and strings may go on from
        // one row into the next.
        uint32_t dwRowsPerStrip = raster.dwHeight;
        TIFFGetFieldDefaulted(p, TIFFTAG_ROWSPERSTRIP, &dwRowsPerStrip);
        // Without the tag libtiff's default is 2^32 - 1, meaning one strip. Cutting it to the
        // height keeps that case to a single pass of the loop.
        dwRowsPerStrip = std::min(dwRowsPerStrip, raster.dwHeight);
        const size_t cbScanline = static_cast<size_t>(TIFFScanlineSize(p));
        std::vector<uint8_t> abStrip(static_cast<size_t>(TIFFStripSize(p)));
        for (uint32_t y = 0, i = 0; y < raster.dwHeight; y += dwRowsPerStrip, i++) {
            // The last strip may be short: 100 rows in strips of 32 give 32, 32, 32 and 4. Exactly
            // that many bytes are asked for, and must come back.
            uint32_t cRows = std::min(dwRowsPerStrip, raster.dwHeight - y);
            EXPECT_EQ(TIFFReadEncodedStrip(p, i, abStrip.data(), static_cast<tmsize_t>(cbScanline * cRows)),
                      static_cast<tmsize_t>(cbScanline * cRows))
                << path << " strip " << i;
            for (uint32_t r = 0; r < cRows; r++)
                std::copy(abStrip.begin() + static_cast<std::ptrdiff_t>(cbScanline * r),
                          abStrip.begin() + static_cast<std::ptrdiff_t>(cbScanline * r + raster.cbRow),
                          raster.Row(y + r));
        }
    }
    // Bits past the last pixel as the codecs give them: 0.
    uint32_t cbitLast = static_cast<uint32_t>(uint64_t{raster.dwWidth} * wSamples * wBits % 8);
    // Skipped when the last byte is full, since the mask would then be 0 and wipe it. With 3 bits
    // in use, 0xFF00 >> 3 is 0x1FE0, whose low byte 0xE0 keeps the top three bits.
    if (cbitLast != 0)
        for (uint32_t y = 0; y < raster.dwHeight; y++)
            raster.Row(y)[raster.cbRow - 1] &= static_cast<uint8_t>(0xFF00u >> cbitLast);
    return raster;
}

// Offsets and byte counts share an index, in libtiff's strip or tile numbering. Both lists are
// empty if the file does not open.
STRILES GetStriles(const std::string &path)
{
    STRILES striles;
    TIFF_PTR tiff(TIFFOpen(path.c_str(), "r"));
    EXPECT_TRUE(tiff) << path;
    if (!tiff)
        return striles;
    TIFF *p = tiff.get();
    const bool bTiled = TIFFIsTiled(p) != 0;
    uint32_t cStriles = bTiled ? TIFFNumberOfTiles(p) : TIFFNumberOfStrips(p);
    for (uint32_t i = 0; i < cStriles; i++) {
        striles.aqwOffsets.push_back(TIFFGetStrileOffset(p, i));
        striles.aqwByteCounts.push_back(TIFFGetStrileByteCount(p, i));
    }
    // May be 2^32 - 1 when the tag is absent, so callers must limit it to the rows they have left.
    TIFFGetFieldDefaulted(p, TIFFTAG_ROWSPERSTRIP, &striles.dwRowsPerStrip);
    return striles;
}

void WriteRawTiff(const std::string &path, const RASTER &format, uint16_t wCompression, const std::string &strip,
                  uint16_t wPredictor)
{
    WriteRawTiffStrips(path, format, wCompression, {strip}, format.dwHeight, wPredictor);
}

// Only the size, depth and sample count of format are used; its pixels may be empty. The strips
// are stored without encoding or checking, so they need not decode, nor agree in number with the
// height and dwRowsPerStrip.
void WriteRawTiffStrips(const std::string &path, const RASTER &format, uint16_t wCompression,
                        const std::vector<std::string> &strips, uint32_t dwRowsPerStrip, uint16_t wPredictor)
{
    TIFF_PTR tiff(TIFFOpen(path.c_str(), "w"));
    ASSERT_TRUE(tiff) << path;
    TIFF *p = tiff.get();
    TIFFSetField(p, TIFFTAG_IMAGEWIDTH, format.dwWidth);
    TIFFSetField(p, TIFFTAG_IMAGELENGTH, format.dwHeight);
    TIFFSetField(p, TIFFTAG_BITSPERSAMPLE, format.dwBits);
    TIFFSetField(p, TIFFTAG_SAMPLESPERPIXEL, format.cSamples);
    TIFFSetField(p, TIFFTAG_COMPRESSION, wCompression);
    TIFFSetField(p, TIFFTAG_PHOTOMETRIC, format.cSamples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(p, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(p, TIFFTAG_ROWSPERSTRIP, dwRowsPerStrip);
    if (wPredictor != 1)
        TIFFSetField(p, TIFFTAG_PREDICTOR, wPredictor);
    for (size_t i = 0; i < strips.size(); i++) {
        // libtiff writes no empty strip: a byte stands for it.
        std::string strip = strips[i].empty() ? std::string(1, '\0') : strips[i];
        ASSERT_EQ(TIFFWriteRawStrip(p, static_cast<uint32_t>(i), &strip[0], static_cast<tmsize_t>(strip.size())),
                  static_cast<tmsize_t>(strip.size()));
    }
    ASSERT_EQ(TIFFWriteDirectory(p), 1);
}

void WritePng(const std::string &path, const RASTER &raster, const PNG_LAYOUT &layout)
{
    FILE *pFile = std::fopen(path.c_str(), "wb");
    ASSERT_NE(pFile, nullptr) << path;
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = png_create_info_struct(pPng);
    png_init_io(pPng, pFile);
    // libpng works out the row length from the colour type and depth, not from cSamples, so the
    // raster must match: colour type 2 needs 3 samples, for instance, or rows would be read past
    // their end.
    png_set_IHDR(pPng, pInfo, raster.dwWidth, raster.dwHeight, static_cast<int>(raster.dwBits), layout.bColourType,
                 layout.bInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // An incomplete triple at the end is dropped: 8 bytes give 2 colours.
    for (size_t i = 0; i + 2 < layout.abPalette.size(); i += 3)
        palette.push_back(png_color{layout.abPalette[i], layout.abPalette[i + 1], layout.abPalette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(pPng, pInfo, palette.data(), static_cast<int>(palette.size()));
    std::vector<uint8_t> abAlpha = layout.abTransparency;
    png_color_16 colour{};
    if (!abAlpha.empty()) {
        // The bytes are laid out as in the tRNS chunk: one alpha per palette entry, else one
        // 16-bit value for grey (2 bytes) or three for RGB (6 bytes). Shorter non-empty lists
        // would be read past their end.
        if (layout.bColourType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(pPng, pInfo, abAlpha.data(), static_cast<int>(abAlpha.size()), nullptr);
        } else {
            // High byte first: 0x01, 0x2C gives 300.
            auto at = [&](size_t i) { return static_cast<png_uint_16>(abAlpha[i] << 8 | abAlpha[i + 1]); };
            if (layout.bColourType == PNG_COLOR_TYPE_GRAY)
                colour.gray = at(0);
            else
                colour = png_color_16{0, at(0), at(2), at(4), 0};
            png_set_tRNS(pPng, pInfo, nullptr, 0, &colour);
        }
    }
    if (layout.dwPhysX != 0)
        png_set_pHYs(pPng, pInfo, layout.dwPhysX, layout.dwPhysY, PNG_RESOLUTION_METER);
    // 0 is a real setting and is passed on; only a negative value leaves libpng to choose.
    if (layout.nFilters >= 0)
        png_set_filter(pPng, 0, layout.nFilters);
    std::vector<png_bytep> rows;
    // libpng wants non-const row pointers, so they point into a copy, which must live until the
    // rows are written.
    RASTER copy = raster;
    for (uint32_t y = 0; y < raster.dwHeight; y++)
        rows.push_back(copy.Row(y));
    // The result is kept and asserted only after the clean-up, because a failing ASSERT returns at
    // once and would leave the file open.
    bool bOk = WritePngRows(pPng, pInfo, rows.data());
    png_destroy_write_struct(&pPng, &pInfo);
    std::fclose(pFile);
    ASSERT_TRUE(bOk) << path;
}

PNG_REFERENCE ReadPng(const std::string &path)
{
    PNG_REFERENCE reference;
    FILE *pFile = std::fopen(path.c_str(), "rb");
    EXPECT_NE(pFile, nullptr) << path;
    if (pFile == nullptr)
        return reference;
    png_structp pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = png_create_info_struct(pPng);
    bool bOk = ReadPngHeader(pPng, pInfo, pFile);
    RASTER &raster = reference.raster;
    if (bOk) {
        raster.dwWidth = png_get_image_width(pPng, pInfo);
        raster.dwHeight = png_get_image_height(pPng, pInfo);
        raster.dwBits = png_get_bit_depth(pPng, pInfo);
        raster.cSamples = png_get_channels(pPng, pInfo);
        // Taken after png_read_update_info, so it is the size of the rows that png_read_image will
        // deliver.
        raster.cbRow = png_get_rowbytes(pPng, pInfo);
        raster.abPixels.assign(raster.cbRow * raster.dwHeight, 0);
        reference.bColourType = png_get_color_type(pPng, pInfo);
        png_colorp pPalette = nullptr;
        int cPalette = 0;
        if (png_get_PLTE(pPng, pInfo, &pPalette, &cPalette))
            for (int i = 0; i < cPalette; i++)
                reference.abPalette.insert(reference.abPalette.end(),
                                           {pPalette[i].red, pPalette[i].green, pPalette[i].blue});
        png_bytep pbAlpha = nullptr;
        int cAlpha = 0;
        png_color_16p pColour = nullptr;
        // Turned back into the byte form that PNG_LAYOUT takes, so a test can compare what it
        // wrote with what was read.
        if (png_get_tRNS(pPng, pInfo, &pbAlpha, &cAlpha, &pColour)) {
            if (reference.bColourType == PNG_COLOR_TYPE_PALETTE)
                reference.abTransparency.assign(pbAlpha, pbAlpha + cAlpha);
            else if (reference.bColourType == PNG_COLOR_TYPE_GRAY)
                reference.abTransparency = {static_cast<uint8_t>(pColour->gray >> 8),
                                            static_cast<uint8_t>(pColour->gray)};
            else
                for (png_uint_16 w : {pColour->red, pColour->green, pColour->blue})
                    reference.abTransparency.insert(reference.abTransparency.end(),
                                                    {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)});
        }
        png_uint_32 dwX = 0, dwY = 0;
        int nUnit = 0;
        if (png_get_pHYs(pPng, pInfo, &dwX, &dwY, &nUnit)) {
            reference.dwPhysX = dwX;
            reference.dwPhysY = dwY;
            reference.nPhysUnit = nUnit;
        }
        std::vector<png_bytep> rows;
        for (uint32_t y = 0; y < raster.dwHeight; y++)
            rows.push_back(raster.Row(y));
        bOk = ReadPngRows(pPng, pInfo, rows.data());
    }
    // Frees the palette and transparency that libpng's pointers refer to, so they had to be copied
    // before this.
    png_destroy_read_struct(&pPng, &pInfo, nullptr);
    std::fclose(pFile);
    EXPECT_TRUE(bOk) << "libpng cannot read " << path;
    // If the header could not be read, the raster still has width and height 0, and no row is
    // touched.
    uint32_t cbitLast = static_cast<uint32_t>(uint64_t{raster.dwWidth} * raster.cSamples * raster.dwBits % 8);
    if (cbitLast != 0)
        for (uint32_t y = 0; y < raster.dwHeight; y++)
            raster.Row(y)[raster.cbRow - 1] &= static_cast<uint8_t>(0xFF00u >> cbitLast);
    return reference;
}

namespace {

// The page's rows with the codec; "" when all of them read, else why not.
std::string ReadPngRows(const std::string &path, RASTER *pRaster)
{
    // An overload of the libpng helper above, told apart by its arguments. An empty string means
    // success here, so this relies on the readers giving a reason whenever they fail. The raster
    // keeps the rows read before a failure.
    BYTE_SOURCE source;
    std::string problem;
    if (!OpenFileSource(path.c_str(), &source, &problem))
        return problem;
    PNG_READER reader;
    if (!OpenPngImage(&reader, &source))
        return reader.reason;
    pRaster->dwWidth = reader.info.dwWidth;
    pRaster->dwHeight = reader.info.dwHeight;
    pRaster->dwBits = reader.info.bBitDepth;
    pRaster->cSamples = reader.info.cChannels;
    pRaster->cbRow = reader.info.cbRow;
    pRaster->abPixels.assign(pRaster->cbRow * pRaster->dwHeight, 0);
    for (uint32_t y = 0; y < pRaster->dwHeight; y++)
        if (!ReadPngRow(&reader, pRaster->Row(y)))
            return reader.reason;
    return "";
}

std::string ReadTiffRows(const std::string &path, RASTER *pRaster)
{
    TIFF_PTR tiff(TIFFOpen(path.c_str(), "r"));
    if (!tiff)
        return "libtiff cannot open it";
    TIFF *p = tiff.get();
    uint16_t wBits = 1, wSamples = 1, wCompression = 1, wPredictor = 1, wFillOrder = 1;
    uint32_t dwWidth = 0, dwLength = 0, dwT4Options = 0;
    TIFFGetField(p, TIFFTAG_IMAGEWIDTH, &dwWidth);
    TIFFGetField(p, TIFFTAG_IMAGELENGTH, &dwLength);
    TIFFGetFieldDefaulted(p, TIFFTAG_BITSPERSAMPLE, &wBits);
    TIFFGetFieldDefaulted(p, TIFFTAG_SAMPLESPERPIXEL, &wSamples);
    TIFFGetFieldDefaulted(p, TIFFTAG_COMPRESSION, &wCompression);
    // The predictor belongs to the LZW and Deflate codecs in libtiff, so it is asked for only with
    // those; otherwise it stays 1. The Group 3 options below are guarded in the same way.
    if (wCompression == COMPRESSION_LZW || wCompression == COMPRESSION_ADOBE_DEFLATE ||
        wCompression == COMPRESSION_DEFLATE)
        TIFFGetFieldDefaulted(p, TIFFTAG_PREDICTOR, &wPredictor);
    TIFFGetFieldDefaulted(p, TIFFTAG_FILLORDER, &wFillOrder);
    if (wCompression == COMPRESSION_CCITTFAX3)
        TIFFGetFieldDefaulted(p, TIFFTAG_GROUP3OPTIONS, &dwT4Options);
    const bool bTiled = TIFFIsTiled(p) != 0;
    uint32_t dwTileWidth = 0, dwTileLength = 0;
    if (bTiled) {
        TIFFGetField(p, TIFFTAG_TILEWIDTH, &dwTileWidth);
        TIFFGetField(p, TIFFTAG_TILELENGTH, &dwTileLength);
    }
    // Closes the file before GetStriles opens it again by path. The pointer p is dangling from
    // here on.
    tiff.reset();
    STRILES striles = GetStriles(path);

    STRIP_FORMAT format = {STRIP_NONE, dwWidth, wBits, wSamples, wPredictor == 2, wFillOrder != 2};
    bool bFax = false;
    FAX_CODING faxCoding = FAX_CODING_NONE;
    switch (wCompression) {
    case COMPRESSION_NONE:
        break;
    case COMPRESSION_PACKBITS:
        format.coding = STRIP_PACKBITS;
        break;
    case COMPRESSION_LZW:
        format.coding = STRIP_LZW;
        break;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
        format.coding = STRIP_DEFLATE;
        break;
    case COMPRESSION_CCITTFAX3:
        bFax = true;
        faxCoding = (dwT4Options & GROUP3OPT_2DENCODING) != 0 ? FAX_CODING_T4_2D : FAX_CODING_T4_1D;
        break;
    case COMPRESSION_CCITTFAX4:
        bFax = true;
        faxCoding = FAX_CODING_T6;
        break;
    // Returned before any reader starts. A JPEG page, for example, gives "compression 7 is not the
    // codecs'".
    default:
        return "compression " + std::to_string(wCompression) + " is not the codecs'";
    }

    BYTE_SOURCE source;
    std::string problem;
    if (!OpenFileSource(path.c_str(), &source, &problem))
        return problem;
    pRaster->dwWidth = dwWidth;
    pRaster->dwHeight = dwLength;
    pRaster->dwBits = wBits;
    pRaster->cSamples = wSamples;
    pRaster->cbRow = (size_t{dwWidth} * wSamples * wBits + 7) / 8;
    pRaster->abPixels.assign(pRaster->cbRow * dwLength, 0);

    if (bTiled) {
        TILE_FORMAT tiles = {bFax, faxCoding, format, dwWidth, dwLength, dwTileWidth, dwTileLength};
        TILE_READER reader;
        if (!StartTileReader(&reader, tiles))
            return reader.reason;
        uint32_t y = 0;
        // A band is one row of tiles. Its tiles must all be read before its rows are taken, as
        // each page row crosses every tile in the band.
        for (uint32_t iDown = 0; iDown < reader.cDown; iDown++) {
            for (uint32_t iAcross = 0; iAcross < reader.cAcross; iAcross++) {
                // Tiles are numbered left to right, then down: with 3 across, the third tile of
                // the second band is 1 * 3 + 2 = 5.
                size_t iTile = size_t{iDown} * reader.cAcross + iAcross;
                if (!ReadTile(&reader, &source, iAcross, iDown, striles.aqwOffsets[iTile],
                              striles.aqwByteCounts[iTile]))
                    return reader.reason;
            }
            // y runs on from band to band while r restarts, so this relies on the band row counts
            // adding up to no more than the page height.
            for (uint32_t r = 0; r < GetBandRows(&reader, iDown); r++, y++) {
                const uint8_t *pbRow = GetBandRow(&reader, r);
                std::copy(pbRow, pbRow + pRaster->cbRow, pRaster->Row(y));
            }
        }
        return "";
    }
    STRIP_READER reader;
    uint32_t y = 0;
    for (size_t i = 0; i < striles.aqwOffsets.size() && y < dwLength; i++) {
        // Covers both a short last strip and the huge rows-per-strip value that stands for a
        // single strip.
        uint32_t cRows = std::min(striles.dwRowsPerStrip, dwLength - y);
        if (!StartStripReader(&reader, &source, striles.aqwOffsets[i], striles.aqwByteCounts[i], format, cRows, y))
            return reader.reason;
        for (uint32_t r = 0; r < cRows; r++, y++)
            if (!ReadStripRow(&reader, pRaster->Row(y)))
                return reader.reason;
    }
    return "";
}

} // namespace

RASTER ReadPngWithCodec(const std::string &path)
{
    RASTER raster;
    std::string reason = ReadPngRows(path, &raster);
    // Records a failure without stopping the test, so the caller still gets the raster, with any
    // rows not reached left at 0.
    EXPECT_EQ(reason, "") << path;
    return raster;
}

RASTER ReadTiffWithCodec(const std::string &path)
{
    RASTER raster;
    std::string reason = ReadTiffRows(path, &raster);
    EXPECT_EQ(reason, "") << path;
    return raster;
}

// For files expected to fail: the reason is returned for the test to compare, and nothing is
// reported to gtest.
std::string PngCodecFailure(const std::string &path)
{
    RASTER raster;
    return ReadPngRows(path, &raster);
}

std::string TiffCodecFailure(const std::string &path)
{
    RASTER raster;
    return ReadTiffRows(path, &raster);
}

std::string EncodeLzw(const std::string &data, bool bOldStyle)
{
    std::string out;
    uint64_t qwBits = 0;
    // dwDecoderNext follows the table a decoder would have at this point, which is one entry
    // behind the encoder's own dwNext below.
    uint32_t cBits = 0, cbitCode = 9, dwDecoderNext = 258, cCodes = 0;
    auto put = [&](uint32_t dwCode) {
        if (bOldStyle) {
            // New codes go in above the waiting bits and bytes leave from the bottom. An opening
            // 256 thus gives the byte 0x00 and leaves a single 1 bit waiting.
            qwBits |= uint64_t{dwCode} << cBits;
            cBits += cbitCode;
            while (cBits >= 8) {
                out.push_back(static_cast<char>(qwBits & 0xFF));
                qwBits >>= 8;
                cBits -= 8;
            }
        } else {
            // New codes go in below the waiting bits, and bytes are taken from the top of them.
            // Bits already sent are not cleared but masked off on output; at most 7 + 12 bits are
            // ever waiting.
            qwBits = qwBits << cbitCode | dwCode;
            cBits += cbitCode;
            while (cBits >= 8) {
                out.push_back(static_cast<char>((qwBits >> (cBits - 8)) & 0xFF));
                cBits -= 8;
            }
        }
    };
    // Each code after the first since a Clear makes the decoder add an
    // entry, and the width follows the decoder's table.
    auto emit = [&](uint32_t dwCode) {
        // Written before any change of width, so a Clear still has the width of the codes before
        // it and 9 bits apply from the next code.
        put(dwCode);
        if (dwCode == 256) {
            cbitCode = 9;
            dwDecoderNext = 258;
            cCodes = 0;
            return;
        }
        if (++cCodes >= 2 && dwDecoderNext < 4096) {
            dwDecoderNext++;
            // The early change comes one entry sooner. After n codes since a Clear the decoder's
            // next entry is 257 + n, so 10-bit codes start with the 255th code in the new style
            // (limit 511) and the 256th in the old (limit 512).
            uint32_t dwGrowAt = bOldStyle ? 1u << cbitCode : (1u << cbitCode) - 1;
            if (dwDecoderNext >= dwGrowAt && cbitCode < 12)
                cbitCode++;
        }
    };
    // Maps a string's code and the byte after it to the code of the longer string. "ABABABA" is
    // coded as 256, 65, 66, 258, 260, 257, where 258 is "AB" and 260 is "ABA".
    std::map<std::pair<uint32_t, uint8_t>, uint32_t> table;
    uint32_t dwNext = 258;
    emit(256);
    int nString = -1;
    for (char c : data) {
        const uint8_t b = static_cast<uint8_t>(c);
        if (nString < 0) {
            nString = b;
            continue;
        }
        auto it = table.find({static_cast<uint32_t>(nString), b});
        if (it != table.end()) {
            nString = static_cast<int>(it->second);
            continue;
        }
        emit(static_cast<uint32_t>(nString));
        // The highest string code is therefore 4092. The next string not found sends a Clear
        // instead of being added, so codes never need more than 12 bits.
        if (dwNext < 4093) {
            table[{static_cast<uint32_t>(nString), b}] = dwNext++;
        } else {
            emit(256);
            table.clear();
            dwNext = 258;
        }
        // The byte that ended the match has not been coded yet, so it starts the next string,
        // after a Clear as well.
        nString = b;
    }
    // False only for empty data, which is coded as just Clear and end: the bytes 80 40 40 in the
    // new style.
    if (nString >= 0)
        emit(static_cast<uint32_t>(nString));
    emit(257);
    // Pads the last byte with zero bits. Least significant first, the leftover bits are already in
    // place; most significant first, they must be moved up to the top of the byte.
    if (cBits > 0) {
        if (bOldStyle)
            out.push_back(static_cast<char>(qwBits & 0xFF));
        else
            out.push_back(static_cast<char>((qwBits << (8 - cBits)) & 0xFF));
    }
    return out;
}

// Pixel bytes with the padding bits of each row, but without size or depth, so rasters of
// different shapes can give equal strings.
std::string Bytes(const RASTER &raster)
{
    return std::string(raster.abPixels.begin(), raster.abPixels.end());
}
