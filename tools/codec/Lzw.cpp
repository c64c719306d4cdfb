// Lzw.cpp - the LZW decoder: codes from a 64-bit window on the input, each
// code's string written from its last byte back to its first by following
// the table's prefix codes, straight into the room when it fits and
// through abPending when it does not.
//
// One copy of the loop for each bit order (DecodeLzwOf), so that the order
// costs nothing per code.
//
// Local functions: Fail, TakeCode, DecodeLzwOf.
#include "tools/codec/Lzw.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t CODE_CLEAR = 256;
constexpr uint32_t CODE_END = 257;
constexpr uint32_t CODE_FIRST = 258;
constexpr uint32_t WIDTH_MIN = 9;
constexpr uint32_t WIDTH_MAX = 12;
constexpr uint32_t NO_CODE = LZW_TABLE_SIZE; // no previous code: just after a Clear

CODEC_RESULT Fail(LZW_DECODER *p, const std::string &what)
{
    p->reason = "the LZW data is damaged: " + what;
    return CODEC_FAILED;
}

template <LZW_ORDER ORDER>
inline uint32_t TakeCode(uint64_t *pqwBits, uint32_t *pcBits, uint32_t cbitCode)
{
    const uint32_t dwMask = (1u << cbitCode) - 1;
    if (ORDER == LZW_CURRENT) {
        *pcBits -= cbitCode;
        return static_cast<uint32_t>(*pqwBits >> *pcBits) & dwMask;
    }
    uint32_t dwCode = static_cast<uint32_t>(*pqwBits) & dwMask;
    *pqwBits >>= cbitCode;
    *pcBits -= cbitCode;
    return dwCode;
}

template <LZW_ORDER ORDER>
CODEC_RESULT DecodeLzwOf(LZW_DECODER *p, CODEC_IO *pIo)
{
    const uint8_t *pbIn = pIo->pbIn;
    const uint8_t *const pbInEnd = pbIn + pIo->cbIn;
    uint8_t *pbOut = pIo->pbOut;
    uint8_t *const pbOutEnd = pbOut + pIo->cbOut;
    uint64_t qwBits = p->qwBits;
    uint32_t cBits = p->cBits;
    uint16_t *const pwPrefix = p->awPrefix.data();
    uint8_t *const pbLast = p->abLast.data();
    uint8_t *const pbFirst = p->abFirst.data();
    uint16_t *const pwLength = p->awLength.data();

    CODEC_RESULT result = CODEC_GO_ON;
    for (;;) {
        // What did not fit last time goes first.
        if (p->cbPending > 0) {
            size_t cb = std::min<size_t>(p->cbPending, static_cast<size_t>(pbOutEnd - pbOut));
            std::memcpy(pbOut, p->abPending.data() + p->ibPending, cb);
            pbOut += cb;
            p->ibPending += static_cast<uint32_t>(cb);
            p->cbPending -= static_cast<uint32_t>(cb);
            if (p->cbPending > 0)
                break;
        }
        if (p->bEnded) {
            result = CODEC_END;
            break;
        }
        if (pbOut == pbOutEnd)
            break;

        // The next code, once the window holds it.
        if (cBits < p->cbitCode) {
            while (cBits <= 56 && pbIn != pbInEnd) {
                if (ORDER == LZW_CURRENT)
                    qwBits = qwBits << 8 | *pbIn++;
                else
                    qwBits |= static_cast<uint64_t>(*pbIn++) << cBits;
                cBits += 8;
            }
            if (cBits < p->cbitCode)
                break;
        }
        uint32_t dwCode = TakeCode<ORDER>(&qwBits, &cBits, p->cbitCode);
        p->qwCodes++;

        if (dwCode == CODE_CLEAR) {
            p->dwNext = CODE_FIRST;
            p->cbitCode = WIDTH_MIN;
            p->dwPrevious = NO_CODE;
            continue;
        }
        if (dwCode == CODE_END) {
            p->bEnded = true;
            continue;
        }
        if (dwCode > p->dwNext || (dwCode == p->dwNext && p->dwPrevious == NO_CODE)) {
            result = Fail(p, "code " + std::to_string(dwCode) + " lies beyond the table's " +
                                 std::to_string(p->dwNext) + " entries");
            break;
        }

        // A new entry: the previous string and this string's first byte
        // (the previous string's own first byte when this code is the
        // entry being made).  A full table takes no more.
        if (p->dwPrevious != NO_CODE && p->dwNext < LZW_TABLE_SIZE) {
            const uint32_t dwNew = p->dwNext;
            const uint32_t dwPrevious = p->dwPrevious;
            pwPrefix[dwNew] = static_cast<uint16_t>(dwPrevious);
            pbFirst[dwNew] = pbFirst[dwPrevious];
            pbLast[dwNew] = dwCode == dwNew ? pbFirst[dwPrevious] : pbFirst[dwCode];
            pwLength[dwNew] = static_cast<uint16_t>(pwLength[dwPrevious] + 1);
            p->dwNext++;
            const uint32_t dwGrowAt = ORDER == LZW_CURRENT ? (1u << p->cbitCode) - 1 : 1u << p->cbitCode;
            if (p->dwNext >= dwGrowAt && p->cbitCode < WIDTH_MAX)
                p->cbitCode++;
        }
        p->dwPrevious = dwCode;

        // The code's string, from its last byte back.
        if (dwCode < CODE_CLEAR) {
            *pbOut++ = static_cast<uint8_t>(dwCode);
            continue;
        }
        const uint32_t cbString = pwLength[dwCode];
        uint8_t *pbString = pbOut;
        if (cbString > static_cast<size_t>(pbOutEnd - pbOut)) {
            pbString = p->abPending.data();
            p->ibPending = 0;
            p->cbPending = cbString;
        } else {
            pbOut += cbString;
        }
        uint8_t *pb = pbString + cbString - 1;
        uint32_t dw = dwCode;
        while (dw >= CODE_FIRST) {
            *pb-- = pbLast[dw];
            dw = pwPrefix[dw];
        }
        *pb = static_cast<uint8_t>(dw);
    }

    p->qwBits = qwBits;
    p->cBits = cBits;
    pIo->cbIn -= static_cast<size_t>(pbIn - pIo->pbIn);
    pIo->pbIn = pbIn;
    pIo->cbOut -= static_cast<size_t>(pbOut - pIo->pbOut);
    pIo->pbOut = pbOut;
    return result;
}

} // namespace

bool IsOldStyleLzw(const uint8_t *pbData, size_t cbData)
{
    return cbData >= 2 && pbData[0] == 0 && (pbData[1] & 1) != 0;
}

void StartLzw(LZW_DECODER *pDecoder, LZW_ORDER order)
{
    LZW_DECODER *p = pDecoder;
    p->order = order;
    p->qwBits = 0;
    p->cBits = 0;
    p->cbitCode = WIDTH_MIN;
    p->dwNext = CODE_FIRST;
    p->dwPrevious = NO_CODE;
    p->bEnded = false;
    p->qwCodes = 0;
    p->ibPending = p->cbPending = 0;
    p->reason.clear();
    if (p->awPrefix.size() != LZW_TABLE_SIZE) {
        p->awPrefix.assign(LZW_TABLE_SIZE, 0);
        p->abLast.assign(LZW_TABLE_SIZE, 0);
        p->abFirst.assign(LZW_TABLE_SIZE, 0);
        p->awLength.assign(LZW_TABLE_SIZE, 1);
        p->abPending.assign(LZW_TABLE_SIZE, 0);
        for (uint32_t i = 0; i < CODE_CLEAR; i++)
            p->abFirst[i] = p->abLast[i] = static_cast<uint8_t>(i);
    }
}

CODEC_RESULT DecodeLzw(LZW_DECODER *pDecoder, CODEC_IO *pIo)
{
    if (!pDecoder->reason.empty())
        return CODEC_FAILED;
    return pDecoder->order == LZW_CURRENT ? DecodeLzwOf<LZW_CURRENT>(pDecoder, pIo)
                                          : DecodeLzwOf<LZW_OLD_STYLE>(pDecoder, pIo);
}
