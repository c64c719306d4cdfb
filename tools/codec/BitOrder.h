// BitOrder.h - reversing the bits of bytes, for strips stored least
// significant bit first (TIFF FillOrder 2): readers reverse every byte of
// such a strip before decoding it, whatever its coding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::array<uint8_t, 256> BIT_REVERSED = [] {
    std::array<uint8_t, 256> table{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t bReversed = 0;
        for (uint32_t b = 0; b < 8; b++)
            bReversed |= ((i >> b) & 1u) << (7 - b);
        table[i] = static_cast<uint8_t>(bReversed);
    }
    return table;
}();

inline void ReverseBits(uint8_t *pb, size_t cb)
{
    for (size_t i = 0; i < cb; i++)
        pb[i] = BIT_REVERSED[pb[i]];
}
