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
// The fields come out of a 16 KiB window on the file, so the header and a
// whole directory cost a read or two rather than four reads per entry; once
// a refill has come back short the file is known to end there, and fields
// beyond it get nothing without asking the system again.
//
// Local functions: SeekReader, ReadField, GetLittleEndian.
#include "tiff/TiffG3.h"

#include <array>
#include <cstring>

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

constexpr uint8_t SHORT = TYPE(TIFF_SHORT);
constexpr uint8_t LONG = TYPE(TIFF_LONG);
constexpr uint8_t RATIONAL = TYPE(TIFF_RATIONAL);

// The value field is compared whole: a SHORT's value stands in its low 16
// bits, so the two bytes after it must be 0 where a value is named.
constexpr std::array<TIFF_TAG_RULE, 18> TAG_RULES = {{
    {254, LONG, 1, VALUE_NEWSUBFILE, {0, 0}, 0},     // NewSubfileType
    {256, SHORT | LONG, 1, VALUE_ANY, {0, 0}, 0x0001}, // ImageWidth
    {257, SHORT | LONG, 1, VALUE_ANY, {0, 0}, 0x0002}, // ImageLength
    {258, SHORT, 1, VALUE_ONE_OF, {1, 1}, 0},          // BitsPerSample
    {259, SHORT, 1, VALUE_ONE_OF, {3, 3}, 0x0004},     // Compression: CCITT T.4
    {262, SHORT, 1, VALUE_ONE_OF, {0, 0}, 0x0008},     // PhotometricInterpretation: white is 0
    {266, SHORT, 1, VALUE_ONE_OF, {1, 2}, 0},          // FillOrder
    {273, SHORT | LONG, 1, VALUE_ANY, {0, 0}, 0x0010}, // StripOffsets: one strip
    {274, SHORT, 1, VALUE_ONE_OF, {1, 1}, 0},          // Orientation
    {277, SHORT, 1, VALUE_ONE_OF, {1, 1}, 0},          // SamplesPerPixel
    {278, SHORT | LONG, 1, VALUE_ANY, {0, 0}, 0x0020}, // RowsPerStrip
    {279, SHORT | LONG, 1, VALUE_ANY, {0, 0}, 0x0040}, // StripByteCounts: one strip
    {282, RATIONAL, 1, VALUE_ANY, {0, 0}, 0x0080},     // XResolution
    {283, RATIONAL, 1, VALUE_ANY, {0, 0}, 0x0100},     // YResolution
    {284, SHORT, 1, VALUE_ONE_OF, {1, 1}, 0},          // PlanarConfiguration
    {292, LONG, 1, VALUE_ONE_OF, {0, 4}, 0},           // T4Options: 1-D, fill bits or not
    {296, SHORT, 1, VALUE_ONE_OF, {2, 2}, 0},          // ResolutionUnit: inch
    {297, SHORT, 2, VALUE_ONE_OF, {0, 0}, 0},          // PageNumber: both numbers 0
}};

constexpr uint16_t ALL_BITS = [] {
    uint16_t wBits = TIFF_MASK_START;
    for (const TIFF_TAG_RULE &row : TAG_RULES)
        wBits |= row.wBit;
    return wBits;
}();
static_assert(ALL_BITS == TIFF_MASK_COMPLETE, "the nine required tags complete the mask");

enum STORE_FIELD : uint8_t {
    STORE_MSB_FIRST,         // bMsbFirst = (value == 1)
    STORE_STRIP_OFFSET,      // dwStripOffset = value
    STORE_STRIP_BYTE_COUNT,  // dwStripByteCount = value
};

struct TIFF_STORE_RULE {
    uint16_t wTag;
    STORE_FIELD field;
};

constexpr std::array<TIFF_STORE_RULE, 3> STORE_RULES = {{
    {266, STORE_MSB_FIRST},
    {273, STORE_STRIP_OFFSET},
    {279, STORE_STRIP_BYTE_COUNT},
}};

// The file seen through one 16 KiB window, so that the header and a whole
// IFD come in a read or two instead of one read per field, and a small fax
// file, whose IFD usually follows its strip, in one.
struct TIFF_READER {
    HANDLE hFile;
    uint32_t dwBufferPos; // file offset of abBuffer[0]
    uint32_t cbBuffer;    // bytes held
    uint32_t iNext;       // next byte to hand out
    bool bEnd;            // the last refill came back short: the file ends there
    uint8_t abBuffer[16384];
};

// Moves to dwOffset from the start of the file: within the window when it
// holds that byte (or ends right before it), else with a seek.
int SeekReader(TIFF_READER *pReader, uint32_t dwOffset)
{
    if (pReader->cbBuffer > 0 && dwOffset >= pReader->dwBufferPos &&
        dwOffset - pReader->dwBufferPos <= pReader->cbBuffer) {
        pReader->iNext = dwOffset - pReader->dwBufferPos;
        return 1;
    }
    pReader->dwBufferPos = dwOffset;
    pReader->cbBuffer = pReader->iNext = 0;
    pReader->bEnd = false;
    return FileSeek(pReader->hFile, dwOffset);
}

// Reads one field at the reader's position.  Bytes the file does not
// deliver keep what the field held, as with one short read.
template <size_t N>
int ReadField(TIFF_READER *pReader, std::array<uint8_t, N> *pField)
{
    std::array<uint8_t, N> abRead{};
    uint32_t cbGot = 0;
    while (cbGot < N) {
        if (pReader->iNext == pReader->cbBuffer) {
            if (pReader->bEnd)
                break;
            uint32_t cbRead = 0;
            pReader->dwBufferPos += pReader->cbBuffer;
            pReader->cbBuffer = pReader->iNext = 0;
            if (!FileRead(pReader->hFile, pReader->abBuffer, sizeof(pReader->abBuffer), &cbRead))
                return 0;
            pReader->cbBuffer = cbRead;
            pReader->iNext = 0;
            pReader->bEnd = cbRead < sizeof(pReader->abBuffer);
            if (cbRead == 0)
                break;
        }
        uint32_t cbTake = pReader->cbBuffer - pReader->iNext;
        if (cbTake > N - cbGot)
            cbTake = static_cast<uint32_t>(N - cbGot);
        std::memcpy(abRead.data() + cbGot, pReader->abBuffer + pReader->iNext, cbTake);
        pReader->iNext += cbTake;
        cbGot += cbTake;
    }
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
    for (const TIFF_STORE_RULE &row : STORE_RULES) {
        if (row.wTag != wTag)
            continue;
        switch (row.field) {
        case STORE_MSB_FIRST:
            pTiffInfo->bMsbFirst = dwValue == 1 ? 1 : 0;
            break;
        case STORE_STRIP_OFFSET:
            pTiffInfo->dwStripOffset = dwValue;
            break;
        case STORE_STRIP_BYTE_COUNT:
            pTiffInfo->dwStripByteCount = dwValue;
            break;
        }
    }
}

int ScanTiffG3(HANDLE hImageFile, TIFFG3_INFO *pTiffInfo)
{
    std::array<uint8_t, 2> abVersion{}, abEntryCount{};
    std::array<uint8_t, 4> abIfdOffset{};

    TIFF_READER reader;
    reader.hFile = hImageFile;
    reader.dwBufferPos = reader.cbBuffer = reader.iNext = 0;
    reader.bEnd = false;
    if (!SeekReader(&reader, 0))
        return 0;

    // The byte-order mark is read into the version field and replaced by
    // the version.
    if (!ReadField(&reader, &abVersion) || !ReadField(&reader, &abVersion))
        return 0;
    if (GetLittleEndian(abVersion) != 42)
        return 0;

    if (!ReadField(&reader, &abIfdOffset))
        return 0;
    uint32_t dwIfdOffset = GetLittleEndian(abIfdOffset);
    if (dwIfdOffset > 0x7FFFFFFE || !SeekReader(&reader, dwIfdOffset))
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
