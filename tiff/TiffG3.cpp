// TiffG3.cpp - the fax TIFF inspection.
//
// The reading is exact to the byte, and files in use depend on its quirks,
// so each of them is kept on purpose:
//  - every number is read little-endian; the byte-order mark is never
//    looked at, and a big-endian file fails on its version, 0x2A00;
//  - each field is read on its own, and a field that runs past the end of
//    the file keeps the bytes it did not get.  So entries past the end of
//    the file read as tag 0 (zeroed before each entry) and pass, and a file
//    that ends right after its last entry keeps the IFD's offset in the
//    next-IFD field and is refused;
//  - the entry loop ends at the last entry, a failed read or a rejected
//    entry; the result then comes from the mask alone, and the four bytes
//    read after the loop, wherever it stopped, must be 0.
// The fields come out of a window on the file (FileWindow.h), of 16 KiB or
// of the whole file, so the header and a whole directory cost a read or
// two rather than four reads per entry, and a small fax file, whose IFD
// usually follows its strip, one.
//
// Local functions: ReadField, GetLittleEndian.
#include "tiff/TiffG3.h"

#include <array>
#include <cstring>

#include "platform/FileWindow.h"
#include "tiff/TiffFormat.h"

namespace {

enum VALUE_RULE : uint8_t {
    VALUE_ANY,        // any value
    VALUE_ONE_OF,     // one of the row's two values (the same twice for one)
    VALUE_NEWSUBFILE, // 0, or any value with bit 1 (the value 2) set
};

struct TIFF_TAG_RULE {
    uint16_t wTag;
    uint8_t bTypes; // bit t set: field type t is allowed
    uint32_t dwCount;
    VALUE_RULE rule;
    uint32_t adwValues[2];
    uint16_t wBit; // the tag's bit in the required-tag mask, or 0
};

constexpr uint8_t TYPE(uint16_t wType)
{
    return static_cast<uint8_t>(1u << wType);
}

constexpr uint8_t SHORT = TYPE(TIFF_TYPE_SHORT);
constexpr uint8_t LONG = TYPE(TIFF_TYPE_LONG);
constexpr uint8_t RATIONAL = TYPE(TIFF_TYPE_RATIONAL);

// The value field is compared whole: a SHORT's value stands in its low 16
// bits, so the two bytes after it must be 0 where a value is named.
constexpr std::array<TIFF_TAG_RULE, 18> TAG_RULES = {{
    {TIFF_TAG_NEW_SUBFILE_TYPE, LONG, 1, VALUE_NEWSUBFILE, {0, 0}, 0},
    {TIFF_TAG_IMAGE_WIDTH, SHORT | LONG, 1, VALUE_ANY, {0, 0}, 0x0001},
    {TIFF_TAG_IMAGE_LENGTH, SHORT | LONG, 1, VALUE_ANY, {0, 0}, 0x0002},
    {TIFF_TAG_BITS_PER_SAMPLE, SHORT, 1, VALUE_ONE_OF, {1, 1}, 0},
    {TIFF_TAG_COMPRESSION, SHORT, 1, VALUE_ONE_OF, {3, 3}, 0x0004}, // CCITT T.4
    {TIFF_TAG_PHOTOMETRIC, SHORT, 1, VALUE_ONE_OF, {0, 0}, 0x0008}, // white is 0
    {TIFF_TAG_FILL_ORDER, SHORT, 1, VALUE_ONE_OF, {1, 2}, 0},
    {TIFF_TAG_STRIP_OFFSETS, SHORT | LONG, 1, VALUE_ANY, {0, 0}, 0x0010}, // one strip
    {TIFF_TAG_ORIENTATION, SHORT, 1, VALUE_ONE_OF, {1, 1}, 0},
    {TIFF_TAG_SAMPLES_PER_PIXEL, SHORT, 1, VALUE_ONE_OF, {1, 1}, 0},
    {TIFF_TAG_ROWS_PER_STRIP, SHORT | LONG, 1, VALUE_ANY, {0, 0}, 0x0020},
    {TIFF_TAG_STRIP_BYTE_COUNTS, SHORT | LONG, 1, VALUE_ANY, {0, 0}, 0x0040}, // one strip
    {TIFF_TAG_X_RESOLUTION, RATIONAL, 1, VALUE_ANY, {0, 0}, 0x0080},
    {TIFF_TAG_Y_RESOLUTION, RATIONAL, 1, VALUE_ANY, {0, 0}, 0x0100},
    {TIFF_TAG_PLANAR_CONFIG, SHORT, 1, VALUE_ONE_OF, {1, 1}, 0},
    {TIFF_TAG_T4_OPTIONS, LONG, 1, VALUE_ONE_OF, {0, 4}, 0},      // 1-D, fill bits or not
    {TIFF_TAG_RESOLUTION_UNIT, SHORT, 1, VALUE_ONE_OF, {2, 2}, 0}, // inch
    {TIFF_TAG_PAGE_NUMBER, SHORT, 2, VALUE_ONE_OF, {0, 0}, 0},     // both numbers 0
}};

// The highest offset a directory may begin at (see ScanTiffG3).
constexpr uint32_t MAX_IFD_OFFSET = 0x7FFFFFFE;

constexpr uint16_t ALL_BITS = [] {
    uint16_t wBits = TIFF_MASK_START;
    for (const TIFF_TAG_RULE &row : TAG_RULES)
        wBits |= row.wBit;
    return wBits;
}();
static_assert(ALL_BITS == TIFF_MASK_COMPLETE, "the nine required tags complete the mask");

// Reads one field at the window's position.  Bytes the file does not
// deliver keep what the field held, as with one short read.
template <size_t N>
int ReadField(FILE_WINDOW *pWindow, std::array<uint8_t, N> *pField)
{
    std::array<uint8_t, N> abRead{};
    uint32_t cbGot = 0;
    if (!ReadFileWindow(pWindow, abRead.data(), static_cast<uint32_t>(N), &cbGot))
        return 0;
    std::memcpy(pField->data(), abRead.data(), cbGot);
    return 1;
}

template <size_t N>
uint32_t GetLittleEndian(const std::array<uint8_t, N> &abField)
{
    uint32_t dwValue = 0;
    for (size_t i = N; i-- > 0;)
        dwValue = dwValue << 8 | abField[i];
    return dwValue;
}

} // namespace

int CheckTiffTag(uint16_t wTag, uint16_t wType, uint32_t dwCount, uint32_t dwValue,
                 uint16_t *pwTagMask)
{
    for (const TIFF_TAG_RULE &row : TAG_RULES) {
        if (row.wTag != wTag)
            continue;
        if (wType >= 8 || (row.bTypes & TYPE(wType)) == 0 || dwCount != row.dwCount)
            return 0;
        switch (row.rule) {
        case VALUE_ANY:
            break;
        case VALUE_ONE_OF:
            if (dwValue != row.adwValues[0] && dwValue != row.adwValues[1])
                return 0;
            break;
        case VALUE_NEWSUBFILE:
            if (dwValue != 0 && (dwValue & 2) == 0)
                return 0;
            break;
        }
        *pwTagMask = static_cast<uint16_t>(*pwTagMask | row.wBit);
        return 1;
    }
    return 1; // a tag outside the table passes, whatever it holds
}

void StoreTiffTag(uint16_t wTag, uint32_t dwValue, TIFFG3_INFO *pTiffInfo)
{
    if (wTag == TIFF_TAG_FILL_ORDER)
        pTiffInfo->bMsbFirst = dwValue == 1 ? 1 : 0;
    else if (wTag == TIFF_TAG_STRIP_OFFSETS)
        pTiffInfo->dwStripOffset = dwValue;
    else if (wTag == TIFF_TAG_STRIP_BYTE_COUNTS)
        pTiffInfo->dwStripByteCount = dwValue;
}

int ScanTiffG3(HANDLE hImageFile, TIFFG3_INFO *pTiffInfo)
{
    std::array<uint8_t, TIFF_WINDOW_SIZE> abBuffer;
    FILE_WINDOW window;
    InitFileWindow(&window, hImageFile, abBuffer.data(), TIFF_WINDOW_SIZE);
    return ScanTiffG3Window(&window, pTiffInfo);
}

int ScanTiffG3Window(FILE_WINDOW *pWindow, TIFFG3_INFO *pTiffInfo)
{
    std::array<uint8_t, 2> abVersion{}, abEntryCount{};
    std::array<uint8_t, 4> abIfdOffset{};

    // Without a FillOrder entry the strip goes in unchanged.
    pTiffInfo->dwStripOffset = 0;
    pTiffInfo->dwStripByteCount = 0;
    pTiffInfo->bMsbFirst = 1;

    FILE_WINDOW &reader = *pWindow;
    if (!SeekFileWindow(&reader, 0))
        return 0;

    // The byte-order mark is read into the version field and replaced by
    // the version.
    if (!ReadField(&reader, &abVersion) || !ReadField(&reader, &abVersion))
        return 0;
    if (GetLittleEndian(abVersion) != 42)
        return 0;

    if (!ReadField(&reader, &abIfdOffset))
        return 0;
    // The directory's entry count must lie within what a seek reaches, its
    // two bytes at or below byte 0x7FFFFFFF: so the directory itself may
    // begin at 0x7FFFFFFE at most, and 0x7FFFFFFF, a position a seek does
    // reach, is refused all the same.
    uint32_t dwIfdOffset = GetLittleEndian(abIfdOffset);
    if (dwIfdOffset > MAX_IFD_OFFSET || !SeekFileWindow(&reader, dwIfdOffset))
        return 0;

    if (!ReadField(&reader, &abEntryCount))
        return 0;
    uint32_t cEntries = GetLittleEndian(abEntryCount);
    if (cEntries == 0)
        return 0;

    uint16_t wTagMask = TIFF_MASK_START;
    for (uint32_t i = 0; i < cEntries; i++) {
        std::array<uint8_t, 2> abTag{}, abType{};
        std::array<uint8_t, 4> abCount{}, abValue{};
        if (!ReadField(&reader, &abTag) || !ReadField(&reader, &abType) ||
            !ReadField(&reader, &abCount) || !ReadField(&reader, &abValue))
            break;

        uint16_t wTag = static_cast<uint16_t>(GetLittleEndian(abTag));
        uint16_t wType = static_cast<uint16_t>(GetLittleEndian(abType));
        uint32_t dwValue = GetLittleEndian(abValue);
        if (!CheckTiffTag(wTag, wType, GetLittleEndian(abCount), dwValue, &wTagMask))
            break;
        StoreTiffTag(wTag, dwValue, pTiffInfo);
    }
    int nResult = wTagMask == TIFF_MASK_COMPLETE ? 1 : 0;

    // After a complete loop these are the next IFD's offset.
    if (!ReadField(&reader, &abIfdOffset) || GetLittleEndian(abIfdOffset) != 0)
        return 0;
    return nResult;
}
