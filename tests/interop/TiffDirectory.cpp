// TiffDirectory.cpp - reading and patching the first TIFF directory.
#include "TiffDirectory.h"

namespace {

// Builds the value from the highest byte down, so the bytes 34 12 (hex) with cb 2 give 0x1234. The
// caller must have checked that at + cb lies within bytes, and cb is at most 4.
uint32_t ReadLe(const std::string &bytes, size_t at, int cb)
{
    uint32_t dwValue = 0;
    for (int i = cb - 1; i >= 0; i--)
        dwValue = (dwValue << 8) | static_cast<uint8_t>(bytes[at + size_t(i)]);
    return dwValue;
}

} // namespace

// Every failure returns before the first entry is stored, so false leaves *pFields empty.
bool ReadTiffDirectory(const std::string &bytes, std::vector<TIFF_FIELD> *pFields)
{
    pFields->clear();
    if (bytes.size() < 8 || bytes.compare(0, 4, "II*\0", 4) != 0)
        return false;
    size_t at = ReadLe(bytes, 4, 4);
    if (at + 2 > bytes.size())
        return false;
    uint32_t cEntries = ReadLe(bytes, at, 2);
    at += 2;
    // This one check covers all reads in the loop: a directory at offset 8 with 3 entries needs 8
    // + 2 + 36 = 46 bytes.
    if (at + size_t(cEntries) * 12 > bytes.size())
        return false;
    for (uint32_t i = 0; i < cEntries; i++, at += 12) {
        TIFF_FIELD entry;
        entry.wTag = static_cast<uint16_t>(ReadLe(bytes, at, 2));
        entry.wType = static_cast<uint16_t>(ReadLe(bytes, at + 2, 2));
        entry.dwCount = ReadLe(bytes, at + 4, 4);
        // SHORT (3) values sit in the first two bytes of the field.
        entry.dwValue = entry.wType == 3 && entry.dwCount == 1 ? ReadLe(bytes, at + 8, 2)
                                                               : ReadLe(bytes, at + 8, 4);
        entry.cbEntryOffset = at;
        pFields->push_back(entry);
    }
    return true;
}

// With duplicate tags the first entry wins. The pointer points into entries and is valid only
// while that vector is unchanged.
const TIFF_FIELD *FindTiffField(const std::vector<TIFF_FIELD> &entries, uint16_t wTag)
{
    for (const TIFF_FIELD &entry : entries)
        if (entry.wTag == wTag)
            return &entry;
    return nullptr;
}

bool SetTiffValue(std::string *pBytes, uint16_t wTag, uint32_t dwValue)
{
    std::vector<TIFF_FIELD> entries;
    if (!ReadTiffDirectory(*pBytes, &entries))
        return false;
    const TIFF_FIELD *pEntry = FindTiffField(entries, wTag);
    if (pEntry == nullptr)
        return false;
    // Same width rule as in ReadTiffDirectory: a single SHORT keeps its upper two field bytes, and
    // 0x12345 is stored as 0x2345.
    int cb = pEntry->wType == 3 && pEntry->dwCount == 1 ? 2 : 4;
    for (int i = 0; i < cb; i++)
        (*pBytes)[pEntry->cbEntryOffset + 8 + size_t(i)] = static_cast<char>((dwValue >> (8 * i)) & 0xFF);
    return true;
}
