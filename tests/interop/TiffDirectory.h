// TiffDirectory.h - the first directory of a little-endian TIFF file,
// entry by entry: enough to read an uncompressed strip that libtiff wrote
// and to damage a copy of a corpus file on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TIFF_FIELD {
    uint16_t wTag = 0;
    uint16_t wType = 0;
    uint32_t dwCount = 0;
    uint32_t dwValue = 0;     // the value field; a SHORT's value is its low 16 bits
    size_t cbEntryOffset = 0; // where the 12-byte entry starts in the file
};

// The entries of the first directory of a little-endian ("II") TIFF.
bool ReadTiffDirectory(const std::string &bytes, std::vector<TIFF_FIELD> *pFields);

// The entry of tag wTag, or nullptr.
const TIFF_FIELD *FindTiffField(const std::vector<TIFF_FIELD> &entries, uint16_t wTag);

// Overwrites the value field of the entry of wTag in a copy of the file.
bool SetTiffValue(std::string *pBytes, uint16_t wTag, uint32_t dwValue);
