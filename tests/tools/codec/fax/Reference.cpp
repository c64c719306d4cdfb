// Reference.cpp - test images, and writing and decoding them with libtiff.
#include "Reference.h"

#include <memory>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "tools/codec/fax/FaxCodes.h"

namespace {

// A small linear congruential generator: the same images on every machine.
struct RANDOM {
    // The seed is the whole state, so one seed repeats one sequence; the unsigned arithmetic wraps
    // modulo 2^32 by definition.
    uint32_t dwState;
    uint32_t Next()
    {
        dwState = dwState * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly; with an odd multiplier and an odd
        // increment the lowest one simply alternates. Dropping eight of them matters for Below(2),
        // which keeps just the lowest bit of the result and would otherwise make noise a regular
        // stripe.
        return dwState >> 8;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

// Lets the unique_ptr close the file on every way out of a function, including the early return
// inside an ASSERT_ macro.
struct TIFF_CLOSER {
    void operator()(TIFF *pTiff) const { TIFFClose(pTiff); }
};
using TIFF_PTR = std::unique_ptr<TIFF, TIFF_CLOSER>;

// libtiff's warnings (unknown tags and the like) are not the test's
// business; its errors are printed.
const bool g_bQuiet = [] {
    // The handler is one setting for the whole process, so it covers the reading functions as well
    // as the writing ones.
    TIFFSetWarningHandler(nullptr);
    return true;
}();

// Sets the half-open range x0 to x1 - 1 and clips it at the width, so callers can pass a run that
// ends beyond the row.
void FillRun(BILEVEL *pImage, uint32_t y, uint32_t x0, uint32_t x1)
{
    for (uint32_t x = x0; x < x1 && x < pImage->dwWidth; x++)
        pImage->SetPixel(x, y, true);
}

// Expects the page's tags to be set already. It returns void because the ASSERT_ macros need that,
// and a failed one leaves only this function.
void WritePixels(TIFF *pTiff, const BILEVEL &page, const TIFF_OPTIONS &options)
{
    if (options.wBitsPerSample != 1 || options.wSamplesPerPixel != 1) {
        // Grey or colour: a gradient of samples.
        size_t cbRow = size_t{page.dwWidth} * options.wSamplesPerPixel * options.wBitsPerSample / 8;
        // One packed row: 100 pixels of three 8-bit samples take 300 bytes. The values wrap at
        // 256, so byte 40 of row 2 is 280 + 6 = 286, stored as 30.
        std::vector<uint8_t> row(cbRow);
        for (uint32_t y = 0; y < page.dwHeight; y++) {
            for (size_t i = 0; i < cbRow; i++)
                row[i] = static_cast<uint8_t>(i * 7 + y * 3);
            ASSERT_EQ(TIFFWriteScanline(pTiff, row.data(), y, 0), 1);
        }
        return;
    }
    if (options.bTiled) {
        const uint32_t dwTile = options.dwTileSize;
        // One bit a pixel: a tile of 16 x 16 takes 2 bytes a row and 32 in all.
        std::vector<uint8_t> tile(dwTile / 8 * dwTile);
        for (uint32_t ty = 0; ty < page.dwHeight; ty += dwTile)
            for (uint32_t tx = 0; tx < page.dwWidth; tx += dwTile) {
                // The buffer is reused and the loops below stop at the page's edges, so without
                // this an edge tile would carry the previous tile's pixels in its unused part.
                std::fill(tile.begin(), tile.end(), 0);
                for (uint32_t y = 0; y < dwTile && ty + y < page.dwHeight; y++)
                    for (uint32_t x = 0; x < dwTile && tx + x < page.dwWidth; x++)
                        if (page.Pixel(tx + x, ty + y))
                            tile[y * dwTile / 8 + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                ASSERT_GT(TIFFWriteTile(pTiff, tile.data(), tx, ty, 0, 0), 0);
            }
        return;
    }
    // libtiff takes a non-const buffer, so the rows go through a copy and the const page stays as
    // it is.
    std::vector<uint8_t> row(page.RowBytes());
    for (uint32_t y = 0; y < page.dwHeight; y++) {
        std::copy(page.Row(y), page.Row(y) + page.RowBytes(), row.begin());
        ASSERT_EQ(TIFFWriteScanline(pTiff, row.data(), y, 0), 1) << "row " << y;
    }
}

// Pages count from 0. A failure is recorded in the test and gives a null pointer, which callers
// have to check; EXPECT_ is used because ASSERT_ cannot return a value.
TIFF_PTR OpenPage(const std::string &path, int iPage)
{
    TIFF_PTR tiff(TIFFOpen(path.c_str(), "r"));
    EXPECT_TRUE(tiff) << path;
    if (tiff && !TIFFSetDirectory(tiff.get(), static_cast<tdir_t>(iPage))) {
        ADD_FAILURE() << path << " has no page " << iPage;
        tiff.reset();
    }
    return tiff;
}

} // namespace

void BILEVEL::SetPixel(uint32_t x, uint32_t y, bool bOne)
{
    // Pixel 10 is bit 0x80 >> 2 = 0x20 of byte 1. Nothing checks the range here, so x and y must
    // lie inside the image.
    uint8_t bMask = static_cast<uint8_t>(0x80 >> (x & 7));
    uint8_t *pb = &Row(y)[x >> 3];
    *pb = static_cast<uint8_t>(bOne ? *pb | bMask : *pb & ~bMask);
}

FAX_ROW BILEVEL::Runs(uint32_t y) const
{
    FAX_ROW row;
    SetFaxRowFromBits(Row(y), dwWidth, &row);
    return row;
}

// The result depends on the arguments alone. Text and noise draw from one generator that runs on
// from row to row, so their rows differ; the other patterns ignore the seed.
BILEVEL MakeImage(PATTERN pattern, uint32_t dwWidth, uint32_t dwHeight, uint32_t dwSeed)
{
    BILEVEL image;
    image.dwWidth = dwWidth;
    image.dwHeight = dwHeight;
    image.abPixels.assign(image.RowBytes() * dwHeight, 0);
    RANDOM random{dwSeed};
    // Lengths on both sides of the points where the coding changes: 63 needs no make-up code and
    // 64 does, 2623 is 2560 + 63, and 2624 is the first to need a second make-up code. None is 0,
    // so the loop over them ends.
    static const uint32_t LONG_RUNS[] = {2560, 2623, 2624, 2625, 5120, 5184, 64, 63, 1, 1728, 1792, 3000, 2559};
    for (uint32_t y = 0; y < dwHeight; y++) {
        switch (pattern) {
        case PATTERN_TEXT: {
            // Lines of text 16 rows high every 24 rows: words of strokes.
            if (y % 24 >= 16)
                break;
            uint32_t x = 8 + random.Below(8);
            while (x < dwWidth) {
                // A word spans 20 to 79 pixels, filled with strokes of 1 to 4 and gaps of 1 to 6.
                // The last stroke and gap may pass its end; the next word starts 6 to 15 pixels
                // after wherever x stopped.
                uint32_t xWordEnd = x + 20 + random.Below(60);
                while (x < xWordEnd && x < dwWidth) {
                    uint32_t cbStroke = 1 + random.Below(4);
                    FillRun(&image, y, x, x + cbStroke);
                    x += cbStroke + 1 + random.Below(6);
                }
                x += 6 + random.Below(10);
            }
            break;
        }
        case PATTERN_WHITE:
            break;
        case PATTERN_BLACK:
            FillRun(&image, y, 0, dwWidth);
            break;
        case PATTERN_ALTERNATING:
            // Even rows have runs 1, 1, 1 and so on; odd rows start with a white run of 2, which
            // moves every change by one pixel against the row above.
            for (uint32_t x = 1 + y % 2; x < dwWidth; x += 2)
                image.SetPixel(x, y, true);
            break;
        case PATTERN_LONG_RUNS: {
            // Odd rows start black, and row y starts at entry y of the table, so neighbouring rows
            // differ. At width 10000, row 0 is 2560 white, 2623 black, 2624 white, and a black
            // 2625 that FillRun cuts to 2193.
            bool bBlack = y % 2 == 1;
            uint32_t x = 0;
            for (uint32_t i = y; x < dwWidth; i++) {
                uint32_t cbRun = LONG_RUNS[i % (sizeof(LONG_RUNS) / sizeof(LONG_RUNS[0]))];
                if (bBlack)
                    FillRun(&image, y, x, x + cbRun);
                x += cbRun;
                bBlack = !bBlack;
            }
            break;
        }
        case PATTERN_NOISE:
            for (uint32_t x = 0; x < dwWidth; x++)
                if (random.Below(2) == 1)
                    image.SetPixel(x, y, true);
            break;
        }
    }
    return image;
}

BILEVEL Inverted(const BILEVEL &image)
{
    BILEVEL inverted = image;
    // Goes pixel by pixel rather than complementing bytes: the unused bits after the width must
    // stay as they were, because operator== compares whole bytes.
    for (uint32_t y = 0; y < image.dwHeight; y++)
        for (uint32_t x = 0; x < image.dwWidth; x++)
            inverted.SetPixel(x, y, !image.Pixel(x, y));
    return inverted;
}

void WriteWithLibtiff(const std::string &path, const std::vector<BILEVEL> &pages,
                      const TIFF_OPTIONS &options)
{
    WritePagesWithLibtiff(path, pages, std::vector<TIFF_OPTIONS>(pages.size(), options));
}

void WritePagesWithLibtiff(const std::string &path, const std::vector<BILEVEL> &pages,
                           const std::vector<TIFF_OPTIONS> &allOptions)
{
    (void)g_bQuiet;
    // Byte order and BigTIFF belong to the file, so the first page's options decide them and those
    // of later pages have no effect. An empty list throws at at(0).
    std::string mode = allOptions.at(0).bBigEndian ? "wb" : "wl";
    if (allOptions.at(0).bBigTiff)
        mode += "8";
    TIFF_PTR tiff(TIFFOpen(path.c_str(), mode.c_str()));
    ASSERT_TRUE(tiff) << path;
    TIFF *pTiff = tiff.get();
    for (const BILEVEL &page : pages) {
        // The page's index comes from its address within the vector; fewer options than pages
        // makes at() throw.
        const TIFF_OPTIONS &options = allOptions.at(static_cast<size_t>(&page - pages.data()));
        // TIFFSetField is variadic and converts nothing to the tag's type, so changing the type of
        // an option field can break these calls.
        TIFFSetField(pTiff, TIFFTAG_IMAGEWIDTH, page.dwWidth);
        TIFFSetField(pTiff, TIFFTAG_IMAGELENGTH, page.dwHeight);
        TIFFSetField(pTiff, TIFFTAG_BITSPERSAMPLE, options.wBitsPerSample);
        TIFFSetField(pTiff, TIFFTAG_SAMPLESPERPIXEL, options.wSamplesPerPixel);
        TIFFSetField(pTiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(pTiff, TIFFTAG_COMPRESSION, options.wCompression);
        TIFFSetField(pTiff, TIFFTAG_PHOTOMETRIC, options.bPalette ? uint16_t{PHOTOMETRIC_PALETTE} : options.wPhotometric);
        if (options.bPalette) {
            // A 1-bit page has two palette entries, so BitsPerSample must be set before this.
            // Passing one array for red, green and blue makes both entries grey.
            uint16_t awMap[2] = {options.awPalette[0], options.awPalette[1]};
            TIFFSetField(pTiff, TIFFTAG_COLORMAP, awMap, awMap, awMap);
        }
        TIFFSetField(pTiff, TIFFTAG_FILLORDER, options.wFillOrder);
        // libtiff knows this tag only once the Group 3 codec is selected, so it has to follow the
        // compression tag.
        if (options.wCompression == COMPRESSION_CCITTFAX3)
            TIFFSetField(pTiff, TIFFTAG_GROUP3OPTIONS, options.dwT4Options);
        if (options.bResolution) {
            TIFFSetField(pTiff, TIFFTAG_XRESOLUTION, options.fXResolution);
            TIFFSetField(pTiff, TIFFTAG_YRESOLUTION, options.fYResolution);
            TIFFSetField(pTiff, TIFFTAG_RESOLUTIONUNIT, options.wResolutionUnit);
        }
        if (options.bTiled) {
            TIFFSetField(pTiff, TIFFTAG_TILEWIDTH, options.dwTileSize);
            TIFFSetField(pTiff, TIFFTAG_TILELENGTH, options.dwTileSize);
        } else {
            TIFFSetField(pTiff, TIFFTAG_ROWSPERSTRIP,
                         options.dwRowsPerStrip != 0 ? options.dwRowsPerStrip : page.dwHeight);
        }
        if (pages.size() > 1) {
            TIFFSetField(pTiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            // This tag takes two values, the page's index from 0 and the number of pages.
            TIFFSetField(pTiff, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(&page - pages.data()),
                         static_cast<uint16_t>(pages.size()));
        }
        // Comes after all the tags, since libtiff sets up its codec and layout from them at the
        // first write.
        WritePixels(pTiff, page, options);
        // Finishes this page and starts an empty directory, which is why the loop sets every tag
        // again for the next page.
        ASSERT_EQ(TIFFWriteDirectory(pTiff), 1) << path;
    }
}

// When the page cannot be opened the result is 0 x 0; when decoding stops midway, the pixels not
// reached stay 0.
BILEVEL DecodeWithLibtiff(const std::string &path, int iPage)
{
    BILEVEL image;
    TIFF_PTR tiff = OpenPage(path, iPage);
    if (!tiff)
        return image;
    TIFF *pTiff = tiff.get();
    uint16_t wBits = 1, wSamples = 1;
    TIFFGetField(pTiff, TIFFTAG_IMAGEWIDTH, &image.dwWidth);
    TIFFGetField(pTiff, TIFFTAG_IMAGELENGTH, &image.dwHeight);
    // The defaulted call supplies 1 when the file omits the tag.
    TIFFGetFieldDefaulted(pTiff, TIFFTAG_BITSPERSAMPLE, &wBits);
    TIFFGetFieldDefaulted(pTiff, TIFFTAG_SAMPLESPERPIXEL, &wSamples);
    EXPECT_EQ(wBits, 1);
    EXPECT_EQ(wSamples, 1);
    image.abPixels.assign(image.RowBytes() * image.dwHeight, 0);
    if (TIFFIsTiled(pTiff)) {
        uint32_t dwTileWidth = 0, dwTileLength = 0;
        TIFFGetField(pTiff, TIFFTAG_TILEWIDTH, &dwTileWidth);
        TIFFGetField(pTiff, TIFFTAG_TILELENGTH, &dwTileLength);
        std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(pTiff)));
        for (uint32_t ty = 0; ty < image.dwHeight; ty += dwTileLength)
            for (uint32_t tx = 0; tx < image.dwWidth; tx += dwTileWidth) {
                if (TIFFReadTile(pTiff, tile.data(), tx, ty, 0, 0) < 0) {
                    ADD_FAILURE() << path << " page " << iPage << ": libtiff cannot decode the tile at " << tx
                                  << ", " << ty;
                    return image;
                }
                // Tiles at the right and bottom edges reach beyond the image, so the copy stops at
                // its width and height.
                for (uint32_t y = 0; y < dwTileLength && ty + y < image.dwHeight; y++)
                    for (uint32_t x = 0; x < dwTileWidth && tx + x < image.dwWidth; x++)
                        image.SetPixel(tx + x, ty + y, (tile[y * (dwTileWidth / 8) + x / 8] >> (7 - x % 8)) & 1);
            }
        return image;
    }
    // Rows are decoded straight into the image's own storage, so both sizes must agree: 333 pixels
    // take 42 bytes.
    EXPECT_EQ(static_cast<size_t>(TIFFScanlineSize(pTiff)), image.RowBytes());
    for (uint32_t y = 0; y < image.dwHeight; y++)
        if (TIFFReadScanline(pTiff, image.Row(y), y, 0) != 1) {
            ADD_FAILURE() << path << " page " << iPage << ": libtiff cannot decode row " << y;
            break;
        }
    return image;
}

int CountWithLibtiff(const std::string &path)
{
    TIFF_PTR tiff(TIFFOpen(path.c_str(), "r"));
    // A file that does not open counts as 0 pages and does not fail the test by itself.
    return tiff ? TIFFNumberOfDirectories(tiff.get()) : 0;
}

STRIPS StripsWithLibtiff(const std::string &path, int iPage)
{
    STRIPS strips;
    TIFF_PTR tiff = OpenPage(path, iPage);
    if (!tiff)
        return strips;
    // libtiff owns both arrays and they last only as long as the open file, so the values are
    // copied out below. A missing tag leaves its pointer null and the lists empty.
    uint64_t *pqwOffsets = nullptr, *pqwCounts = nullptr;
    TIFFGetField(tiff.get(), TIFFTAG_STRIPOFFSETS, &pqwOffsets);
    TIFFGetField(tiff.get(), TIFFTAG_STRIPBYTECOUNTS, &pqwCounts);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ROWSPERSTRIP, &strips.dwRowsPerStrip);
    uint32_t cStrips = TIFFNumberOfStrips(tiff.get());
    for (uint32_t i = 0; i < cStrips && pqwOffsets && pqwCounts; i++) {
        strips.aqwOffsets.push_back(pqwOffsets[i]);
        strips.aqwByteCounts.push_back(pqwCounts[i]);
    }
    return strips;
}

BILEVEL LookWithLibtiff(const std::string &path, int iPage)
{
    BILEVEL image = DecodeWithLibtiff(path, iPage);
    // Stands when the page or its tag cannot be read, and leaves the pixels uninverted.
    uint16_t wPhotometric = PHOTOMETRIC_MINISWHITE;
    TIFF_PTR tiff = OpenPage(path, iPage);
    if (tiff)
        TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &wPhotometric);
    // A palette of black, then white: index 1 is white.
    uint16_t *pwRed = nullptr, *pwGreen = nullptr, *pwBlue = nullptr;
    // The order of the tests matters: pwRed is read only after libtiff has set it. A palette of 0,
    // 65535 gives true and is inverted; 65535, 0 already has 1 as black.
    bool bBlackFirst = wPhotometric == PHOTOMETRIC_PALETTE && tiff &&
                       TIFFGetField(tiff.get(), TIFFTAG_COLORMAP, &pwRed, &pwGreen, &pwBlue) && pwRed[0] == 0;
    return wPhotometric == PHOTOMETRIC_MINISBLACK || bBlackFirst ? Inverted(image) : image;
}

std::string CodeRowsWithoutEol(const BILEVEL &image, bool bByteAlign)
{
    std::string bytes;
    uint32_t dwBits = 0, cBits = 0;
    // Appends a code from its highest bit down and stores a byte whenever eight bits have
    // gathered, so codes run across byte boundaries.
    auto put = [&](FAX_CODE code) {
        for (int i = code.cBits - 1; i >= 0; i--) {
            dwBits = dwBits << 1 | ((code.wCode >> i) & 1u);
            if (++cBits == 8) {
                bytes.push_back(static_cast<char>(dwBits));
                dwBits = cBits = 0;
            }
        }
    };
    for (uint32_t y = 0; y < image.dwHeight; y++) {
        FAX_ROW row = image.Runs(y);
        for (size_t i = 0; i < row.adwRuns.size(); i++) {
            uint32_t dwRun = row.adwRuns[i];
            // Entry 39 is the make-up code for 40 x 64 = 2560. The loop stops below 2624, where
            // one make-up and one terminating code are enough: 5184 gives 2560, 2560, 64 and a
            // terminating 0, while 5120 gives 2560, 2560 and 0.
            for (; dwRun >= 2560 + 64; dwRun -= 2560)
                put(FAX_MAKEUP[i % 2][39]);
            if (dwRun >= 64)
                put(FAX_MAKEUP[i % 2][dwRun / 64 - 1]);
            // Written even for 0, because it is what ends a run. Colour follows from the index's
            // parity, even being white, so a run of 0 has to be coded too.
            put(FAX_TERMINATING[i % 2][dwRun % 64]);
        }
        // Adds single 0 bits until the byte is full, so the next row starts on a byte; put resets
        // cBits to 0, which ends the loop.
        if (bByteAlign)
            while (cBits != 0)
                put(FAX_CODE{0, 1});
    }
    // Without this the last few bits would be lost; it adds nothing when the data already ends on
    // a byte.
    while (cBits != 0)
        put(FAX_CODE{0, 1});
    return bytes;
}
