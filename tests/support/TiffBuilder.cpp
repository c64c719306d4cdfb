// TiffBuilder.cpp - little fax TIFF files for tests of the inspection.
#include "TiffBuilder.h"

#include <algorithm>

namespace {

void PutLe(std::string *pOut, uint32_t dwValue, int cb)
{
    for (int i = 0; i < cb; i++)
        pOut->push_back(static_cast<char>((dwValue >> (8 * i)) & 0xFF));
}

} // namespace

std::string TiffFile::Build() const
{
    std::string out = byteOrder;
    PutLe(&out, wVersion, 2);
    PutLe(&out, bSetIfdOffset ? dwIfdOffset : IfdOffset(), 4);
    out += strip;
    PutLe(&out, static_cast<uint32_t>(entries.size()), 2);
    for (const TIFF_ENTRY &e : entries) {
        PutLe(&out, e.wTag, 2);
        PutLe(&out, e.wType, 2);
        PutLe(&out, e.dwCount, 4);
        PutLe(&out, e.dwValue, 4);
    }
    if (bWriteNextIfd)
        PutLe(&out, dwNextIfd, 4);
    return out + trailing;
}

std::vector<TIFF_ENTRY> RequiredEntries(uint32_t dwStripLength, int nFillOrder)
{
    std::vector<TIFF_ENTRY> entries = {
        {256, SHORT_T, 1, 1728},         // ImageWidth
        {257, LONG_T, 1, 120},           // ImageLength
        {259, SHORT_T, 1, 3},            // Compression
        {262, SHORT_T, 1, 0},            // PhotometricInterpretation
        {273, LONG_T, 1, 8},             // StripOffsets
        {278, SHORT_T, 1, 120},          // RowsPerStrip
        {279, LONG_T, 1, dwStripLength}, // StripByteCounts
        {282, RATIONAL_T, 1, 0},         // XResolution (the fraction is never read)
        {283, RATIONAL_T, 1, 0},         // YResolution
    };
    if (nFillOrder != 0)
        SetEntry(&entries, {266, SHORT_T, 1, static_cast<uint32_t>(nFillOrder)});
    return entries;
}

TiffFile GoodFax(const std::string &strip, int nFillOrder)
{
    TiffFile file;
    file.strip = strip;
    file.entries = RequiredEntries(static_cast<uint32_t>(strip.size()), nFillOrder);
    return file;
}

void SetEntry(std::vector<TIFF_ENTRY> *pEntries, TIFF_ENTRY entry)
{
    for (TIFF_ENTRY &e : *pEntries) {
        if (e.wTag == entry.wTag) {
            e = entry;
            return;
        }
    }
    auto it = std::find_if(pEntries->begin(), pEntries->end(),
                           [&](const TIFF_ENTRY &e) { return e.wTag > entry.wTag; });
    pEntries->insert(it, entry);
}

void RemoveEntry(std::vector<TIFF_ENTRY> *pEntries, uint16_t wTag)
{
    pEntries->erase(std::remove_if(pEntries->begin(), pEntries->end(),
                                   [&](const TIFF_ENTRY &e) { return e.wTag == wTag; }),
                    pEntries->end());
}
