// PageSize.h - a page's size from an image's pixels and resolution, in
// hundredths of a point, as the content stream's matrix and the media box
// print it ("%d.%02d"); and the density arithmetic that turns what an image
// file declares into pixels per inch.
//
// Header-only and free of the library's other headers, so that the library
// and its command-line host compute a page's size the same way.
#pragma once

#include <cstdint>

// The largest size that prints as a signed 32-bit number.
constexpr uint64_t MAX_PAGE_SIZE = 0x7FFFFFFF;

// Kinds 1 and 2: pixels * 100 / resolution, cut to whole hundredths of an
// inch, times 72.  0 when it cannot be printed: a resolution of 0, pixels *
// 100 beyond 32 bits, a size of 0 (less than a hundredth of an inch, which
// readers refuse to show), or a size beyond 2,147,483,647.
inline int GetPageSize(uint32_t dwPixels, uint32_t dwResolution, uint32_t *pdwSize)
{
    if (dwResolution == 0 || dwPixels > 0xFFFFFFFFu / 100)
        return 0;
    uint64_t qwSize = static_cast<uint64_t>(dwPixels * 100 / dwResolution) * 72;
    if (qwSize == 0 || qwSize > MAX_PAGE_SIZE)
        return 0;
    *pdwSize = static_cast<uint32_t>(qwSize);
    return 1;
}

// The kinds that read the file: pixels * 7200 / resolution, rounded to the
// nearest hundredth of a point (half up), so that a reader rendering at
// the page's own resolution draws each pixel as one pixel.  0 for a
// resolution of 0, a page smaller than a hundredth of an inch, as above, or
// a size beyond 2,147,483,647.
inline int GetExactPageSize(uint32_t dwPixels, uint32_t dwResolution, uint32_t *pdwSize)
{
    uint64_t qwPixels = dwPixels, qwResolution = dwResolution;
    if (qwResolution == 0 || qwPixels * 100 < qwResolution)
        return 0;
    uint64_t qwSize = (qwPixels * 14400 + qwResolution) / (qwResolution * 2);
    if (qwSize > MAX_PAGE_SIZE)
        return 0;
    *pdwSize = static_cast<uint32_t>(qwSize);
    return 1;
}

// Units an image file can declare its density in.
enum DENSITY_UNIT : uint32_t {
    DENSITY_NONE,  // a ratio only (JFIF units 0, TIFF ResolutionUnit 1, PNG pHYs unit 0)
    DENSITY_INCH,
    DENSITY_CM,
    DENSITY_METRE, // PNG pHYs unit 1
};

// qwNumerator / qwDenominator pixels per unit as whole pixels per inch,
// rounded half up; 0 when that is no density: no unit, a zero denominator,
// a number beyond 32 bits, or a result of 0 or one beyond 32 bits.
inline uint32_t GetDensityPerInch(uint64_t qwNumerator, uint64_t qwDenominator, DENSITY_UNIT unit)
{
    // Every unit keeps the numbers below 2^46, so the sums cannot overflow.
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
    case DENSITY_METRE: // 0.0254 m to the inch
        qwDensity = (508 * qwNumerator + 10000 * qwDenominator) / (20000 * qwDenominator);
        break;
    }
    return qwDensity > UINT32_MAX ? 0 : static_cast<uint32_t>(qwDensity);
}

// A density declared for one axis only holds for both (square pixels).
inline void CompleteDensity(uint32_t *pdwX, uint32_t *pdwY)
{
    if (*pdwX == 0)
        *pdwX = *pdwY;
    if (*pdwY == 0)
        *pdwY = *pdwX;
}
