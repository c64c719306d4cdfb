// CodecPrepare.cpp - the command-line host's preparation of grey and colour
// pages, as a program of its own, so that bench/codecs can time it and
// take its peak memory against tiff2pdf on the same files:
//
//   orvimgpdf_codec_prepare join FOLDER IN.tif...      Deflate strips joined
//   orvimgpdf_codec_prepare reencode FOLDER IN.tif...  strips decoded, a PNG written
//   orvimgpdf_codec_prepare png FOLDER IN.png...       a PNG's rows read, a PNG written
//
// Each input's first page becomes a prepared file in FOLDER, removed once
// written, as the host removes each after its page went in (with
// ORVIMGPDF_PREPARE_KEEP=1 in the environment they are kept, as
// prepared-1.tif, prepared-2.tif ..., for checking).  The page's
// tags come from libtiff (the benchmark's, not the host's, reading of
// directories); the preparation is the host's codecs' alone.  Exit status 1
// with a message when a file cannot be prepared.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <tiffio.h>

#include "tools/io/ByteSource.h"
#include "tools/codec/DeflateJoin.h"
#include "tools/codec/PngRead.h"
#include "tools/codec/PngWrite.h"
#include "tools/codec/StripRead.h"
#include "tools/codec/TiffWrite.h"

namespace {

// The defaults matter because TIFFGetField leaves its target alone when a tag is absent: a page
// without a length tag keeps 0 rows, and the row loops in Join and Reencode then do nothing.
struct PAGE {
    uint32_t dwWidth = 0, dwLength = 0, dwRowsPerStrip = 0;
    uint16_t wBits = 8, wSamples = 1, wCompression = 1, wPredictor = 1, wPhotometric = 1;
    // Parallel vectors: entry i of each gives the file offset and the compressed byte count of
    // strip i, in the order of the rows.
    std::vector<uint64_t> aibStrips, acbStrips;
};

// Gathers only tags and strip positions. The pixel data is read later through a BYTE_SOURCE on the
// same path, so libtiff decodes nothing here. Opening makes the first directory current, and no
// other is selected.
bool ReadPage(const char *pszPath, PAGE *pPage)
{
    TIFF *pTiff = TIFFOpen(pszPath, "r");
    if (pTiff == nullptr)
        return false;
    TIFFGetField(pTiff, TIFFTAG_IMAGEWIDTH, &pPage->dwWidth);
    TIFFGetField(pTiff, TIFFTAG_IMAGELENGTH, &pPage->dwLength);
    TIFFGetFieldDefaulted(pTiff, TIFFTAG_BITSPERSAMPLE, &pPage->wBits);
    TIFFGetFieldDefaulted(pTiff, TIFFTAG_SAMPLESPERPIXEL, &pPage->wSamples);
    TIFFGetFieldDefaulted(pTiff, TIFFTAG_COMPRESSION, &pPage->wCompression);
    TIFFGetFieldDefaulted(pTiff, TIFFTAG_PHOTOMETRIC, &pPage->wPhotometric);
    TIFFGetFieldDefaulted(pTiff, TIFFTAG_ROWSPERSTRIP, &pPage->dwRowsPerStrip);
    // libtiff knows the predictor tag only while a codec that uses it is active; for other
    // compressions the field keeps its 1, meaning no prediction.
    if (pPage->wCompression == COMPRESSION_LZW || pPage->wCompression == COMPRESSION_ADOBE_DEFLATE)
        TIFFGetFieldDefaulted(pTiff, TIFFTAG_PREDICTOR, &pPage->wPredictor);
    // The tag's default is the largest 32-bit value, meaning one strip for the whole page.
    // Clamping makes it a real row count: a 1000-row page without the tag gets 1000.
    pPage->dwRowsPerStrip = std::min(pPage->dwRowsPerStrip, pPage->dwLength);
    for (uint32_t i = 0; i < TIFFNumberOfStrips(pTiff); i++) {
        pPage->aibStrips.push_back(TIFFGetStrileOffset(pTiff, i));
        pPage->acbStrips.push_back(TIFFGetStrileByteCount(pTiff, i));
    }
    TIFFClose(pTiff);
    return true;
}

// Passes the strips in page order through one DEFLATE_JOIN into the TIFF writer's output. The
// predictor flag goes into the output's format, whereas Reencode gives it to the strip reader.
bool Join(const char *pszIn, const std::string &out, std::string *pReason)
{
    PAGE page;
    BYTE_SOURCE source;
    if (!ReadPage(pszIn, &page) || !OpenFileSource(pszIn, &source, pReason))
        return false;
    TIFF_WRITE_FORMAT format = {page.dwWidth, page.dwLength, page.wBits, page.wSamples, page.wPhotometric,
                                page.wPredictor == 2, {}, 150, 150};
    TIFF_WRITER writer;
    DEFLATE_JOIN join;
    // The order counts: the join starts on writer.out, which the TIFF writer has to set up first.
    // Either step may be the one that failed, so both reasons are put together.
    if (!StartTiffWriter(&writer, out.c_str(), format, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY) || !StartDeflateJoin(&join, &writer.out)) {
        *pReason = writer.out.reason + join.reason;
        return false;
    }
    // Rows end on a byte boundary, so the bits are rounded up: 1001 one-bit grey pixels take (1001
    // + 7) / 8 = 126 bytes. The multiplication starts in size_t so that it is not done in 32 bits
    // on a 64-bit build.
    const size_t cbRow = (size_t{page.dwWidth} * page.wSamples * page.wBits + 7) / 8;
    for (uint32_t i = 0, y = 0; y < page.dwLength; i++, y += page.dwRowsPerStrip) {
        // The last strip may be short. With 1000 rows and 300 per strip, strips start at 0, 300,
        // 600 and 900, and the last one counts min(300, 100) = 100 rows.
        uint64_t cbDecoded = cbRow * std::min(page.dwRowsPerStrip, page.dwLength - y);
        if (JoinDeflateStrip(&join, &writer.out, &source, page.aibStrips[i], page.acbStrips[i], cbDecoded, cbRow, y,
                             true) != JOIN_DONE) {
            *pReason = join.reason;
            return false;
        }
    }
    // The join is finished first because it still uses writer.out, which the TIFF writer then
    // completes.
    if (!FinishDeflateJoin(&join, &writer.out) || !FinishTiffWriter(&writer)) {
        *pReason = writer.out.reason;
        return false;
    }
    return true;
}

// Works row by row: a strip reader fills one buffer and the PNG writer takes it, so neither a
// whole strip nor a whole page is held in this function.
bool Reencode(const char *pszIn, const std::string &out, std::string *pReason)
{
    PAGE page;
    BYTE_SOURCE source;
    if (!ReadPage(pszIn, &page) || !OpenFileSource(pszIn, &source, pReason))
        return false;
    STRIP_CODING coding = page.wCompression == COMPRESSION_LZW              ? STRIP_LZW
                          : page.wCompression == COMPRESSION_PACKBITS       ? STRIP_PACKBITS
                          : page.wCompression == COMPRESSION_ADOBE_DEFLATE ? STRIP_DEFLATE
                                                                            : STRIP_NONE;
    STRIP_FORMAT strip = {coding, page.dwWidth, page.wBits, page.wSamples, page.wPredictor == 2, true};
    PNG_WRITE_FORMAT format = {page.dwWidth, page.dwLength, static_cast<uint8_t>(page.wBits),
                               page.wSamples == 3 ? PNG_RGB : PNG_GREY, {}, {}, 150, 150};
    PNG_WRITER writer;
    STRIP_READER reader;
    if (!StartPngWriter(&writer, out.c_str(), format, PNG_FILTERS_BEST, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY)) {
        *pReason = writer.out.reason;
        return false;
    }
    // Same rounding as in Join; an 8-bit RGB page 1000 pixels wide needs 3000 bytes.
    std::vector<uint8_t> abRow((size_t{page.dwWidth} * page.wSamples * page.wBits + 7) / 8);
    // The header advances only i. The inner loop moves y, once per row written, so at each new
    // strip y is that strip's first row.
    for (uint32_t i = 0, y = 0; y < page.dwLength; i++) {
        uint32_t cRows = std::min(page.dwRowsPerStrip, page.dwLength - y);
        // TIFF strips are compressed independently, so the reader is started afresh for each,
        // while the PNG writer runs on across them.
        if (!StartStripReader(&reader, &source, page.aibStrips[i], page.acbStrips[i], strip, cRows, y)) {
            *pReason = reader.reason;
            return false;
        }
        for (uint32_t r = 0; r < cRows; r++, y++)
            if (!ReadStripRow(&reader, abRow.data()) || !WritePngRow(&writer, abRow.data())) {
                *pReason = reader.reason + writer.out.reason;
                return false;
            }
    }
    if (!FinishPngWriter(&writer)) {
        *pReason = writer.out.reason;
        return false;
    }
    return true;
}

// Needs no ReadPage: the size, depth, colour type, palette and transparency come from the reader's
// info and go unchanged into the output's format.
bool Png(const char *pszIn, const std::string &out, std::string *pReason)
{
    BYTE_SOURCE source;
    PNG_READER reader;
    if (!OpenFileSource(pszIn, &source, pReason))
        return false;
    if (!OpenPngImage(&reader, &source)) {
        *pReason = reader.reason;
        return false;
    }
    // A reference into the reader, taken only after OpenPngImage has succeeded; reader must
    // outlive it.
    const PNG_READ_INFO &info = reader.info;
    PNG_WRITE_FORMAT format = {info.dwWidth, info.dwHeight, info.bBitDepth, info.bColourType,
                               info.abPalette, info.abTransparency, 150, 150};
    PNG_WRITER writer;
    if (!StartPngWriter(&writer, out.c_str(), format, PNG_FILTERS_BEST, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY)) {
        *pReason = writer.out.reason;
        return false;
    }
    std::vector<uint8_t> abRow(info.cbRow);
    // A row is written only if its read succeeded, since the second call is skipped after a
    // failure.
    for (uint32_t y = 0; y < info.dwHeight; y++)
        if (!ReadPngRow(&reader, abRow.data()) || !WritePngRow(&writer, abRow.data())) {
            *pReason = reader.reason + writer.out.reason;
            return false;
        }
    if (!FinishPngWriter(&writer)) {
        *pReason = writer.out.reason;
        return false;
    }
    return true;
}

} // namespace

// Handles inputs in order and stops at the first failure. Exit status 2 is for missing arguments,
// 1 for a failed file, 0 when all went through.
int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: orvimgpdf_codec_prepare join|reencode|png FOLDER FILE...\n");
        return 2;
    }
    TIFFSetWarningHandler(nullptr);
    const std::string mode = argv[1], folder = argv[2];
    const char *pszKeep = std::getenv("ORVIMGPDF_PREPARE_KEEP");
    // The null test comes first because a std::string must not be built from a null pointer.
    // Values other than exactly 1 count as not keeping.
    const bool bKeep = pszKeep != nullptr && std::string(pszKeep) == "1";
    for (int i = 3; i < argc; i++) {
        // Inputs start at argv[3], so i - 2 numbers them from 1. Without keeping, the inputs share
        // one name, free again after each removal.
        std::string out = folder + "/prepared" + (bKeep ? "-" + std::to_string(i - 2) : std::string()) +
                          (mode == "join" ? ".tif" : ".png"),
                    reason;
        bool bOk = mode == "join" ? Join(argv[i], out, &reason)
                   : mode == "reencode" ? Reencode(argv[i], out, &reason)
                                        : Png(argv[i], out, &reason);
        if (!bOk) {
            std::fprintf(stderr, "orvimgpdf_codec_prepare: %s: %s\n", argv[i], reason.c_str());
            return 1;
        }
        // Runs after the preparing function has returned, when its writer has been finished and
        // destroyed.
        if (!bKeep)
            std::remove(out.c_str());
    }
    return 0;
}
