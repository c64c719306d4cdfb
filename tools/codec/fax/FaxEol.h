// FaxEol.h - whether Group 3 one-dimensional data starts, or ends, with an
// EOL, told from its first or last bytes alone.
//
// Rows as TIFF writers code them each start with an EOL, eleven 0 bits or
// more (fill bits are 0 bits) and a 1.  No run of eleven 0 bits occurs
// inside valid rows, so a strip that starts with an EOL can follow the
// padding at the end of another (which reads as fill bits), and a strip
// whose last 1 bit has eleven 0 bits before it ends with an EOL: an RTC,
// or an EOL after its last row.
#pragma once

#include <cstddef>
#include <cstdint>

// How many bytes at either end of a strip the two tests look at.
constexpr size_t FAX_EOL_PROBE = 16;

// pb holds the first cb bytes of the data (the first FAX_EOL_PROBE of them
// are looked at), bits taken most significant first when bMsbFirst, else
// least significant first (FillOrder 2).  True when its first 1 bit comes
// after eleven 0 bits or more.
bool StartsWithFaxEol(const uint8_t *pb, size_t cb, bool bMsbFirst);

// pb holds the last cb bytes of the data (at most FAX_EOL_PROBE).  True
// when its last 1 bit comes after eleven 0 bits or more, or when those
// bytes hold no 1 bit at all (nothing tells that the data ends with a row).
bool EndsWithFaxEol(const uint8_t *pb, size_t cb, bool bMsbFirst);
