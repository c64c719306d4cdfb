// FaxEol.cpp - telling an EOL at either end of a strip.
//
// Local functions: GetBit.
#include "tools/codec/fax/FaxEol.h"

#include "tools/codec/fax/FaxCodes.h"

namespace {

// Bit b (0 first) of the byte, in the data's bit order.
inline uint32_t GetBit(uint8_t bByte, uint32_t b, bool bMsbFirst)
{
    uint32_t dwByte = bByte;
    return bMsbFirst ? (dwByte >> (7 - b)) & 1u : (dwByte >> b) & 1u;
}

} // namespace

bool StartsWithFaxEol(const uint8_t *pb, size_t cb, bool bMsbFirst)
{
    uint32_t cZeros = 0;
    for (size_t i = 0; i < cb && i < FAX_EOL_PROBE; i++)
        for (uint32_t b = 0; b < 8; b++) {
            if (GetBit(pb[i], b, bMsbFirst) == 1)
                return cZeros >= FAX_EOL_ZEROS;
            cZeros++;
        }
    return false;
}

bool EndsWithFaxEol(const uint8_t *pb, size_t cb, bool bMsbFirst)
{
    bool bOne = false;
    uint32_t cZeros = 0;
    size_t iFirst = cb > FAX_EOL_PROBE ? cb - FAX_EOL_PROBE : 0;
    for (size_t i = cb; i-- > iFirst;)
        for (uint32_t b = 8; b-- > 0;) { // from the last bit backwards
            uint32_t dwBit = GetBit(pb[i], b, bMsbFirst);
            if (!bOne) {
                bOne = dwBit == 1;
                continue;
            }
            if (dwBit == 1)
                return cZeros >= FAX_EOL_ZEROS;
            cZeros++;
        }
    return !bOne || cZeros >= FAX_EOL_ZEROS;
}
