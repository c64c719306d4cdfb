// Predictor.cpp - TIFF's horizontal differencing and PNG's filters.
//
// Local functions: Paeth, FilterCost.
#include "tools/codec/Predictor.h"

#include <cstdlib>
#include <cstring>

namespace {

// PNG's Paeth predictor: of left, above and upper left, the one nearest to
// left + above - upper left, ties in that order.
inline uint8_t Paeth(uint32_t a, uint32_t b, uint32_t c)
{
    // Signed, as the estimate can fall below 0 or pass 255. With a = 100, b = 50, c = 120 it is
    // 30; the distances are 70, 20 and 90, so b is taken.
    int p = static_cast<int>(a + b) - static_cast<int>(c);
    int pa = std::abs(p - static_cast<int>(a));
    int pb = std::abs(p - static_cast<int>(b));
    int pc = std::abs(p - static_cast<int>(c));
    if (pa <= pb && pa <= pc)
        return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Sums the bytes as distances from 0 modulo 256: 3 costs 3, 255 (a difference of -1) costs 1, 128
// costs 128. Small differences of either sign thus count as cheap.
uint64_t FilterCost(const uint8_t *pb, size_t cb)
{
    uint64_t qwCost = 0;
    for (size_t i = 0; i < cb; i++)
        qwCost += pb[i] < 128 ? pb[i] : 256u - pb[i];
    return qwCost;
}

} // namespace

// Works in place from left to right, so the byte added has itself been restored already. With one
// sample a pixel, 10, 5, 255 becomes 10, 15, 14, sums wrapping at 256.
void UndoHorizontalDifferencing(uint8_t *pbRow, size_t cbRow, uint32_t cSamples)
{
    for (size_t i = cSamples; i < cbRow; i++)
        pbRow[i] = static_cast<uint8_t>(pbRow[i] + pbRow[i - cSamples]);
}

// Differences are taken between original bytes, so pbOut must not overlap pbRow. The first pixel
// has no left neighbour and is copied, cut to the row if that is shorter.
void ApplyHorizontalDifferencing(const uint8_t *pbRow, size_t cbRow, uint32_t cSamples, uint8_t *pbOut)
{
    size_t cbFirst = cSamples < cbRow ? cSamples : cbRow;
    std::memcpy(pbOut, pbRow, cbFirst);
    for (size_t i = cSamples; i < cbRow; i++)
        pbOut[i] = static_cast<uint8_t>(pbRow[i] - pbRow[i - cSamples]);
}

// Restores the row in place; pbAbove must already be unfiltered, and zeros for the first row. An
// unknown filter byte gives 0 and leaves the row as it was.
int UnfilterPngRow(uint8_t bFilter, uint8_t *pbRow, const uint8_t *pbAbove, size_t cbRow, uint32_t cbPixel)
{
    // The first pixel's bytes, whose left and upper left neighbours count as 0; the loops from
    // cbPixel on can then look back without leaving the row.
    const size_t cbLead = cbPixel < cbRow ? cbPixel : cbRow;
    switch (bFilter) {
    case PNG_FILTER_NONE:
        return 1;
    case PNG_FILTER_SUB:
        for (size_t i = cbPixel; i < cbRow; i++)
            pbRow[i] = static_cast<uint8_t>(pbRow[i] + pbRow[i - cbPixel]);
        return 1;
    case PNG_FILTER_UP:
        for (size_t i = 0; i < cbRow; i++)
            pbRow[i] = static_cast<uint8_t>(pbRow[i] + pbAbove[i]);
        return 1;
    case PNG_FILTER_AVERAGE:
        for (size_t i = 0; i < cbLead; i++)
            pbRow[i] = static_cast<uint8_t>(pbRow[i] + pbAbove[i] / 2);
        // The sum is an int and keeps its ninth bit: 200 and 101 average to 150, where a byte-wide
        // sum would give 22.
        for (size_t i = cbPixel; i < cbRow; i++)
            pbRow[i] = static_cast<uint8_t>(pbRow[i] + (pbRow[i - cbPixel] + pbAbove[i]) / 2);
        return 1;
    case PNG_FILTER_PAETH:
        // With left and upper left 0, Paeth comes out as the byte above, so it is added directly.
        for (size_t i = 0; i < cbLead; i++)
            pbRow[i] = static_cast<uint8_t>(pbRow[i] + pbAbove[i]);
        for (size_t i = cbPixel; i < cbRow; i++)
            pbRow[i] = static_cast<uint8_t>(pbRow[i] + Paeth(pbRow[i - cbPixel], pbAbove[i], pbAbove[i - cbPixel]));
        return 1;
    default:
        return 0;
    }
}

// The inverse of UnfilterPngRow, byte for byte modulo 256. Neighbours are read from pbRow, not
// from the output, so pbOut must be a separate buffer of cbRow bytes.
void FilterPngRow(PNG_FILTER filter, const uint8_t *pbRow, const uint8_t *pbAbove, size_t cbRow, uint32_t cbPixel,
                  uint8_t *pbOut)
{
    const size_t cbLead = cbPixel < cbRow ? cbPixel : cbRow;
    switch (filter) {
    case PNG_FILTER_NONE:
        std::memcpy(pbOut, pbRow, cbRow);
        return;
    case PNG_FILTER_SUB:
        std::memcpy(pbOut, pbRow, cbLead);
        for (size_t i = cbPixel; i < cbRow; i++)
            pbOut[i] = static_cast<uint8_t>(pbRow[i] - pbRow[i - cbPixel]);
        return;
    case PNG_FILTER_UP:
        for (size_t i = 0; i < cbRow; i++)
            pbOut[i] = static_cast<uint8_t>(pbRow[i] - pbAbove[i]);
        return;
    case PNG_FILTER_AVERAGE:
        for (size_t i = 0; i < cbLead; i++)
            pbOut[i] = static_cast<uint8_t>(pbRow[i] - pbAbove[i] / 2);
        for (size_t i = cbPixel; i < cbRow; i++)
            pbOut[i] = static_cast<uint8_t>(pbRow[i] - (pbRow[i - cbPixel] + pbAbove[i]) / 2);
        return;
    case PNG_FILTER_PAETH:
        for (size_t i = 0; i < cbLead; i++)
            pbOut[i] = static_cast<uint8_t>(pbRow[i] - pbAbove[i]);
        for (size_t i = cbPixel; i < cbRow; i++)
            pbOut[i] = static_cast<uint8_t>(pbRow[i] - Paeth(pbRow[i - cbPixel], pbAbove[i], pbAbove[i - cbPixel]));
        return;
    }
}

// PNG_FILTER_NONE goes into pbOut as the one to beat; the others are tried in pbScratch and copied
// over when cheaper. For 10, 10, 10 below a row of zeros, one byte a pixel, NONE costs 30 and SUB
// (10, 0, 0) costs 10. The result is the filter byte that belongs with pbOut.
PNG_FILTER FilterPngRowBest(const uint8_t *pbRow, const uint8_t *pbAbove, size_t cbRow, uint32_t cbPixel,
                            uint8_t *pbOut, uint8_t *pbScratch)
{
    PNG_FILTER best = PNG_FILTER_NONE;
    FilterPngRow(PNG_FILTER_NONE, pbRow, pbAbove, cbRow, cbPixel, pbOut);
    uint64_t qwBest = FilterCost(pbOut, cbRow);
    for (uint32_t f = PNG_FILTER_SUB; f < PNG_FILTERS; f++) {
        auto filter = static_cast<PNG_FILTER>(f);
        FilterPngRow(filter, pbRow, pbAbove, cbRow, cbPixel, pbScratch);
        uint64_t qwCost = FilterCost(pbScratch, cbRow);
        // Strictly less, so a tie keeps the filter tried earlier: in that example PAETH also costs
        // 10, and SUB stays.
        if (qwCost < qwBest) {
            qwBest = qwCost;
            best = filter;
            std::memcpy(pbOut, pbScratch, cbRow);
        }
    }
    return best;
}
