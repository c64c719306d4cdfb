// FaxEncode.h - encoding rows as Group 3 one-dimensional (modified Huffman)
// data, an EOL before every row, most significant bit first (FillOrder 1).
//
// With bFillBits, fill bits (0 bits) go before each EOL so that it ends on a
// byte boundary and every row starts on one, which is what T4Options 4
// declares.  The encoder adds no RTC: a TIFF strip ends with its last row
// (and, with EndFaxRows, the EOL after it).
//
// The coded bytes collect in abOut; the caller takes them from there as it
// likes (and clears it), so memory stays bounded by what it leaves there.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "tools/codec/fax/FaxRow.h"

// An allocator whose new elements are left uninitialised: before each row
// the encoder grows abOut by the most the row can take and cuts it back to
// what it wrote, and zeroing that room every row, only to overwrite it, was
// a cost the coding could see (bench/README.md, "Measurements behind the
// code").
template <typename T>
struct UNINITIALISED_ALLOCATOR : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UNINITIALISED_ALLOCATOR<U>;
    };
    UNINITIALISED_ALLOCATOR() = default;
    template <typename U>
    explicit UNINITIALISED_ALLOCATOR(const UNINITIALISED_ALLOCATOR<U> &/*other*/) noexcept
    {
    }
    template <typename U, typename... ARGS>
    void construct(U *p, ARGS &&...args)
    {
        if constexpr (sizeof...(ARGS) == 0)
            ::new (static_cast<void *>(p)) U;
        else
            ::new (static_cast<void *>(p)) U(std::forward<ARGS>(args)...);
    }
};

struct FAX_ENCODER {
    bool bFillBits;
    uint64_t qwBits; // bits not yet in abOut, the first at bit 63
    uint32_t cBits;
    std::vector<uint8_t, UNINITIALISED_ALLOCATOR<uint8_t>> abOut;
};

void StartFaxEncoder(FAX_ENCODER *pEncoder, bool bFillBits);

// Appends the row's EOL and codes.  The row must be as FaxRow.h describes it
// (a first run of 0 is coded as a white run of 0).
void EncodeFaxRow(FAX_ENCODER *pEncoder, const FAX_ROW &row);

// Appends an EOL after the last row, as T.4 ends every row with one: a
// decoder that looks for the end of a row past it (pdf.js's) then takes
// the last row too.
void EndFaxRows(FAX_ENCODER *pEncoder);

// Pads the last byte with 0 bits and moves it to abOut.
void FinishFaxEncoder(FAX_ENCODER *pEncoder);
