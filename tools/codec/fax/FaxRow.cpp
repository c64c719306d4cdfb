// FaxRow.cpp - rows as run lengths, and their conversion to and from
// packed pixels.
//
// Local functions: CountLeadingZeros8.
#include "tools/codec/fax/FaxRow.h"

#include <array>
#include <cstring>

namespace {

// The number of 0 bits before the first 1, from the most significant bit;
// 8 for 0.
constexpr uint32_t CountLeadingZeros8(uint32_t bValue)
{
    uint32_t c = 0;
    for (uint32_t bMask = 0x80; bMask != 0 && (bValue & bMask) == 0; bMask >>= 1)
        c++;
    return c;
}

constexpr std::array<uint8_t, 256> LEADING_ZEROS = [] {
    std::array<uint8_t, 256> table{};
    for (uint32_t i = 0; i < 256; i++)
        table[i] = static_cast<uint8_t>(CountLeadingZeros8(i));
    return table;
}();

} // namespace

void InvertFaxRow(FAX_ROW *pRow)
{
    std::vector<uint32_t> &runs = pRow->adwRuns;
    if (!runs.empty() && runs[0] == 0)
        runs.erase(runs.begin());
    else
        runs.insert(runs.begin(), 0);
}

void SetFaxRowFromBits(const uint8_t *pbBits, uint32_t dwWidth, FAX_ROW *pRow)
{
    std::vector<uint32_t> &runs = pRow->adwRuns;
    runs.clear();
    // Walks from change to change: whole bytes of the current colour are
    // skipped at once, and the first differing bit of a byte found by table.
    uint32_t dwPos = 0, dwRunStart = 0;
    uint8_t bSame = 0x00; // a byte all of the current colour
    while (dwPos < dwWidth) {
        uint32_t dwBit = dwPos & 7;
        uint32_t bDiff = static_cast<uint8_t>((pbBits[dwPos >> 3] ^ bSame) << dwBit);
        if (bDiff == 0) {
            dwPos += 8 - dwBit;
            continue;
        }
        dwPos += LEADING_ZEROS[bDiff];
        if (dwPos >= dwWidth)
            break;
        runs.push_back(dwPos - dwRunStart);
        dwRunStart = dwPos;
        bSame = static_cast<uint8_t>(~bSame);
    }
    runs.push_back(dwWidth - dwRunStart);
}

void GetFaxRowBits(const FAX_ROW &row, uint8_t *pbBits)
{
    uint64_t qwWidth = GetFaxRowWidth(row);
    std::memset(pbBits, 0, static_cast<size_t>((qwWidth + 7) / 8));
    uint64_t qwPos = 0;
    for (size_t i = 0; i < row.adwRuns.size(); i++) {
        uint64_t qwEnd = qwPos + row.adwRuns[i];
        if (i % 2 == 1)
            for (uint64_t x = qwPos; x < qwEnd; x++)
                pbBits[x >> 3] = static_cast<uint8_t>(pbBits[x >> 3] | (0x80u >> (x & 7)));
        qwPos = qwEnd;
    }
}

void SetFaxRowFromChanges(const uint32_t *pdwChanges, size_t cChanges, uint32_t dwWidth,
                          FAX_ROW *pRow)
{
    pRow->adwRuns.resize(cChanges + 1);
    uint32_t *pdwRuns = pRow->adwRuns.data();
    uint32_t dwLast = 0;
    for (size_t i = 0; i < cChanges; i++) {
        pdwRuns[i] = pdwChanges[i] - dwLast;
        dwLast = pdwChanges[i];
    }
    pdwRuns[cChanges] = dwWidth - dwLast;
}

uint64_t GetFaxRowWidth(const FAX_ROW &row)
{
    uint64_t qwWidth = 0;
    for (uint32_t dwRun : row.adwRuns)
        qwWidth += dwRun;
    return qwWidth;
}
