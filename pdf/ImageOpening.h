// ImageOpening.h - the opening text of an image object whose samples a PDF
// filter reads as the file stores them (a PNG page's IDAT data, a TIFF
// page's strips): a text that may be longer than a PDF_TEXT holds, the
// colour spaces of grey and palette images, and the zlib header that
// FlateDecode reads.
#pragma once

#include <array>
#include <cstdint>

#include "pdf/PdfText.h"

// The image object's text up to "stream\r\n"; with a palette of 256
// colours in hexadecimal it is longer than a PDF_TEXT holds.
struct IMAGE_OPENING {
    std::array<char, 2560> achText;
    uint32_t cchText;
};

// Appends cch bytes, or a formatted text, or a fixed one; 0 when the
// opening would overflow (nothing appended then).
int AppendOpening(IMAGE_OPENING *pOpening, const char *pch, uint32_t cch);
int AppendOpeningText(IMAGE_OPENING *pOpening, const PDF_TEXT &text);
int AppendOpeningString(IMAGE_OPENING *pOpening, const char *pszText);

// "[/Indexed /DeviceRGB hival <...>]\r\n" of cEntries (1 to 256) colours,
// three bytes each at pbRgb, in hexadecimal, 16 to a line so that no line
// of the dictionary is long.
int AppendIndexedPalette(IMAGE_OPENING *pOpening, const uint8_t *pbRgb, uint32_t cEntries);

// The /ColorSpace value of grey samples of dwBits bits (1, 2, 4 or 8),
// black 0 (bWhiteIsZero false) or white 0, with its line end; for white 0
// at 2 bits and more the dictionary also needs GREY_DECODE_INVERTED.
const char *GetGrayColorSpace(uint32_t dwBits, bool bWhiteIsZero);
constexpr char GREY_DECODE_INVERTED[] = "  /Decode [1 0]\r\n";

// CMF and FLG of a zlib stream that FlateDecode reads: deflate with a
// window of at most 32 KiB, no preset dictionary, and the check that
// makes the pair a multiple of 31.
bool IsZlibHeader(const uint8_t *pb);
