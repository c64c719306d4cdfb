// Predictor.h - the row predictors of TIFF and PNG: TIFF's horizontal
// differencing (Predictor 2) and PNG's five filters, undone for reading and
// applied for writing, one row at a time.
//
// TIFF's differencing is taken for 8-bit samples: each sample less the same
// sample of the pixel to its left, modulo 256, the first pixel as it is.
// (16-bit samples, differenced in the file's byte order, are refused
// before they get here.)  PNG's filters work on bytes: a byte's left
// neighbour is the byte cbPixel before it (cbPixel: the bytes of a pixel,
// at least 1), and the row above is all 0 for a pass's first row.
#pragma once

#include <cstddef>
#include <cstdint>

void UndoHorizontalDifferencing(uint8_t *pbRow, size_t cbRow, uint32_t cSamples);
void ApplyHorizontalDifferencing(const uint8_t *pbRow, size_t cbRow, uint32_t cSamples, uint8_t *pbOut);

enum PNG_FILTER : uint8_t {
    PNG_FILTER_NONE,
    PNG_FILTER_SUB,
    PNG_FILTER_UP,
    PNG_FILTER_AVERAGE,
    PNG_FILTER_PAETH,
};
constexpr uint32_t PNG_FILTERS = 5;

// Undoes filter bFilter on pbRow in place, pbAbove the row above as it was
// decoded.  0 when bFilter is no filter of PNG's.
int UnfilterPngRow(uint8_t bFilter, uint8_t *pbRow, const uint8_t *pbAbove, size_t cbRow, uint32_t cbPixel);

// Writes pbRow filtered with filter to pbOut.
void FilterPngRow(PNG_FILTER filter, const uint8_t *pbRow, const uint8_t *pbAbove, size_t cbRow, uint32_t cbPixel,
                  uint8_t *pbOut);

// The filter whose output's bytes, taken as signed numbers, have the
// smallest sum of magnitudes (the usual guess at what deflates best), with
// that output in pbOut.
PNG_FILTER FilterPngRowBest(const uint8_t *pbRow, const uint8_t *pbAbove, size_t cbRow, uint32_t cbPixel,
                            uint8_t *pbOut, uint8_t *pbScratch);
