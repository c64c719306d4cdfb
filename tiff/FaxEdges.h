// FaxEdges.h - what the first and last bytes of CCITT fax data tell
// without decoding it: whether it starts with an EOL, whether it may end
// with one, and how many EOLs end it (an RTC, or T.6's EOFB).
//
// No code of T.4 or T.6 holds eleven 0 bits in a row, so a run of eleven
// or more 0 bits ending in a 1 is an EOL, the 0 bits beyond eleven being
// fill.  In T.4 two-dimensional data every EOL is followed by a tag bit, 1
// when the row after it is coded one-dimensionally; an RTC there is six
// EOLs each with the tag bit 1.  The bits are read in the data's order:
// most significant first, or least significant first for FillOrder 2.
//
// Header-only and free of the library's other headers, so that the library
// and its command-line host judge fax data alike.
//
// Local functions: GetFaxBit, CountFaxZerosBefore, FindLastFaxOne.
#pragma once

#include <cstddef>
#include <cstdint>

// How many bytes at either end of the data the tests look at.
constexpr uint32_t FAX_EDGE_PROBE = 32;

// The zeros of an EOL, before its 1.
constexpr uint32_t FAX_EOL_ZERO_BITS = 11;

// Bit iBit (0 first) of the bytes at pb, in the data's bit order.
inline uint32_t GetFaxBit(const uint8_t *pb, size_t iBit, bool bMsbFirst)
{
    uint32_t dwByte = pb[iBit / 8];
    uint32_t dwShift = static_cast<uint32_t>(iBit % 8);
    return (bMsbFirst ? dwByte >> (7 - dwShift) : dwByte >> dwShift) & 1u;
}

// The 0 bits right before bit iBit, up to FAX_EOL_ZERO_BITS; *pbAtStart
// tells that they reach the first bit held, beyond which nothing is known.
inline uint32_t CountFaxZerosBefore(const uint8_t *pb, size_t iBit, bool bMsbFirst, bool *pbAtStart)
{
    uint32_t cZeros = 0;
    while (cZeros < FAX_EOL_ZERO_BITS && iBit > cZeros && GetFaxBit(pb, iBit - cZeros - 1, bMsbFirst) == 0)
        cZeros++;
    *pbAtStart = cZeros < FAX_EOL_ZERO_BITS && iBit == cZeros;
    return cZeros;
}

// The position of the last 1 bit of the cb bytes; false when they hold none.
inline bool FindLastFaxOne(const uint8_t *pb, size_t cb, bool bMsbFirst, size_t *piBit)
{
    for (size_t iBit = cb * 8; iBit-- > 0;)
        if (GetFaxBit(pb, iBit, bMsbFirst) == 1) {
            *piBit = iBit;
            return true;
        }
    return false;
}

// pb holds the data's first cb bytes.  True when its first 1 bit comes after
// eleven 0 bits or more and, in two-dimensional data (bTagged), the bit
// after it is the tag 1: the data starts with a one-dimensional row, as a
// strip must that follows another.
inline bool StartsWithFaxEol(const uint8_t *pb, size_t cb, bool bMsbFirst, bool bTagged)
{
    for (size_t iBit = 0; iBit < cb * 8; iBit++) {
        if (GetFaxBit(pb, iBit, bMsbFirst) == 0)
            continue;
        if (iBit < FAX_EOL_ZERO_BITS)
            return false;
        return !bTagged || (iBit + 1 < cb * 8 && GetFaxBit(pb, iBit + 1, bMsbFirst) == 1);
    }
    return false;
}

// pb holds the data's last cb bytes.  The number of EOLs that end the data,
// each with its tag bit 1 in two-dimensional data (bTagged), fill bits
// allowed before each and after the last: 6 or more make an RTC, 2 or more
// T.6's EOFB.  An EOL whose zeros run back past the first byte held is not
// counted.
inline uint32_t CountFaxEndingEols(const uint8_t *pb, size_t cb, bool bMsbFirst, bool bTagged)
{
    size_t iBit = 0;
    if (!FindLastFaxOne(pb, cb, bMsbFirst, &iBit))
        return 0;
    uint32_t cEols = 0;
    for (;;) {
        // iBit is a 1: the tag bit, or the EOL's own 1.
        size_t iEol = iBit;
        if (bTagged) {
            if (iBit == 0 || GetFaxBit(pb, iBit - 1, bMsbFirst) != 1)
                return cEols;
            iEol = iBit - 1;
        }
        bool bAtStart = false;
        if (CountFaxZerosBefore(pb, iEol, bMsbFirst, &bAtStart) < FAX_EOL_ZERO_BITS)
            return cEols;
        cEols++;
        // Past the fill bits to the 1 before them.
        size_t iBefore = iEol - FAX_EOL_ZERO_BITS;
        while (iBefore > 0 && GetFaxBit(pb, iBefore - 1, bMsbFirst) == 0)
            iBefore--;
        if (iBefore == 0)
            return cEols;
        iBit = iBefore - 1;
    }
}

// pb holds the data's last cb bytes.  True when the data may end with an
// EOL (in two-dimensional data with either tag bit), which would put an
// empty row between it and data joined after it; also when those bytes
// cannot tell: they hold no 1 bit, or the 0 bits before their last 1 run
// back past the first byte held.
inline bool EndsWithFaxEol(const uint8_t *pb, size_t cb, bool bMsbFirst, bool bTagged)
{
    size_t iBit = 0;
    if (!FindLastFaxOne(pb, cb, bMsbFirst, &iBit))
        return true;
    bool bAtStart = false;
    if (CountFaxZerosBefore(pb, iBit, bMsbFirst, &bAtStart) >= FAX_EOL_ZERO_BITS || bAtStart)
        return true;
    // The last 1 as the tag bit 1, right after the EOL.
    return bTagged && iBit > 0 && GetFaxBit(pb, iBit - 1, bMsbFirst) == 1 &&
           (CountFaxZerosBefore(pb, iBit - 1, bMsbFirst, &bAtStart) >= FAX_EOL_ZERO_BITS || bAtStart);
}
