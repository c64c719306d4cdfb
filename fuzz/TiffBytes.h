// TiffBytes.h - reading a TIFF straight from the fuzz input's bytes, the
// way the inspection reads a file.
#pragma once

#include <cstddef>
#include <cstdint>

struct TIFF_READER {
    const uint8_t *pData;
    size_t cb;
    uint64_t qwPos;

    // Reads cbField bytes into the little-endian number *pdwField, keeping
    // the bytes that lie past the end of the file.
    void Read(uint32_t *pdwField, size_t cbField)
    {
        for (size_t i = 0; i < cbField; i++, qwPos++) {
            if (qwPos >= cb)
                return;
            *pdwField = (*pdwField & ~(0xFFu << (8 * i))) | uint32_t{pData[qwPos]} << (8 * i);
        }
    }
};

// Past the end of the file every entry reads as tag 0 and passes, changing
// nothing, so a directory that claims thousands of entries there only
// costs time: such inputs are skipped, a few entries past the end are not.
inline bool ClaimsManyEntriesPastTheEnd(const uint8_t *pData, size_t cb)
{
    TIFF_READER reader = {pData, cb, 4};
    uint32_t dwIfd = 0, cEntries = 0;
    reader.Read(&dwIfd, 4);
    if (dwIfd > 0x7FFFFFFE)
        return false;
    reader.qwPos = dwIfd;
    reader.Read(&cEntries, 2);
    return reader.qwPos + 12 * uint64_t{cEntries} > cb + 12 * 16;
}
