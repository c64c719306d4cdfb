// FaxDecode.cpp - the strip decoder: modified Huffman, modified READ and
// modified modified READ rows, PackBits and uncompressed rows.
//
// Rows are decoded into changing elements, the positions where the colour
// changes, which is what two-dimensional coding refers to; a row's list
// becomes the reference for the next one.  Codes are found by one lookup in
// the tables of FaxCodes.h, indexed with the next 12 or 13 bits (7 for a
// mode), from a 64-bit window on the data kept at least 32 bits full.
//
// Local functions: CountLeadingZeros64, Fail, FailDataEnds, FailInRow,
// FetchInput, FillBits, PeekBits, SkipBits, DataEnded, SkipZeros,
// PushChange, DecodeRunOf, DecodeRun, FailRun, DecodeRow1D, DecodeRow2D, ReadRowStart,
// DecodePackedRow, FinishRow.
#include "tools/codec/fax/FaxDecode.h"

#include <algorithm>

#include "tools/codec/BitOrder.h"
#include "tools/codec/fax/FaxCodes.h"

namespace {

// The sentinels that end a list of changing elements: b1 and b2 always
// exist, wherever a0 stands.
constexpr size_t SENTINELS = 3;

inline uint32_t CountLeadingZeros64(uint64_t qw)
{
#if defined(__GNUC__)
    return static_cast<uint32_t>(__builtin_clzll(qw));
#else
    uint32_t c = 0;
    for (uint64_t qwMask = uint64_t{1} << 63; (qw & qwMask) == 0; qwMask >>= 1)
        c++;
    return c;
#endif
}

int Fail(FAX_DECODER *p, const std::string &what)
{
    if (p->reason.empty())
        p->reason = p->pSource != nullptr && p->pSource->bFailed ? "the file cannot be read" : what;
    return 0;
}

// The strip ends before the row being decoded does.  Rows are named by
// their number on the page, from 1.
int FailDataEnds(FAX_DECODER *p)
{
    uint64_t qwRow = uint64_t{p->strip.dwFirstRow} + p->iRow + 1;
    return Fail(p, "the image data ends inside row " + std::to_string(qwRow));
}

// A fault in the row being decoded.
int FailInRow(FAX_DECODER *p, const char *pszWhat)
{
    // Bits past the end read as 0 and can look like codes; then the data
    // ended, whatever the codes seemed to say.
    if (p->cbitPast > 0)
        return FailDataEnds(p);
    uint64_t qwRow = uint64_t{p->strip.dwFirstRow} + p->iRow + 1;
    return Fail(p, "the image data is damaged: row " + std::to_string(qwRow) + " " + pszWhat);
}

// --- input -------------------------------------------------------------

// Refills the input buffer from the strip.  0 at the end of the strip or
// when the file cannot be read.
int FetchInput(FAX_DECODER *p)
{
    p->iInput = p->cbInput = 0;
    if (p->cbLeft == 0)
        return 0;
    size_t cbWant = static_cast<size_t>(std::min<uint64_t>(p->cbLeft, p->abInput.size()));
    size_t cbRead = 0;
    if (!ReadSourceSome(p->pSource, p->ibNext, p->abInput.data(), cbWant, &cbRead) || cbRead == 0) {
        p->cbLeft = 0; // a file that ends early or fails ends the strip
        return 0;
    }
    if (!p->strip.bMsbFirst)
        ReverseBits(p->abInput.data(), cbRead);
    p->ibNext += cbRead;
    p->cbLeft -= cbRead;
    p->cbInput = cbRead;
    return 1;
}

// Tops the bit window up to more than 56 bits, or to the end of the strip.
inline void FillBits(FAX_DECODER *p)
{
    while (p->cBits <= 56) {
        if (p->iInput == p->cbInput && !FetchInput(p))
            return;
        p->qwBits |= uint64_t{p->abInput[p->iInput++]} << (56 - p->cBits);
        p->cBits += 8;
    }
}

// The next cBits bits (1 to 32); bits past the end of the strip read as 0.
inline uint32_t PeekBits(const FAX_DECODER *p, uint32_t cBits)
{
    return static_cast<uint32_t>(p->qwBits >> (64 - cBits));
}

inline void SkipBits(FAX_DECODER *p, size_t cBits)
{
    if (cBits < p->cBits) {
        p->qwBits <<= cBits;
        p->cBits -= cBits;
    } else {
        p->cbitPast += cBits - p->cBits;
        p->qwBits = 0;
        p->cBits = 0;
    }
}

// Nothing but 0 bits is left of the strip, however many.  Takes 0 bits
// (only ever on the way to a failure).
bool DataEnded(FAX_DECODER *p)
{
    for (;;) {
        FillBits(p);
        if (p->qwBits != 0)
            return false;
        if (p->iInput == p->cbInput && p->cbLeft == 0)
            return true;
        p->cBits = 0;
    }
}

// Skips 0 bits up to the next 1.  0 when the strip ends first.
int SkipZeros(FAX_DECODER *p)
{
    for (;;) {
        FillBits(p);
        if (p->cBits == 0)
            return 0;
        if (p->qwBits == 0) {
            p->cBits = 0;
            continue;
        }
        // The bits past cBits are 0, so the first 1 lies within them.
        SkipBits(p, CountLeadingZeros64(p->qwBits));
        return 1;
    }
}

// --- rows of runs --------------------------------------------------------

// Appends a change at dwPos (below the width: a row has room for them
// all).  A change at the position of the one before cancels it: a run of 0
// pixels inside a row changes nothing.
inline void PushChange(FAX_DECODER *p, uint32_t dwPos)
{
    uint32_t *pdwChanges = p->adwChanges.data();
    if (p->cChanges > 0 && pdwChanges[p->cChanges - 1] == dwPos)
        p->cChanges--;
    else
        pdwChanges[p->cChanges++] = dwPos;
}

enum RUN_STATUS : uint32_t {
    RUN_DONE,    // *pdwRun holds the run (more than dwMax when it is too long)
    RUN_ZEROS,   // eleven 0 bits: an EOL, or the end of the data
    RUN_INVALID, // no code of the colour starts here
};

// One run of the colour: its make-up codes and its terminating code.  Stops
// as soon as the run exceeds dwMax, so a stream of make-up codes cannot
// overflow it.  One copy a colour, each with its own table.
template <uint32_t COLOUR>
inline RUN_STATUS DecodeRunOf(FAX_DECODER *p, uint32_t dwMax, uint32_t *pdwRun)
{
    uint32_t dwRun = 0;
    for (;;) {
        if (p->cBits < 32)
            FillBits(p);
        const FAX_ENTRY &entry = COLOUR == FAX_WHITE ? FAX_WHITE_TABLE[PeekBits(p, FAX_WHITE_BITS)]
                                                     : FAX_BLACK_TABLE[PeekBits(p, FAX_BLACK_BITS)];
        if (entry.kind == FAX_ENTRY_TERMINATING) {
            SkipBits(p, entry.cBits);
            *pdwRun = dwRun + entry.wRun;
            return RUN_DONE;
        }
        if (entry.kind != FAX_ENTRY_MAKEUP)
            return entry.kind == FAX_ENTRY_ZEROS ? RUN_ZEROS : RUN_INVALID;
        SkipBits(p, entry.cBits);
        dwRun += entry.wRun;
        if (dwRun > dwMax) {
            *pdwRun = dwRun;
            return RUN_DONE;
        }
    }
}

inline RUN_STATUS DecodeRun(FAX_DECODER *p, uint32_t colour, uint32_t dwMax, uint32_t *pdwRun)
{
    return colour == FAX_WHITE ? DecodeRunOf<FAX_WHITE>(p, dwMax, pdwRun)
                               : DecodeRunOf<FAX_BLACK>(p, dwMax, pdwRun);
}

int FailRun(FAX_DECODER *p, RUN_STATUS status)
{
    if (status == RUN_ZEROS)
        return DataEnded(p) ? FailDataEnds(p) : FailInRow(p, "is shorter than the page is wide");
    return FailInRow(p, "holds a bit pattern that is no fax code");
}

// A modified Huffman row: white and black runs in turn up to the width.
int DecodeRow1D(FAX_DECODER *p)
{
    p->cChanges = 0;
    const uint32_t dwWidth = p->strip.dwWidth;
    uint32_t dwPos = 0;
    for (;;) {
        uint32_t dwRun = 0;
        RUN_STATUS status = DecodeRunOf<FAX_WHITE>(p, dwWidth - dwPos, &dwRun);
        if (status != RUN_DONE)
            return FailRun(p, status);
        if (dwRun > dwWidth - dwPos)
            return FailInRow(p, "is longer than the page is wide");
        dwPos += dwRun;
        if (dwPos == dwWidth)
            return 1;
        PushChange(p, dwPos);

        status = DecodeRunOf<FAX_BLACK>(p, dwWidth - dwPos, &dwRun);
        if (status != RUN_DONE)
            return FailRun(p, status);
        if (dwRun > dwWidth - dwPos)
            return FailInRow(p, "is longer than the page is wide");
        dwPos += dwRun;
        if (dwPos == dwWidth)
            return 1;
        PushChange(p, dwPos);
    }
}

// A row coded against the reference row: each mode code places the next
// change a1 relative to b1, the reference row's first change right of a0
// whose colour is a0's opposite, and b2, the change after b1.
//
// Changes to black stand at even places of a list, so b1's place j has the
// parity of a0's colour, and each mode moves it by rule instead of by a
// search: a pass moves it two on; after a vertical code to the right of b1
// it moves to the next place of the other parity right of a1; after one to
// the left it moves back one when that change still lies right of a1 (the
// one before that is not right of the old a0); after a horizontal code it
// moves on in steps of two past a2.
int DecodeRow2D(FAX_DECODER *p)
{
    p->cChanges = 0;
    const uint32_t *pdwRef = p->adwReference.data();
    const int64_t nWidth = p->strip.dwWidth;
    int64_t a0 = -1; // before the first pixel
    uint32_t colour = FAX_WHITE;
    size_t j = 0;
    while (a0 < nWidth) {
        if (p->cBits < 32)
            FillBits(p);
        const FAX_MODE_ENTRY &mode = FAX_MODE_TABLE[PeekBits(p, FAX_MODE_BITS)];
        const int64_t b1 = pdwRef[j];
        if (mode.bVertical) {
            const int64_t a1 = b1 + mode.nDelta;
            if (a1 <= a0 || a1 > nWidth)
                return FailInRow(p, "points to a change outside the row");
            SkipBits(p, mode.cBits);
            a0 = a1;
            colour ^= 1u;
            if (a1 == nWidth)
                break;
            p->adwChanges[p->cChanges++] = static_cast<uint32_t>(a1); // right of every change so far
            if (mode.nDelta < 0 && j > 0 && pdwRef[j - 1] > a1) {
                j--;
            } else {
                for (j++; pdwRef[j] <= a1; j += 2) {
                }
            }
            continue;
        }
        switch (mode.mode) {
        case FAX_MODE_PASS:
            SkipBits(p, mode.cBits);
            a0 = pdwRef[j + 1];
            j += 2;
            continue;
        case FAX_MODE_HORIZONTAL: {
            SkipBits(p, mode.cBits);
            int64_t nStart = a0 < 0 ? 0 : a0;
            uint32_t dwRun1 = 0, dwRun2 = 0;
            RUN_STATUS status = DecodeRun(p, colour, static_cast<uint32_t>(nWidth - nStart), &dwRun1);
            if (status != RUN_DONE)
                return FailRun(p, status);
            if (dwRun1 > nWidth - nStart)
                return FailInRow(p, "is longer than the page is wide");
            int64_t a1 = nStart + dwRun1;
            status = DecodeRun(p, colour ^ 1u, static_cast<uint32_t>(nWidth - a1), &dwRun2);
            if (status != RUN_DONE)
                return FailRun(p, status);
            if (dwRun2 > nWidth - a1)
                return FailInRow(p, "is longer than the page is wide");
            int64_t a2 = a1 + dwRun2;
            if (a1 < nWidth)
                PushChange(p, static_cast<uint32_t>(a1));
            if (a2 < nWidth)
                PushChange(p, static_cast<uint32_t>(a2));
            a0 = a2;
            while (a0 < nWidth && pdwRef[j] <= a0)
                j += 2;
            continue;
        }
        case FAX_MODE_EXTENSION:
            return FailInRow(p, "switches to uncompressed mode, which is not supported");
        case FAX_MODE_ZEROS:
            if (DataEnded(p))
                return FailDataEnds(p);
            if (p->strip.coding == FAX_CODING_T6 && a0 < 0)
                return Fail(p, "the image data ends before row " +
                                   std::to_string(uint64_t{p->strip.dwFirstRow} + p->iRow + 1));
            return FailInRow(p, "is shorter than the page is wide");
        default:
            return FailInRow(p, "holds a bit pattern that is no fax code");
        }
    }
    return 1;
}

// The EOL that stands before a row of Group 3 data, fill bits before it.
// Two-dimensional data needs one, and its tag bit says how the row is coded
// (*pbOneD).  An EOL right after another is a row of no codes, which a
// reader shows as a row of its own (libtiff pads it white), so the rows
// after it would come out one lower than they are counted here: damage.
int ReadRowStart(FAX_DECODER *p, bool *pbOneD)
{
    bool bEol = false;
    for (;;) {
        if (p->cBits < 32)
            FillBits(p);
        if (PeekBits(p, FAX_EOL_ZEROS) != 0)
            break;
        if (!SkipZeros(p))
            return FailDataEnds(p);
        SkipBits(p, 1);
        if (bEol)
            return FailInRow(p, "is empty: an end-of-line code follows another");
        bEol = true;
        if (p->strip.coding == FAX_CODING_T4_2D) {
            FillBits(p);
            *pbOneD = PeekBits(p, 1) == 1;
            SkipBits(p, 1);
        }
    }
    if (p->strip.coding == FAX_CODING_T4_2D && !bEol)
        return FailInRow(p, "does not start with an end-of-line code");
    return 1;
}

// A row of packed pixels, PackBits-coded or as they are.
int DecodePackedRow(FAX_DECODER *p)
{
    CODEC_IO io = {nullptr, 0, p->abPixels.data(), p->abPixels.size()};
    while (io.cbOut > 0) {
        if (p->iInput == p->cbInput && !FetchInput(p))
            return FailDataEnds(p);
        io.pbIn = p->abInput.data() + p->iInput;
        io.cbIn = p->cbInput - p->iInput;
        if (p->strip.coding == FAX_CODING_PACKBITS) {
            DecodePackBits(&p->packBits, &io);
        } else {
            size_t cb = std::min(io.cbIn, io.cbOut);
            std::copy(io.pbIn, io.pbIn + cb, io.pbOut);
            io.pbIn += cb;
            io.cbIn -= cb;
            io.pbOut += cb;
            io.cbOut -= cb;
        }
        p->iInput = p->cbInput - io.cbIn;
    }
    return 1;
}

// Ends a decoded row of changing elements: the row as runs, and the row as
// the reference for the next one.
int FinishRow(FAX_DECODER *p, FAX_ROW *pRow)
{
    if (p->cbitPast > 0)
        return FailDataEnds(p);
    uint32_t *pdwChanges = p->adwChanges.data();
    // Each change lies right of the one before and inside the row, so the
    // runs add up to the width.  The modes' arithmetic sees to that; this
    // is its guard, so that a fault there refuses the row instead of
    // handing on one of four billion pixels.
    for (size_t i = 0; i < p->cChanges; i++)
        if (pdwChanges[i] >= p->strip.dwWidth || (i > 0 && pdwChanges[i] <= pdwChanges[i - 1]))
            return FailInRow(p, "does not add up to the page's width");
    SetFaxRowFromChanges(pdwChanges, p->cChanges, p->strip.dwWidth, pRow);
    for (size_t i = 0; i < SENTINELS; i++)
        pdwChanges[p->cChanges + i] = p->strip.dwWidth;
    p->adwReference.swap(p->adwChanges);
    return 1;
}

} // namespace

int StartFaxStrip(FAX_DECODER *pDecoder, BYTE_SOURCE *pSource, uint64_t ibStrip, uint64_t cbStrip,
                  const FAX_STRIP &strip)
{
    FAX_DECODER *p = pDecoder;
    p->strip = strip;
    p->iRow = 0;
    p->pSource = pSource;
    p->ibNext = ibStrip;
    p->cbLeft = cbStrip;
    p->abInput.resize(FAX_INPUT_BUFFER);
    p->iInput = p->cbInput = 0;
    p->qwBits = 0;
    p->cBits = 0;
    p->cbitPast = 0;
    StartPackBits(&p->packBits);
    p->reason.clear();
    if (strip.dwWidth == 0 || strip.dwWidth > FAX_MAX_WIDTH)
        return Fail(p, "the page is " + std::to_string(strip.dwWidth) +
                           " pixels wide; rows of 1 to " + std::to_string(FAX_MAX_WIDTH) +
                           " pixels can be decoded");
    switch (strip.coding) {
    case FAX_CODING_T4_1D:
    case FAX_CODING_T4_2D:
    case FAX_CODING_T6:
    case FAX_CODING_MH:
        // A row has fewer changes than pixels.  The reference row of a
        // strip's first row is all white.
        p->adwChanges.assign(strip.dwWidth + SENTINELS, strip.dwWidth);
        p->adwReference.assign(strip.dwWidth + SENTINELS, strip.dwWidth);
        p->cChanges = 0;
        return 1;
    case FAX_CODING_PACKBITS:
    case FAX_CODING_NONE:
        p->abPixels.resize((strip.dwWidth + size_t{7}) / 8);
        return 1;
    }
    return Fail(p, "the image data's coding is unknown");
}

int DecodeFaxRow(FAX_DECODER *pDecoder, FAX_ROW *pRow)
{
    FAX_DECODER *p = pDecoder;
    if (!p->reason.empty())
        return 0;
    if (p->iRow >= p->strip.cRows)
        return Fail(p, "the strip has no more rows");

    int nResult = 0;
    bool bOneD = true;
    switch (p->strip.coding) {
    case FAX_CODING_T4_1D:
        nResult = ReadRowStart(p, &bOneD) && DecodeRow1D(p) && FinishRow(p, pRow);
        break;
    case FAX_CODING_T4_2D:
        nResult = ReadRowStart(p, &bOneD) && (bOneD ? DecodeRow1D(p) : DecodeRow2D(p)) &&
                  FinishRow(p, pRow);
        break;
    case FAX_CODING_T6:
        nResult = DecodeRow2D(p) && FinishRow(p, pRow);
        break;
    case FAX_CODING_MH:
        nResult = DecodeRow1D(p) && FinishRow(p, pRow);
        // The next row starts on a byte boundary: the bits in the window
        // are whole bytes less what was taken of them.
        SkipBits(p, p->cBits % 8);
        break;
    case FAX_CODING_PACKBITS:
    case FAX_CODING_NONE:
        nResult = DecodePackedRow(p);
        if (nResult)
            SetFaxRowFromBits(p->abPixels.data(), p->strip.dwWidth, pRow);
        break;
    }
    if (!nResult)
        return Fail(p, "the image data cannot be decoded");
    p->iRow++;
    return 1;
}
