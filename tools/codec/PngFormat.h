// PngFormat.h - numbers of the PNG format that its readers and writer
// share: colour types, their channels, the bit depths they allow, and what a
// chunk's type may be.
#pragma once

#include <cstdint>

constexpr uint8_t PNG_GREY = 0;
constexpr uint8_t PNG_RGB = 2;
constexpr uint8_t PNG_PALETTE = 3;
constexpr uint8_t PNG_GREY_ALPHA = 4;
constexpr uint8_t PNG_RGB_ALPHA = 6;

// The channels of a colour type; 0 for a type PNG does not have.
constexpr uint32_t GetPngChannels(uint8_t bColourType)
{
    return bColourType == PNG_GREY || bColourType == PNG_PALETTE ? 1
           : bColourType == PNG_GREY_ALPHA                       ? 2
           : bColourType == PNG_RGB                              ? 3
           : bColourType == PNG_RGB_ALPHA                        ? 4
                                                                 : 0;
}

// The bit depth goes with the colour type.
constexpr bool IsPngDepth(uint8_t bColourType, uint8_t bBitDepth)
{
    const bool bLow = bBitDepth == 1 || bBitDepth == 2 || bBitDepth == 4;
    switch (bColourType) {
    case PNG_GREY:
        return bLow || bBitDepth == 8 || bBitDepth == 16;
    case PNG_PALETTE:
        return bLow || bBitDepth == 8;
    case PNG_RGB:
    case PNG_GREY_ALPHA:
    case PNG_RGB_ALPHA:
        return bBitDepth == 8 || bBitDepth == 16;
    default:
        return false;
    }
}

// A chunk's type is four ASCII letters.
constexpr bool IsPngChunkType(const uint8_t *pbType)
{
    for (int i = 0; i < 4; i++) {
        const uint8_t b = pbType[i];
        if (!((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')))
            return false;
    }
    return true;
}
