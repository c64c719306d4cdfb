// FaxRow.h - one row of a black-and-white image as run lengths, the form in
// which the fax codec decodes and encodes it.
//
// A row is a list of alternating white and black runs, starting with white:
// the first run may be 0 (the row starts black), every other run is at least
// 1, and the runs add up to the row's width.  Each row has exactly one such
// list, so two decodings of the same image give equal rows.  "White" is the
// pixel value 0 of a TIFF page whose PhotometricInterpretation is 0; a page
// with PhotometricInterpretation 1 has its rows inverted (InvertFaxRow) to
// look the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct FAX_ROW {
    std::vector<uint32_t> adwRuns;
};

// Swaps white and black: a leading white run of 0 goes, or one is added.
void InvertFaxRow(FAX_ROW *pRow);

// Sets *pRow from dwWidth pixels packed eight to a byte, most significant
// bit first, 1 for black (bits past dwWidth in the last byte are ignored).
void SetFaxRowFromBits(const uint8_t *pbBits, uint32_t dwWidth, FAX_ROW *pRow);

// Packs the row into (width + 7) / 8 bytes at pbBits, most significant bit
// first, 1 for black, the bits after the last pixel 0.
void GetFaxRowBits(const FAX_ROW &row, uint8_t *pbBits);

// Sets *pRow from a list of changing elements: ascending pixel positions
// below dwWidth where the colour changes, the first from white to black.
void SetFaxRowFromChanges(const uint32_t *pdwChanges, size_t cChanges, uint32_t dwWidth,
                          FAX_ROW *pRow);

// The sum of the row's runs.
uint64_t GetFaxRowWidth(const FAX_ROW &row);
