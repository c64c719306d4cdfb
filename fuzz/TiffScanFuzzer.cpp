// TiffScanFuzzer.cpp - the fax TIFF inspection on arbitrary bytes, checked
// against a second, plain reading of the same rules.
//
// The reference below reads the bytes straight from the buffer, one field
// at a time, with the inspection's quirks: a field read short at the end of
// the file keeps the bytes it did not get, the loop stops at a rejected
// entry, and the four bytes read after it must be 0.  Any difference in
// the verdict or in what an accepted file yields is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MemoryFiles.h"
#include "TiffBytes.h"
#include "tiff/TiffG3.h"

namespace {

struct RULE {
    uint16_t wTag;
    uint32_t dwTypes; // bit t: type t allowed
    uint32_t dwCount;
    int nValues;      // -1 any; -2 NewSubfileType's rule; else how many of adwValues
    uint32_t adwValues[2];
    uint16_t wBit;
};

constexpr uint32_t S = 1u << 3, L = 1u << 4, R = 1u << 5;
const RULE RULES[] = {
    {254, L, 1, -2, {0, 0}, 0},          {256, S | L, 1, -1, {0, 0}, 0x0001},
    {257, S | L, 1, -1, {0, 0}, 0x0002}, {258, S, 1, 1, {1, 0}, 0},
    {259, S, 1, 1, {3, 0}, 0x0004},      {262, S, 1, 1, {0, 0}, 0x0008},
    {266, S, 1, 2, {1, 2}, 0},           {273, S | L, 1, -1, {0, 0}, 0x0010},
    {274, S, 1, 1, {1, 0}, 0},           {277, S, 1, 1, {1, 0}, 0},
    {278, S | L, 1, -1, {0, 0}, 0x0020}, {279, S | L, 1, -1, {0, 0}, 0x0040},
    {282, R, 1, -1, {0, 0}, 0x0080},     {283, R, 1, -1, {0, 0}, 0x0100},
    {284, S, 1, 1, {1, 0}, 0},           {292, L, 1, 2, {0, 4}, 0},
    {296, S, 1, 1, {2, 0}, 0},           {297, S, 2, 1, {0, 0}, 0},
};

bool Passes(uint32_t dwTag, uint32_t dwType, uint32_t dwCount, uint32_t dwValue, uint32_t *pdwMask)
{
    for (const RULE &rule : RULES) {
        if (rule.wTag != dwTag)
            continue;
        bool bType = dwType < 32 && (rule.dwTypes & (1u << dwType)) != 0;
        bool bValue = rule.nValues == -1 || (rule.nValues == -2 && (dwValue == 0 || (dwValue & 2) != 0)) ||
                      (rule.nValues > 0 && dwValue == rule.adwValues[0]) ||
                      (rule.nValues > 1 && dwValue == rule.adwValues[1]);
        if (!bType || dwCount != rule.dwCount || !bValue)
            return false;
        *pdwMask |= rule.wBit;
        return true;
    }
    return true;
}

int ReferenceScan(const uint8_t *pData, size_t cb, TIFFG3_INFO *pInfo)
{
    TIFF_READER reader = {pData, cb, 0};
    uint32_t dwVersion = 0, dwIfd = 0, cEntries = 0;
    reader.Read(&dwVersion, 2);
    reader.Read(&dwVersion, 2);
    if (dwVersion != 42)
        return 0;
    reader.Read(&dwIfd, 4);
    if (dwIfd > 0x7FFFFFFE)
        return 0;
    reader.qwPos = dwIfd;
    reader.Read(&cEntries, 2);
    if (cEntries == 0)
        return 0;
    uint32_t dwMask = 0xFE00;
    for (uint32_t i = 0; i < cEntries; i++) {
        // Entries past the end of the file all read as tag 0 and pass.
        if (reader.qwPos >= cb)
            break;
        uint32_t dwTag = 0, dwType = 0, dwCount = 0, dwValue = 0;
        reader.Read(&dwTag, 2);
        reader.Read(&dwType, 2);
        reader.Read(&dwCount, 4);
        reader.Read(&dwValue, 4);
        if (!Passes(dwTag, dwType, dwCount, dwValue, &dwMask))
            break;
        if (dwTag == 266)
            pInfo->bMsbFirst = dwValue == 1 ? 1 : 0;
        else if (dwTag == 273)
            pInfo->dwStripOffset = dwValue;
        else if (dwTag == 279)
            pInfo->dwStripByteCount = dwValue;
    }
    reader.Read(&dwIfd, 4);
    return dwMask == 0xFFFF && dwIfd == 0 ? 1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cb)
{
    if (ClaimsManyEntriesPastTheEnd(pData, cb))
        return 0;
    ResetMemoryFiles();
    PutMemoryFile("fax.tif", pData, cb);
    HANDLE hFile = FileOpenRead("fax.tif");

    TIFFG3_INFO info = {0, 0, 1};
    int nResult = ScanTiffG3(hFile, &info);
    FileClose(hFile);

    TIFFG3_INFO expected = {0, 0, 1};
    int nExpected = ReferenceScan(pData, cb, &expected);
    if (nResult != nExpected || (nResult == 1 && std::memcmp(&info, &expected, sizeof(info)) != 0)) {
        std::fprintf(stderr, "inspection %d (strip %u+%u, msb first %u), reference %d (strip %u+%u, msb first %u)\n",
                     nResult, info.dwStripOffset, info.dwStripByteCount, info.bMsbFirst, nExpected,
                     expected.dwStripOffset, expected.dwStripByteCount, expected.bMsbFirst);
        abort();
    }
    return 0;
}
