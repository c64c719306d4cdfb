// ImageOpening.cpp - the opening text of images whose samples a PDF filter
// reads as stored, shared by the PNG and the TIFF pages.
//
// 1-bit grey is declared as the palette of black and white it is, [/Indexed
// /DeviceGray 1 <00FF>] (or <FF00> for white 0, which then needs no
// /Decode): as DeviceGray, pdf.js (4.8 and 5.4) paints the last row of such
// an image short by up to 7 pixels, white.  Deeper grey is DeviceGray, with
// /Decode [1 0] for white 0: the samples stay as they are.
//
// Local functions: none.
#include "pdf/ImageOpening.h"

#include <cstring>

int AppendOpening(IMAGE_OPENING *pOpening, const char *pch, uint32_t cch)
{
    if (cch > pOpening->achText.size() - pOpening->cchText)
        return 0;
    std::memcpy(pOpening->achText.data() + pOpening->cchText, pch, cch);
    pOpening->cchText += cch;
    return 1;
}

int AppendOpeningText(IMAGE_OPENING *pOpening, const PDF_TEXT &text)
{
    return AppendOpening(pOpening, text.szText, text.cchText);
}

int AppendOpeningString(IMAGE_OPENING *pOpening, const char *pszText)
{
    return AppendOpening(pOpening, pszText, static_cast<uint32_t>(std::strlen(pszText)));
}

int AppendIndexedPalette(IMAGE_OPENING *pOpening, const uint8_t *pbRgb, uint32_t cEntries)
{
    static const char s_achHex[] = "0123456789ABCDEF";
    PDF_TEXT head;
    if (cEntries == 0 || cEntries > 256 ||
        !FormatPdfText(&head, "[/Indexed /DeviceRGB %d <", static_cast<int>(cEntries) - 1) ||
        !AppendOpeningText(pOpening, head))
        return 0;
    for (uint32_t i = 0; i < cEntries; i++) {
        char ach[12] = {'\r', '\n', ' ', ' ', ' ', ' '};
        uint32_t cch = i % 16 == 0 ? 6 : 0;
        for (uint32_t j = 0; j < 3; j++) {
            uint8_t b = pbRgb[3 * i + j];
            ach[cch++] = s_achHex[b >> 4];
            ach[cch++] = s_achHex[b & 0xF];
        }
        if (!AppendOpening(pOpening, ach, cch))
            return 0;
    }
    return AppendOpening(pOpening, "\r\n  >]\r\n", 8);
}

const char *GetGrayColorSpace(uint32_t dwBits, bool bWhiteIsZero)
{
    if (dwBits == 1)
        return bWhiteIsZero ? "[/Indexed /DeviceGray 1 <FF00>]\r\n" : "[/Indexed /DeviceGray 1 <00FF>]\r\n";
    return "/DeviceGray\r\n";
}

bool IsZlibHeader(const uint8_t *pb)
{
    return (pb[0] & 0x0F) == 8 && (pb[0] >> 4) <= 7 && (pb[1] & 0x20) == 0 &&
           (static_cast<uint32_t>(pb[0]) << 8 | pb[1]) % 31 == 0;
}
