// TiffDirectory.h - reading a TIFF file's directories: the header, one
// directory at a time along the chain, the fields that describe a page,
// and where its strips or tiles lie.  Classic TIFF and BigTIFF (8-byte
// offsets and counts), in either byte order, through the same code.
//
// Header-only and free of the library's other headers, so that the library
// and its command-line host read TIFF files with one reader.  It reads
// through a source of the caller's: any type for which these two functions
// are declared before the templates below are used (they are found by
// argument-dependent lookup, so nothing is called back at run time):
//
//     // 1 when the cb bytes at qwOffset were read into pb, 0 when the read
//     // failed.  The reader asks only for bytes inside the file's size.
//     int ReadTiffSource(SOURCE *pSource, uint64_t qwOffset, uint8_t *pb, uint32_t cb);
//     // The file's size in bytes.
//     uint64_t GetTiffSourceSize(const SOURCE *pSource);
//
// The library defines them over its file window (tiff/TiffChain.h).
//
// Every offset and count is checked against the file's size before it is
// used, in sums that cannot overflow; every loop is bounded by a count that
// has passed that check; nothing is allocated.  The reader keeps, of each
// tag it knows, the first entry of a directory (a later entry of the same
// tag is ignored, as the host always did), and checks what it decodes: a
// field the page's coding depends on that cannot be read refuses the page
// (TIFF_FIELD_BAD), one that only informs (NewSubfileType, Orientation,
// PageNumber, the resolutions) is taken as absent.  What a page's coding
// allows is its reader's business (the CCITT page's, say), not this one's.
//
// Local functions: GetTiffNumber, GetTiffTypeSize, FindTiffSlot,
// LocateTiffValues, ReadTiffValues, ReadTiffScalar, ReadTiffRational,
// ReadTiffResolution, IsTiffSpanInside, ReadTiffHeader, ReadTiffEntryCount,
// ReadTiffNextOffset, ReadTiffDirectory, GetTiffImage, ReadTiffChunks,
// ReadTiffTwoColours.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tiff/TiffFormat.h"

// A chain longer than this ends the walk: no page index reaches beyond it.
constexpr uint32_t TIFF_MAX_DIRECTORIES = 65536;

// The most entries a directory may have: a classic directory's count is 16
// bits, and a BigTIFF one claiming more is taken for damage.
constexpr uint64_t TIFF_MAX_ENTRIES = 65535;

// What a reading gave.
enum TIFF_RESULT : uint32_t {
    TIFF_OK,
    TIFF_READ_FAILED,         // the source could not be read
    TIFF_NOT_TIFF,            // no TIFF or BigTIFF header
    TIFF_HEADER_CUT,          // the file ends inside its header
    TIFF_NO_PAGES,            // the header points to no directory
    TIFF_DIRECTORY_OUTSIDE,   // a directory begins past the end of the file
    TIFF_DIRECTORY_EMPTY,     // a directory of no entries
    TIFF_DIRECTORY_TOO_LARGE, // a BigTIFF directory claiming more than TIFF_MAX_ENTRIES
    TIFF_DIRECTORY_CUT,       // a directory runs past the end of the file
    TIFF_FIELD_MISSING,       // a field the page needs is not there (wBadTag)
    TIFF_FIELD_BAD,           // a field cannot be read: its type or count, or values outside the file (wBadTag)
    TIFF_FIELD_ZERO,          // a size, a sample count or a depth is 0 (wBadTag)
    TIFF_TOO_FEW_CHUNKS,      // fewer strips or tiles are listed than the image needs
    TIFF_CHUNK_OUTSIDE,       // a strip or tile runs past the end of the file
};

struct TIFF_HEADER {
    bool bBigEndian;
    bool bBigTiff;
    uint64_t qwFirstDirectory;
};

// The tags the reader keeps, one slot each, in tag order.
enum TIFF_SLOT : uint32_t {
    TIFF_SLOT_NEW_SUBFILE_TYPE,
    TIFF_SLOT_IMAGE_WIDTH,
    TIFF_SLOT_IMAGE_LENGTH,
    TIFF_SLOT_BITS_PER_SAMPLE,
    TIFF_SLOT_COMPRESSION,
    TIFF_SLOT_PHOTOMETRIC,
    TIFF_SLOT_FILL_ORDER,
    TIFF_SLOT_STRIP_OFFSETS,
    TIFF_SLOT_ORIENTATION,
    TIFF_SLOT_SAMPLES_PER_PIXEL,
    TIFF_SLOT_ROWS_PER_STRIP,
    TIFF_SLOT_STRIP_BYTE_COUNTS,
    TIFF_SLOT_X_RESOLUTION,
    TIFF_SLOT_Y_RESOLUTION,
    TIFF_SLOT_PLANAR_CONFIG,
    TIFF_SLOT_T4_OPTIONS,
    TIFF_SLOT_T6_OPTIONS,
    TIFF_SLOT_RESOLUTION_UNIT,
    TIFF_SLOT_PAGE_NUMBER,
    TIFF_SLOT_PREDICTOR,
    TIFF_SLOT_COLOR_MAP,
    TIFF_SLOT_TILE_WIDTH,
    TIFF_SLOT_TILE_LENGTH,
    TIFF_SLOT_TILE_OFFSETS,
    TIFF_SLOT_TILE_BYTE_COUNTS,
    TIFF_SLOT_INK_SET,
    TIFF_SLOT_EXTRA_SAMPLES,
    TIFF_SLOT_SAMPLE_FORMAT,
    TIFF_SLOT_JPEG_TABLES,
    TIFF_SLOT_COUNT,
};

constexpr std::array<uint16_t, TIFF_SLOT_COUNT> TIFF_SLOT_TAGS = {{
    TIFF_TAG_NEW_SUBFILE_TYPE, TIFF_TAG_IMAGE_WIDTH,       TIFF_TAG_IMAGE_LENGTH,
    TIFF_TAG_BITS_PER_SAMPLE,  TIFF_TAG_COMPRESSION,       TIFF_TAG_PHOTOMETRIC,
    TIFF_TAG_FILL_ORDER,       TIFF_TAG_STRIP_OFFSETS,     TIFF_TAG_ORIENTATION,
    TIFF_TAG_SAMPLES_PER_PIXEL, TIFF_TAG_ROWS_PER_STRIP,   TIFF_TAG_STRIP_BYTE_COUNTS,
    TIFF_TAG_X_RESOLUTION,     TIFF_TAG_Y_RESOLUTION,      TIFF_TAG_PLANAR_CONFIG,
    TIFF_TAG_T4_OPTIONS,       TIFF_TAG_T6_OPTIONS,        TIFF_TAG_RESOLUTION_UNIT,
    TIFF_TAG_PAGE_NUMBER,      TIFF_TAG_PREDICTOR,         TIFF_TAG_COLOR_MAP,
    TIFF_TAG_TILE_WIDTH,       TIFF_TAG_TILE_LENGTH,       TIFF_TAG_TILE_OFFSETS,
    TIFF_TAG_TILE_BYTE_COUNTS, TIFF_TAG_INK_SET,           TIFF_TAG_EXTRA_SAMPLES,
    TIFF_TAG_SAMPLE_FORMAT,    TIFF_TAG_JPEG_TABLES,
}};

// One entry of a directory, as it stands.
struct TIFF_FIELD {
    bool bPresent;
    uint16_t wType;
    uint64_t qwCount;
    uint64_t qwValueField;          // file offset of the entry's value field
    std::array<uint8_t, 8> abValue; // the value field: 4 bytes, or 8 in BigTIFF
};

struct TIFF_DIRECTORY {
    uint64_t qwOffset;
    uint64_t qwNext; // the next directory's offset; 0 after the last
    std::array<TIFF_FIELD, TIFF_SLOT_COUNT> fields;
};

// A run of bytes of the file, checked to lie inside it.
struct TIFF_SPAN {
    uint64_t qwOffset;
    uint64_t cb; // 0: the field is absent
};

// A resolution as the file gives it; 0/0 when it gives none.
struct TIFF_RATIONAL {
    uint64_t qwNumerator;
    uint64_t qwDenominator;
};

// A directory's resolution: a page's, or a JPEG file's EXIF block's.
struct TIFF_RESOLUTION {
    uint32_t dwUnit; // ResolutionUnit (2, inch); TIFF_RESOLUTION_UNIT_NONE when it cannot be read
    TIFF_RATIONAL x;
    TIFF_RATIONAL y;
};

// What a directory says of its page, with the format's defaults for the
// fields it leaves out.
struct TIFF_IMAGE {
    uint32_t dwWidth;
    uint32_t dwLength;
    uint32_t cSamples;        // SamplesPerPixel (1)
    uint32_t dwBitsPerSample; // of the first sample (1)
    bool bSameBitsPerSample;  // every value BitsPerSample lists is the first
    uint32_t cExtraSamples;   // ExtraSamples' count (0)
    uint32_t dwExtraSample;   // its first value
    uint32_t dwSampleFormat;  // of the first sample (1, unsigned)
    bool bSameSampleFormat;
    uint32_t dwCompression;   // (1, uncompressed)
    uint32_t dwPhotometric;   // (0, white is 0: the usual form of fax data, as the host always took it)
    bool bPhotometricGiven;   // the field is there
    uint32_t dwPredictor;     // (1)
    uint32_t dwPlanarConfig;  // (1)
    uint32_t dwFillOrder;     // (1)
    uint32_t dwT4Options;     // (0)
    uint32_t dwT6Options;     // (0)
    uint32_t dwOrientation;   // (1)
    uint32_t dwNewSubfileType; // (0)
    uint32_t dwInkSet;        // (1, CMYK); 0 when it cannot be read
    bool bHasPageNumber;
    uint32_t dwPageNumber;    // PageNumber's two values
    uint32_t dwPageTotal;
    uint32_t dwResolutionUnit; // (2, inch)
    TIFF_RATIONAL xResolution;
    TIFF_RATIONAL yResolution;
    uint32_t dwRowsPerStrip;  // 1 to dwLength: without it, or when 0 or larger, dwLength
    bool bTiled;              // TileWidth or TileOffsets is there
    uint32_t dwTileWidth;
    uint32_t dwTileLength;
    uint64_t cChunks;         // strips or tiles the image is made of, every plane's
    TIFF_FIELD chunkOffsets;  // StripOffsets or TileOffsets
    TIFF_FIELD chunkByteCounts;
    uint16_t wColorMapType;
    TIFF_SPAN colorMap;       // where the ColorMap's values lie
    TIFF_SPAN jpegTables;     // where the JPEGTables' bytes lie
    uint16_t wBadTag;         // the tag a TIFF_FIELD_... or TIFF_TOO_FEW_CHUNKS result is about
};

// How many strips or tiles ReadTiffChunks takes at a time.
constexpr uint32_t TIFF_CHUNK_BATCH = 128;

// --- numbers and values ----------------------------------------------------

// cb bytes (1 to 8) at pb as a number in the file's byte order.
inline uint64_t GetTiffNumber(const uint8_t *pb, uint32_t cb, bool bBigEndian)
{
    uint64_t qwValue = 0;
    for (uint32_t i = 0; i < cb; i++)
        qwValue = qwValue << 8 | pb[bBigEndian ? i : cb - 1 - i];
    return qwValue;
}

// The size of one value of the type; 0 for a type the format does not
// define.
inline uint32_t GetTiffTypeSize(uint16_t wType)
{
    switch (wType) {
    case TIFF_TYPE_BYTE: case TIFF_TYPE_ASCII: case TIFF_TYPE_SBYTE: case TIFF_TYPE_UNDEFINED:
        return 1;
    case TIFF_TYPE_SHORT: case TIFF_TYPE_SSHORT:
        return 2;
    case TIFF_TYPE_LONG: case TIFF_TYPE_SLONG: case TIFF_TYPE_FLOAT: case TIFF_TYPE_IFD:
        return 4;
    case TIFF_TYPE_RATIONAL: case TIFF_TYPE_SRATIONAL: case TIFF_TYPE_DOUBLE: case TIFF_TYPE_LONG8:
    case TIFF_TYPE_SLONG8: case TIFF_TYPE_IFD8:
        return 8;
    default:
        return 0;
    }
}

// The slot of a tag, or TIFF_SLOT_COUNT for a tag the reader does not keep.
inline uint32_t FindTiffSlot(uint16_t wTag)
{
    for (uint32_t i = 0; i < TIFF_SLOT_COUNT; i++)
        if (TIFF_SLOT_TAGS[i] == wTag)
            return i;
    return TIFF_SLOT_COUNT;
}

// cb bytes from qwOffset lie inside a file of qwSize bytes.
inline bool IsTiffSpanInside(uint64_t qwOffset, uint64_t cb, uint64_t qwSize)
{
    return qwOffset <= qwSize && cb <= qwSize - qwOffset;
}

// Where the field's values lie, all of them: in the entry's value field
// when they fit there, else where it points.  false for a type the format
// does not define, or values that run past the end of the file.
inline bool LocateTiffValues(const TIFF_HEADER &header, const TIFF_FIELD &field, uint64_t qwFileSize,
                             TIFF_SPAN *pSpan)
{
    uint32_t cbType = GetTiffTypeSize(field.wType);
    if (cbType == 0 || field.qwCount > qwFileSize / cbType)
        return false;
    uint64_t cbValues = cbType * field.qwCount;
    uint32_t cbValueField = header.bBigTiff ? 8 : 4;
    uint64_t qwAt = cbValues <= cbValueField ? field.qwValueField
                                             : GetTiffNumber(field.abValue.data(), cbValueField, header.bBigEndian);
    if (!IsTiffSpanInside(qwAt, cbValues, qwFileSize))
        return false;
    *pSpan = TIFF_SPAN{qwAt, cbValues};
    return true;
}

// Values iFirst to iFirst + cValues - 1 of an unsigned whole-number field
// (BYTE, SHORT, LONG, LONG8, IFD, IFD8), into pqwValues.
template <typename SOURCE>
TIFF_RESULT ReadTiffValues(SOURCE *pSource, const TIFF_HEADER &header, const TIFF_FIELD &field, uint64_t iFirst,
                           uint32_t cValues, uint64_t *pqwValues)
{
    switch (field.wType) {
    case TIFF_TYPE_BYTE: case TIFF_TYPE_SHORT: case TIFF_TYPE_LONG: case TIFF_TYPE_LONG8: case TIFF_TYPE_IFD:
    case TIFF_TYPE_IFD8:
        break;
    default:
        return TIFF_FIELD_BAD;
    }
    TIFF_SPAN span{};
    if (!field.bPresent || !LocateTiffValues(header, field, GetTiffSourceSize(pSource), &span) ||
        iFirst > field.qwCount || cValues > field.qwCount - iFirst)
        return TIFF_FIELD_BAD;

    uint32_t cbType = GetTiffTypeSize(field.wType);
    if (span.qwOffset == field.qwValueField) {
        for (uint32_t i = 0; i < cValues; i++)
            pqwValues[i] = GetTiffNumber(field.abValue.data() + cbType * (iFirst + i), cbType, header.bBigEndian);
        return TIFF_OK;
    }
    // Out of the entry, a block at a time.
    std::array<uint8_t, 1024> abBlock;
    uint32_t cPerBlock = static_cast<uint32_t>(abBlock.size()) / cbType;
    for (uint32_t iDone = 0; iDone < cValues;) {
        uint32_t cTake = cValues - iDone < cPerBlock ? cValues - iDone : cPerBlock;
        if (!ReadTiffSource(pSource, span.qwOffset + cbType * (iFirst + iDone), abBlock.data(), cTake * cbType))
            return TIFF_READ_FAILED;
        for (uint32_t i = 0; i < cTake; i++) {
            const uint8_t *pbValue = abBlock.data() + static_cast<size_t>(cbType) * i;
            pqwValues[iDone + i] = GetTiffNumber(pbValue, cbType, header.bBigEndian);
        }
        iDone += cTake;
    }
    return TIFF_OK;
}

// The first value of a field that holds one 32-bit number, or dwDefault when
// the field is absent.  A field that has no value, is not of a whole-number
// type or holds a number beyond 32 bits is TIFF_FIELD_BAD.
template <typename SOURCE>
TIFF_RESULT ReadTiffScalar(SOURCE *pSource, const TIFF_HEADER &header, const TIFF_FIELD &field, uint32_t dwDefault,
                           uint32_t *pdwValue)
{
    if (!field.bPresent) {
        *pdwValue = dwDefault;
        return TIFF_OK;
    }
    uint64_t qwValue = 0;
    if (field.qwCount == 0)
        return TIFF_FIELD_BAD;
    TIFF_RESULT result = ReadTiffValues(pSource, header, field, 0, 1, &qwValue);
    if (result != TIFF_OK)
        return result;
    if (qwValue > UINT32_MAX)
        return TIFF_FIELD_BAD;
    *pdwValue = static_cast<uint32_t>(qwValue);
    return TIFF_OK;
}

// A resolution: a RATIONAL, or a whole number as some writers give it.
// 0/0 for an absent field or one that cannot be read.
template <typename SOURCE>
TIFF_RESULT ReadTiffRational(SOURCE *pSource, const TIFF_HEADER &header, const TIFF_FIELD &field,
                             TIFF_RATIONAL *pValue)
{
    *pValue = TIFF_RATIONAL{0, 0};
    if (!field.bPresent || field.qwCount == 0)
        return TIFF_OK;
    if (field.wType != TIFF_TYPE_RATIONAL) {
        uint32_t dwValue = 0;
        if (ReadTiffScalar(pSource, header, field, 0, &dwValue) == TIFF_OK)
            *pValue = TIFF_RATIONAL{dwValue, 1};
        return TIFF_OK;
    }
    TIFF_SPAN span{};
    if (!LocateTiffValues(header, field, GetTiffSourceSize(pSource), &span))
        return TIFF_OK;
    std::array<uint8_t, 8> abFraction{};
    if (span.qwOffset == field.qwValueField)
        abFraction = field.abValue;
    else if (!ReadTiffSource(pSource, span.qwOffset, abFraction.data(), 8))
        return TIFF_READ_FAILED;
    *pValue = TIFF_RATIONAL{GetTiffNumber(abFraction.data(), 4, header.bBigEndian),
                            GetTiffNumber(abFraction.data() + 4, 4, header.bBigEndian)};
    return TIFF_OK;
}

// A directory's resolution and its unit (the inch when the field is left
// out, as the format has it; none when it cannot be read).  Anything but a
// failed read gives TIFF_OK: a resolution only informs.
template <typename SOURCE>
TIFF_RESULT ReadTiffResolution(SOURCE *pSource, const TIFF_HEADER &header, const TIFF_DIRECTORY &directory,
                               TIFF_RESOLUTION *pResolution)
{
    const auto &fields = directory.fields;
    uint32_t dwUnit = 0;
    pResolution->dwUnit = ReadTiffScalar(pSource, header, fields[TIFF_SLOT_RESOLUTION_UNIT],
                                         TIFF_RESOLUTION_UNIT_INCH, &dwUnit) == TIFF_OK
                              ? dwUnit
                              : TIFF_RESOLUTION_UNIT_NONE;
    TIFF_RESULT result = ReadTiffRational(pSource, header, fields[TIFF_SLOT_X_RESOLUTION], &pResolution->x);
    if (result == TIFF_OK)
        result = ReadTiffRational(pSource, header, fields[TIFF_SLOT_Y_RESOLUTION], &pResolution->y);
    return result;
}

// --- the header and the chain ---------------------------------------------

template <typename SOURCE>
TIFF_RESULT ReadTiffHeader(SOURCE *pSource, TIFF_HEADER *pHeader)
{
    uint64_t qwSize = GetTiffSourceSize(pSource);
    std::array<uint8_t, 16> abHeader{};
    uint32_t cbHave = qwSize < abHeader.size() ? static_cast<uint32_t>(qwSize) : 16u;
    if (cbHave > 0 && !ReadTiffSource(pSource, 0, abHeader.data(), cbHave))
        return TIFF_READ_FAILED;
    if (cbHave < 2 || (abHeader[0] != 'I' && abHeader[0] != 'M') || abHeader[1] != abHeader[0])
        return TIFF_NOT_TIFF;
    if (cbHave < 4)
        return TIFF_HEADER_CUT;
    pHeader->bBigEndian = abHeader[0] == 'M';
    uint64_t qwVersion = GetTiffNumber(abHeader.data() + 2, 2, pHeader->bBigEndian);
    if (qwVersion == TIFF_VERSION_CLASSIC) {
        if (cbHave < 8)
            return TIFF_HEADER_CUT;
        pHeader->bBigTiff = false;
        pHeader->qwFirstDirectory = GetTiffNumber(abHeader.data() + 4, 4, pHeader->bBigEndian);
    } else if (qwVersion == TIFF_VERSION_BIG) {
        // The size of an offset, 8, and a reserved 0, then the offset.
        if (cbHave < 16)
            return TIFF_HEADER_CUT;
        if (GetTiffNumber(abHeader.data() + 4, 2, pHeader->bBigEndian) != 8 ||
            GetTiffNumber(abHeader.data() + 6, 2, pHeader->bBigEndian) != 0)
            return TIFF_NOT_TIFF;
        pHeader->bBigTiff = true;
        pHeader->qwFirstDirectory = GetTiffNumber(abHeader.data() + 8, 8, pHeader->bBigEndian);
    } else {
        return TIFF_NOT_TIFF;
    }
    return pHeader->qwFirstDirectory == 0 ? TIFF_NO_PAGES : TIFF_OK;
}

// The number of entries of the directory at qwOffset, checked: at least
// one, and the entries and the next directory's offset inside the file.
template <typename SOURCE>
TIFF_RESULT ReadTiffEntryCount(SOURCE *pSource, const TIFF_HEADER &header, uint64_t qwOffset, uint64_t *pcEntries)
{
    uint64_t qwSize = GetTiffSourceSize(pSource);
    uint32_t cbCount = header.bBigTiff ? 8 : 2, cbEntry = header.bBigTiff ? 20 : 12, cbNext = header.bBigTiff ? 8 : 4;
    if (!IsTiffSpanInside(qwOffset, cbCount, qwSize))
        return TIFF_DIRECTORY_OUTSIDE;
    std::array<uint8_t, 8> abCount{};
    if (!ReadTiffSource(pSource, qwOffset, abCount.data(), cbCount))
        return TIFF_READ_FAILED;
    uint64_t cEntries = GetTiffNumber(abCount.data(), cbCount, header.bBigEndian);
    if (cEntries == 0)
        return TIFF_DIRECTORY_EMPTY;
    if (cEntries > TIFF_MAX_ENTRIES)
        return TIFF_DIRECTORY_TOO_LARGE;
    if (!IsTiffSpanInside(qwOffset + cbCount, cbEntry * cEntries + cbNext, qwSize))
        return TIFF_DIRECTORY_CUT;
    *pcEntries = cEntries;
    return TIFF_OK;
}

// The offset of the directory after the one at qwOffset (0 after the last),
// read without its entries: the walk to a later page.
template <typename SOURCE>
TIFF_RESULT ReadTiffNextOffset(SOURCE *pSource, const TIFF_HEADER &header, uint64_t qwOffset, uint64_t *pqwNext)
{
    uint64_t cEntries = 0;
    TIFF_RESULT result = ReadTiffEntryCount(pSource, header, qwOffset, &cEntries);
    if (result != TIFF_OK)
        return result;
    uint32_t cbCount = header.bBigTiff ? 8 : 2, cbEntry = header.bBigTiff ? 20 : 12, cbNext = header.bBigTiff ? 8 : 4;
    std::array<uint8_t, 8> abNext{};
    if (!ReadTiffSource(pSource, qwOffset + cbCount + cbEntry * cEntries, abNext.data(), cbNext))
        return TIFF_READ_FAILED;
    *pqwNext = GetTiffNumber(abNext.data(), cbNext, header.bBigEndian);
    return TIFF_OK;
}

// Reads the directory at qwOffset: the first entry of each tag it keeps,
// and the next directory's offset.
template <typename SOURCE>
TIFF_RESULT ReadTiffDirectory(SOURCE *pSource, const TIFF_HEADER &header, uint64_t qwOffset,
                              TIFF_DIRECTORY *pDirectory)
{
    uint64_t cEntries = 0;
    TIFF_RESULT result = ReadTiffEntryCount(pSource, header, qwOffset, &cEntries);
    if (result != TIFF_OK)
        return result;
    const bool bBig = header.bBigTiff, bBigEndian = header.bBigEndian;
    const uint32_t cbCount = bBig ? 8 : 2, cbEntry = bBig ? 20 : 12, cbCountField = bBig ? 8 : 4;
    pDirectory->qwOffset = qwOffset;
    for (TIFF_FIELD &field : pDirectory->fields)
        field = TIFF_FIELD{};

    // A block of entries at a time.
    constexpr uint32_t ENTRIES_A_READ = 64;
    std::array<uint8_t, size_t{20} * ENTRIES_A_READ> abEntries;
    const uint64_t qwEntries = qwOffset + cbCount;
    for (uint64_t iFirst = 0; iFirst < cEntries; iFirst += ENTRIES_A_READ) {
        uint32_t cRead = cEntries - iFirst < ENTRIES_A_READ ? static_cast<uint32_t>(cEntries - iFirst) : ENTRIES_A_READ;
        uint64_t qwBlock = qwEntries + cbEntry * iFirst;
        if (!ReadTiffSource(pSource, qwBlock, abEntries.data(), cbEntry * cRead))
            return TIFF_READ_FAILED;
        for (uint32_t i = 0; i < cRead; i++) {
            const uint8_t *pbEntry = abEntries.data() + static_cast<size_t>(cbEntry) * i;
            uint32_t iSlot = FindTiffSlot(static_cast<uint16_t>(GetTiffNumber(pbEntry, 2, bBigEndian)));
            if (iSlot == TIFF_SLOT_COUNT || pDirectory->fields[iSlot].bPresent)
                continue;
            TIFF_FIELD &field = pDirectory->fields[iSlot];
            field.bPresent = true;
            field.wType = static_cast<uint16_t>(GetTiffNumber(pbEntry + 2, 2, bBigEndian));
            field.qwCount = GetTiffNumber(pbEntry + 4, cbCountField, bBigEndian);
            field.qwValueField = qwBlock + static_cast<uint64_t>(cbEntry) * i + 4 + cbCountField;
            for (uint32_t b = 0; b < cbCountField; b++)
                field.abValue[b] = pbEntry[4 + cbCountField + b];
        }
    }
    std::array<uint8_t, 8> abNext{};
    if (!ReadTiffSource(pSource, qwEntries + cbEntry * cEntries, abNext.data(), cbCountField))
        return TIFF_READ_FAILED;
    pDirectory->qwNext = GetTiffNumber(abNext.data(), cbCountField, bBigEndian);
    return TIFF_OK;
}

// --- the page's description ------------------------------------------------

// Decodes the directory's fields into *pImage and checks them: the sizes,
// the per-sample lists, where the strips or tiles are listed.  A result
// other than TIFF_OK names the field in pImage->wBadTag.
template <typename SOURCE>
TIFF_RESULT GetTiffImage(SOURCE *pSource, const TIFF_HEADER &header, const TIFF_DIRECTORY &directory,
                         TIFF_IMAGE *pImage)
{
    const auto &fields = directory.fields;
    const uint64_t qwSize = GetTiffSourceSize(pSource);
    *pImage = TIFF_IMAGE{};
    TIFF_IMAGE &image = *pImage;
    auto fail = [&image](TIFF_RESULT result, uint32_t iSlot) {
        image.wBadTag = TIFF_SLOT_TAGS[iSlot];
        return result;
    };

    // The numbers the coding depends on: a field that is there must be
    // read; ~0u marks the two the format requires.
    struct NUMBER {
        uint32_t *pdwValue;
        uint32_t iSlot;
        uint32_t dwDefault;
    };
    const NUMBER NUMBERS[] = {
        {&image.dwWidth, TIFF_SLOT_IMAGE_WIDTH, ~0u},
        {&image.dwLength, TIFF_SLOT_IMAGE_LENGTH, ~0u},
        {&image.cSamples, TIFF_SLOT_SAMPLES_PER_PIXEL, 1},
        {&image.dwCompression, TIFF_SLOT_COMPRESSION, TIFF_COMPRESSION_UNCOMPRESSED},
        {&image.dwPhotometric, TIFF_SLOT_PHOTOMETRIC, TIFF_PHOTOMETRIC_WHITE_IS_ZERO},
        {&image.dwPredictor, TIFF_SLOT_PREDICTOR, 1},
        {&image.dwPlanarConfig, TIFF_SLOT_PLANAR_CONFIG, 1},
        {&image.dwFillOrder, TIFF_SLOT_FILL_ORDER, 1},
        {&image.dwT4Options, TIFF_SLOT_T4_OPTIONS, 0},
        {&image.dwT6Options, TIFF_SLOT_T6_OPTIONS, 0},
        {&image.dwRowsPerStrip, TIFF_SLOT_ROWS_PER_STRIP, 0},
        {&image.dwTileWidth, TIFF_SLOT_TILE_WIDTH, 0},
        {&image.dwTileLength, TIFF_SLOT_TILE_LENGTH, 0},
    };
    for (const NUMBER &number : NUMBERS) {
        const TIFF_FIELD &field = fields[number.iSlot];
        if (!field.bPresent && number.dwDefault == ~0u)
            return fail(TIFF_FIELD_MISSING, number.iSlot);
        TIFF_RESULT result = ReadTiffScalar(pSource, header, field, number.dwDefault, number.pdwValue);
        if (result != TIFF_OK)
            return fail(result, number.iSlot);
    }
    image.bPhotometricGiven = fields[TIFF_SLOT_PHOTOMETRIC].bPresent;
    for (uint32_t iSlot : {TIFF_SLOT_IMAGE_WIDTH, TIFF_SLOT_IMAGE_LENGTH, TIFF_SLOT_SAMPLES_PER_PIXEL}) {
        const uint32_t *pdwValue = iSlot == TIFF_SLOT_IMAGE_WIDTH    ? &image.dwWidth
                                   : iSlot == TIFF_SLOT_IMAGE_LENGTH ? &image.dwLength
                                                                     : &image.cSamples;
        if (*pdwValue == 0)
            return fail(TIFF_FIELD_ZERO, iSlot);
    }

    // The fields that only inform: what cannot be read is left out.  An
    // InkSet that cannot be read is 0, which no page's coding takes.
    uint32_t dwValue = 0;
    image.dwOrientation =
        ReadTiffScalar(pSource, header, fields[TIFF_SLOT_ORIENTATION], 1, &dwValue) == TIFF_OK ? dwValue : 1;
    image.dwNewSubfileType =
        ReadTiffScalar(pSource, header, fields[TIFF_SLOT_NEW_SUBFILE_TYPE], 0, &dwValue) == TIFF_OK ? dwValue : 0;
    image.dwInkSet = ReadTiffScalar(pSource, header, fields[TIFF_SLOT_INK_SET], 1, &dwValue) == TIFF_OK ? dwValue : 0;
    const TIFF_FIELD &pageNumber = fields[TIFF_SLOT_PAGE_NUMBER];
    std::array<uint64_t, 2> aqwPage{};
    if (pageNumber.bPresent && pageNumber.wType == TIFF_TYPE_SHORT && pageNumber.qwCount == 2 &&
        ReadTiffValues(pSource, header, pageNumber, 0, 2, aqwPage.data()) == TIFF_OK) {
        image.bHasPageNumber = true;
        image.dwPageNumber = static_cast<uint32_t>(aqwPage[0]);
        image.dwPageTotal = static_cast<uint32_t>(aqwPage[1]);
    }
    TIFF_RESOLUTION resolution{};
    TIFF_RESULT resolutionResult = ReadTiffResolution(pSource, header, directory, &resolution);
    if (resolutionResult != TIFF_OK)
        return resolutionResult;
    image.dwResolutionUnit = resolution.dwUnit;
    image.xResolution = resolution.x;
    image.yResolution = resolution.y;

    // The per-sample lists: their first value, and whether the rest repeat
    // it, over the samples they list.
    struct PER_SAMPLE {
        uint32_t *pdwFirst;
        bool *pbSame;
        uint32_t iSlot;
        uint32_t dwDefault;
    };
    const PER_SAMPLE PER_SAMPLES[] = {
        {&image.dwBitsPerSample, &image.bSameBitsPerSample, TIFF_SLOT_BITS_PER_SAMPLE, 1},
        {&image.dwSampleFormat, &image.bSameSampleFormat, TIFF_SLOT_SAMPLE_FORMAT, 1},
    };
    for (const PER_SAMPLE &list : PER_SAMPLES) {
        const TIFF_FIELD &field = fields[list.iSlot];
        *list.pdwFirst = list.dwDefault;
        *list.pbSame = true;
        if (!field.bPresent)
            continue;
        if (field.qwCount == 0)
            return fail(TIFF_FIELD_BAD, list.iSlot);
        uint64_t cValues = field.qwCount < image.cSamples ? field.qwCount : image.cSamples;
        std::array<uint64_t, 64> aqwValues{};
        for (uint64_t iFirst = 0; iFirst < cValues; iFirst += aqwValues.size()) {
            uint32_t cTake = cValues - iFirst < aqwValues.size() ? static_cast<uint32_t>(cValues - iFirst)
                                                                 : static_cast<uint32_t>(aqwValues.size());
            TIFF_RESULT result = ReadTiffValues(pSource, header, field, iFirst, cTake, aqwValues.data());
            if (result != TIFF_OK)
                return fail(result, list.iSlot);
            if (iFirst == 0) {
                if (aqwValues[0] > UINT32_MAX)
                    return fail(TIFF_FIELD_BAD, list.iSlot);
                *list.pdwFirst = static_cast<uint32_t>(aqwValues[0]);
            }
            for (uint32_t i = 0; i < cTake; i++)
                *list.pbSame = *list.pbSame && aqwValues[i] == *list.pdwFirst;
        }
    }
    if (image.dwBitsPerSample == 0)
        return fail(TIFF_FIELD_ZERO, TIFF_SLOT_BITS_PER_SAMPLE);
    const TIFF_FIELD &extra = fields[TIFF_SLOT_EXTRA_SAMPLES];
    if (extra.bPresent) {
        uint64_t qwFirst = 0;
        if (extra.qwCount == 0 || extra.qwCount > image.cSamples ||
            ReadTiffValues(pSource, header, extra, 0, 1, &qwFirst) != TIFF_OK || qwFirst > UINT32_MAX)
            return fail(TIFF_FIELD_BAD, TIFF_SLOT_EXTRA_SAMPLES);
        image.cExtraSamples = static_cast<uint32_t>(extra.qwCount);
        image.dwExtraSample = static_cast<uint32_t>(qwFirst);
    }

    // Where the palette and the JPEG tables lie.
    const TIFF_FIELD &colorMap = fields[TIFF_SLOT_COLOR_MAP];
    if (colorMap.bPresent) {
        if (!LocateTiffValues(header, colorMap, qwSize, &image.colorMap))
            return fail(TIFF_FIELD_BAD, TIFF_SLOT_COLOR_MAP);
        image.wColorMapType = colorMap.wType;
    }
    const TIFF_FIELD &tables = fields[TIFF_SLOT_JPEG_TABLES];
    if (tables.bPresent && !LocateTiffValues(header, tables, qwSize, &image.jpegTables))
        return fail(TIFF_FIELD_BAD, TIFF_SLOT_JPEG_TABLES);

    // The strips or tiles: how many the image needs, and that the lists of
    // their offsets and byte counts give as many and lie inside the file.
    image.bTiled = fields[TIFF_SLOT_TILE_WIDTH].bPresent || fields[TIFF_SLOT_TILE_OFFSETS].bPresent;
    const uint64_t cPlanes = image.dwPlanarConfig == 2 ? image.cSamples : 1;
    uint32_t iOffsets = TIFF_SLOT_STRIP_OFFSETS, iCounts = TIFF_SLOT_STRIP_BYTE_COUNTS;
    if (image.bTiled) {
        for (uint32_t iSlot : {TIFF_SLOT_TILE_WIDTH, TIFF_SLOT_TILE_LENGTH}) {
            if (!fields[iSlot].bPresent)
                return fail(TIFF_FIELD_MISSING, iSlot);
            if ((iSlot == TIFF_SLOT_TILE_WIDTH ? image.dwTileWidth : image.dwTileLength) == 0)
                return fail(TIFF_FIELD_ZERO, iSlot);
        }
        // Up to 2^32 tiles across and down: a product beyond 2^48 is more
        // than any file can list, and is kept there.
        uint64_t cAcross = (uint64_t{image.dwWidth} + image.dwTileWidth - 1) / image.dwTileWidth;
        uint64_t cDown = (uint64_t{image.dwLength} + image.dwTileLength - 1) / image.dwTileLength;
        constexpr uint64_t MAX_TILES = uint64_t{1} << 48;
        image.cChunks = cAcross > MAX_TILES / cDown ? MAX_TILES : cAcross * cDown;
        image.cChunks = image.cChunks > MAX_TILES / cPlanes ? MAX_TILES : image.cChunks * cPlanes;
        iOffsets = TIFF_SLOT_TILE_OFFSETS;
        iCounts = TIFF_SLOT_TILE_BYTE_COUNTS;
    } else {
        if (image.dwRowsPerStrip == 0 || image.dwRowsPerStrip > image.dwLength)
            image.dwRowsPerStrip = image.dwLength;
        image.cChunks = (uint64_t{image.dwLength} + image.dwRowsPerStrip - 1) / image.dwRowsPerStrip * cPlanes;
    }
    for (uint32_t iSlot : {iOffsets, iCounts}) {
        const TIFF_FIELD &field = fields[iSlot];
        TIFF_SPAN span{};
        if (!field.bPresent)
            return fail(TIFF_FIELD_MISSING, iSlot);
        if ((field.wType != TIFF_TYPE_SHORT && field.wType != TIFF_TYPE_LONG && field.wType != TIFF_TYPE_LONG8) ||
            !LocateTiffValues(header, field, qwSize, &span))
            return fail(TIFF_FIELD_BAD, iSlot);
        if (field.qwCount < image.cChunks)
            return fail(TIFF_TOO_FEW_CHUNKS, iSlot);
    }
    image.chunkOffsets = fields[iOffsets];
    image.chunkByteCounts = fields[iCounts];
    return TIFF_OK;
}

// Where strips (or tiles) iFirst to iFirst + cChunks - 1 lie, cChunks up
// to TIFF_CHUNK_BATCH: each list is read once for the batch, so that a
// page of many strips costs two reads per TIFF_CHUNK_BATCH of them.
// TIFF_CHUNK_OUTSIDE when one of them runs past the end of the file (the
// lists hold them all; IsTiffSpanInside tells which).
template <typename SOURCE>
TIFF_RESULT ReadTiffChunks(SOURCE *pSource, const TIFF_HEADER &header, const TIFF_IMAGE &image, uint64_t iFirst,
                           uint32_t cChunks, uint64_t *pqwOffsets, uint64_t *pqwByteCounts)
{
    if (cChunks > TIFF_CHUNK_BATCH || iFirst > image.cChunks || cChunks > image.cChunks - iFirst)
        return TIFF_FIELD_BAD;
    TIFF_RESULT result = ReadTiffValues(pSource, header, image.chunkOffsets, iFirst, cChunks, pqwOffsets);
    if (result == TIFF_OK)
        result = ReadTiffValues(pSource, header, image.chunkByteCounts, iFirst, cChunks, pqwByteCounts);
    if (result != TIFF_OK)
        return result;
    const uint64_t qwSize = GetTiffSourceSize(pSource);
    for (uint32_t i = 0; i < cChunks; i++)
        if (!IsTiffSpanInside(pqwOffsets[i], pqwByteCounts[i], qwSize))
            return TIFF_CHUNK_OUTSIDE;
    return TIFF_OK;
}

// Which two colours a palette of two entries gives: its ColorMap holds the
// red, green and blue of index 0 and then of index 1, 16 bits each.  Only
// exactly black and white counts; any other map, and one that cannot be
// read, is TIFF_TWO_COLOURS_OTHER.
enum TIFF_TWO_COLOURS : uint32_t {
    TIFF_TWO_COLOURS_OTHER,
    TIFF_TWO_COLOURS_WHITE_BLACK, // index 0 white
    TIFF_TWO_COLOURS_BLACK_WHITE, // index 0 black
};

template <typename SOURCE>
TIFF_TWO_COLOURS ReadTiffTwoColours(SOURCE *pSource, const TIFF_HEADER &header, const TIFF_IMAGE &image)
{
    std::array<uint8_t, 12> abMap{};
    if (image.wColorMapType != TIFF_TYPE_SHORT || image.colorMap.cb != abMap.size() ||
        !ReadTiffSource(pSource, image.colorMap.qwOffset, abMap.data(), static_cast<uint32_t>(abMap.size())))
        return TIFF_TWO_COLOURS_OTHER;
    uint32_t cBlackFirst = 0, cWhiteFirst = 0;
    for (size_t i = 0; i < 3; i++) {
        const uint64_t qwFirst = GetTiffNumber(abMap.data() + 4 * i, 2, header.bBigEndian);
        const uint64_t qwSecond = GetTiffNumber(abMap.data() + 4 * i + 2, 2, header.bBigEndian);
        cBlackFirst += qwFirst == 0 && qwSecond == 0xFFFF;
        cWhiteFirst += qwFirst == 0xFFFF && qwSecond == 0;
    }
    return cBlackFirst == 3   ? TIFF_TWO_COLOURS_BLACK_WHITE
           : cWhiteFirst == 3 ? TIFF_TWO_COLOURS_WHITE_BLACK
                              : TIFF_TWO_COLOURS_OTHER;
}
