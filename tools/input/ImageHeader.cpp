// ImageHeader.cpp - the density arithmetic the JPEG and TIFF readers share.
#include "tools/input/ImageHeader.h"

uint32_t GetDensityPerInch(uint64_t qwNumerator, uint64_t qwDenominator, DENSITY_UNIT unit)
{
    // Both units keep the numbers below 2^42, so the sums cannot overflow.
    if (qwDenominator == 0 || qwNumerator > UINT32_MAX || qwDenominator > UINT32_MAX)
        return 0;
    uint64_t qwDensity = 0;
    switch (unit) {
    case DENSITY_NONE:
        return 0;
    case DENSITY_INCH:
        qwDensity = (2 * qwNumerator + qwDenominator) / (2 * qwDenominator);
        break;
    case DENSITY_CM: // 2.54 cm to the inch
        qwDensity = (508 * qwNumerator + 100 * qwDenominator) / (200 * qwDenominator);
        break;
    }
    return qwDensity > UINT32_MAX ? 0 : static_cast<uint32_t>(qwDensity);
}

void CompleteDensity(IMAGE_HEADER *pHeader)
{
    if (pHeader->dwXDensity == 0)
        pHeader->dwXDensity = pHeader->dwYDensity;
    if (pHeader->dwYDensity == 0)
        pHeader->dwYDensity = pHeader->dwXDensity;
}
