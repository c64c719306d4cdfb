// FaxG4Encode.cpp - the Group 4 encoder.
//
// A row is coded from left to right with a0, the position coded up to
// (before the first pixel at the start), and its colour.  a1 is the row's
// next change right of a0, a2 the one after; b1 is the row above's first
// change right of a0 to the colour a0 is not, b2 the one after.  Then:
//  - b2 left of a1: a pass code, and a0 moves under b2;
//  - a1 within three pixels of b1: a vertical code for a1 - b1, and a0
//    moves to a1, changing colour;
//  - else a horizontal code and the runs a0..a1 and a1..a2 as modified
//    Huffman codes, and a0 moves to a2.
// The width is a change of both rows past their last pixel, so every row
// ends with a code that takes a0 to it.  The lists of changes are walked
// with an index each (as FaxDecode.cpp walks them): changes to black stand
// at even places, so b1's place keeps the parity of a0's colour.
//
// Local functions: PutBits, PutRun, SetChanges.
#include "tools/codec/fax/FaxG4Encode.h"

#include <cstring>

#include "tools/codec/fax/FaxCodes.h"
#include "tools/codec/fax/FaxDecode.h"

namespace {

// The sentinels after a list of changes: b1 and b2 always exist.
constexpr size_t SENTINELS = 3;

// The codes of the vertical modes, indexed by a1 - b1 + 3, and after them
// the pass code: a row's common codes, chosen from one table.
constexpr FAX_CODE STEP_CODES[8] = {
    FAX_MODE_CODES[8].code, FAX_MODE_CODES[7].code, FAX_MODE_CODES[6].code, FAX_MODE_CODES[2].code,
    FAX_MODE_CODES[3].code, FAX_MODE_CODES[4].code, FAX_MODE_CODES[5].code, FAX_MODE_CODES[0].code,
};
static_assert(FAX_MODE_CODES[8].mode == FAX_MODE_VL3 && FAX_MODE_CODES[2].mode == FAX_MODE_V0 &&
                  FAX_MODE_CODES[5].mode == FAX_MODE_VR3 && FAX_MODE_CODES[0].mode == FAX_MODE_PASS,
              "the vertical codes in order of a1 - b1, then the pass code");
constexpr size_t PASS_INDEX = 7;
constexpr FAX_CODE HORIZONTAL_CODE = FAX_MODE_CODES[1].code;

// Bits gather in qwBits, fewer than 8 between codes: each code's whole
// bytes go to pbOut at once, as one 8-byte store whose bytes past them the
// next store writes again.  No branch decides when to write.  EncodeFaxG4Row
// makes room in abOut for the most a row can take and for the last store's
// reach.
struct BIT_WRITER {
    uint64_t qwBits;
    uint32_t cBits;
    uint8_t *pbOut;
};

inline void PutBits(BIT_WRITER *pWriter, FAX_CODE code)
{
    pWriter->qwBits |= static_cast<uint64_t>(code.wCode) << (64 - pWriter->cBits - code.cBits);
    pWriter->cBits += code.cBits;
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint64_t qwOut = __builtin_bswap64(pWriter->qwBits);
    std::memcpy(pWriter->pbOut, &qwOut, 8);
#else
    for (size_t i = 0; i < 8; i++)
        pWriter->pbOut[i] = static_cast<uint8_t>(pWriter->qwBits >> (56 - 8 * i));
#endif
    pWriter->pbOut += pWriter->cBits / 8;
    pWriter->qwBits <<= pWriter->cBits & ~7u;
    pWriter->cBits &= 7;
}

// A run as make-up codes of 2,560 while more than 2,623 pixels are left,
// then at most one more make-up code and its terminating code.
inline void PutRun(BIT_WRITER *pWriter, uint32_t colour, uint32_t dwRun)
{
    if (dwRun >= 64) {
        while (dwRun >= FAX_MAX_MAKEUP + 64) {
            PutBits(pWriter, FAX_MAKEUP[colour][FAX_MAX_MAKEUP / 64 - 1]);
            dwRun -= FAX_MAX_MAKEUP;
        }
        PutBits(pWriter, FAX_MAKEUP[colour][dwRun / 64 - 1]);
        dwRun %= 64;
    }
    PutBits(pWriter, FAX_TERMINATING[colour][dwRun]);
}

// The row's changes into pdwChanges, then the sentinels; their count.  A
// run of 0 inside the row takes back the change before it, and a change on
// the width is none.  False, and nothing kept, when the runs do not add up
// to dwWidth.
bool SetChanges(const FAX_ROW &row, uint32_t dwWidth, uint32_t *pdwChanges, size_t *pcChanges)
{
    const std::vector<uint32_t> &runs = row.adwRuns;
    uint64_t qwPos = 0;
    size_t c = 0;
    for (size_t k = 0; k < runs.size(); k++) {
        qwPos += runs[k];
        if (qwPos > dwWidth)
            return false;
        if (k + 1 == runs.size() || qwPos == dwWidth)
            continue;
        if (c > 0 && pdwChanges[c - 1] == qwPos)
            c--;
        else
            pdwChanges[c++] = static_cast<uint32_t>(qwPos);
    }
    if (qwPos != dwWidth)
        return false;
    for (size_t i = 0; i < SENTINELS; i++)
        pdwChanges[c + i] = dwWidth;
    *pcChanges = c;
    return true;
}

} // namespace

int StartFaxG4Encoder(FAX_G4_ENCODER *pEncoder, uint32_t dwWidth)
{
    FAX_G4_ENCODER *p = pEncoder;
    p->dwWidth = dwWidth;
    p->qwBits = 0;
    p->cBits = 0;
    p->abOut.clear();
    p->cReference = 0;
    if (dwWidth == 0 || dwWidth > FAX_MAX_WIDTH)
        return 0;
    // A row has fewer changes than pixels.  The row above the first is all
    // white: no changes.
    p->adwReference.assign(dwWidth + SENTINELS, dwWidth);
    p->adwChanges.assign(dwWidth + SENTINELS, dwWidth);
    return 1;
}

int EncodeFaxG4Row(FAX_G4_ENCODER *pEncoder, const FAX_ROW &row)
{
    FAX_G4_ENCODER *p = pEncoder;
    if (p->adwChanges.size() < size_t{p->dwWidth} + SENTINELS)
        return 0; // not started
    uint32_t *pdwRow = p->adwChanges.data();
    size_t cRow = 0;
    if (!SetChanges(row, p->dwWidth, pdwRow, &cRow))
        return 0;
    const uint32_t *pdwRef = p->adwReference.data();

    // Room for the bits left from the row before and for every code the row
    // can take: one for each change of this row and of the row above, a
    // horizontal one with two runs of a make-up and a terminating code of
    // up to 13 bits each at most, and the make-up codes of 2,560 that runs
    // longer than 2,623 pixels take besides.
    size_t cbBefore = p->abOut.size();
    size_t cbitMost = (cRow + p->cReference + 4) * 56 + (size_t{p->dwWidth} / FAX_MAX_MAKEUP + 2) * 12 + 64;
    p->abOut.resize(cbBefore + cbitMost / 8 + 16);
    BIT_WRITER writer = {p->qwBits, p->cBits, p->abOut.data() + cbBefore};

    const int64_t nWidth = p->dwWidth;
    int64_t a0 = -1; // before the first pixel
    size_t i = 0;    // a1 is pdwRow[i]
    size_t j = 0;    // b1 is pdwRef[j]
    for (;;) {
        const int64_t a1 = pdwRow[i];
        const int64_t b1 = pdwRef[j];
        const int64_t b2 = pdwRef[j + 1];
        const int64_t nDelta = a1 - b1;
        const bool bPass = b2 < a1;
        if (bPass || (nDelta >= -3 && nDelta <= 3)) {
            // A pass or a vertical code, chosen and followed by selection
            // rather than by branches: which it is, the data decides.
            PutBits(&writer, STEP_CODES[bPass ? PASS_INDEX : static_cast<size_t>(nDelta + 3)]);
            a0 = bPass ? b2 : a1;
            i += bPass ? 0 : 1;
            if (a0 >= nWidth)
                break;
            // After a pass b1 is two changes on.  After a vertical code
            // the next b1 is of the other colour: the change before b1 when
            // that lies right of a1 (a1 went left of b1), else the first of
            // that parity right of a1.
            const size_t jNext = j + (bPass ? 2 : 1);
            j = !bPass && j > 0 && pdwRef[j - 1] > a1 ? j - 1 : jNext;
            while (pdwRef[j] <= a0)
                j += 2;
            continue;
        }
        const int64_t a2 = pdwRow[i + 1];
        const uint32_t colour = static_cast<uint32_t>(i & 1);
        PutBits(&writer, HORIZONTAL_CODE);
        PutRun(&writer, colour, static_cast<uint32_t>(a1 - (a0 < 0 ? 0 : a0)));
        PutRun(&writer, colour ^ 1u, static_cast<uint32_t>(a2 - a1));
        a0 = a2;
        i += 2;
        if (a0 >= nWidth)
            break;
        while (pdwRef[j] <= a0)
            j += 2;
    }

    p->abOut.resize(static_cast<size_t>(writer.pbOut - p->abOut.data()));
    p->qwBits = writer.qwBits;
    p->cBits = writer.cBits;
    p->adwReference.swap(p->adwChanges);
    p->cReference = cRow;
    return 1;
}

void FinishFaxG4Encoder(FAX_G4_ENCODER *pEncoder)
{
    FAX_G4_ENCODER *p = pEncoder;
    size_t cbBefore = p->abOut.size();
    p->abOut.resize(cbBefore + 16);
    BIT_WRITER writer = {p->qwBits, p->cBits, p->abOut.data() + cbBefore};
    PutBits(&writer, FAX_EOL);
    PutBits(&writer, FAX_EOL);
    if (writer.cBits > 0) {
        *writer.pbOut++ = static_cast<uint8_t>(writer.qwBits >> 56);
        writer.qwBits = 0;
        writer.cBits = 0;
    }
    p->abOut.resize(static_cast<size_t>(writer.pbOut - p->abOut.data()));
    p->qwBits = 0;
    p->cBits = 0;
}
