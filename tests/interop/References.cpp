// References.cpp - decoding the corpus with djpeg, tiffcp and libpng, and
// turning it and reading orientations with ImageMagick.
#include "References.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "PngRgba.h"
#include "TestSupport.h"
#include "TiffBuilder.h"
#include "ToolRun.h"

namespace {

// Runs a decoder; a non-zero exit or anything on stderr fails the
// reference, since a decoder that complains has not given the image.
bool RunDecoder(const std::string &command, std::string *pError)
{
    // What the tool prints on stdout is collected but not judged; only the exit code and stderr
    // decide.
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
    // djpeg writes gray images as P5 and colour ones as P6, and ReadPnmFile turns both into RGB.
    // The file is read only after a clean run, so output left by an earlier call is not mistaken
    // for this one's.
    std::string out = workDir + "/djpeg.pnm";
    std::string command = std::string("djpeg -pnm ") + (upsampling == JPEG_UPSAMPLING::Repeat ? "-nosmooth " : "") +
                          "-outfile " + ShellQuote(out) + " " + ShellQuote(jpegPath);
    return RunDecoder(command, pError) && ReadPnmFile(out, pRaster, pError);
}

bool TurnRaster(const RASTER &raster, uint32_t dwOrientation, const std::string &workDir, RASTER *pTurned,
                std::string *pError)
{
    // The value indexes ORIENTATION_NAMES below, less one, so anything outside 1 to 8 must be
    // turned away first.
    if (dwOrientation < 1 || dwOrientation > 8) {
        *pError = "no orientation " + std::to_string(dwOrientation);
        return false;
    }
    std::string in = workDir + "/stored.ppm", out = workDir + "/turned.ppm";
    // The PPM holds no orientation of its own, so -orient first labels the pixels and -auto-orient
    // then moves them to match. For 6 the name is RightTop: a 3 x 2 raster is turned a quarter
    // clockwise and comes back as 2 x 3.
    std::string command = "rm -f " + ShellQuote(out) + " && convert " + ShellQuote(in) + " -orient " +
                          ORIENTATION_NAMES[dwOrientation - 1] + " -auto-orient " + ShellQuote("ppm:" + out);
    // The order matters: convert needs the stored file on disk, and the result may be read only
    // once convert has succeeded. Both file names are fixed, so calls running at the same time
    // need separate work folders.
    return WritePnmFile(in, raster, pError) && RunDecoder(command, pError) && ReadPnmFile(out, pTurned, pError);
}

bool ReadImageOrientation(const std::string &imagePath, uint32_t *pdwOrientation, std::string *pError)
{
    // The "[0]" limits the answer to the first image of the file; the format adds no separator, so
    // the names of several images would run together and match nothing.
    std::string command = "identify -format '%[orientation]' " + ShellQuote(imagePath + "[0]"), out, err;
    if (RunTool(command, &out, &err) != 0) {
        *pError = command + " failed: " + err;
        return false;
    }
    *pdwOrientation = 0;
    // A name outside the list leaves 0, and the call still succeeds: 0 means that the file states
    // none of the eight orientations, not that reading failed.
    for (uint32_t i = 0; i < 8; i++)
        if (out == ORIENTATION_NAMES[i])
            *pdwOrientation = i + 1;
    return true;
}

bool DecodeFaxReference(const std::string &tiffPath, const std::string &workDir, RASTER *pRaster,
                        std::string *pError, int iPage)
{
    std::string out = workDir + "/tiffcp-none.tif";
    // tiffcp does the fax decoding and leaves a layout simple enough to read by hand:
    // uncompressed, little-endian, highest bit first, and in strips of up to 1000000 rows, so that
    // an ordinary page is a single strip. The number after the comma picks the page, counted from
    // 0.
    std::string command = "rm -f " + ShellQuote(out) + " && tiffcp -c none -L -s -f msb2lsb -r 1000000 " +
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
    // The defaults passed in below are either what TIFF prescribes for an absent tag, such as 1
    // for Compression (259), or a value that makes the checks fail.
    auto value = [&](uint16_t wTag, uint32_t dwDefault) {
        const TIFF_ENTRY *pField = FindTiffEntry(fields, wTag);
        return pField != nullptr ? pField->dwValue : dwDefault;
    };
    const TIFF_ENTRY *pOffsets = FindTiffEntry(fields, 273);
    uint32_t dwWidth = value(256, 0), dwHeight = value(257, 0);
    size_t cbRow = (dwWidth + 7) / 8;
    // Photometric has no default in TIFF; 99 is above 1, so a page without the tag is refused.
    uint32_t dwPhotometric = value(262, 99);
    // With one strip the StripOffsets value is the offset of the data itself; with more it would
    // point to a list of offsets. The last condition keeps the row reads below inside the file.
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
            // Photometric 0 means that 0 is white, 1 that 0 is black. So the pixel is black when
            // bit and photometric differ: bit 1 with photometric 0, or bit 0 with photometric 1.
            uint32_t dwBit = (pRow[x / 8] >> (7 - x % 8)) & 1;
            uint8_t b = dwBit != dwPhotometric ? 0 : 255;
            uint8_t *pPixel = pRaster->Pixel(x, y);
            pPixel[0] = pPixel[1] = pPixel[2] = b;
        }
    }
    return true;
}

// --- the lossless producers' corpus ------------------------------------------
// TIFF pages through tiffcp and tiff2rgba, PNG files through netpbm's
// pngtopam and pamdepth, and a JPEG-in-TIFF page's JPEG data spliced for
// djpeg.  Local functions: RunLibtiff, ReadLe.

namespace {

// libtiff's one warning that comes with a page it decodes right: the
// pre-1992 LZW bit order, which it reads all the same.
const char OLD_LZW_WARNING[] = "LZWPreDecode: Warning, Old-style LZW codes, convert file.";

// RunDecoder, less the lines of stderr that are the warning above.
bool RunLibtiff(const std::string &command, std::string *pError)
{
    // stderr is taken apart line by line, and only lines equal to the known warning are dropped,
    // however often they occur. Any other line, even an empty one, remains a complaint and fails
    // the run.
    std::string out, err;
    int nExit = RunTool(command, &out, &err);
    std::string complaints;
    size_t at = 0;
    while (at < err.size()) {
        size_t eol = err.find('\n', at);
        std::string line = err.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
        if (line != OLD_LZW_WARNING)
            complaints += line + "\n";
        // A last line without a line feed ends the loop here, after it has been judged like the
        // others.
        at = eol == std::string::npos ? err.size() : eol + 1;
    }
    if (nExit == 0 && complaints.empty())
        return true;
    *pError = command + " exited " + std::to_string(nExit) + ": " + complaints;
    return false;
}

// Goes from the last byte down, so the bytes 34 12 (hex) give 0x1234. There is no range check:
// callers make sure first that at + cb lies within bytes. More than four bytes would push the
// upper ones out of the result.
uint32_t ReadLe(const std::string &bytes, size_t at, size_t cb)
{
    uint32_t dwValue = 0;
    for (size_t i = cb; i-- > 0;)
        dwValue = (dwValue << 8) | static_cast<uint8_t>(bytes[at + i]);
    return dwValue;
}

} // namespace

bool DecodePngReference(const std::string &pngPath, RASTER *pRaster, std::string *pError)
{
    uint32_t dwWidth = 0, dwHeight = 0;
    std::vector<uint8_t> rgba;
    if (!ReadPngRgba(pngPath, &dwWidth, &dwHeight, &rgba)) {
        *pError = pngPath + ": libpng cannot read it";
        return false;
    }
    // A transparent pixel (tRNS gives alpha 0 or 255) shows the white page.
    pRaster->dwWidth = dwWidth;
    pRaster->dwHeight = dwHeight;
    pRaster->abRgb.resize(size_t(dwWidth) * dwHeight * 3);
    // Four bytes per pixel become three. Only alpha 0 turns white; any other alpha keeps the
    // colour as it is, without blending.
    for (size_t i = 0; i < size_t(dwWidth) * dwHeight; i++)
        for (size_t c = 0; c < 3; c++)
            pRaster->abRgb[3 * i + c] = rgba[4 * i + 3] == 0 ? 255 : rgba[4 * i + c];
    return true;
}

bool DecodeTiffPageReference(const std::string &tiffPath, int iPage, const std::string &workDir, RASTER *pRaster,
                             bool *pbInexactColorMap, std::string *pError)
{
    // Little-endian strips for the reading below; tiff2rgba writes one
    // strip of RGB.
    std::string page = workDir + "/tiffcp-page.tif", rgb = workDir + "/tiff2rgba.tif";
    // The first file is kept beside the final one because the colour map must be read from it:
    // tiff2rgba has already resolved the palette into RGB. Its -n leaves out the alpha sample, so
    // that pixels are three bytes.
    std::string command = "rm -f " + ShellQuote(page) + " " + ShellQuote(rgb) + " && tiffcp -c none -s -L " +
                          ShellQuote(tiffPath + "," + std::to_string(iPage)) + " " + ShellQuote(page) +
                          " && tiff2rgba -c none -n -r 1000000 " + ShellQuote(page) + " " + ShellQuote(rgb);
    if (!RunLibtiff(command, pError))
        return false;

    std::string pageBytes = ReadBytes(page), bytes = ReadBytes(rgb);
    std::vector<TIFF_ENTRY> fields;
    *pbInexactColorMap = false;
    if (ReadTiffEntries(pageBytes, &fields)) {
        const TIFF_ENTRY *pMap = FindTiffEntry(fields, 320);
        // The map (tag 320) holds 16-bit values. Up to two of them would fit in the directory
        // entry itself, so only a larger count makes dwValue an offset. A value has an exact 8-bit
        // equivalent when it is a multiple of 257: 0x8080 is 128 * 257, but 0x8000 leaves 129 and
        // sets the flag.
        if (pMap != nullptr && pMap->dwCount > 2 && size_t(pMap->dwValue) + 2 * size_t(pMap->dwCount) <= pageBytes.size())
            for (uint32_t i = 0; i < pMap->dwCount; i++)
                *pbInexactColorMap |= ReadLe(pageBytes, pMap->dwValue + 2 * size_t(i), 2) % 257 != 0;
    }
    // From here on fields describes the RGB file, no longer the page with the colour map.
    if (!ReadTiffEntries(bytes, &fields)) {
        *pError = rgb + ": no TIFF directory";
        return false;
    }
    auto value = [&](uint16_t wTag, uint32_t dwDefault) {
        const TIFF_ENTRY *pField = FindTiffEntry(fields, wTag);
        return pField != nullptr ? pField->dwValue : dwDefault;
    };
    const TIFF_ENTRY *pOffsets = FindTiffEntry(fields, 273), *pBits = FindTiffEntry(fields, 258);
    uint32_t dwWidth = value(256, 0), dwHeight = value(257, 0);
    size_t cbImage = size_t(dwWidth) * dwHeight * 3;
    // BitsPerSample: three SHORTs, after the directory.
    bool bEightBits = pBits != nullptr && pBits->dwCount == 3 && size_t(pBits->dwValue) + 6 <= bytes.size();
    // The flag is also the loop condition, so ReadLe is not reached unless the three values lie
    // within the file, and the first depth other than 8 ends the loop.
    for (size_t i = 0; bEightBits && i < 3; i++)
        bEightBits = ReadLe(bytes, pBits->dwValue + 2 * i, 2) == 8;
    // SamplesPerPixel (277) and Photometric (262) must be present, as their default of 0 fails the
    // test; an absent PlanarConfiguration (284) counts as 1, samples interleaved.
    if (value(259, 1) != 1 || !bEightBits || value(277, 0) != 3 || value(262, 0) != 2 ||
        value(284, 1) != 1 || pOffsets == nullptr || pOffsets->dwCount != 1 ||
        size_t(pOffsets->dwValue) + cbImage > bytes.size()) {
        *pError = rgb + ": not one uncompressed strip of 8-bit RGB";
        return false;
    }
    pRaster->dwWidth = dwWidth;
    pRaster->dwHeight = dwHeight;
    // Interleaved 8-bit RGB without row padding is already the layout of abRgb, so the strip is
    // copied whole.
    pRaster->abRgb.assign(bytes.begin() + pOffsets->dwValue, bytes.begin() + pOffsets->dwValue + long(cbImage));
    return true;
}

bool DecodePngWithNetpbm(const std::string &pngPath, const std::string &workDir, RASTER *pRaster,
                         std::string *pError)
{
    std::string mixed = workDir + "/pngtopam.pnm", out = workDir + "/pamdepth.pnm";
    // pamdepth brings 16-bit samples down to the maximum of 255 that ReadPnmFile insists on, and
    // -quiet matters because RunDecoder takes anything on stderr as a failure.
    std::string command = "pngtopam -mix -background=white " + ShellQuote(pngPath) + " >" + ShellQuote(mixed) +
                          " && pamdepth -quiet 255 " + ShellQuote(mixed) + " >" + ShellQuote(out);
    if (!RunDecoder(command, pError) || !ReadPnmFile(out, pRaster, pError))
        return false;
    // Debian 12's pngtopam (netpbm 11.1) takes no transparency from the
    // tRNS colour of an 8-bit RGB image, with -mix or -alpha: the pixels of
    // that colour are made white here, as PNG decoders show them.
    std::string bytes = ReadBytes(pngPath);
    // The chunk names are searched for in the raw bytes. Requiring tRNS before IDAT keeps a chance
    // match within the compressed data from counting.
    size_t atTrns = bytes.find("tRNS"), atData = bytes.find("IDAT");
    // After the 8-byte signature and the start of IHDR, byte 24 is the bit depth and byte 25 the
    // colour type, 2 being RGB. The four bytes before the name are the chunk's length, which must
    // be 6: three 16-bit samples.
    if (bytes.size() > 26 && bytes[24] == 8 && bytes[25] == 2 && atTrns != std::string::npos && atTrns < atData &&
        atTrns >= 4 && bytes.compare(atTrns - 4, 4, std::string("\0\0\0\6", 4)) == 0 && atTrns + 10 <= bytes.size()) {
        uint8_t abKey[3];
        // The samples are big-endian, so at 8 bits the value is in the second byte of each pair:
        // offsets 5, 7 and 9 from the chunk's name.
        for (size_t i = 0; i < 3; i++)
            abKey[i] = static_cast<uint8_t>(bytes[atTrns + 5 + 2 * i]);
        for (size_t i = 0; i + 2 < pRaster->abRgb.size(); i += 3)
            if (std::equal(abKey, abKey + 3, pRaster->abRgb.begin() + long(i)))
                std::fill(pRaster->abRgb.begin() + long(i), pRaster->abRgb.begin() + long(i) + 3, uint8_t{255});
    }
    return true;
}

bool WriteTiffStripJpeg(const std::string &tiffPath, const std::string &jpegPath, std::string *pError)
{
    std::string bytes = ReadBytes(tiffPath);
    std::vector<TIFF_ENTRY> fields;
    const TIFF_ENTRY *pTables = nullptr, *pOffsets = nullptr, *pCounts = nullptr;
    if (ReadTiffEntries(bytes, &fields)) {
        pTables = FindTiffEntry(fields, 347);
        pOffsets = FindTiffEntry(fields, 273);
        pCounts = FindTiffEntry(fields, 279);
    }
    // Comparing cb with what is left after at, instead of adding the two, cannot wrap round.
    auto holds = [&](size_t at, size_t cb) { return at <= bytes.size() && cb <= bytes.size() - at; };
    // At least four bytes of tables leave room for separate SOI and EOI markers, and two bytes of
    // strip for its SOI, so the comparisons and cuts below stay within both strings.
    if (pTables == nullptr || pOffsets == nullptr || pCounts == nullptr || pOffsets->dwCount != 1 ||
        pTables->dwCount < 4 || !holds(pTables->dwValue, pTables->dwCount) ||
        !holds(pOffsets->dwValue, pCounts->dwValue) || pCounts->dwValue < 2) {
        *pError = tiffPath + ": not a little-endian page of one JPEG strip with JPEGTables";
        return false;
    }
    std::string tables = bytes.substr(pTables->dwValue, pTables->dwCount);
    std::string strip = bytes.substr(pOffsets->dwValue, pCounts->dwValue);
    // Tables: SOI, segments, EOI; the strip: SOI, the rest of a JPEG.
    if (tables.compare(0, 2, "\xFF\xD8") != 0 || tables.compare(tables.size() - 2, 2, "\xFF\xD9") != 0 ||
        strip.compare(0, 2, "\xFF\xD8") != 0) {
        *pError = tiffPath + ": JPEGTables or strip without its SOI or EOI";
        return false;
    }
    // Dropping the tables' EOI and the strip's SOI leaves one SOI, then the tables, then the frame
    // and scan that use them. Tables of 574 bytes and a strip of 10000 give 572 + 9998 = 10570
    // bytes.
    WriteBytes(jpegPath, tables.substr(0, tables.size() - 2) + strip.substr(2));
    return true;
}
