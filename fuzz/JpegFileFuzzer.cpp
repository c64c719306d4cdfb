// JpegFileFuzzer.cpp - the marker walk of JPEG pages described by their own
// headers on arbitrary bytes, checked against a second, plain reading of
// the same rules, and the page call on them.
//
// Input: a little-endian 32-bit number, the failure to inject in the page
// call (FilePageRun.h), then the JPEG file.
//
// The reference reads the segments straight from the buffer, an EXIF
// block's TIFF structure through the TIFF reader over the segment's bytes
// in memory.  Any difference from the walk's verdict, size, density or
// colour is a finding; so is a page call that does not give the verdict (less the
// pages too small to print), a document that does not close complete, or
// a page whose data is not the whole file.
#include <cstdint>
#include <cstring>
#include <string>

#include "FilePageRun.h"
#include "jpeg/JpegFile.h"

namespace {

// An EXIF block's TIFF structure in memory, as the TIFF reader's source.
struct EXIF_BYTES {
    const uint8_t *pb;
    size_t cb;
};

int ReadTiffSource(EXIF_BYTES *pSource, uint64_t qwOffset, uint8_t *pb, uint32_t cb)
{
    if (qwOffset > pSource->cb || cb > pSource->cb - qwOffset)
        return 0;
    std::memcpy(pb, pSource->pb + qwOffset, cb);
    return 1;
}

uint64_t GetTiffSourceSize(const EXIF_BYTES *pSource)
{
    return pSource->cb;
}

// The density of the first directory of the TIFF structure; false when it
// cannot be read as one.
bool ReadExifDensity(const uint8_t *pb, size_t cb, uint32_t *pdwX, uint32_t *pdwY)
{
    EXIF_BYTES source = {pb, cb};
    TIFF_HEADER header{};
    TIFF_DIRECTORY directory{};
    TIFF_RESOLUTION resolution{};
    if (ReadTiffHeader(&source, &header) != TIFF_OK ||
        ReadTiffDirectory(&source, header, header.qwFirstDirectory, &directory) != TIFF_OK ||
        ReadTiffResolution(&source, header, directory, &resolution) != TIFF_OK)
        return false;
    GetTiffDensity(resolution, pdwX, pdwY);
    return true;
}

// The rules of jpeg/JpegFile.cpp, read from memory.
int ReferenceScan(const uint8_t *p, size_t cb, JPEG_FILE_INFO *pInfo)
{
    *pInfo = JPEG_FILE_INFO{};
    if (cb < 2 || p[0] != 0xFF || p[1] != 0xD8)
        return 0;
    bool bFrame = false, bAdobe = false;
    uint8_t bMarker = 0, bPrecision = 0, cComponents = 0;
    uint32_t dwExifX = 0, dwExifY = 0;
    size_t at = 2;
    for (;;) {
        while (at < cb && p[at] != 0xFF)
            at++;
        while (at < cb && p[at] == 0xFF)
            at++;
        if (at >= cb)
            break;
        const uint8_t m = p[at++];
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8))
            continue;
        if (m == 0xD9 || m == 0xDA)
            break;
        if (cb - at < 2)
            break;
        const size_t cbLength = size_t(p[at]) << 8 | p[at + 1];
        if (cbLength < 2)
            return 0;
        if (cbLength > cb - at)
            break;
        const uint8_t *pSegment = p + at + 2;
        const size_t cbSegment = cbLength - 2;
        at += cbLength;
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC && !bFrame) {
            if (cbSegment < 6 || cbSegment < 6 + 3u * pSegment[5])
                return 0;
            bFrame = true;
            bMarker = m;
            bPrecision = pSegment[0];
            pInfo->facts.dwHeight = uint32_t(pSegment[1]) << 8 | pSegment[2];
            pInfo->facts.dwWidth = uint32_t(pSegment[3]) << 8 | pSegment[4];
            cComponents = pSegment[5];
        } else if (m == 0xE0 && cbSegment >= 12 && std::memcmp(pSegment, "JFIF\0", 5) == 0) {
            DENSITY_UNIT unit = pSegment[7] == 1 ? DENSITY_INCH : pSegment[7] == 2 ? DENSITY_CM : DENSITY_NONE;
            pInfo->facts.dwXDensity = GetDensityPerInch(uint32_t(pSegment[8]) << 8 | pSegment[9], 1, unit);
            pInfo->facts.dwYDensity = GetDensityPerInch(uint32_t(pSegment[10]) << 8 | pSegment[11], 1, unit);
        } else if (m == 0xE1 && cbSegment >= 6 && std::memcmp(pSegment, "Exif\0\0", 6) == 0) {
            ReadExifDensity(pSegment + 6, cbSegment - 6, &dwExifX, &dwExifY);
        } else if (m == 0xEE && cbSegment >= 5 && std::memcmp(pSegment, "Adobe", 5) == 0) {
            bAdobe = true;
        }
    }
    if (pInfo->facts.dwXDensity == 0 && pInfo->facts.dwYDensity == 0) {
        pInfo->facts.dwXDensity = dwExifX;
        pInfo->facts.dwYDensity = dwExifY;
    }
    const uint32_t n = bMarker - 0xC0u;
    if (!bFrame || n > 2 || bPrecision != 8 || pInfo->facts.dwWidth == 0 || pInfo->facts.dwHeight == 0 ||
        (cComponents != 1 && cComponents != 3 && cComponents != 4))
        return 0;
    pInfo->color = cComponents == 1   ? JPEG_COLOR_GRAY
                   : cComponents == 3 ? JPEG_COLOR_RGB
                   : bAdobe           ? JPEG_COLOR_CMYK_ADOBE
                                      : JPEG_COLOR_CMYK;
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cb)
{
    if (cb < 4)
        return 0;
    const uint32_t dwFault = GetFuzzNumber(pData);
    const uint8_t *pJpeg = pData + 4;
    const size_t cbJpeg = cb - 4;

    // The walk itself, on the file in memory, through a small window.
    ResetMemoryFiles();
    ResetFaults();
    PutMemoryFile("scan.jpg", pJpeg, cbJpeg);
    HANDLE hFile = FileOpenRead("scan.jpg");
    uint8_t abWindow[64];
    FILE_WINDOW window;
    InitFileWindow(&window, hFile, abWindow, sizeof(abWindow));
    JPEG_FILE_INFO info;
    const int nResult = ScanJpegFile(&window, static_cast<uint32_t>(cbJpeg), &info);
    FileClose(hFile);

    JPEG_FILE_INFO expected;
    const int nExpected = ReferenceScan(pJpeg, cbJpeg, &expected);
    if (nResult != nExpected ||
        (nResult == 1 && (info.facts.dwWidth != expected.facts.dwWidth || info.facts.dwHeight != expected.facts.dwHeight ||
                          info.facts.dwXDensity != expected.facts.dwXDensity ||
                          info.facts.dwYDensity != expected.facts.dwYDensity || info.color != expected.color)))
        FailRun("the walk and the reference differ",
                "walk " + std::to_string(nResult) + ", reference " + std::to_string(nExpected));

    uint32_t dwX = expected.facts.dwXDensity, dwY = expected.facts.dwYDensity;
    CompleteDensity(&dwX, &dwY);
    if (dwX == 0)
        dwX = dwY = IMGFILE_DEFAULT_DPI;
    EXPECTED_PAGE page;
    page.nResult = nExpected && IsPrintablePage(expected.facts.dwWidth, expected.facts.dwHeight, dwX, dwY);
    page.data.assign(reinterpret_cast<const char *>(pJpeg), cbJpeg);
    page.dictionaryPart = std::string("  /ColorSpace ") + GetJpegColorSpaceName(expected.color) + "\r\n" +
                          GetJpegDecodeLine(expected.color) + ">>\r\nstream\r\n";
    RunFilePage(IMGFILE_TYPE_JPEG_FILE, pJpeg, cbJpeg, dwFault, page);
    return 0;
}
