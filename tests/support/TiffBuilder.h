// TiffBuilder.h - TIFF files for tests: built entry by entry in either byte
// order, and real files read and patched entry by entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tiff/TiffFormat.h"

// One directory entry.  The value field holds dwValue as four bytes in the
// file's byte order, unless values is given: then its numbers are laid out
// by type (two bytes for a SHORT, four for a LONG, two LONGs for each
// RATIONAL), in the value field when they fit, else after the directory.
struct TIFF_ENTRY {
    uint16_t wTag;
    uint16_t wType;
    uint32_t dwCount;
    uint32_t dwValue;
    std::vector<uint32_t> values = {};
};

// Lays out a file: the 8-byte header, the strip at byte 8, then the IFD
// with its entries in the order given, then the next-IFD offset, the values
// that did not fit their entries, and trailing bytes.
struct TiffFile {
    std::string byteOrder = "II"; // the mark as written; the numbers follow bBigEndian
    bool bBigEndian = false;
    uint16_t wVersion = 42;
    std::vector<TIFF_ENTRY> entries;
    std::string strip;
    uint32_t dwNextIfd = 0;
    bool bWriteNextIfd = true;
    bool bSetIfdOffset = false; // use dwIfdOffset instead of the real one
    uint32_t dwIfdOffset = 0;
    std::string trailing;       // bytes after everything else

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

// The entries of the first directory of a little-endian ("II") file; a
// SHORT's value (count 1) is its low 16 bits.  false when the file has no
// such directory.
bool ReadTiffEntries(const std::string &bytes, std::vector<TIFF_ENTRY> *pEntries);

// The first entry of wTag, or nullptr.
const TIFF_ENTRY *FindTiffEntry(const std::vector<TIFF_ENTRY> &entries, uint16_t wTag);

// Overwrites the value of the entry of wTag in a copy of a little-endian
// file; false when there is no such entry.
bool SetTiffEntryValue(std::string *pBytes, uint16_t wTag, uint32_t dwValue);
