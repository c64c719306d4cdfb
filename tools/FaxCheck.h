// FaxCheck.h - the host's own reading of the rules by which the library
// takes or refuses a fax TIFF, to tell a user why a TIFF page was refused.
//
// The library reports a refused page by its result alone.  This reads the
// file the way those rules do, field by field and little-endian, reaches the
// same verdict, and names the first thing that the rules object to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Where an accepted file's strip lies.
struct FAX_STRIP {
    uint32_t dwOffset;
    uint32_t dwByteCount;
};

// pbData[0, cbData) is the whole file.  Returns an empty string when the
// rules accept it (with *pStrip filled in, when not null), else one
// sentence saying why not, without the file's name.
std::string DescribeFaxRefusal(const uint8_t *pbData, size_t cbData, FAX_STRIP *pStrip = nullptr);
