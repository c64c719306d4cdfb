// FilterSamples.cpp - the grey, colour, palette and CMYK samples, made by
// tiffcp from pictures of PNG_SAMPLES's pattern.
#include "FilterSamples.h"

#include "PngBuilder.h"
#include "TestSupport.h"
#include "TiffBuilder.h"

namespace {

// Makes TIFF files of known grey, RGB, palette and CMYK samples by running tiffcp on uncompressed
// pictures, and lists what is expected of each. A table entry drives the whole path: its
// photometric, depth and size determine the rows and palette, these are wrapped in a one-strip
// TIFF, and its tiffcp options recode that file. The expected filter names stand in the same
// entry, so options and expectations must be changed together.
const char *const LZW = "/LZWDecode", *const FLATE = "/FlateDecode", *const RUN_LENGTH = "/RunLengthDecode";

} // namespace

const std::vector<FILTER_SAMPLE> &FilterSamples()
{
    // Without -r, libtiff's default strip size of about 8 KB decides the count: an RGB picture has
    // 183 * 37 = 6771 bytes and stays in one strip, a CMYK one has 244 * 37 = 9028 and takes two.
    // Hence -r 1000, more than any height here, where a larger picture must stay in one strip. The
    // Pillow entry spells out the default size to reach the last field.
    static const std::vector<FILTER_SAMPLE> s_samples = {
        {"grey1-none", 1, 1, "-c none", "", false, 1},
        {"grey1-white-packbits", 0, 1, "-c packbits", RUN_LENGTH, false, 1},
        {"grey1-lzw-lsb", 1, 1, "-c lzw -f lsb2msb", LZW, false, 1},
        {"grey2-lzw", 1, 2, "-c lzw", LZW, false, 1},
        {"grey4-white-zip-be", 0, 4, "-c zip -B", FLATE, false, 1},
        {"grey8-lzw-predictor", 1, 8, "-c lzw:2", LZW, true, 1},
        {"grey8-white-zip-predictor", 0, 8, "-c zip:2", FLATE, true, 1},
        {"grey8-white-packbits-strips", 0, 8, "-c packbits -r 8", RUN_LENGTH, false, 5},
        {"grey8-none-strips-be-lsb", 1, 8, "-c none -r 8 -B -f lsb2msb", "", false, 5},
        {"rgb-none", 2, 8, "-c none", "", false, 1},
        {"rgb-none-strips", 2, 8, "-c none -r 5", "", false, 8},
        {"rgb-lzw-predictor-be", 2, 8, "-c lzw:2 -B", LZW, true, 1},
        {"rgb-lzw-bigtiff", 2, 8, "-c lzw -8", LZW, false, 1},
        {"rgb-zip", 2, 8, "-c zip", FLATE, false, 1},
        {"rgb-zip-predictor-lsb", 2, 8, "-c zip:2 -f lsb2msb", FLATE, true, 1},
        {"rgb-packbits", 2, 8, "-c packbits", RUN_LENGTH, false, 1},
        {"rgb-packbits-large", 2, 8, "-c packbits -r 1000", RUN_LENGTH, false, 1, 400, 250},
        {"palette1-zip", 3, 1, "-c zip", FLATE, false, 1},
        {"palette2-packbits", 3, 2, "-c packbits", RUN_LENGTH, false, 1},
        {"palette4-lzw-be", 3, 4, "-c lzw -B", LZW, false, 1},
        {"palette8-lzw-predictor", 3, 8, "-c lzw:2", LZW, true, 1},
        {"palette8-none-pillow-map", 3, 8, "-c none", "", false, 1, 61, 37, true},
        {"cmyk-none-strips", 5, 8, "-c none", "", false, 2},
        {"cmyk-lzw-predictor", 5, 8, "-c lzw:2 -r 1000", LZW, true, 1},
        {"cmyk-packbits-strips", 5, 8, "-c packbits -r 10", RUN_LENGTH, false, 4},
    };
    return s_samples;
}

std::string FilterPictureRows(const FILTER_SAMPLE &sample)
{
    // A palette index must name an existing entry: 4 bits give 16 levels, indices 0 to 15. For the
    // other models 0 leaves the full range of the depth to MakeSamples. Photometric 0 and 1 get
    // the same rows, so the same bits show as negatives of each other.
    const uint32_t cLevels = sample.dwPhotometric == 3 ? 1u << sample.dwBits : 0;
    return MakeSamples(sample.dwWidth, sample.dwHeight, static_cast<uint8_t>(sample.dwBits),
                       static_cast<uint8_t>(sample.Samples()), cLevels)
        .rows;
}

std::string FilterPicturePalette(const FILTER_SAMPLE &sample)
{
    // The empty string for other models is what tells UncompressedFilterPicture to leave out the
    // colour map.
    return sample.dwPhotometric == 3 ? PaletteData(1u << sample.dwBits) : "";
}

std::string UncompressedFilterPicture(const FILTER_SAMPLE &sample)
{
    TiffFile file;
    file.strip = FilterPictureRows(sample);
    const uint32_t cSamples = sample.Samples();
    file.entries = {
        {TIFF_TAG_IMAGE_WIDTH, TIFF_TYPE_LONG, 1, sample.dwWidth},
        {TIFF_TAG_IMAGE_LENGTH, TIFF_TYPE_LONG, 1, sample.dwHeight},
        {TIFF_TAG_BITS_PER_SAMPLE, TIFF_TYPE_SHORT, cSamples, sample.dwBits,
         cSamples > 1 ? std::vector<uint32_t>(cSamples, sample.dwBits) : std::vector<uint32_t>{}},
        {TIFF_TAG_COMPRESSION, TIFF_TYPE_SHORT, 1, 1},
        {TIFF_TAG_PHOTOMETRIC, TIFF_TYPE_SHORT, 1, sample.dwPhotometric},
        {TIFF_TAG_STRIP_OFFSETS, TIFF_TYPE_LONG, 1, 8},
        {TIFF_TAG_SAMPLES_PER_PIXEL, TIFF_TYPE_SHORT, 1, cSamples},
        {TIFF_TAG_ROWS_PER_STRIP, TIFF_TYPE_LONG, 1, sample.dwHeight},
        {TIFF_TAG_STRIP_BYTE_COUNTS, TIFF_TYPE_LONG, 1, static_cast<uint32_t>(file.strip.size())},
        {TIFF_TAG_X_RESOLUTION, TIFF_TYPE_RATIONAL, 1, 0, {FILTER_PICTURE_XDPI, 1}},
        {TIFF_TAG_Y_RESOLUTION, TIFF_TYPE_RATIONAL, 1, 0, {FILTER_PICTURE_YDPI, 1}},
        {TIFF_TAG_RESOLUTION_UNIT, TIFF_TYPE_SHORT, 1, 2},
    };
    std::string palette = FilterPicturePalette(sample);
    if (!palette.empty()) {
        // Red of every entry, then green, then blue.
        const size_t cEntries = palette.size() / 3;
        std::vector<uint32_t> map;
        // Turns the palette's interleaved triples into three planes: with 4 entries, map[4] is the
        // green of entry 0, palette[1]. The factor widens 8 bits to 16: 255 becomes 65535 with
        // 257, but 65280 with 256. The cast keeps bytes above 127 from turning negative.
        for (size_t c = 0; c < 3; c++)
            for (size_t i = 0; i < cEntries; i++)
                map.push_back(static_cast<uint8_t>(palette[3 * i + c]) * (sample.bPillowMap ? 256u : 257u));
        SetEntry(&file.entries, {TIFF_TAG_COLOR_MAP, TIFF_TYPE_SHORT, static_cast<uint32_t>(map.size()), 0, map});
    }
    return file.Build();
}

std::string MakeFilterSample(const FILTER_SAMPLE &sample, const std::string &folder, std::string *pError)
{
    std::string source = folder + "/" + sample.pszName + "-picture.tif";
    // Each sample has its own picture, as size, depth and colour model vary, so it is written anew
    // on each call.
    WriteBytes(source, UncompressedFilterPicture(sample));
    std::string path = folder + "/" + sample.pszName + ".tif";
    std::string command = std::string("tiffcp ") + sample.pszTiffcp + " '" + source + "' '" + path + "' 2>&1";
    std::string output;
    // Any output at all is a failure, so a tiffcp warning does not go unnoticed behind an exit
    // code of 0.
    if (RunCommand("rm -f '" + path + "' && " + command, &output) != 0 || !output.empty()) {
        *pError = command + ": " + output;
        return "";
    }
    return path;
}
