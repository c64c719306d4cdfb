// FaxCodes.h - the code words of fax coding: the modified Huffman run-length
// codes of one-dimensional rows and the mode codes of two-dimensional rows,
// as constexpr tables, and the lookup tables the decoders index with the
// next bits of the data, built from them at compile time.
//
// A code is written most significant bit first: wCode holds it in its low
// cBits bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct FAX_CODE {
    uint16_t wCode;
    uint8_t cBits;
};

enum FAX_COLOUR : uint32_t {
    FAX_WHITE = 0,
    FAX_BLACK = 1,
};

// Terminating codes: runs of 0 to 63 pixels, indexed by the run.
constexpr std::array<std::array<FAX_CODE, 64>, 2> FAX_TERMINATING = {{
    {{
        {0x35, 8}, {0x07, 6}, {0x07, 4}, {0x08, 4}, {0x0B, 4}, {0x0C, 4}, {0x0E, 4}, {0x0F, 4},
        {0x13, 5}, {0x14, 5}, {0x07, 5}, {0x08, 5}, {0x08, 6}, {0x03, 6}, {0x34, 6}, {0x35, 6},
        {0x2A, 6}, {0x2B, 6}, {0x27, 7}, {0x0C, 7}, {0x08, 7}, {0x17, 7}, {0x03, 7}, {0x04, 7},
        {0x28, 7}, {0x2B, 7}, {0x13, 7}, {0x24, 7}, {0x18, 7}, {0x02, 8}, {0x03, 8}, {0x1A, 8},
        {0x1B, 8}, {0x12, 8}, {0x13, 8}, {0x14, 8}, {0x15, 8}, {0x16, 8}, {0x17, 8}, {0x28, 8},
        {0x29, 8}, {0x2A, 8}, {0x2B, 8}, {0x2C, 8}, {0x2D, 8}, {0x04, 8}, {0x05, 8}, {0x0A, 8},
        {0x0B, 8}, {0x52, 8}, {0x53, 8}, {0x54, 8}, {0x55, 8}, {0x24, 8}, {0x25, 8}, {0x58, 8},
        {0x59, 8}, {0x5A, 8}, {0x5B, 8}, {0x4A, 8}, {0x4B, 8}, {0x32, 8}, {0x33, 8}, {0x34, 8},
    }},
    {{
        {0x37, 10}, {0x02, 3},  {0x03, 2},  {0x02, 2},  {0x03, 3},  {0x03, 4},  {0x02, 4},  {0x03, 5},
        {0x05, 6},  {0x04, 6},  {0x04, 7},  {0x05, 7},  {0x07, 7},  {0x04, 8},  {0x07, 8},  {0x18, 9},
        {0x17, 10}, {0x18, 10}, {0x08, 10}, {0x67, 11}, {0x68, 11}, {0x6C, 11}, {0x37, 11}, {0x28, 11},
        {0x17, 11}, {0x18, 11}, {0xCA, 12}, {0xCB, 12}, {0xCC, 12}, {0xCD, 12}, {0x68, 12}, {0x69, 12},
        {0x6A, 12}, {0x6B, 12}, {0xD2, 12}, {0xD3, 12}, {0xD4, 12}, {0xD5, 12}, {0xD6, 12}, {0xD7, 12},
        {0x6C, 12}, {0x6D, 12}, {0xDA, 12}, {0xDB, 12}, {0x54, 12}, {0x55, 12}, {0x56, 12}, {0x57, 12},
        {0x64, 12}, {0x65, 12}, {0x52, 12}, {0x53, 12}, {0x24, 12}, {0x37, 12}, {0x38, 12}, {0x27, 12},
        {0x28, 12}, {0x58, 12}, {0x59, 12}, {0x2B, 12}, {0x2C, 12}, {0x5A, 12}, {0x66, 12}, {0x67, 12},
    }},
}};

// Make-up codes: runs of 64 to 2,560 pixels in steps of 64, indexed by
// run / 64 - 1.  From 1,792 on the codes are the same for both colours.
constexpr std::array<std::array<FAX_CODE, 40>, 2> FAX_MAKEUP = {{
    {{
        {0x1B, 5},  {0x12, 5},  {0x17, 6},  {0x37, 7},  {0x36, 8},  {0x37, 8},  {0x64, 8},  {0x65, 8},
        {0x68, 8},  {0x67, 8},  {0xCC, 9},  {0xCD, 9},  {0xD2, 9},  {0xD3, 9},  {0xD4, 9},  {0xD5, 9},
        {0xD6, 9},  {0xD7, 9},  {0xD8, 9},  {0xD9, 9},  {0xDA, 9},  {0xDB, 9},  {0x98, 9},  {0x99, 9},
        {0x9A, 9},  {0x18, 6},  {0x9B, 9},  {0x08, 11}, {0x0C, 11}, {0x0D, 11}, {0x12, 12}, {0x13, 12},
        {0x14, 12}, {0x15, 12}, {0x16, 12}, {0x17, 12}, {0x1C, 12}, {0x1D, 12}, {0x1E, 12}, {0x1F, 12},
    }},
    {{
        {0x0F, 10}, {0xC8, 12}, {0xC9, 12}, {0x5B, 12}, {0x33, 12}, {0x34, 12}, {0x35, 12}, {0x6C, 13},
        {0x6D, 13}, {0x4A, 13}, {0x4B, 13}, {0x4C, 13}, {0x4D, 13}, {0x72, 13}, {0x73, 13}, {0x74, 13},
        {0x75, 13}, {0x76, 13}, {0x77, 13}, {0x52, 13}, {0x53, 13}, {0x54, 13}, {0x55, 13}, {0x5A, 13},
        {0x5B, 13}, {0x64, 13}, {0x65, 13}, {0x08, 11}, {0x0C, 11}, {0x0D, 11}, {0x12, 12}, {0x13, 12},
        {0x14, 12}, {0x15, 12}, {0x16, 12}, {0x17, 12}, {0x1C, 12}, {0x1D, 12}, {0x1E, 12}, {0x1F, 12},
    }},
}};

constexpr uint32_t FAX_MAX_MAKEUP = 2560;

// The end-of-line code: eleven 0 bits and a 1.  Fill bits before it are
// more 0 bits, so any run of eleven or more 0 bits ending in a 1 is an EOL.
constexpr FAX_CODE FAX_EOL = {0x001, 12};
constexpr uint32_t FAX_EOL_ZEROS = 11;

// The modes of two-dimensional coding.
enum FAX_MODE : uint8_t {
    FAX_MODE_INVALID,
    FAX_MODE_PASS,
    FAX_MODE_HORIZONTAL,
    FAX_MODE_V0,  // a1 right under b1
    FAX_MODE_VR1, // a1 one to three pixels right of b1
    FAX_MODE_VR2,
    FAX_MODE_VR3,
    FAX_MODE_VL1, // a1 one to three pixels left of b1
    FAX_MODE_VL2,
    FAX_MODE_VL3,
    FAX_MODE_EXTENSION, // 0000001xxx: uncompressed mode and the like
    FAX_MODE_ZEROS,     // seven 0 bits: an EOL, or damage
};

struct FAX_MODE_CODE {
    FAX_MODE mode;
    FAX_CODE code;
};

constexpr std::array<FAX_MODE_CODE, 10> FAX_MODE_CODES = {{
    {FAX_MODE_PASS, {0x1, 4}},
    {FAX_MODE_HORIZONTAL, {0x1, 3}},
    {FAX_MODE_V0, {0x1, 1}},
    {FAX_MODE_VR1, {0x3, 3}},
    {FAX_MODE_VR2, {0x3, 6}},
    {FAX_MODE_VR3, {0x3, 7}},
    {FAX_MODE_VL1, {0x2, 3}},
    {FAX_MODE_VL2, {0x2, 6}},
    {FAX_MODE_VL3, {0x2, 7}},
    {FAX_MODE_EXTENSION, {0x1, 7}},
}};

// --- lookup tables -------------------------------------------------------
//
// A run-length table is indexed by the next FAX_WHITE_BITS (white) or
// FAX_BLACK_BITS (black) bits of the data, the longest code of the colour,
// and gives the code that starts there.  Codes of eleven 0 bits and more are
// not in it: their entry says FAX_ENTRY_ZEROS, and the decoder looks for an
// EOL there.

enum FAX_ENTRY_KIND : uint8_t {
    FAX_ENTRY_INVALID,     // no code starts with these bits
    FAX_ENTRY_TERMINATING, // the run ends here
    FAX_ENTRY_MAKEUP,      // the run goes on with another code
    FAX_ENTRY_ZEROS,       // at least eleven 0 bits: an EOL, fill, or the end of the data
};

struct FAX_ENTRY {
    uint16_t wRun;
    uint8_t cBits;
    FAX_ENTRY_KIND kind;
};

constexpr uint32_t FAX_WHITE_BITS = 12;
constexpr uint32_t FAX_BLACK_BITS = 13;

template <uint32_t C_BITS>
constexpr std::array<FAX_ENTRY, (1u << C_BITS)> BuildRunTable(FAX_COLOUR colour)
{
    std::array<FAX_ENTRY, (1u << C_BITS)> table{};
    auto put = [&table](FAX_CODE code, uint16_t wRun, FAX_ENTRY_KIND kind) {
        uint32_t cFree = C_BITS - code.cBits;
        uint32_t iFirst = static_cast<uint32_t>(code.wCode) << cFree;
        for (uint32_t i = 0; i < (1u << cFree); i++)
            table[iFirst + i] = FAX_ENTRY{wRun, code.cBits, kind};
    };
    for (uint16_t wRun = 0; wRun < 64; wRun++)
        put(FAX_TERMINATING[colour][wRun], wRun, FAX_ENTRY_TERMINATING);
    for (uint16_t i = 0; i < 40; i++)
        put(FAX_MAKEUP[colour][i], static_cast<uint16_t>(64 * (i + 1)), FAX_ENTRY_MAKEUP);
    // Eleven leading 0 bits: the first 2^(C_BITS - 11) entries.
    for (uint32_t i = 0; i < (1u << (C_BITS - FAX_EOL_ZEROS)); i++)
        table[i] = FAX_ENTRY{0, 0, FAX_ENTRY_ZEROS};
    return table;
}

constexpr std::array<FAX_ENTRY, (1u << FAX_WHITE_BITS)> FAX_WHITE_TABLE =
    BuildRunTable<FAX_WHITE_BITS>(FAX_WHITE);
constexpr std::array<FAX_ENTRY, (1u << FAX_BLACK_BITS)> FAX_BLACK_TABLE =
    BuildRunTable<FAX_BLACK_BITS>(FAX_BLACK);

// The mode table is indexed by the next 7 bits, the longest mode code.
constexpr uint32_t FAX_MODE_BITS = 7;

// A vertical mode's entry holds how far a1 lies right of b1 (left when
// negative), so the decoder needs no case for each.
struct FAX_MODE_ENTRY {
    FAX_MODE mode;
    uint8_t cBits;
    bool bVertical;
    int8_t nDelta;
};

constexpr int8_t GetVerticalDelta(FAX_MODE mode)
{
    switch (mode) {
    case FAX_MODE_VR1: return 1;
    case FAX_MODE_VR2: return 2;
    case FAX_MODE_VR3: return 3;
    case FAX_MODE_VL1: return -1;
    case FAX_MODE_VL2: return -2;
    case FAX_MODE_VL3: return -3;
    default: return 0;
    }
}

constexpr std::array<FAX_MODE_ENTRY, (1u << FAX_MODE_BITS)> BuildModeTable()
{
    std::array<FAX_MODE_ENTRY, (1u << FAX_MODE_BITS)> table{};
    for (const FAX_MODE_CODE &row : FAX_MODE_CODES) {
        uint32_t cFree = FAX_MODE_BITS - row.code.cBits;
        uint32_t iFirst = static_cast<uint32_t>(row.code.wCode) << cFree;
        bool bVertical = row.mode >= FAX_MODE_V0 && row.mode <= FAX_MODE_VL3;
        for (uint32_t i = 0; i < (1u << cFree); i++)
            table[iFirst + i] = FAX_MODE_ENTRY{row.mode, row.code.cBits, bVertical, GetVerticalDelta(row.mode)};
    }
    table[0] = FAX_MODE_ENTRY{FAX_MODE_ZEROS, 0, false, 0};
    return table;
}

constexpr std::array<FAX_MODE_ENTRY, (1u << FAX_MODE_BITS)> FAX_MODE_TABLE = BuildModeTable();

// --- checks of the tables ------------------------------------------------

// No code of a colour is the beginning of another, EOL included: with the
// lookup tables above, a clash would silently shadow a code.
template <size_t N>
constexpr bool IsPrefixFree(const std::array<FAX_CODE, N> &codes)
{
    for (size_t i = 0; i < N; i++)
        for (size_t j = 0; j < N; j++) {
            if (i == j || codes[i].cBits > codes[j].cBits)
                continue;
            uint32_t wHead = static_cast<uint32_t>(codes[j].wCode) >> (codes[j].cBits - codes[i].cBits);
            if (wHead == codes[i].wCode)
                return false;
        }
    return true;
}

constexpr std::array<FAX_CODE, 105> AllRunCodes(FAX_COLOUR colour)
{
    std::array<FAX_CODE, 105> codes{};
    for (size_t i = 0; i < 64; i++)
        codes[i] = FAX_TERMINATING[colour][i];
    for (size_t i = 0; i < 40; i++)
        codes[64 + i] = FAX_MAKEUP[colour][i];
    codes[104] = FAX_EOL;
    return codes;
}

constexpr std::array<FAX_CODE, 11> AllModeCodes()
{
    std::array<FAX_CODE, 11> codes{};
    for (size_t i = 0; i < FAX_MODE_CODES.size(); i++)
        codes[i] = FAX_MODE_CODES[i].code;
    codes[10] = FAX_EOL;
    return codes;
}

static_assert(IsPrefixFree(AllRunCodes(FAX_WHITE)), "the white codes are prefix-free");
static_assert(IsPrefixFree(AllRunCodes(FAX_BLACK)), "the black codes are prefix-free");
static_assert(IsPrefixFree(AllModeCodes()), "the mode codes are prefix-free");
