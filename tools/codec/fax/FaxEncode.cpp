// FaxEncode.cpp - the modified Huffman encoder.
//
// A run is coded as make-up codes of 2,560 while more than 2,623 pixels are
// left, then at most one more make-up code and its terminating code.
//
// Local functions: PutBits, PutRun, FlushBytes, PutEol.
#include "tools/codec/fax/FaxEncode.h"

#include "tools/codec/fax/FaxCodes.h"

namespace {

// The bits of a row are gathered in qwBits and written to pbOut 32 at a
// time; EncodeFaxRow makes room in abOut for the longest the row can be.
struct BIT_WRITER {
    uint64_t qwBits;
    uint32_t cBits;
    uint8_t *pbOut;
};

inline void PutBits(BIT_WRITER *pWriter, FAX_CODE code)
{
    if (pWriter->cBits >= 32) {
        uint32_t dwHigh = static_cast<uint32_t>(pWriter->qwBits >> 32);
        pWriter->pbOut[0] = static_cast<uint8_t>(dwHigh >> 24);
        pWriter->pbOut[1] = static_cast<uint8_t>(dwHigh >> 16);
        pWriter->pbOut[2] = static_cast<uint8_t>(dwHigh >> 8);
        pWriter->pbOut[3] = static_cast<uint8_t>(dwHigh);
        pWriter->pbOut += 4;
        pWriter->qwBits <<= 32;
        pWriter->cBits -= 32;
    }
    pWriter->qwBits |= static_cast<uint64_t>(code.wCode) << (64 - pWriter->cBits - code.cBits);
    pWriter->cBits += code.cBits;
}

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

// Moves the whole bytes of the bit window out.
inline void FlushBytes(BIT_WRITER *pWriter)
{
    while (pWriter->cBits >= 8) {
        *pWriter->pbOut++ = static_cast<uint8_t>(pWriter->qwBits >> 56);
        pWriter->qwBits <<= 8;
        pWriter->cBits -= 8;
    }
}

// An EOL, after fill bits that make it end on a byte boundary when asked.
void PutEol(BIT_WRITER *pWriter, bool bFillBits)
{
    if (bFillBits) {
        // The EOL's 12 bits end on a byte boundary: pad to 4 bits into a
        // byte (the next byte's, when this one is already past them).
        uint32_t cPad = (4 + 8 - pWriter->cBits % 8) % 8;
        if (cPad > 0)
            PutBits(pWriter, FAX_CODE{0, static_cast<uint8_t>(cPad)});
    }
    PutBits(pWriter, FAX_EOL);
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
    // Room for the bits left from the row before, fill, the EOL and 26
    // bits a run (a make-up and a terminating code of up to 13); a run
    // longer than 2,623 pixels makes more room for its make-up codes of
    // 2,560 as it comes.
    size_t cbBefore = p->abOut.size();
    p->abOut.resize(cbBefore + (row.adwRuns.size() * 26 + 32) / 8 + 8);
    BIT_WRITER writer = {p->qwBits, p->cBits, p->abOut.data() + cbBefore};
    PutEol(&writer, p->bFillBits);
    uint32_t colour = FAX_WHITE;
    for (uint32_t dwRun : row.adwRuns) {
        if (dwRun >= FAX_MAX_MAKEUP + 64) {
            size_t ibAt = static_cast<size_t>(writer.pbOut - p->abOut.data());
            p->abOut.resize(p->abOut.size() + (dwRun / FAX_MAX_MAKEUP) * 12 / 8 + 8);
            writer.pbOut = p->abOut.data() + ibAt;
        }
        PutRun(&writer, colour, dwRun);
        colour ^= 1u;
    }
    FlushBytes(&writer);
    p->abOut.resize(static_cast<size_t>(writer.pbOut - p->abOut.data()));
    p->qwBits = writer.qwBits;
    p->cBits = writer.cBits;
}

void EndFaxRows(FAX_ENCODER *pEncoder)
{
    FAX_ENCODER *p = pEncoder;
    size_t cbBefore = p->abOut.size();
    p->abOut.resize(cbBefore + 8);
    BIT_WRITER writer = {p->qwBits, p->cBits, p->abOut.data() + cbBefore};
    PutEol(&writer, p->bFillBits);
    FlushBytes(&writer);
    p->abOut.resize(static_cast<size_t>(writer.pbOut - p->abOut.data()));
    p->qwBits = writer.qwBits;
    p->cBits = writer.cBits;
}

void FinishFaxEncoder(FAX_ENCODER *pEncoder)
{
    // Only a part of a byte is ever left after a row.
    if (pEncoder->cBits > 0) {
        pEncoder->abOut.push_back(static_cast<uint8_t>(pEncoder->qwBits >> 56));
        pEncoder->qwBits = 0;
        pEncoder->cBits = 0;
    }
}
