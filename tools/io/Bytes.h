// Bytes.h - bounds-checked reading of numbers from a byte buffer, for the
// host's header readers.  Every reader first asks HasBytes, so a reader
// never looks outside the buffer it was given, whatever the file holds.
#pragma once

#include <cstddef>
#include <cstdint>

// cbWant bytes starting at ibAt lie inside a buffer of cbData bytes; the
// test cannot overflow, whatever the offsets.
inline bool HasBytes(size_t cbData, uint64_t ibAt, uint64_t cbWant)
{
    return ibAt <= cbData && cbWant <= cbData - ibAt;
}

inline uint16_t GetBigEndian16(const uint8_t *pb)
{
    return static_cast<uint16_t>(pb[0] << 8 | pb[1]);
}

inline uint32_t GetBigEndian32(const uint8_t *pb)
{
    return static_cast<uint32_t>(pb[0]) << 24 | static_cast<uint32_t>(pb[1]) << 16 |
           static_cast<uint32_t>(pb[2]) << 8 | pb[3];
}

inline uint16_t GetLittleEndian16(const uint8_t *pb)
{
    return static_cast<uint16_t>(pb[1] << 8 | pb[0]);
}

inline uint32_t GetLittleEndian32(const uint8_t *pb)
{
    return static_cast<uint32_t>(pb[3]) << 24 | static_cast<uint32_t>(pb[2]) << 16 |
           static_cast<uint32_t>(pb[1]) << 8 | pb[0];
}

inline uint16_t Get16(const uint8_t *pb, bool bBigEndian)
{
    return bBigEndian ? GetBigEndian16(pb) : GetLittleEndian16(pb);
}

inline uint32_t Get32(const uint8_t *pb, bool bBigEndian)
{
    return bBigEndian ? GetBigEndian32(pb) : GetLittleEndian32(pb);
}
