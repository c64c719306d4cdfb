// TiffBuilder.h - builds little fax TIFF files entry by entry, for tests of
// the inspection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TIFF_ENTRY {
    uint16_t wTag;
    uint16_t wType;
    uint32_t dwCount;
    uint32_t dwValue;
};

constexpr uint16_t SHORT_T = 3, LONG_T = 4, RATIONAL_T = 5;

// Lays out a file: the 8-byte header, the strip at byte 8, then the IFD
// with its entries in the order given, then the next-IFD offset.
struct TiffFile {
    std::string byteOrder = "II";
    uint16_t wVersion = 42;
    std::vector<TIFF_ENTRY> entries;
    std::string strip;
    uint32_t dwNextIfd = 0;
    bool bWriteNextIfd = true;
    bool bSetIfdOffset = false; // use dwIfdOffset instead of the real one
    uint32_t dwIfdOffset = 0;
    std::string trailing;       // bytes after the next-IFD offset

    uint32_t IfdOffset() const { return 8 + static_cast<uint32_t>(strip.size()); }
    std::string Build() const;
};

// The nine required entries (and FillOrder when given), in tag order, for a
// strip at byte 8 of stripLength bytes.
std::vector<TIFF_ENTRY> RequiredEntries(uint32_t dwStripLength, int nFillOrder = 0);

// A fax TIFF that is accepted, with the given strip.
TiffFile GoodFax(const std::string &strip, int nFillOrder = 0);

// Replaces the entry of wTag (or appends it, keeping tag order).
void SetEntry(std::vector<TIFF_ENTRY> *pEntries, TIFF_ENTRY entry);
void RemoveEntry(std::vector<TIFF_ENTRY> *pEntries, uint16_t wTag);
