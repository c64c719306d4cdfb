// PreparedFormat.cpp - the choice between PNG and TIFF for a prepared page.
//
// Local functions: none.
#include "tools/codec/PreparedFormat.h"

// Picks PNG only where the page's samples and their meaning fit it exactly, with TIFF as the
// fallback for the rest, and turns a colour map that passed this test into PNG's palette.
PREPARED_FORMAT ChoosePreparedFormat(uint32_t dwBitsPerSample, uint32_t cSamples, uint32_t dwPhotometric,
                                     const std::vector<uint16_t> &awColorMap)
{
    const bool bLowDepth = dwBitsPerSample == 1 || dwBitsPerSample == 2 || dwBitsPerSample == 4 ||
                           dwBitsPerSample == 8;
    if (cSamples == 1 && dwPhotometric == 1 && bLowDepth)
        return PREPARED_AS_PNG;
    if (cSamples == 3 && dwPhotometric == 2 && dwBitsPerSample == 8)
        return PREPARED_AS_PNG;
    if (cSamples == 1 && dwPhotometric == 3 && bLowDepth && awColorMap.size() == (size_t{3} << dwBitsPerSample)) {
        // A value equals 257 times its high byte just when both its bytes match: 0x8080 passes,
        // 0x8000 does not, and one such value sends the page to TIFF.
        for (uint16_t wValue : awColorMap)
            if (wValue != (wValue >> 8) * 257u)
                return PREPARED_AS_TIFF;
        return PREPARED_AS_PNG;
    }
    return PREPARED_AS_TIFF;
}

std::vector<uint8_t> GetPngPalette(const std::vector<uint16_t> &awColorMap)
{
    const size_t cEntries = awColorMap.size() / 3;
    std::vector<uint8_t> abPalette;
    abPalette.reserve(cEntries * 3);
    // With 256 entries, entry 5 gathers values 5, 261 and 517.
    for (size_t i = 0; i < cEntries; i++)
        for (size_t c = 0; c < 3; c++)
            abPalette.push_back(static_cast<uint8_t>(awColorMap[c * cEntries + i] >> 8));
    return abPalette;
}
