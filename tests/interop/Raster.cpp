// Raster.cpp - reading PNM files and comparing pixels.
#include "Raster.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// The next header number; skips white space and "#" comment lines.
bool ReadHeaderNumber(const std::string &bytes, size_t *pAt, uint32_t *pValue)
{
    // Scanning works on a local copy, so when no digit is found the caller's position and value
    // stay as they were. A number that is too large still updates both before the call returns
    // false.
    size_t at = *pAt;
    // White space or another comment may follow a comment, so both skips repeat until neither
    // applies.
    for (;;) {
        while (at < bytes.size() && isspace(static_cast<unsigned char>(bytes[at])))
            at++;
        if (at < bytes.size() && bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n')
                at++;
            continue;
        }
        break;
    }
    if (at >= bytes.size() || !isdigit(static_cast<unsigned char>(bytes[at])))
        return false;
    uint64_t qwValue = 0;
    // The bound rules out overflow however many digits follow: after 123456 one more digit is
    // taken, and at 1234567 the loop stops and the call fails. The largest number accepted is
    // 999999.
    while (at < bytes.size() && isdigit(static_cast<unsigned char>(bytes[at])) && qwValue < 1000000)
        qwValue = qwValue * 10 + uint64_t(bytes[at++] - '0');
    *pValue = static_cast<uint32_t>(qwValue);
    *pAt = at;
    return qwValue < 1000000;
}

} // namespace

bool ReadPnmFile(const std::string &path, RASTER *pRaster, std::string *pError)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string here, and so ends in the same error as a
    // wrong signature.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '4' && bytes[1] != '5' && bytes[1] != '6')) {
        *pError = path + ": not a binary PNM file";
        return false;
    }
    char kind = bytes[1];
    size_t at = 2;
    uint32_t dwWidth = 0, dwHeight = 0, dwMax = 1;
    // P4 headers carry no maximum, so dwMax keeps its 1. P5 and P6 must state 255, which makes
    // each sample exactly one byte.
    if (!ReadHeaderNumber(bytes, &at, &dwWidth) || !ReadHeaderNumber(bytes, &at, &dwHeight) ||
        (kind != '4' && !ReadHeaderNumber(bytes, &at, &dwMax)) || dwMax != (kind == '4' ? 1u : 255u)) {
        *pError = path + ": bad PNM header";
        return false;
    }
    // Skipping more than one would lose samples whose value happens to be that of white space,
    // such as 10 or 32.
    at++; // the single white space byte before the samples

    // P4 rows are padded to whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes.
    size_t cbRow = kind == '4' ? (dwWidth + 7) / 8 : size_t(dwWidth) * (kind == '5' ? 1 : 3);
    if (bytes.size() < at + cbRow * dwHeight) {
        *pError = path + ": PNM file shorter than its header says";
        return false;
    }
    pRaster->dwWidth = dwWidth;
    pRaster->dwHeight = dwHeight;
    pRaster->abRgb.assign(size_t(dwWidth) * dwHeight * 3, 0);
    for (uint32_t y = 0; y < dwHeight; y++) {
        const uint8_t *pRow = reinterpret_cast<const uint8_t *>(bytes.data() + at + cbRow * y);
        for (uint32_t x = 0; x < dwWidth; x++) {
            uint8_t *pPixel = pRaster->Pixel(x, y);
            if (kind == '6') {
                pPixel[0] = pRow[3 * x];
                pPixel[1] = pRow[3 * x + 1];
                pPixel[2] = pRow[3 * x + 2];
            } else {
                // The highest bit of a P4 byte is its leftmost pixel: x = 10 reads bit 5 of byte
                // 1, and a set bit gives 0, black.
                uint8_t b = kind == '5' ? pRow[x] : ((pRow[x / 8] >> (7 - x % 8)) & 1) ? 0 : 255;
                pPixel[0] = pPixel[1] = pPixel[2] = b;
            }
        }
    }
    return true;
}

bool WritePnmFile(const std::string &path, const RASTER &raster, std::string *pError)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << raster.dwWidth << " " << raster.dwHeight << "\n255\n";
    out.write(reinterpret_cast<const char *>(raster.abRgb.data()), std::streamsize(raster.abRgb.size()));
    out.close();
    // Stream errors stay set, so one test after close() covers the opening, the header, the
    // samples and the last flush.
    if (!out) {
        *pError = path + ": cannot write the PNM file";
        return false;
    }
    return true;
}

RASTER InvertRaster(const RASTER &raster)
{
    RASTER inverted = raster;
    for (uint8_t &b : inverted.abRgb)
        b = static_cast<uint8_t>(255 - b);
    return inverted;
}

RASTER_DIFF CompareRasters(const RASTER &rendered, const RASTER &reference, uint32_t yFirst, uint32_t yEnd)
{
    RASTER_DIFF diff;
    if (rendered.dwWidth != reference.dwWidth || rendered.dwHeight != reference.dwHeight) {
        diff.sizes = std::to_string(rendered.dwWidth) + " x " + std::to_string(rendered.dwHeight) +
                     " vs " + std::to_string(reference.dwWidth) + " x " +
                     std::to_string(reference.dwHeight);
        return diff;
    }
    diff.bSameSize = true;
    // This also brings the default UINT32_MAX down to the image. If yFirst is not below yEnd, no
    // pixel is compared and all measures stay 0.
    if (yEnd > reference.dwHeight)
        yEnd = reference.dwHeight;
    double dSquares = 0;
    for (uint32_t y = yFirst; y < yEnd; y++) {
        for (uint32_t x = 0; x < reference.dwWidth; x++) {
            const uint8_t *pA = rendered.Pixel(x, y);
            const uint8_t *pB = reference.Pixel(x, y);
            bool bDiffers = false;
            for (int i = 0; i < 3; i++) {
                int nDelta = std::abs(int(pA[i]) - int(pB[i]));
                dSquares += double(nDelta) * nDelta;
                if (nDelta > diff.nMaxDelta)
                    diff.nMaxDelta = nDelta;
                bDiffers |= nDelta != 0;
            }
            diff.cDiffering += bDiffers;
            diff.cPixels++;
        }
    }
    // Each pixel counts three samples: with two pixels and a single sample off by 6, the result is
    // sqrt(36 / 6) = 2.45, while cDiffering is 1.
    diff.dRmse = diff.cPixels ? std::sqrt(dSquares / (3.0 * double(diff.cPixels))) : 0;
    return diff;
}

std::string DescribeDiff(const RASTER_DIFF &diff)
{
    if (!diff.bSameSize)
        return "size " + diff.sizes;
    char szText[160];
    std::snprintf(szText, sizeof(szText), "RMSE %.2f, max %d, %llu of %llu pixels differ (%.1f per mille)",
                  diff.dRmse, diff.nMaxDelta, static_cast<unsigned long long>(diff.cDiffering),
                  static_cast<unsigned long long>(diff.cPixels), diff.PerMille());
    return szText;
}
