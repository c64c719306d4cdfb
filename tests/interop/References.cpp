// References.cpp - decoding the corpus with djpeg and tiffcp, and turning
// it and reading orientations with ImageMagick.
#include "References.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "TiffBuilder.h"
#include "ToolRun.h"

namespace {

// Runs a decoder; a non-zero exit or anything on stderr fails the
// reference, since a decoder that complains has not given the image.
bool RunDecoder(const std::string &command, std::string *pError)
{
    std::string out, err;
    int nExit = RunTool(command, &out, &err);
    if (nExit == 0 && err.empty())
        return true;
    *pError = command + " exited " + std::to_string(nExit) + ": " + err;
    return false;
}

// ImageMagick's names of the eight orientations, in their order.
const char *const ORIENTATION_NAMES[] = {"TopLeft", "TopRight", "BottomRight", "BottomLeft",
                                         "LeftTop", "RightTop", "RightBottom", "LeftBottom"};

} // namespace

bool DecodeJpegReference(const std::string &jpegPath, JPEG_UPSAMPLING upsampling,
                         const std::string &workDir, RASTER *pRaster, std::string *pError)
{
    std::string out = workDir + "/djpeg.pnm";
    std::string command = std::string("djpeg -pnm ") + (upsampling == JPEG_UPSAMPLING::Repeat ? "-nosmooth " : "") +
                          "-outfile " + ShellQuote(out) + " " + ShellQuote(jpegPath);
    return RunDecoder(command, pError) && ReadPnmFile(out, pRaster, pError);
}

bool TurnRaster(const RASTER &raster, uint32_t dwOrientation, const std::string &workDir, RASTER *pTurned,
                std::string *pError)
{
    if (dwOrientation < 1 || dwOrientation > 8) {
        *pError = "no orientation " + std::to_string(dwOrientation);
        return false;
    }
    std::string in = workDir + "/stored.ppm", out = workDir + "/turned.ppm";
    std::string command = "rm -f " + ShellQuote(out) + " && convert " + ShellQuote(in) + " -orient " +
                          ORIENTATION_NAMES[dwOrientation - 1] + " -auto-orient " + ShellQuote("ppm:" + out);
    return WritePnmFile(in, raster, pError) && RunDecoder(command, pError) && ReadPnmFile(out, pTurned, pError);
}

bool ReadImageOrientation(const std::string &imagePath, uint32_t *pdwOrientation, std::string *pError)
{
    std::string command = "identify -format '%[orientation]' " + ShellQuote(imagePath + "[0]"), out, err;
    if (RunTool(command, &out, &err) != 0) {
        *pError = command + " failed: " + err;
        return false;
    }
    *pdwOrientation = 0;
    for (uint32_t i = 0; i < 8; i++)
        if (out == ORIENTATION_NAMES[i])
            *pdwOrientation = i + 1;
    return true;
}

bool DecodeFaxReference(const std::string &tiffPath, const std::string &workDir, RASTER *pRaster,
                        std::string *pError, int iPage)
{
    std::string out = workDir + "/tiffcp-none.tif";
    std::string command = "rm -f " + ShellQuote(out) + " && tiffcp -c none -L -f msb2lsb -r 1000000 " +
                          ShellQuote(tiffPath + "," + std::to_string(iPage)) + " " + ShellQuote(out);
    if (!RunDecoder(command, pError))
        return false;

    std::ifstream in(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<TIFF_ENTRY> fields;
    if (!ReadTiffEntries(bytes, &fields)) {
        *pError = out + ": no TIFF directory";
        return false;
    }
    auto value = [&](uint16_t wTag, uint32_t dwDefault) {
        const TIFF_ENTRY *pField = FindTiffEntry(fields, wTag);
        return pField != nullptr ? pField->dwValue : dwDefault;
    };
    const TIFF_ENTRY *pOffsets = FindTiffEntry(fields, 273);
    uint32_t dwWidth = value(256, 0), dwHeight = value(257, 0);
    size_t cbRow = (dwWidth + 7) / 8;
    uint32_t dwPhotometric = value(262, 99);
    if (value(259, 1) != 1 || value(258, 1) != 1 || dwPhotometric > 1 || value(266, 1) != 1 ||
        pOffsets == nullptr || pOffsets->dwCount != 1 ||
        size_t(pOffsets->dwValue) + cbRow * dwHeight > bytes.size()) {
        *pError = out + ": not one uncompressed black-and-white strip";
        return false;
    }

    pRaster->dwWidth = dwWidth;
    pRaster->dwHeight = dwHeight;
    pRaster->abRgb.assign(size_t(dwWidth) * dwHeight * 3, 0);
    for (uint32_t y = 0; y < dwHeight; y++) {
        const uint8_t *pRow = reinterpret_cast<const uint8_t *>(bytes.data() + pOffsets->dwValue + cbRow * y);
        for (uint32_t x = 0; x < dwWidth; x++) {
            uint32_t dwBit = (pRow[x / 8] >> (7 - x % 8)) & 1;
            uint8_t b = dwBit != dwPhotometric ? 0 : 255;
            uint8_t *pPixel = pRaster->Pixel(x, y);
            pPixel[0] = pPixel[1] = pPixel[2] = b;
        }
    }
    return true;
}
