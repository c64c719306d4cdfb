// TiffHeader.cpp - reading the first directory of a TIFF structure.
//
// Only what a page needs is read: the size, the resolutions and their unit.
// Whether the library takes the file as fax data is another question, asked
// by FaxCheck after a refusal.
//
// Local functions: GetTypeSize, LocateValues, ReadNumber, ReadResolution.
#include "tools/TiffHeader.h"

#include "tools/Bytes.h"

namespace {

constexpr size_t TIFF_ENTRY_SIZE = 12;

uint32_t GetTypeSize(uint16_t wType)
{
    switch (wType) {
    case 1: case 2: case 6: case 7: // BYTE, ASCII, SBYTE, UNDEFINED
        return 1;
    case 3: case 8: // SHORT, SSHORT
        return 2;
    case 4: case 9: case 11: // LONG, SLONG, FLOAT
        return 4;
    case 5: case 10: case 12: // RATIONAL, SRATIONAL, DOUBLE
        return 8;
    default:
        return 0;
    }
}

// Where the field's first cbWant bytes of values lie: in the value field
// when all the values fit in it, else at the offset it holds.  0 when they
// lie outside the buffer.
int LocateValues(const TIFF_VIEW *pView, const TIFF_FIELD *pField, uint32_t cbWant,
                 size_t *pibValues)
{
    uint64_t cbValues = static_cast<uint64_t>(GetTypeSize(pField->wType)) * pField->dwCount;
    uint64_t ibValues = pField->ibValue;
    if (cbValues > 4)
        ibValues = Get32(pView->pbData + pField->ibValue, pView->bBigEndian);
    if (!HasBytes(pView->cbData, ibValues, cbWant))
        return 0;
    *pibValues = static_cast<size_t>(ibValues);
    return 1;
}

// The first value of a SHORT or LONG field.  HEADER_BAD for another type or
// no value, HEADER_SHORT when the value lies outside the buffer.
HEADER_STATUS ReadNumber(const TIFF_VIEW *pView, const TIFF_FIELD *pField, uint32_t *pdwValue)
{
    if ((pField->wType != TIFF_TYPE_SHORT && pField->wType != TIFF_TYPE_LONG) || pField->dwCount == 0)
        return HEADER_BAD;
    size_t ibValues = 0;
    if (!LocateValues(pView, pField, GetTypeSize(pField->wType), &ibValues))
        return HEADER_SHORT;
    const uint8_t *pb = pView->pbData + ibValues;
    *pdwValue = pField->wType == TIFF_TYPE_SHORT ? Get16(pb, pView->bBigEndian)
                                                 : Get32(pb, pView->bBigEndian);
    return HEADER_OK;
}

// One resolution tag as a fraction.  Writers differ in the type, so a SHORT
// or LONG is taken as a whole number; a missing tag or another type gives
// 0/0, no density.
HEADER_STATUS ReadResolution(const TIFF_VIEW *pView, uint16_t wTag, uint64_t *pqwNumerator,
                             uint64_t *pqwDenominator)
{
    *pqwNumerator = 0;
    *pqwDenominator = 0;
    TIFF_FIELD field{};
    if (!FindTiffField(pView, wTag, &field) || field.dwCount == 0)
        return HEADER_OK;
    if (field.wType == TIFF_TYPE_RATIONAL) {
        size_t ibValues = 0;
        if (!LocateValues(pView, &field, 8, &ibValues))
            return HEADER_SHORT;
        *pqwNumerator = Get32(pView->pbData + ibValues, pView->bBigEndian);
        *pqwDenominator = Get32(pView->pbData + ibValues + 4, pView->bBigEndian);
        return HEADER_OK;
    }
    uint32_t dwValue = 0;
    HEADER_STATUS status = ReadNumber(pView, &field, &dwValue);
    if (status == HEADER_OK) {
        *pqwNumerator = dwValue;
        *pqwDenominator = 1;
    }
    return status == HEADER_SHORT ? HEADER_SHORT : HEADER_OK;
}

} // namespace

bool IsTiffStart(const uint8_t *pbData, size_t cbData)
{
    if (cbData < 4)
        return false;
    bool bLittle = pbData[0] == 'I' && pbData[1] == 'I' && pbData[3] == 0;
    bool bBig = pbData[0] == 'M' && pbData[1] == 'M' && pbData[2] == 0;
    uint8_t bVersion = bLittle ? pbData[2] : pbData[3];
    return (bLittle || bBig) && (bVersion == 42 || bVersion == 43);
}

HEADER_STATUS OpenTiffView(const uint8_t *pbData, size_t cbData, TIFF_VIEW *pView,
                           const char **ppszProblem)
{
    *pView = TIFF_VIEW{pbData, cbData, false, 0, 0};
    *ppszProblem = nullptr;
    if (!HasBytes(cbData, 0, 8)) {
        *ppszProblem = "the file ends inside its TIFF header";
        return cbData >= 4 && IsTiffStart(pbData, cbData) ? HEADER_SHORT : HEADER_BAD;
    }
    pView->bBigEndian = pbData[0] == 'M';
    uint16_t wVersion = Get16(pbData + 2, pView->bBigEndian);
    if (wVersion == 43) {
        *ppszProblem = "BigTIFF files are not supported";
        return HEADER_BAD;
    }
    if ((pbData[0] != 'I' && pbData[0] != 'M') || pbData[1] != pbData[0] || wVersion != 42) {
        *ppszProblem = "not a TIFF header";
        return HEADER_BAD;
    }
    pView->dwIfdOffset = Get32(pbData + 4, pView->bBigEndian);
    if (!HasBytes(cbData, pView->dwIfdOffset, 2)) {
        *ppszProblem = "the file ends before its image directory";
        return HEADER_SHORT;
    }
    pView->cEntries = Get16(pbData + pView->dwIfdOffset, pView->bBigEndian);
    if (!HasBytes(cbData, pView->dwIfdOffset + uint64_t{2}, TIFF_ENTRY_SIZE * pView->cEntries)) {
        *ppszProblem = "the file ends inside its image directory";
        return HEADER_SHORT;
    }
    return HEADER_OK;
}

int FindTiffField(const TIFF_VIEW *pView, uint16_t wTag, TIFF_FIELD *pField)
{
    // OpenTiffView made sure that every entry lies inside the buffer.
    for (uint32_t i = 0; i < pView->cEntries; i++) {
        const uint8_t *pbEntry = pView->pbData + pView->dwIfdOffset + 2 + TIFF_ENTRY_SIZE * i;
        if (Get16(pbEntry, pView->bBigEndian) != wTag)
            continue;
        pField->wType = Get16(pbEntry + 2, pView->bBigEndian);
        pField->dwCount = Get32(pbEntry + 4, pView->bBigEndian);
        pField->ibValue = static_cast<size_t>(pbEntry + 8 - pView->pbData);
        return 1;
    }
    return 0;
}

HEADER_STATUS ReadTiffDensity(const TIFF_VIEW *pView, uint32_t *pdwX, uint32_t *pdwY)
{
    *pdwX = 0;
    *pdwY = 0;
    // Without ResolutionUnit, the unit is the inch.
    DENSITY_UNIT unit = DENSITY_INCH;
    TIFF_FIELD field{};
    if (FindTiffField(pView, TIFF_TAG_RESOLUTION_UNIT, &field)) {
        uint32_t dwUnit = 0;
        HEADER_STATUS status = ReadNumber(pView, &field, &dwUnit);
        if (status == HEADER_SHORT)
            return status;
        unit = status != HEADER_OK ? DENSITY_NONE
               : dwUnit == 2       ? DENSITY_INCH
               : dwUnit == 3       ? DENSITY_CM
                                   : DENSITY_NONE;
    }

    uint64_t qwXNum = 0, qwXDen = 0, qwYNum = 0, qwYDen = 0;
    if (ReadResolution(pView, TIFF_TAG_X_RESOLUTION, &qwXNum, &qwXDen) == HEADER_SHORT ||
        ReadResolution(pView, TIFF_TAG_Y_RESOLUTION, &qwYNum, &qwYDen) == HEADER_SHORT)
        return HEADER_SHORT;
    *pdwX = GetDensityPerInch(qwXNum, qwXDen, unit);
    *pdwY = GetDensityPerInch(qwYNum, qwYDen, unit);
    return HEADER_OK;
}

HEADER_STATUS ReadTiffHeader(const uint8_t *pbData, size_t cbData, IMAGE_HEADER *pHeader)
{
    pHeader->kind = IMAGE_TIFF;
    TIFF_VIEW view{};
    HEADER_STATUS status = OpenTiffView(pbData, cbData, &view, &pHeader->pszProblem);
    if (status != HEADER_OK)
        return status;

    struct SIZE_TAG {
        uint16_t wTag;
        uint32_t *pdwValue;
        const char *pszMissing;
        const char *pszZero;
    };
    const SIZE_TAG aSizeTags[] = {
        {TIFF_TAG_IMAGE_WIDTH, &pHeader->dwWidth, "no ImageWidth tag", "ImageWidth is 0"},
        {TIFF_TAG_IMAGE_LENGTH, &pHeader->dwHeight, "no ImageLength tag", "ImageLength is 0"},
    };
    for (const SIZE_TAG &sizeTag : aSizeTags) {
        TIFF_FIELD field{};
        if (!FindTiffField(&view, sizeTag.wTag, &field)) {
            pHeader->pszProblem = sizeTag.pszMissing;
            return HEADER_BAD;
        }
        status = ReadNumber(&view, &field, sizeTag.pdwValue);
        if (status == HEADER_SHORT) {
            pHeader->pszProblem = "the file ends before its image size";
            return status;
        }
        if (status != HEADER_OK || *sizeTag.pdwValue == 0) {
            pHeader->pszProblem = status != HEADER_OK ? "the image size tags have an unusable type"
                                                      : sizeTag.pszZero;
            return HEADER_BAD;
        }
    }

    if (ReadTiffDensity(&view, &pHeader->dwXDensity, &pHeader->dwYDensity) == HEADER_SHORT) {
        pHeader->pszProblem = "the file ends before its resolution";
        return HEADER_SHORT;
    }
    CompleteDensity(pHeader);
    return HEADER_OK;
}
