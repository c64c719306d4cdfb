// CcittPage.cpp - a TIFF page of CCITT fax data as a CCITTFaxDecode image.
//
// The data is never decoded; what the object needs comes from the
// directory and from the first and last bytes of the strips (FaxEdges.h):
//  - the coding: /K 0 for T.4 one-dimensional data, /K -1 for T.6, and for
//    two-dimensional data the page's height: K bounds the two-dimensional
//    rows that may follow a one-dimensional one (K - 1 of them), a TIFF
//    does not record the K it was coded with (libtiff and Ghostscript use
//    2 or 4, other writers what they like), and no page has more rows than
//    its height.  The readers follow each row's tag bit and look at K's
//    sign alone;
//  - black kept black, by the description alone: the filter's default, 0
//    bits black, is the TIFF's white-is-0 (PhotometricInterpretation 0, or
//    a palette of white then black); /BlackIs1 true in /DecodeParms, where
//    the filter reads it, is black-is-0 (1, or a palette of black then
//    white), whose coded black runs the TIFF shows white.  /Decode [0 1]
//    either way, and not a byte changed;
//  - no /EncodedByteAlign, whatever T4Options says: with it, readers
//    garble T.4 data that TIFF writers make, fill bits or not (FaxImage.cpp),
//    and TIFF has no byte-aligned form of T.6;
//  - the strips: one, or T.4 strips that each begin with an EOL (in 2-D
//    data followed by the tag bit 1: the strip starts with a one-
//    dimensional row, as a strip must that follows another in one stream)
//    and of which none but the last ends with one, which would put an
//    empty row in between.  Their bytes in order are then one stream of
//    the same rows.  Strips that follow each other in the file are copied
//    as one range, all in one when the writer laid them out in order;
//  - the end of the page: data that does not end with an RTC (T.4) or an
//    EOFB (T.6) gets one after it, on the next byte boundary (the fill bits
//    before an EOL are allowed by both codings), so that pdf.js, which
//    shows a row only once a code follows it, shows the last row.
//
// Local functions: GetCcittColours, GetCcittCoding, ReadCcittEdge,
// ScanCcittStrips, CopyCcittStrips.
#include "tiff/CcittPage.h"

#include <array>

#include "pdf/ImageCopy.h"
#include "pdf/PageObjects.h"
#include "pdf/PdfText.h"
#include "tiff/FaxEdges.h"
#include "tiff/StripRanges.h"

namespace {

// The end-of-page codes as the PDF's bytes, from a byte boundary on: six
// EOLs, six EOLs each with its tag bit 1 (and two fill bits to the end of
// the byte), two EOLs.
constexpr std::array<uint8_t, 9> RTC_1D = {0x00, 0x10, 0x01, 0x00, 0x10, 0x01, 0x00, 0x10, 0x01};
constexpr std::array<uint8_t, 10> RTC_2D = {0x00, 0x18, 0x00, 0xC0, 0x06, 0x00, 0x30, 0x01, 0x80, 0x0C};
constexpr std::array<uint8_t, 3> EOFB = {0x00, 0x10, 0x01};

// The copy reaches the file's first 2 GiB, as its seek does.
constexpr uint64_t MAX_STRIP_END = 0x80000000u;

struct CCITT_PAGE {
    int nK;
    bool bTagged;    // T.4 two-dimensional: every EOL has its tag bit
    bool bBlackIs1;
    bool bMsbFirst;
    uint64_t cbData; // the strips' bytes together
    uint64_t qwFirstOffset;
    uint32_t cRanges; // runs of adjacent strips, each copied at once
    const uint8_t *pbEnd; // the end-of-page code appended, or null
    uint32_t cbEnd;
};

// How the page's colours map onto the filter's bits.  0 for a colour model
// that is not black and white, or a palette that is not exactly black and
// white.
int GetCcittColours(TIFF_FILE_SOURCE *pSource, const TIFF_HEADER &header, const TIFF_IMAGE &image,
                    bool *pbBlackIs1)
{
    switch (image.dwPhotometric) {
    case TIFF_PHOTOMETRIC_WHITE_IS_ZERO:
        *pbBlackIs1 = false;
        return 1;
    case TIFF_PHOTOMETRIC_BLACK_IS_ZERO:
        *pbBlackIs1 = true;
        return 1;
    case TIFF_PHOTOMETRIC_PALETTE:
        break;
    default:
        return 0;
    }
    switch (ReadTiffTwoColours(pSource, header, image)) {
    case TIFF_TWO_COLOURS_BLACK_WHITE: // index 0 black is black-is-0
        *pbBlackIs1 = true;
        return 1;
    case TIFF_TWO_COLOURS_WHITE_BLACK:
        *pbBlackIs1 = false;
        return 1;
    default:
        return 0;
    }
}

// The coding, from Compression, T4Options and T6Options.  0 for what the
// filter cannot read as it is: uncompressed mode, a page that is not one
// sample of one bit, tiles, T.6 in more than one strip.
int GetCcittCoding(const TIFF_IMAGE &image, CCITT_PAGE *pPage)
{
    if (image.dwBitsPerSample != 1 || !image.bSameBitsPerSample || image.cSamples != 1 ||
        image.cExtraSamples != 0 || image.dwSampleFormat != 1 || image.bTiled ||
        (image.dwFillOrder != 1 && image.dwFillOrder != 2) ||
        (image.dwPlanarConfig != 1 && image.dwPlanarConfig != 2))
        return 0;
    pPage->bMsbFirst = image.dwFillOrder == 1;
    if (image.dwCompression == TIFF_COMPRESSION_CCITT_T4) {
        if ((image.dwT4Options & TIFF_T4_OPTION_UNCOMPRESSED) != 0)
            return 0;
        pPage->bTagged = (image.dwT4Options & TIFF_T4_OPTION_2D) != 0;
        const uint32_t dwRows = image.dwLength > 0x7FFFFFFFu ? 0x7FFFFFFFu : image.dwLength;
        pPage->nK = pPage->bTagged ? static_cast<int>(dwRows) : 0;
        return 1;
    }
    if ((image.dwT6Options & TIFF_T6_OPTION_UNCOMPRESSED) != 0 || image.cChunks != 1)
        return 0;
    pPage->bTagged = false;
    pPage->nK = -1;
    return 1;
}

// Up to FAX_EDGE_PROBE bytes at the start or the end of a strip, into pb.
int ReadCcittEdge(TIFF_FILE_SOURCE *pSource, uint64_t qwOffset, uint64_t cbStrip, bool bEnd, uint8_t *pb,
                  uint32_t *pcb)
{
    *pcb = cbStrip < FAX_EDGE_PROBE ? static_cast<uint32_t>(cbStrip) : FAX_EDGE_PROBE;
    return ReadTiffSource(pSource, bEnd ? qwOffset + cbStrip - *pcb : qwOffset, pb, *pcb);
}

// Walks the strips: each holds data, within the copy's reach; when there
// are several, they can be joined; their length, how many ranges they make,
// and whether the page needs an end-of-page code.  0 when the page is
// refused or a read fails.
int ScanCcittStrips(TIFF_FILE_SOURCE *pSource, const TIFF_HEADER &header, const TIFF_IMAGE &image,
                    CCITT_PAGE *pPage)
{
    std::array<uint64_t, TIFF_CHUNK_BATCH> aqwOffsets{}, aqwCounts{};
    std::array<uint8_t, FAX_EDGE_PROBE> abEdge{};
    uint32_t cbEdge = 0;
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
            const bool bFirst = iFirst + i == 0, bLast = iFirst + i + 1 == image.cChunks;
            if (cbStrip == 0 || qwOffset > MAX_STRIP_END || cbStrip > MAX_STRIP_END - qwOffset)
                return 0;
            if (image.cChunks > 1) {
                if (!ReadCcittEdge(pSource, qwOffset, cbStrip, false, abEdge.data(), &cbEdge) ||
                    !StartsWithFaxEol(abEdge.data(), cbEdge, pPage->bMsbFirst, pPage->bTagged))
                    return 0;
                if (!bLast && (!ReadCcittEdge(pSource, qwOffset, cbStrip, true, abEdge.data(), &cbEdge) ||
                               EndsWithFaxEol(abEdge.data(), cbEdge, pPage->bMsbFirst, pPage->bTagged)))
                    return 0;
            }
            if (bFirst)
                pPage->qwFirstOffset = qwOffset;
            if (bFirst || qwOffset != qwRangeEnd)
                pPage->cRanges++;
            qwRangeEnd = qwOffset + cbStrip;
            pPage->cbData += cbStrip;
            if (bLast) {
                // A page of one strip that fits the window is read from its
                // start, so that the window holds all of it for the copy.
                if (image.cChunks == 1 && cbStrip <= pSource->window.cbCapacity &&
                    !ReadCcittEdge(pSource, qwOffset, cbStrip, false, abEdge.data(), &cbEdge))
                    return 0;
                if (!ReadCcittEdge(pSource, qwOffset, cbStrip, true, abEdge.data(), &cbEdge))
                    return 0;
                uint32_t cEols = CountFaxEndingEols(abEdge.data(), cbEdge, pPage->bMsbFirst, pPage->bTagged);
                pPage->pbEnd = nullptr;
                pPage->cbEnd = 0;
                if (pPage->nK < 0 && cEols < 2) {
                    pPage->pbEnd = EOFB.data();
                    pPage->cbEnd = static_cast<uint32_t>(EOFB.size());
                } else if (pPage->nK >= 0 && cEols < 6) {
                    pPage->pbEnd = pPage->bTagged ? RTC_2D.data() : RTC_1D.data();
                    pPage->cbEnd = static_cast<uint32_t>(pPage->bTagged ? RTC_2D.size() : RTC_1D.size());
                }
            }
        }
    }
    return 1;
}

// Copies the strips' bytes, range by range; pHeld for a page of one range.
int CopyCcittStrips(HANDLE hPdfFile, TIFF_FILE_SOURCE *pSource, const TIFF_HEADER &header,
                    const TIFF_IMAGE &image, const CCITT_PAGE &page, IMAGE_BYTES *pHeld)
{
    const int bMsbFirst = page.bMsbFirst ? 1 : 0;
    if (page.cRanges == 1)
        return CopyImageData(hPdfFile, pSource->window.hFile, static_cast<uint32_t>(page.qwFirstOffset),
                             static_cast<uint32_t>(page.cbData), bMsbFirst, pHeld);
    return CopyTiffStripRanges(hPdfFile, pSource, header, image, bMsbFirst,
                               [](uint64_t, uint64_t cbStrip) { return cbStrip; });
}

} // namespace

int WriteCcittImageObject(HANDLE hPdfFile, TIFF_FILE_SOURCE *pSource, const TIFF_HEADER &header,
                          const TIFF_IMAGE &image, const PDFPAGE_INFO *pPage)
{
    CCITT_PAGE page{};
    if (!GetCcittCoding(image, &page) || !GetCcittColours(pSource, header, image, &page.bBlackIs1) ||
        !ScanCcittStrips(pSource, header, image, &page))
        return 0;

    // Every number of the text is printed as a signed 32-bit one.
    const uint64_t qwLength = page.cbData + page.cbEnd;
    if (qwLength > MAX_PDF_OFFSET || pPage->dwWidth > MAX_PDF_OFFSET || pPage->dwHeight > MAX_PDF_OFFSET)
        return 0;
    PDF_TEXT opening;
    if (!FormatPdfText(&opening,
                       "%d 0 obj\r\n<<\r\n  /Type /XObject\r\n  /Subtype /Image\r\n  /Filter "
                       "/CCITTFaxDecode\r\n  /Width %d\r\n  /Height %d\r\n  /Length %d\r\n  "
                       "/BitsPerComponent 1\r\n  /ColorSpace /DeviceGray\r\n  /Decode [0 1]\r\n  "
                       "/DecodeParms\r\n  <<\r\n    /K %d\r\n    /Columns %d\r\n    /Rows %d\r\n%s  "
                       ">>\r\n>>\r\nstream\r\n",
                       3 * GetPageCount(), static_cast<int>(pPage->dwWidth), static_cast<int>(pPage->dwHeight),
                       static_cast<int>(qwLength), page.nK, static_cast<int>(pPage->dwWidth),
                       static_cast<int>(pPage->dwHeight), page.bBlackIs1 ? "    /BlackIs1 true\r\n" : ""))
        return 0;

    // What the window holds now, the last strip's end among it, can serve
    // the copy of a page in one range (the copy may bit-reverse it there).
    IMAGE_BYTES held = {pSource->window.pbBuffer, pSource->window.dwBufferPos, pSource->window.cbBuffer};
    if (!BeginImageStream(hPdfFile, pPage, opening.szText, opening.cchText, qwLength) ||
        !CopyCcittStrips(hPdfFile, pSource, header, image, page, &held))
        return 0;
    if (page.cbEnd > 0 && !WritePdfBytes(hPdfFile, page.pbEnd, page.cbEnd))
        return 0;
    return EndImageStream(hPdfFile);
}
