// FaxEncode.cpp - the modified Huffman encoder.
//
// A run is coded as make-up codes of 2,560 while more than 2,623 pixels are
// left, then at most one more make-up code and its terminating code.
//
// Local functions: PutBits, FlushBytes, PutRun.
#include "tools/fax/FaxEncode.h"

#include "tools/fax/FaxCodes.h"

namespace {

// Moves the whole bytes of the bit window to abOut.
inline void FlushBytes(FAX_ENCODER *p)
{
    while (p->cBits >= 8) {
        p->abOut.push_back(static_cast<uint8_t>(p->qwBits >> 56));
        p->qwBits <<= 8;
        p->cBits -= 8;
    }
}

inline void PutBits(FAX_ENCODER *p, FAX_CODE code)
{
    if (code.cBits == 0)
        return;
    if (p->cBits > 64 - 16)
        FlushBytes(p);
    p->qwBits |= static_cast<uint64_t>(code.wCode) << (64 - p->cBits - code.cBits);
    p->cBits += code.cBits;
}

void PutRun(FAX_ENCODER *p, uint32_t colour, uint32_t dwRun)
{
    while (dwRun >= FAX_MAX_MAKEUP + 64) {
        PutBits(p, FAX_MAKEUP[colour][FAX_MAX_MAKEUP / 64 - 1]);
        dwRun -= FAX_MAX_MAKEUP;
    }
    if (dwRun >= 64) {
        PutBits(p, FAX_MAKEUP[colour][dwRun / 64 - 1]);
        dwRun %= 64;
    }
    PutBits(p, FAX_TERMINATING[colour][dwRun]);
}

} // namespace

void StartFaxEncoder(FAX_ENCODER *pEncoder, bool bFillBits)
{
    pEncoder->bFillBits = bFillBits;
    pEncoder->qwBits = 0;
    pEncoder->cBits = 0;
    pEncoder->abOut.clear();
}

void EncodeFaxRow(FAX_ENCODER *pEncoder, const FAX_ROW &row)
{
    FAX_ENCODER *p = pEncoder;
    if (p->bFillBits) {
        // The EOL's 12 bits end on a byte boundary: pad to 4 bits into a
        // byte (the next byte's, when this one is already past them).
        uint32_t cPad = (4 + 8 - p->cBits % 8) % 8;
        PutBits(p, FAX_CODE{0, static_cast<uint8_t>(cPad)});
    }
    PutBits(p, FAX_EOL);
    uint32_t colour = FAX_WHITE;
    for (uint32_t dwRun : row.adwRuns) {
        PutRun(p, colour, dwRun);
        colour ^= 1u;
    }
    FlushBytes(p);
}

void FinishFaxEncoder(FAX_ENCODER *pEncoder)
{
    FlushBytes(pEncoder);
    if (pEncoder->cBits > 0) {
        pEncoder->abOut.push_back(static_cast<uint8_t>(pEncoder->qwBits >> 56));
        pEncoder->qwBits = 0;
        pEncoder->cBits = 0;
    }
}
