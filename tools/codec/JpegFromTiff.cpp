// JpegFromTiff.cpp - the walk of the tables' and the strip's marker
// segments, and the JPEG file put together from them.
//
// Local functions: IsFrameMarker, IsStandalone, IsAdobe, WalkTables, WalkStrip,
// ChooseTransform.
#include "tools/codec/JpegFromTiff.h"

#include <algorithm>
#include <vector>

#include "tools/io/Bytes.h"
#include "tools/codec/OutputFile.h"

namespace {

// Tables of exactly 1,048,576 bytes still pass. The limit is checked before a buffer of the stated
// size is allocated, so a damaged count cannot ask for gigabytes.
constexpr uint32_t MAX_TABLES = 1u << 20;
constexpr size_t COPY_BUFFER = size_t{64} * 1024;
constexpr uint8_t MARKER_SOI = 0xD8, MARKER_EOI = 0xD9, MARKER_SOS = 0xDA, MARKER_APP14 = 0xEE;

// SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameMarker(uint8_t bMarker)
{
    return bMarker >= 0xC0 && bMarker <= 0xCF && bMarker != 0xC4 && bMarker != 0xC8 && bMarker != 0xCC;
}

// Markers with no length field after them: TEM (01) and RST0 to RST7 (D0 to D7). Reading a length
// after one would take the next marker's bytes for it. WalkStrip steps over them, while WalkTables
// refuses them.
bool IsStandalone(uint8_t bMarker)
{
    return bMarker == 0x01 || (bMarker >= 0xD0 && bMarker <= 0xD7);
}

bool IsAdobe(const uint8_t *pbData, size_t cbData)
{
    static const uint8_t ADOBE[5] = {'A', 'd', 'o', 'b', 'e'};
    // The length is tested first, so a shorter segment is never read past its end.
    return cbData >= sizeof ADOBE && std::equal(ADOBE, ADOBE + sizeof ADOBE, pbData);
}

struct TABLES {
    // Both stay 0 for a page without tables, which makes the range copied into the file empty.
    size_t ibSegments; // the segments between SOI and EOI (or the end)
    size_t cbSegments;
    bool bAdobe;
};

// The tables: SOI, then marker segments up to EOI or the end of the data.
int WalkTables(const std::vector<uint8_t> &abTables, TABLES *pTables, std::string *pReason)
{
    const size_t cb = abTables.size();
    const uint8_t *pb = abTables.data();
    if (cb < 2 || pb[0] != 0xFF || pb[1] != MARKER_SOI) {
        *pReason = "the JPEG tables are damaged: they do not start with SOI";
        return 0;
    }
    pTables->ibSegments = 2;
    pTables->bAdobe = false;
    size_t i = 2;
    while (i < cb) {
        if (pb[i] != 0xFF) {
            *pReason = "the JPEG tables are damaged: they hold bytes outside marker segments";
            return 0;
        }
        // Kept at the first FF, so that fill before EOI is left out too. With FF D8, a four-byte
        // segment, then FF FF D9, iMarker is 6 and cbSegments 4.
        size_t iMarker = i;
        while (i < cb && pb[i] == 0xFF)
            i++;
        // Only FF bytes were left. They count as part of the segments, and in the joined file they
        // act as fill before the strip's first marker.
        if (i == cb)
            break;
        const uint8_t bMarker = pb[i++];
        if (bMarker == MARKER_EOI) {
            pTables->cbSegments = iMarker - 2;
            return 1;
        }
        if (bMarker == MARKER_SOS || IsFrameMarker(bMarker) || bMarker == MARKER_SOI || bMarker == 0x00 ||
            IsStandalone(bMarker)) {
            *pReason = "the JPEG tables are damaged: they hold a marker of an image, not a table";
            return 0;
        }
        // A segment's length counts its own two bytes, so less than 2 is damage, and i would not
        // move past the length field. The first test must come before the others, which read those
        // two bytes.
        if (!HasBytes(cb, i, 2) || GetBigEndian16(pb + i) < 2 || !HasBytes(cb, i, GetBigEndian16(pb + i))) {
            *pReason = "the JPEG tables are damaged: a segment runs past their end";
            return 0;
        }
        const size_t cbSegment = GetBigEndian16(pb + i);
        // The name begins after the two length bytes; the subtraction cannot wrap, as the length
        // is at least 2 here.
        if (bMarker == MARKER_APP14 && IsAdobe(pb + i + 2, cbSegment - 2))
            pTables->bAdobe = true;
        i += cbSegment;
    }
    pTables->cbSegments = i - 2;
    return 1;
}

struct STRIP_HEAD {
    uint32_t cComponents; // from the frame header
    bool bAdobe;
};

// The strip's segments from SOI up to its first scan: the frame header's
// component count, and whether an Adobe segment is among them.
int WalkStrip(BYTE_SOURCE *pSource, const JPEG_IN_TIFF &page, STRIP_HEAD *pHead, std::string *pReason)
{
    const uint64_t ibEnd = page.ibStrip + page.cbStrip;
    uint8_t abMarker[2];
    if (page.cbStrip < 2 || !ReadSourceAt(pSource, page.ibStrip, abMarker, 2) || abMarker[0] != 0xFF ||
        abMarker[1] != MARKER_SOI) {
        *pReason = pSource->bFailed ? "the file cannot be read" : "the image data is damaged: it does not start with SOI";
        return 0;
    }
    pHead->cComponents = 0;
    pHead->bAdobe = false;
    const char *pszCut = "the image data is damaged: a marker segment before its scan is cut short";
    // Bounded by the strip's end and not just the file's, so bytes that follow the strip are never
    // taken for its markers.
    auto read_byte = [&](uint64_t ib, uint8_t *pb) { return ib < ibEnd && ReadSourceAt(pSource, ib, pb, 1); };
    for (uint64_t ib = page.ibStrip + 2;;) {
        // A marker: FF, any more FF as fill, then its code.
        uint8_t b = 0;
        if (!read_byte(ib++, &b) || b != 0xFF) {
            *pReason = pSource->bFailed ? "the file cannot be read"
                                        : "the image data is damaged: it holds bytes outside marker segments "
                                          "before its scan";
            return 0;
        }
        do {
            if (!read_byte(ib++, &b)) {
                *pReason = pSource->bFailed ? "the file cannot be read" : pszCut;
                return 0;
            }
        } while (b == 0xFF);
        const uint8_t bMarker = b;
        // The walk stops here because entropy-coded data follows the scan header and is not made
        // of segments. WriteJpegFromTiff copies it unparsed.
        if (bMarker == MARKER_SOS)
            break;
        if (IsStandalone(bMarker))
            continue;
        uint8_t abHead[2];
        // The order matters: the length field must lie inside the strip before it is read, and the
        // length must be known before the segment's end is checked. EOI or a second SOI before any
        // scan is refused with the same message.
        if (bMarker == MARKER_EOI || bMarker == MARKER_SOI || bMarker == 0x00 || ib + 2 > ibEnd ||
            !ReadSourceAt(pSource, ib, abHead, 2) || GetBigEndian16(abHead) < 2 ||
            ib + GetBigEndian16(abHead) > ibEnd) {
            *pReason = pSource->bFailed ? "the file cannot be read" : pszCut;
            return 0;
        }
        const uint32_t cbSegment = GetBigEndian16(abHead);
        // Only the first frame header counts. Its length of at least 8 covers the length field
        // (2), sample precision (1), height (2), width (2) and the component count (1), which is
        // therefore abFrame[5].
        if (IsFrameMarker(bMarker) && pHead->cComponents == 0) {
            uint8_t abFrame[6];
            if (cbSegment < 8 || !ReadSourceAt(pSource, ib + 2, abFrame, sizeof abFrame)) {
                *pReason = "the image data is damaged: its frame header is cut short";
                return 0;
            }
            pHead->cComponents = abFrame[5];
        }
        if (bMarker == MARKER_APP14 && cbSegment >= 7) {
            uint8_t abAdobe[5];
            if (ReadSourceAt(pSource, ib + 2, abAdobe, sizeof abAdobe) && IsAdobe(abAdobe, sizeof abAdobe))
                pHead->bAdobe = true;
        }
        ib += cbSegment;
    }
    // 0 stands for "no frame header seen", so a header that declares 0 components is refused here
    // as well.
    if (pHead->cComponents == 0) {
        *pReason = "the image data is damaged: it has no frame header before its scan";
        return 0;
    }
    return 1;
}

// The Adobe segment's transform the page needs: 1 YCbCr, 0 RGB, or -1
// for no segment; 0 on a page whose samples cannot be told (with the
// reason).
int ChooseTransform(const JPEG_IN_TIFF &page, uint32_t cComponents, int *pnTransform, std::string *pReason)
{
    // Checked first, so the cases below can go by the component count alone.
    if (cComponents != page.cSamples) {
        *pReason = "the image data has " + std::to_string(cComponents) + " components where the page has " +
                   std::to_string(page.cSamples) + " samples";
        return 0;
    }
    if (cComponents == 1 && page.dwPhotometric == 1) {
        *pnTransform = -1;
        return 1;
    }
    // Three components may be RGB (photometric 2) or YCbCr (6), and the frame header does not say
    // which, so the transform has to be stated: 0 or 1.
    if (cComponents == 3 && (page.dwPhotometric == 2 || page.dwPhotometric == 6)) {
        *pnTransform = page.dwPhotometric == 6 ? 1 : 0;
        return 1;
    }
    // Photometric 5 is separated colour, usually CMYK; it goes in without an added Adobe segment.
    if (cComponents == 4 && page.dwPhotometric == 5) {
        *pnTransform = -1;
        return 1;
    }
    *pReason = "JPEG data of " + std::to_string(cComponents) + " components in photometric interpretation " +
               std::to_string(page.dwPhotometric) + " cannot be shown as it is";
    return 0;
}

} // namespace

// Every check of the tables, the strip's head and the colours comes before the output is created,
// so a page refused by them leaves no file behind. *pFileError is set only when the output itself
// fails, and may be null.
int WriteJpegFromTiff(BYTE_SOURCE *pSource, const JPEG_IN_TIFF &page, const char *pszPath, std::string *pReason,
                      JPEG_FILE_ERROR *pFileError)
{
    pReason->clear();
    OUTPUT_FILE out;
    // The file's own failure, for the caller to tell the folder's trouble.
    auto failFile = [&]() {
        *pReason = out.reason;
        if (pFileError != nullptr)
            *pFileError = {out.nError, out.bNotCreated};
        return 0;
    };
    if (page.cbTables > MAX_TABLES) {
        *pReason = "the JPEG tables are too large";
        return 0;
    }
    std::vector<uint8_t> abTables(page.cbTables);
    if (!ReadSourceAt(pSource, page.ibTables, abTables.data(), abTables.size())) {
        *pReason = pSource->bFailed ? "the file cannot be read" : "the JPEG tables lie past the end of the file";
        return 0;
    }
    // A page without JPEGTables carries its tables in its strip.
    TABLES tables{};
    STRIP_HEAD head{};
    int nTransform = -1;
    // WalkTables is skipped when there are no tables, since empty data would fail its SOI test.
    if ((page.cbTables > 0 && !WalkTables(abTables, &tables, pReason)) || !WalkStrip(pSource, page, &head, pReason) ||
        !ChooseTransform(page, head.cComponents, &nTransform, pReason))
        return 0;

    std::vector<uint8_t> abHead = {0xFF, MARKER_SOI};
    // Added only where neither the tables nor the strip brings its own Adobe segment, as both are
    // copied whole. The length 0x000E is 14: 2 for itself, 5 for the name, 6 fixed bytes and the
    // transform.
    if (nTransform >= 0 && !tables.bAdobe && !head.bAdobe)
        abHead.insert(abHead.end(), {0xFF, MARKER_APP14, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0x00, 0x64, 0x00, 0x00,
                                     0x00, 0x00, static_cast<uint8_t>(nTransform)});
    // The tables' SOI and EOI stay out: the file has one SOI already, and an EOI here would end it
    // before the image.
    abHead.insert(abHead.end(), abTables.begin() + static_cast<std::ptrdiff_t>(tables.ibSegments),
                  abTables.begin() + static_cast<std::ptrdiff_t>(tables.ibSegments + tables.cbSegments));

    if (!CreateOutputFile(&out, pszPath) || !WriteOutput(&out, abHead.data(), abHead.size()))
        return failFile();
    std::vector<uint8_t> abBuffer(COPY_BUFFER);
    // Starts after the strip's own SOI, which abHead has replaced. WalkStrip has refused strips
    // under 2 bytes, so the subtraction cannot wrap. A strip of 100,000 bytes is copied as 65,536
    // and then 34,462.
    for (uint64_t ib = page.ibStrip + 2, cbLeft = page.cbStrip - 2; cbLeft > 0;) {
        size_t cb = static_cast<size_t>(std::min<uint64_t>(cbLeft, abBuffer.size()));
        if (!ReadSourceAt(pSource, ib, abBuffer.data(), cb)) {
            *pReason = pSource->bFailed ? "the file cannot be read" : "the image data lies past the end of the file";
            return 0; // the file goes with out
        }
        if (!WriteOutput(&out, abBuffer.data(), cb))
            return failFile();
        ib += cb;
        cbLeft -= cb;
    }
    // Success is reported only once the close has succeeded too.
    if (!CloseOutputFile(&out))
        return failFile();
    return 1;
}
