// FaxSamples.cpp - the fax samples, made by tiffcp from the picture.
#include "FaxSamples.h"

#include <cstdlib>
#include <sstream>

#include "TestSupport.h"
#include "TiffBuilder.h"

namespace {

// Draws a fixed test picture from a pixel rule and turns it into fax-coded TIFF files by running
// tiffcp. The rule is packed into bits and wrapped as an uncompressed TIFF in either photometric,
// which is tiffcp's input for an entry of the sample table. To look at a finished file, tiffinfo's
// listing is parsed for strip positions and the strips are cut from the raw file bytes, still
// coded.
bool IsBlack(uint32_t x, uint32_t y)
{
    const uint32_t W = FAX_PICTURE_WIDTH, H = FAX_PICTURE_HEIGHT;
    if (x == 0 || x == W - 1)
        return true;
    if (y == 0)
        return x < 150;
    if (y == H - 1)
        return x >= 20 && x < 290;
    // The run length follows the row: row 5 gives 1 + 5 = 6, row 15 gives 16, row 16 starts again
    // at 1 and row 20 gives 5, so these sixteen rows cover each length once.
    if (y >= 5 && y <= 20 && x >= 2 && x < W - 2)
        return ((x - 2) / (1 + y % 16)) % 2 == 0; // runs of 1 to 16 pixels
    if (y >= 25 && y <= 40 && x >= 10 && x < 120)
        return (x + y) % 2 == 0; // a dither
    if (y >= 30 && y <= 55 && x >= 150 && x < 250)
        return true;
    if (y == 62)
        return x < W - 2;
    // The 1000 keeps the unsigned sum from wrapping below zero, as 2 * y reaches 130 here. Row 1
    // is black at x = 1, 38, 75 and so on, row 2 at 3, 40, 77.
    return (x + 1000 - 2 * y) % 37 == 0; // lines across
}

} // namespace

std::string FaxPictureBits()
{
    // Rounds up to whole bytes: 308 / 8 gives 38, whose 304 bits leave three for padding. Pixel x
    // = 10 lands in byte 1 under the mask 0x80 >> 2 = 0x20.
    const uint32_t cbRow = (FAX_PICTURE_WIDTH + 7) / 8;
    std::string bits(size_t{cbRow} * FAX_PICTURE_HEIGHT, '\0');
    for (uint32_t y = 0; y < FAX_PICTURE_HEIGHT; y++)
        for (uint32_t x = 0; x < FAX_PICTURE_WIDTH; x++)
            if (IsBlack(x, y))
                bits[size_t{cbRow} * y + x / 8] = static_cast<char>(bits[size_t{cbRow} * y + x / 8] | (0x80 >> (x % 8)));
    return bits;
}

std::string UncompressedFaxPicture(bool bBlackIsZero)
{
    TiffFile file;
    file.strip = FaxPictureBits();
    // The padding bits are flipped along with the pixels, so they are 1 in this picture.
    if (bBlackIsZero)
        for (char &c : file.strip)
            c = static_cast<char>(~c);
    const uint32_t cbStrip = static_cast<uint32_t>(file.strip.size());
    file.entries = {
        {TIFF_TAG_IMAGE_WIDTH, TIFF_TYPE_SHORT, 1, FAX_PICTURE_WIDTH},
        {TIFF_TAG_IMAGE_LENGTH, TIFF_TYPE_SHORT, 1, FAX_PICTURE_HEIGHT},
        {TIFF_TAG_BITS_PER_SAMPLE, TIFF_TYPE_SHORT, 1, 1},
        {TIFF_TAG_COMPRESSION, TIFF_TYPE_SHORT, 1, 1},
        {TIFF_TAG_PHOTOMETRIC, TIFF_TYPE_SHORT, 1, bBlackIsZero ? 1u : 0u},
        {TIFF_TAG_STRIP_OFFSETS, TIFF_TYPE_LONG, 1, 8},
        {TIFF_TAG_SAMPLES_PER_PIXEL, TIFF_TYPE_SHORT, 1, 1},
        {TIFF_TAG_ROWS_PER_STRIP, TIFF_TYPE_SHORT, 1, FAX_PICTURE_HEIGHT},
        {TIFF_TAG_STRIP_BYTE_COUNTS, TIFF_TYPE_LONG, 1, cbStrip},
        {TIFF_TAG_X_RESOLUTION, TIFF_TYPE_RATIONAL, 1, 0, {FAX_PICTURE_XDPI, 1}},
        {TIFF_TAG_Y_RESOLUTION, TIFF_TYPE_RATIONAL, 1, 0, {FAX_PICTURE_YDPI, 1}},
        {TIFF_TAG_RESOLUTION_UNIT, TIFF_TYPE_SHORT, 1, 2},
    };
    return file.Build();
}

const std::vector<FAX_SAMPLE> &FaxSamples()
{
    const int H = static_cast<int>(FAX_PICTURE_HEIGHT);
    // Built on the first call and kept, so the returned reference stays valid. The strip counts
    // follow from -r: 67 rows in strips of 16 make four full ones and one of 3 rows, hence 5.
    static const std::vector<FAX_SAMPLE> s_samples = {
        {"g3-1d", "-c g3:1d", false, 0, 1, true},
        {"g3-1d-fill-lsb-be-black", "-c g3:1d:fill -f lsb2msb -B", true, 0, 1, true},
        {"g3-1d-strips", "-c g3:1d -r 16", false, 0, 5, true},
        {"g3-1d-fill-strips-lsb-be-black", "-c g3:1d:fill -r 16 -f lsb2msb -B", true, 0, 5, true},
        {"g3-1d-bigtiff-strips-lsb", "-c g3:1d -8 -r 16 -f lsb2msb", false, 0, 5, true},
        {"g3-2d", "-c g3:2d", false, H, 1, true},
        {"g3-2d-fill-be-black", "-c g3:2d:fill -B", true, H, 1, true},
        {"g3-2d-strips-lsb", "-c g3:2d -r 16 -f lsb2msb", false, H, 5, true},
        {"g3-2d-fill-strips-be-black", "-c g3:2d:fill -r 16 -B", true, H, 5, true},
        {"g3-2d-bigtiff-fill-strips-lsb-be-black", "-c g3:2d:fill -8 -B -f lsb2msb -r 16", true, H, 5, true},
        {"g4", "-c g4", false, -1, 1, true},
        {"g4-lsb-be-black", "-c g4 -f lsb2msb -B", true, -1, 1, true},
        {"g4-bigtiff-black", "-c g4 -8", true, -1, 1, true},
        {"g4-strips", "-c g4 -r 16", false, -1, 5, false}, // T.6 strips cannot be joined
    };
    return s_samples;
}

std::string MakeFaxSample(const FAX_SAMPLE &sample, const std::string &folder, std::string *pError)
{
    std::string source = folder + (sample.bBlackIsZero ? "/picture-black-is-0.tif" : "/picture.tif");
    // Samples of the same photometric share one source picture in the folder.
    if (!PathExists(source))
        WriteBytes(source, UncompressedFaxPicture(sample.bBlackIsZero));
    std::string path = folder + "/" + sample.pszName + ".tif";
    std::string command = std::string("tiffcp ") + sample.pszTiffcp + " '" + source + "' '" + path + "' 2>&1";
    std::string output;
    // A warning counts as a failure even when tiffcp exits with 0, since stderr is merged into the
    // output tested here. Removing the old file first keeps an earlier run's result from passing
    // for this one.
    if (RunCommand("rm -f '" + path + "' && " + command, &output) != 0 || !output.empty()) {
        *pError = command + ": " + output;
        return "";
    }
    return path;
}

bool ReadStripsWithLibtiff(const std::string &path, int iPage, std::vector<std::string> *pStrips,
                           std::string *pError)
{
    std::string listing;
    if (RunCommand("tiffinfo -s '" + path + "' 2>/dev/null", &listing) != 0) {
        *pError = "tiffinfo -s " + path + " failed";
        return false;
    }
    // "TIFF Directory at offset ..." opens each page; "  N Strips:" then
    // one "      i: [ offset, count]" line a strip.
    std::istringstream lines(listing);
    std::string line;
    // The first directory heading makes this 0, so iPage counts from 0.
    int iDirectory = -1;
    bool bInStrips = false;
    std::string bytes = ReadBytes(path);
    pStrips->clear();
    while (std::getline(lines, line)) {
        if (line.rfind("TIFF Directory at offset", 0) == 0) {
            iDirectory++;
            bInStrips = false;
            continue;
        }
        if (iDirectory != iPage)
            continue;
        if (line.find(" Strips:") != std::string::npos) {
            bInStrips = true;
            continue;
        }
        size_t atOpen = line.find('['), atComma = line.find(','), atClose = line.find(']');
        if (!bInStrips || atOpen == std::string::npos || atComma == std::string::npos || atClose == std::string::npos)
            continue;
        unsigned long long qwOffset = std::strtoull(line.c_str() + atOpen + 1, nullptr, 10);
        unsigned long long cb = std::strtoull(line.c_str() + atComma + 1, nullptr, 10);
        // Comparing with the room left avoids a sum that could overflow: in a 100-byte file,
        // offset 90 leaves 10, so a count of 20 fails.
        if (qwOffset > bytes.size() || cb > bytes.size() - qwOffset) {
            *pError = path + ": a strip past the end of the file";
            return false;
        }
        pStrips->push_back(bytes.substr(qwOffset, cb));
    }
    if (pStrips->empty()) {
        *pError = path + ": tiffinfo lists no strips for page " + std::to_string(iPage);
        return false;
    }
    return true;
}

std::string BitsToBytes(const std::string &bits)
{
    std::string bytes;
    unsigned b = 0, cBits = 0;
    for (char c : bits) {
        if (c != '0' && c != '1')
            continue;
        b = b << 1 | (c == '1' ? 1u : 0u);
        if (++cBits % 8 == 0) {
            bytes.push_back(static_cast<char>(b));
            b = 0;
        }
    }
    // Moves the leftover bits to the top of the last byte: "101" gives b = 5 and three bits, so 5
    // << 5 = 0xA0.
    if (cBits % 8 != 0)
        bytes.push_back(static_cast<char>(b << (8 - cBits % 8)));
    return bytes;
}

std::string ReverseBits(std::string bytes)
{
    for (char &c : bytes) {
        unsigned b = static_cast<uint8_t>(c), r = 0;
        for (int i = 0; i < 8; i++)
            r |= ((b >> i) & 1u) << (7 - i);
        c = static_cast<char>(r);
    }
    return bytes;
}

// The length is given because the first byte is zero, where a plain C string would end. The
// header's extern declarations give these constants external linkage, which const objects at
// namespace scope otherwise lack.
const std::string RTC_ONE_D("\x00\x10\x01\x00\x10\x01\x00\x10\x01", 9);
const std::string RTC_TWO_D("\x00\x18\x00\xC0\x06\x00\x30\x01\x80\x0C", 10);
const std::string EOFB_CODE("\x00\x10\x01", 3);
