// PageSize.h - a page's size from an image's pixels and resolution, in
// hundredths of a point, as the content stream's matrix and the media box
// print it ("%d.%02d").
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
