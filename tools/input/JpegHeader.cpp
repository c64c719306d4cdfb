// JpegHeader.cpp - walking a JPEG file's marker segments up to its first
// scan.
//
// Readers of JPEG files skip stray bytes between segments and take any
// number of 0xFF fill bytes before a marker; so does this one, so that the
// files that decode elsewhere are read here too.
//
// Local functions: IsFrameMarker, IsStandaloneMarker, ReadJfifDensity,
// ReadExif.
#include "tools/input/JpegHeader.h"

#include <cstring>

#include "tools/input/TiffFile.h"
#include "tools/io/ByteSource.h"
#include "tools/io/Bytes.h"

namespace {

constexpr uint8_t MARKER_SOI = 0xD8;
constexpr uint8_t MARKER_EOI = 0xD9;
constexpr uint8_t MARKER_SOS = 0xDA;
constexpr uint8_t MARKER_APP0 = 0xE0;
constexpr uint8_t MARKER_APP1 = 0xE1;

// What the EXIF segment tells; 0 for what it does not.
struct EXIF_FACTS {
    uint32_t dwXDensity;
    uint32_t dwYDensity;
    IMAGE_ORIENTATION orientation;
};

// SOF0 to SOF15, without DHT (C4), JPG (C8) and DAC (CC), which share the
// range.
bool IsFrameMarker(uint8_t bMarker)
{
    return bMarker >= 0xC0 && bMarker <= 0xCF && bMarker != 0xC4 && bMarker != 0xC8 &&
           bMarker != 0xCC;
}

// Markers without a length: TEM, RST0 to RST7 and SOI.
bool IsStandaloneMarker(uint8_t bMarker)
{
    return bMarker == 0x01 || (bMarker >= 0xD0 && bMarker <= 0xD7) || bMarker == MARKER_SOI;
}

// JFIF APP0: identifier, version (2), units (1), X and Y density (2 each).
void ReadJfifDensity(const uint8_t *pbSegment, size_t cbSegment, uint32_t *pdwX, uint32_t *pdwY)
{
    if (cbSegment < 12 || std::memcmp(pbSegment, "JFIF\0", 5) != 0)
        return;
    uint8_t bUnits = pbSegment[7];
    DENSITY_UNIT unit = bUnits == 1 ? DENSITY_INCH : bUnits == 2 ? DENSITY_CM : DENSITY_NONE;
    *pdwX = GetDensityPerInch(GetBigEndian16(pbSegment + 8), 1, unit);
    *pdwY = GetDensityPerInch(GetBigEndian16(pbSegment + 10), 1, unit);
}

// EXIF APP1: the identifier and a TIFF structure whose offsets count from
// its own start; its first directory holds the resolution and the
// Orientation, read by the host's TIFF reader.  A damaged structure gives
// neither rather than an error: the size comes from the frame header all
// the same.  Its Orientation is then unreadable (unless an earlier EXIF
// segment gave one): whatever it was, the image is shown as stored.
void ReadExif(const uint8_t *pbSegment, size_t cbSegment, EXIF_FACTS *pExif)
{
    if (cbSegment < 6 || std::memcmp(pbSegment, "Exif\0\0", 6) != 0)
        return;
    BYTE_SOURCE source;
    OpenMemorySource(pbSegment + 6, cbSegment - 6, &source);
    TIFF_EXIF exif{};
    if (!ReadTiffExif(&source, &exif)) {
        if (pExif->orientation.status == ORIENTATION_NONE)
            pExif->orientation.status = ORIENTATION_UNREADABLE;
        return;
    }
    pExif->dwXDensity = exif.dwXDpi;
    pExif->dwYDensity = exif.dwYDpi;
    pExif->orientation = exif.orientation;
}

} // namespace

bool IsJpegStart(const uint8_t *pbData, size_t cbData)
{
    return cbData >= 3 && pbData[0] == 0xFF && pbData[1] == MARKER_SOI && pbData[2] == 0xFF;
}

HEADER_STATUS ReadJpegHeader(const uint8_t *pbData, size_t cbData, IMAGE_HEADER *pHeader)
{
    pHeader->kind = IMAGE_JPEG;
    bool bFrame = false;
    bool bShort = false; // the buffer ended before the first scan
    uint32_t dwJfifX = 0, dwJfifY = 0;
    EXIF_FACTS exif{};
    size_t ib = 2;
    for (;;) {
        // Stray bytes, then fill bytes, then the marker.
        while (ib < cbData && pbData[ib] != 0xFF)
            ib++;
        while (ib < cbData && pbData[ib] == 0xFF)
            ib++;
        if (ib >= cbData) {
            bShort = true;
            break;
        }
        uint8_t bMarker = pbData[ib++];
        if (bMarker == 0x00 || IsStandaloneMarker(bMarker))
            continue;
        if (bMarker == MARKER_EOI || bMarker == MARKER_SOS)
            break;

        if (!HasBytes(cbData, ib, 2)) {
            bShort = true;
            break;
        }
        size_t cbLength = GetBigEndian16(pbData + ib);
        if (cbLength < 2) {
            pHeader->pszProblem = "a marker segment with a length below 2";
            return HEADER_BAD;
        }
        if (!HasBytes(cbData, ib, cbLength)) {
            bShort = true;
            break;
        }
        const uint8_t *pbSegment = pbData + ib + 2;
        size_t cbSegment = cbLength - 2;
        ib += cbLength;

        if (IsFrameMarker(bMarker) && !bFrame) {
            // Precision (1), height (2), width (2), number of components (1).
            if (cbSegment < 6) {
                pHeader->pszProblem = "its frame header is too short";
                return HEADER_BAD;
            }
            pHeader->bFrameMarker = bMarker;
            pHeader->bPrecision = pbSegment[0];
            pHeader->dwHeight = GetBigEndian16(pbSegment + 1);
            pHeader->dwWidth = GetBigEndian16(pbSegment + 3);
            bFrame = true;
        } else if (bMarker == MARKER_APP0) {
            ReadJfifDensity(pbSegment, cbSegment, &dwJfifX, &dwJfifY);
        } else if (bMarker == MARKER_APP1) {
            ReadExif(pbSegment, cbSegment, &exif);
        }
    }

    // A frame header is all the size needs; headers cut off after it leave
    // the density to what was seen.
    if (dwJfifX != 0 || dwJfifY != 0) {
        pHeader->dwXDensity = dwJfifX;
        pHeader->dwYDensity = dwJfifY;
    } else {
        pHeader->dwXDensity = exif.dwXDensity;
        pHeader->dwYDensity = exif.dwYDensity;
    }
    pHeader->orientation = exif.orientation;
    CompleteDensity(&pHeader->dwXDensity, &pHeader->dwYDensity);

    if (!bFrame) {
        pHeader->pszProblem = bShort ? "the file ends before its frame header"
                                     : "no frame header before the image data";
        return bShort ? HEADER_SHORT : HEADER_BAD;
    }
    if (pHeader->dwWidth == 0) {
        pHeader->pszProblem = "its frame header gives a width of 0";
        return HEADER_BAD;
    }
    if (pHeader->dwHeight == 0) {
        // The height then comes in a DNL segment after the first scan.
        pHeader->pszProblem = "its height is given only after the image data (DNL), which is not supported";
        return HEADER_BAD;
    }
    return HEADER_OK;
}
