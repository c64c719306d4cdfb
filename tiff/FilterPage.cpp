// FilterPage.cpp - a TIFF page of uncompressed, LZW, Deflate or PackBits
// samples as an image that the PDF filter of its coding reads as the
// strips hold them.
//
// Nothing is decoded; what the object needs comes from the directory and,
// for some codings, from the strips' bytes:
//  - the codings: uncompressed rows are the image's rows as PDF has them
//    (each row to a whole byte), with no filter; TIFF's LZW of the current
//    bit order is LZWDecode with its default /EarlyChange 1; a Deflate
//    strip is a zlib stream (its two-byte header is checked as the PNG
//    page checks its own), FlateDecode; PackBits is RunLengthDecode in
//    every run header but 128, a no-op in PackBits and the end of the data
//    in RunLength.  So a PackBits strip's run headers are walked, bounded
//    by its length, and a page holding 128 is refused; one end-of-data
//    byte follows the data;
//  - old-style LZW, the bit order before 1992, is refused.  It is told as
//    TIFF readers tell it: its data begins with the clear code written
//    least-significant bit first, a 0 byte and then one with its low bit
//    set, where current LZW begins with 0x80;
//  - Predictor 2 (horizontal differencing) of LZW and Deflate data is the
//    filter's /Predictor 2 over 8-bit samples; other depths and other
//    predictors are refused.  Uncompressed and PackBits data are never
//    predicted, whatever the field says, as TIFF readers take them;
//  - FillOrder 2 stores every byte of the strips bit-reversed: the copy
//    reverses them back, and the checks look at the bytes so reversed, as
//    TIFF readers decode them;
//  - the colours: grey at 1, 2, 4 or 8 bits (white 0 through /Decode [1 0],
//    at 1 bit through the palette of black and white, pdf/ImageOpening.cpp
//    says why), RGB at 8, CMYK at 8 with InkSet 1, palettes at 1, 2, 4 or
//    8 bits as an Indexed DeviceRGB of the ColorMap's 2^bits entries, each
//    16-bit value v taken as v >> 8, as TIFF readers take it (the 8-bit
//    colour v stored as v * 257 or as v * 256 is v both ways).  A map whose
//    every value is below 256 is refused unless all are 0: readers differ
//    on it (one takes it for a map of 8-bit values, the others for a black
//    one).  A page without PhotometricInterpretation, which TIFF requires,
//    is taken as TIFF readers guess it: grey, white 0 at 1 bit and black 0
//    deeper.  Samples contiguous, or one sample in planes; no extra
//    samples, no sample format but unsigned whole numbers;
//  - the strips: one, or for uncompressed and PackBits data every strip of
//    the page, whose bytes in order are one stream of the rows:
//    uncompressed, each strip's rows are taken from its start (a strip
//    holding more bytes than its rows keeps the rest out); PackBits, each
//    strip's runs give at least its rows, and all but the last exactly
//    them.  LZW and Deflate strips are separate streams and cannot be
//    joined.  Strips that follow each other in the file are copied as one
//    range;
//  - reading: a strip that fits the window is read into it from its start,
//    so that its checks and its copy take it from memory with one read.  A
//    PackBits strip larger than the window is walked through a buffer of
//    COPY_BLOCK_SIZE that the copy then reads with: one of up to that size
//    is read once, a larger one twice, for the walk and for the copy.  The
//    walk steps from run header to run header; on grey A4 scans of typed
//    text at 300 dpi (2.5 MB of PackBits a page, runs of a few bytes) a
//    page costs about 3.4 ms, where an uncompressed page of 8.7 MB costs
//    4.2 ms and cat of the PackBits file 1.9 ms.
//
// Local functions: GetStripRows, GetFilterCoding, GetFilterColours,
// ReadPalette, LoadStripStart, WalkPackBitsRuns, ReadPackBitsStrip,
// CheckStrip, ScanFilterStrips, GetCopyLength, CopyFilterStrips,
// FormatFilterOpening.
#include "tiff/FilterPage.h"

#include <array>

#include "pdf/ImageCopy.h"
#include "pdf/ImageOpening.h"
#include "pdf/PageObjects.h"
#include "pdf/PdfText.h"
#include "platform/Memory.h"
#include "tiff/StripRanges.h"

namespace {

// The copy reaches the file's first 2 GiB, as its seek does.
constexpr uint64_t MAX_STRIP_END = 0x80000000u;

// RunLengthDecode's end of data, a no-op run header in PackBits.
constexpr uint8_t RUN_LENGTH_END = 0x80;

enum FILTER_CODING : uint32_t { CODING_NONE, CODING_LZW, CODING_DEFLATE, CODING_PACK_BITS };
enum FILTER_COLOURS : uint32_t { COLOURS_GRAY, COLOURS_RGB, COLOURS_PALETTE, COLOURS_CMYK };

struct FILTER_PAGE {
    FILTER_CODING coding;
    FILTER_COLOURS colours;
    uint32_t cSamples;
    uint32_t dwBits;
    bool bWhiteIsZero;
    bool bPredictor;
    bool bReverse; // FillOrder 2
    uint32_t cPalette;
    std::array<uint8_t, 768> abPalette;
    uint64_t cbRow;
    uint64_t cbData;  // the bytes copied from the strips
    uint64_t qwFirstOffset;
    uint32_t cRanges; // runs of strips next to each other, each copied at once
};

// A buffer for strips larger than the window, taken when the first such
// strip is walked, with the file offset and count of what it holds.
struct STRIP_BUFFER {
    MemPtr<uint8_t> pb;
    uint32_t dwPos;
    uint32_t cb;
};

// The rows of strip iStrip (below image.cChunks).
uint64_t GetStripRows(const TIFF_IMAGE &image, uint64_t iStrip)
{
    uint64_t qwFirst = iStrip * image.dwRowsPerStrip;
    uint64_t cLeft = image.dwLength - qwFirst;
    return cLeft < image.dwRowsPerStrip ? cLeft : image.dwRowsPerStrip;
}

// The coding, its predictor and the strips' layout.  0 for a coding no
// filter reads as it is, tiles, planes of several samples, extra samples,
// samples that are not unsigned whole numbers or not all of one depth, a
// FillOrder the format does not define, a predictor the filter does not
// have, or LZW or Deflate in several strips.
int GetFilterCoding(const TIFF_IMAGE &image, FILTER_PAGE *pPage)
{
    switch (image.dwCompression) {
    case TIFF_COMPRESSION_UNCOMPRESSED:
        pPage->coding = CODING_NONE;
        break;
    case TIFF_COMPRESSION_LZW:
        pPage->coding = CODING_LZW;
        break;
    case TIFF_COMPRESSION_ADOBE_DEFLATE:
    case TIFF_COMPRESSION_DEFLATE:
        pPage->coding = CODING_DEFLATE;
        break;
    case TIFF_COMPRESSION_PACK_BITS:
        pPage->coding = CODING_PACK_BITS;
        break;
    default:
        return 0;
    }
    if (image.bTiled || (image.dwFillOrder != 1 && image.dwFillOrder != 2) ||
        (image.dwPlanarConfig != 1 && (image.dwPlanarConfig != 2 || image.cSamples != 1)) ||
        image.cExtraSamples != 0 || !image.bSameBitsPerSample || !image.bSameSampleFormat ||
        image.dwSampleFormat != 1)
        return 0;
    pPage->bReverse = image.dwFillOrder == 2;
    pPage->bPredictor = false;
    if (pPage->coding == CODING_LZW || pPage->coding == CODING_DEFLATE) {
        if (image.cChunks != 1)
            return 0;
        if (image.dwPredictor == TIFF_PREDICTOR_HORIZONTAL && image.dwBitsPerSample == 8)
            pPage->bPredictor = true;
        else if (image.dwPredictor != TIFF_PREDICTOR_NONE)
            return 0;
    }
    return 1;
}

// The ColorMap: red, green and blue of 2^bits entries, 16 bits each, as the
// palette's 8-bit colours.  0 for a map of another type or size, one that
// cannot be read, or one of 8-bit values (see the top of the file).
int ReadPalette(TIFF_FILE_SOURCE *pSource, const TIFF_HEADER &header, const TIFF_IMAGE &image, FILTER_PAGE *pPage)
{
    const uint32_t cEntries = 1u << image.dwBitsPerSample;
    std::array<uint8_t, 1536> abMap{}; // 256 entries of three 16-bit values
    const uint32_t cbMap = 6 * cEntries;
    if (image.wColorMapType != TIFF_TYPE_SHORT || image.colorMap.cb != cbMap ||
        !ReadTiffSource(pSource, image.colorMap.qwOffset, abMap.data(), cbMap))
        return 0;
    bool bAllSmall = true, bAllZero = true;
    for (uint32_t c = 0; c < 3; c++) {
        for (uint32_t i = 0; i < cEntries; i++) {
            const uint64_t qwValue = GetTiffNumber(abMap.data() + 2 * (size_t{c} * cEntries + i), 2, header.bBigEndian);
            bAllSmall = bAllSmall && qwValue < 256;
            bAllZero = bAllZero && qwValue == 0;
            pPage->abPalette[3 * i + c] = static_cast<uint8_t>(qwValue >> 8);
        }
    }
    if (bAllSmall && !bAllZero)
        return 0;
    pPage->cPalette = cEntries;
    return 1;
}

// The colour model and the samples' depth.  0 for any other: grey or a
// palette of more than one sample or of other depths, RGB or CMYK but of 8
// bits, CMYK of other inks, YCbCr, CIELab and the rest.
int GetFilterColours(TIFF_FILE_SOURCE *pSource, const TIFF_HEADER &header, const TIFF_IMAGE &image,
                     FILTER_PAGE *pPage)
{
    const uint32_t dwBits = image.dwBitsPerSample;
    const bool bSmallDepth = dwBits == 1 || dwBits == 2 || dwBits == 4 || dwBits == 8;
    pPage->cSamples = image.cSamples;
    pPage->dwBits = dwBits;
    pPage->bWhiteIsZero = false;
    uint32_t dwPhotometric = image.dwPhotometric;
    if (!image.bPhotometricGiven)
        dwPhotometric = dwBits == 1 ? TIFF_PHOTOMETRIC_WHITE_IS_ZERO : TIFF_PHOTOMETRIC_BLACK_IS_ZERO;
    switch (dwPhotometric) {
    case TIFF_PHOTOMETRIC_WHITE_IS_ZERO:
    case TIFF_PHOTOMETRIC_BLACK_IS_ZERO:
        pPage->colours = COLOURS_GRAY;
        pPage->bWhiteIsZero = dwPhotometric == TIFF_PHOTOMETRIC_WHITE_IS_ZERO;
        return image.cSamples == 1 && bSmallDepth;
    case TIFF_PHOTOMETRIC_RGB:
        pPage->colours = COLOURS_RGB;
        return image.cSamples == 3 && dwBits == 8;
    case TIFF_PHOTOMETRIC_PALETTE:
        pPage->colours = COLOURS_PALETTE;
        return image.cSamples == 1 && bSmallDepth && ReadPalette(pSource, header, image, pPage);
    case TIFF_PHOTOMETRIC_SEPARATED:
        pPage->colours = COLOURS_CMYK;
        return image.cSamples == 4 && dwBits == 8 && image.dwInkSet == TIFF_INK_SET_CMYK;
    default:
        return 0;
    }
}

// Makes the window hold the strip from its start, as much of it as fits,
// unless it does already, and reads its first cbProbe bytes.
int LoadStripStart(TIFF_FILE_SOURCE *pSource, uint64_t qwOffset, uint64_t cbStrip, uint8_t *pbProbe,
                   uint32_t cbProbe)
{
    const FILE_WINDOW &window = pSource->window;
    const uint64_t cbWanted = cbStrip < window.cbCapacity ? cbStrip : window.cbCapacity;
    const uint64_t qwHeldEnd = static_cast<uint64_t>(window.dwBufferPos) + window.cbBuffer;
    if (qwOffset < window.dwBufferPos || qwOffset + cbWanted > qwHeldEnd)
        ResetTiffFileSource(pSource);
    return ReadTiffSource(pSource, qwOffset, pbProbe, cbProbe);
}

// The walk of PackBits run headers, block by block: a header n below 128
// is followed by n + 1 bytes as they are, one above by one byte repeated
// 257 - n times.
struct PACK_BITS_WALK {
    uint64_t cbToSkip; // of the run begun in an earlier block
    uint64_t cbDecoded;
};

// The headers of cb bytes; 0 at a header 128.  A run's bytes are stepped
// over, never looked at.
int WalkPackBitsRuns(const uint8_t *pb, uint32_t cb, bool bReverse, PACK_BITS_WALK *pWalk)
{
    uint64_t i = pWalk->cbToSkip, cbDecoded = pWalk->cbDecoded;
    while (i < cb) {
        uint8_t bHeader = pb[i];
        if (bReverse)
            ReverseBitOrder(&bHeader, 1);
        if (bHeader == RUN_LENGTH_END)
            return 0;
        if (bHeader < 0x80) {
            cbDecoded += bHeader + 1u;
            i += bHeader + 2u;
        } else {
            cbDecoded += 257u - bHeader;
            i += 2;
        }
    }
    pWalk->cbToSkip = i - cb;
    pWalk->cbDecoded = cbDecoded;
    return 1;
}

// Walks the PackBits strip of cbStrip bytes at qwOffset: from the window
// when it fits there, else block by block through *pBuffer.  *pcbDecoded
// the bytes its runs give.  0 for a header 128, a run that the strip's end
// cuts, or a failed read or allocation.
int ReadPackBitsStrip(TIFF_FILE_SOURCE *pSource, uint64_t qwOffset, uint64_t cbStrip, bool bReverse,
                      STRIP_BUFFER *pBuffer, uint64_t *pcbDecoded)
{
    PACK_BITS_WALK walk = {0, 0};
    FILE_WINDOW &window = pSource->window;
    if (cbStrip <= window.cbCapacity) {
        uint8_t bFirst = 0;
        if (!LoadStripStart(pSource, qwOffset, cbStrip, &bFirst, 1) ||
            qwOffset + cbStrip > static_cast<uint64_t>(window.dwBufferPos) + window.cbBuffer ||
            !WalkPackBitsRuns(window.pbBuffer + (qwOffset - window.dwBufferPos), static_cast<uint32_t>(cbStrip),
                              bReverse, &walk))
            return 0;
    } else {
        if (!pBuffer->pb) {
            pBuffer->pb.reset(static_cast<uint8_t *>(MemAlloc(COPY_BLOCK_SIZE)));
            if (!pBuffer->pb)
                return 0;
        }
        for (uint64_t qwDone = 0; qwDone < cbStrip;) {
            const uint32_t cbBlock =
                cbStrip - qwDone < COPY_BLOCK_SIZE ? static_cast<uint32_t>(cbStrip - qwDone) : COPY_BLOCK_SIZE;
            uint32_t cbRead = 0;
            pBuffer->cb = 0;
            if (!FileReadAt(window.hFile, qwOffset + qwDone, pBuffer->pb.get(), cbBlock, &cbRead) ||
                cbRead != cbBlock)
                return 0;
            pBuffer->dwPos = static_cast<uint32_t>(qwOffset + qwDone);
            pBuffer->cb = cbBlock;
            if (!WalkPackBitsRuns(pBuffer->pb.get(), cbBlock, bReverse, &walk))
                return 0;
            qwDone += cbBlock;
        }
    }
    *pcbDecoded = walk.cbDecoded;
    return walk.cbToSkip == 0;
}

// The checks of one strip of its coding, and the bytes of it to copy.
int CheckStrip(TIFF_FILE_SOURCE *pSource, const TIFF_IMAGE &image, const FILTER_PAGE &page, uint64_t iStrip,
               uint64_t qwOffset, uint64_t cbStrip, STRIP_BUFFER *pBuffer, uint64_t *pcbCopy)
{
    const uint64_t cbRows = GetStripRows(image, iStrip) * page.cbRow;
    const bool bOnly = image.cChunks == 1, bLast = iStrip + 1 == image.cChunks;
    std::array<uint8_t, 2> abProbe{};
    *pcbCopy = cbStrip;
    switch (page.coding) {
    case CODING_NONE:
        // The rows from the strip's start; what lies beyond them is no row.
        if (cbStrip < cbRows)
            return 0;
        *pcbCopy = cbRows;
        return !bOnly || LoadStripStart(pSource, qwOffset, cbRows, abProbe.data(), 1);
    case CODING_LZW:
    case CODING_DEFLATE:
        if (cbStrip < 2 || !LoadStripStart(pSource, qwOffset, cbStrip, abProbe.data(), 2))
            return 0;
        if (page.bReverse)
            ReverseBitOrder(abProbe.data(), 2);
        if (page.coding == CODING_DEFLATE)
            return IsZlibHeader(abProbe.data());
        return abProbe[0] != 0 || (abProbe[1] & 1) == 0;
    case CODING_PACK_BITS: {
        uint64_t cbDecoded = 0;
        return ReadPackBitsStrip(pSource, qwOffset, cbStrip, page.bReverse, pBuffer, &cbDecoded) &&
               (bLast ? cbDecoded >= cbRows : cbDecoded == cbRows);
    }
    }
    return 0;
}

// Walks the strips: each lies within the copy's reach and passes the
// checks of its coding; their bytes to copy, and how many ranges they
// make.  0 when the page is refused or a read fails.
int ScanFilterStrips(TIFF_FILE_SOURCE *pSource, const TIFF_HEADER &header, const TIFF_IMAGE &image,
                     FILTER_PAGE *pPage, STRIP_BUFFER *pBuffer)
{
    std::array<uint64_t, TIFF_CHUNK_BATCH> aqwOffsets{}, aqwCounts{};
    uint64_t qwRangeEnd = 0;
    pPage->cbData = 0;
    pPage->cRanges = 0;
    for (uint64_t iFirst = 0; iFirst < image.cChunks; iFirst += TIFF_CHUNK_BATCH) {
        uint32_t cBatch = image.cChunks - iFirst < TIFF_CHUNK_BATCH ? static_cast<uint32_t>(image.cChunks - iFirst)
                                                                     : TIFF_CHUNK_BATCH;
        if (ReadTiffChunks(pSource, header, image, iFirst, cBatch, aqwOffsets.data(), aqwCounts.data()) != TIFF_OK)
            return 0;
        for (uint32_t i = 0; i < cBatch; i++) {
            const uint64_t qwOffset = aqwOffsets[i], cbStrip = aqwCounts[i];
            uint64_t cbCopy = 0;
            if (cbStrip == 0 || qwOffset > MAX_STRIP_END || cbStrip > MAX_STRIP_END - qwOffset ||
                !CheckStrip(pSource, image, *pPage, iFirst + i, qwOffset, cbStrip, pBuffer, &cbCopy))
                return 0;
            if (iFirst + i == 0)
                pPage->qwFirstOffset = qwOffset;
            if (iFirst + i == 0 || qwOffset != qwRangeEnd)
                pPage->cRanges++;
            qwRangeEnd = qwOffset + cbCopy;
            pPage->cbData += cbCopy;
            if (pPage->cbData > MAX_PDF_OFFSET)
                return 0;
        }
    }
    return 1;
}

// The bytes of strip iStrip that go into the image: its rows, uncompressed,
// else all of it.
uint64_t GetCopyLength(const TIFF_IMAGE &image, const FILTER_PAGE &page, uint64_t iStrip, uint64_t cbStrip)
{
    return page.coding == CODING_NONE ? GetStripRows(image, iStrip) * page.cbRow : cbStrip;
}

// Copies the strips' bytes, range by range; pHeld for a page of one range.
int CopyFilterStrips(HANDLE hPdfFile, TIFF_FILE_SOURCE *pSource, const TIFF_HEADER &header,
                     const TIFF_IMAGE &image, const FILTER_PAGE &page, IMAGE_BYTES *pHeld)
{
    const int bMsbFirst = page.bReverse ? 0 : 1;
    if (page.cRanges == 1)
        return CopyImageData(hPdfFile, pSource->window.hFile, static_cast<uint32_t>(page.qwFirstOffset),
                             static_cast<uint32_t>(page.cbData), bMsbFirst, pHeld);
    return CopyTiffStripRanges(hPdfFile, pSource, header, image, bMsbFirst, [&](uint64_t iStrip, uint64_t cbStrip) {
        return GetCopyLength(image, page, iStrip, cbStrip);
    });
}

// The image object's text up to "stream\r\n", for data of qwLength bytes.
int FormatFilterOpening(const FILTER_PAGE &page, const PDFPAGE_INFO *pPage, uint64_t qwLength,
                        IMAGE_OPENING *pOpening)
{
    static const char *const s_apszFilters[] = {"", "  /Filter /LZWDecode\r\n", "  /Filter /FlateDecode\r\n",
                                                "  /Filter /RunLengthDecode\r\n"};
    pOpening->cchText = 0;
    PDF_TEXT text;
    if (!FormatPdfText(&text,
                       "%d 0 obj\r\n<<\r\n  /Type /XObject\r\n  /Subtype /Image\r\n%s  /Width %d\r\n  "
                       "/Height %d\r\n  /Length %d\r\n  /BitsPerComponent %d\r\n  /ColorSpace ",
                       3 * GetPageCount(), s_apszFilters[page.coding], static_cast<int>(pPage->dwWidth),
                       static_cast<int>(pPage->dwHeight), static_cast<int>(qwLength),
                       static_cast<int>(page.dwBits)) ||
        !AppendOpeningText(pOpening, text))
        return 0;

    switch (page.colours) {
    case COLOURS_GRAY:
        if (!AppendOpeningString(pOpening, GetGrayColorSpace(page.dwBits, page.bWhiteIsZero)) ||
            (page.bWhiteIsZero && page.dwBits > 1 && !AppendOpeningString(pOpening, GREY_DECODE_INVERTED)))
            return 0;
        break;
    case COLOURS_RGB:
        if (!AppendOpeningString(pOpening, "/DeviceRGB\r\n"))
            return 0;
        break;
    case COLOURS_PALETTE:
        if (!AppendIndexedPalette(pOpening, page.abPalette.data(), page.cPalette))
            return 0;
        break;
    case COLOURS_CMYK:
        if (!AppendOpeningString(pOpening, "/DeviceCMYK\r\n"))
            return 0;
        break;
    }

    if (page.bPredictor &&
        (!FormatPdfText(&text,
                        "  /DecodeParms\r\n  <<\r\n    /Predictor 2\r\n    /Colors %d\r\n    "
                        "/BitsPerComponent 8\r\n    /Columns %d\r\n  >>\r\n",
                        static_cast<int>(page.cSamples), static_cast<int>(pPage->dwWidth)) ||
         !AppendOpeningText(pOpening, text)))
        return 0;
    return AppendOpeningString(pOpening, ">>\r\nstream\r\n");
}

} // namespace

int WriteFilterImageObject(HANDLE hPdfFile, TIFF_FILE_SOURCE *pSource, const TIFF_HEADER &header,
                           const TIFF_IMAGE &image, const PDFPAGE_INFO *pPage)
{
    FILTER_PAGE page{};
    STRIP_BUFFER buffer{};
    if (!GetFilterCoding(image, &page) || !GetFilterColours(pSource, header, image, &page))
        return 0;
    // A row, and so the rows of any strip, in 64 bits.
    page.cbRow = (uint64_t{image.dwWidth} * page.cSamples * page.dwBits + 7) / 8;
    if (page.cbRow > MAX_PDF_OFFSET || !ScanFilterStrips(pSource, header, image, &page, &buffer))
        return 0;

    // Every number of the text is printed as a signed 32-bit one.
    const uint64_t qwLength = page.cbData + (page.coding == CODING_PACK_BITS ? 1 : 0);
    if (qwLength > MAX_PDF_OFFSET || pPage->dwWidth > MAX_PDF_OFFSET || pPage->dwHeight > MAX_PDF_OFFSET)
        return 0;
    IMAGE_OPENING opening;
    if (!FormatFilterOpening(page, pPage, qwLength, &opening))
        return 0;

    // What the walk's buffer or the window holds now, the page's one strip
    // among it when it fits, can serve the copy of a page in one range.
    IMAGE_BYTES held = {pSource->window.pbBuffer, pSource->window.dwBufferPos, pSource->window.cbBuffer};
    if (buffer.pb)
        held = IMAGE_BYTES{buffer.pb.get(), buffer.dwPos, buffer.cb, COPY_BLOCK_SIZE};
    if (!BeginImageStream(hPdfFile, pPage, opening.achText.data(), opening.cchText, qwLength) ||
        !CopyFilterStrips(hPdfFile, pSource, header, image, page, &held))
        return 0;
    if (page.coding == CODING_PACK_BITS && !WritePdfBytes(hPdfFile, &RUN_LENGTH_END, 1))
        return 0;
    return EndImageStream(hPdfFile);
}
