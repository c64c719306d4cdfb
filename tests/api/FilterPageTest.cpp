// FilterPageTest.cpp - TIFF pages of uncompressed, LZW, Deflate and
// PackBits samples through the exported calls (IMGFILE_TYPE_TIFF_PAGE):
// every colour model, depth, predictor, byte and fill order as libtiff's
// tiffcp writes them, their strips as they are under a dictionary that qpdf
// decodes back to the samples, and every page the filters cannot read as
// it is refused without a byte written.
#include <string>
#include <vector>

#include "FaxSamples.h"
#include "FilterSamples.h"
#include "PageText.h"
#include "PngBuilder.h"
#include "TestSupport.h"
#include "TiffBuilder.h"

namespace {

// IMGFILE_PAGE_INDEX can be or-ed into this type to name a page of the file, as the multi-page
// test does; alone it takes the first page.
constexpr uint32_t PAGE = IMGFILE_TYPE_TIFF_PAGE;
// Zeros leave the size and density to the page itself. A size given in the record has to equal the
// page's: WhatThePageMayHold has 8 x 2 accepted for an 8 x 2 page, and a width of 9 or a height of
// 1 refused.
const IMGFILE_INFO FROM_FILE = ImageInfo(PAGE, 0, 0, 0, 0);

// Upper-case digits, two a byte, to match the way the palette stands in the dictionary.
std::string Hex(const std::string &bytes)
{
    static const char s_achHex[] = "0123456789ABCDEF";
    std::string hex;
    // The bytes are taken as unsigned: with a signed char a byte from 0x80 up would shift to a
    // negative value and index before the digits. 0xAB gives 10 and 11, so "AB".
    for (unsigned char b : bytes) {
        hex += s_achHex[b >> 4];
        hex += s_achHex[b & 15];
    }
    return hex;
}

// The hex digits of a dictionary's palette, between < and >, without the
// line breaks.
std::string PaletteHex(const std::string &dictionary)
{
    // The search starts at /Indexed because the dictionary's own << comes earlier. Without an
    // /Indexed both finds give npos, and the loop's test on at then makes the result empty.
    size_t at = dictionary.find('<', dictionary.find("/Indexed"));
    size_t end = dictionary.find('>', at);
    std::string hex;
    for (size_t i = at + 1; at != std::string::npos && i < end; i++)
        if (dictionary[i] != '\r' && dictionary[i] != '\n' && dictionary[i] != ' ')
            hex += dictionary[i];
    return hex;
}

// The colour space lines a sample's object must have; a palette's up to
// its colours.
std::string ColorSpaceLines(const FILTER_SAMPLE &sample)
{
    // At one bit the two greys are spelled out as a palette: for photometric 0, <FF00> makes
    // sample 0 white and 1 black, and photometric 1 has them the other way round. Deeper samples
    // with 0 as white are turned over by /Decode [1 0] instead.
    switch (sample.dwPhotometric) {
    case 0:
        return sample.dwBits == 1 ? "[/Indexed /DeviceGray 1 <FF00>]\r\n" : "/DeviceGray\r\n  /Decode [1 0]\r\n";
    case 1:
        return sample.dwBits == 1 ? "[/Indexed /DeviceGray 1 <00FF>]\r\n" : "/DeviceGray\r\n";
    case 2:
        return "/DeviceRGB\r\n";
    case 3:
        // The number is the highest index, not the count of colours: 15 for 4 bits, 255 for 8. The
        // text stops at < because the colours after it are broken into lines; the caller compares
        // them apart, through PaletteHex.
        return "[/Indexed /DeviceRGB " + std::to_string((1 << sample.dwBits) - 1) + " <";
    default:
        return "/DeviceCMYK\r\n";
    }
}

// DecodedImage takes no path, so a test calls it after the OnePage whose picture it wants to
// compare.
class FilterPageTest : public OnePageTest {
protected:
    std::string Write(const std::string &name, const std::string &bytes)
    {
        WriteBytes(Path(name), bytes);
        return Path(name);
    }

    // A one-page document of the file (see MakeOnePage).
    std::string OnePage(const std::string &tiff, const IMGFILE_INFO &info = FROM_FILE)
    {
        return MakeOnePage(tiff, info);
    }
};

// Every sample, taken with a record of zeros: the object's dictionary, its
// data the strips as libtiff lists them (bit-reversed back for FillOrder
// 2; PackBits followed by RunLengthDecode's end of data), which qpdf
// decodes to the picture's samples; the page the picture's size at its
// density.
TEST_F(FilterPageTest, EverySampleGoesInAsItIs)
{
    for (const FILTER_SAMPLE &sample : FilterSamples()) {
        SCOPED_TRACE(sample.pszName);
        std::string error;
        std::string tiff = MakeFilterSample(sample, m_dir, &error);
        ASSERT_NE(tiff, "") << error;
        // The file's bytes are kept to show that making the page, the bit reversal for FillOrder 2
        // included, leaves the image file as it was.
        std::string before = ReadBytes(tiff);
        std::string pdf = OnePage(tiff);
        EXPECT_EQ(ReadBytes(tiff), before);
        ASSERT_FALSE(pdf.empty());

        std::vector<std::string> strips;
        ASSERT_TRUE(ReadStripsWithLibtiff(tiff, 0, &strips, &error)) << error;
        // This holds the sample to the strip layout its table entry states, so that a sample meant
        // to have several strips really tests the joining of them.
        EXPECT_EQ(strips.size(), sample.cStrips);
        std::string data;
        for (const std::string &strip : strips)
            data += strip;
        // These samples are known by their tiffcp options. Their strips are stored with the lowest
        // bit first, and the PDF must hold the highest bit first, so the expected data is reversed
        // byte by byte.
        if (std::string(sample.pszTiffcp).find("lsb2msb") != std::string::npos)
            data = ReverseBits(data);
        // PackBits in a TIFF has no end mark, while RunLengthDecode ends at a byte of 128. It is
        // added after the reversal, which would otherwise turn 0x80 into 0x01, and before /Length
        // is worked out, so that the length counts it.
        if (std::string(sample.pszFilter) == "/RunLengthDecode")
            data += '\x80';

        const std::string w = std::to_string(sample.dwWidth), h = std::to_string(sample.dwHeight);
        // An uncompressed sample has an empty filter name and must have no /Filter line at all.
        // The text runs from the object's number to the colour space, in the exact order the
        // writer gives the entries.
        std::string expected = "3 0 obj\r\n<<\r\n  /Type /XObject\r\n  /Subtype /Image\r\n" +
                               (*sample.pszFilter ? "  /Filter " + std::string(sample.pszFilter) + "\r\n" : "") +
                               "  /Width " + w + "\r\n  /Height " + h + "\r\n  /Length " + std::to_string(data.size()) +
                               "\r\n  /BitsPerComponent " + std::to_string(sample.dwBits) + "\r\n  /ColorSpace " +
                               ColorSpaceLines(sample);
        std::string dictionary = ImageDictionary(pdf, 1);
        // Only the beginning is compared here, since a palette's colours or the predictor's
        // parameters may follow.
        EXPECT_EQ(dictionary.substr(0, expected.size()), expected);
        // /Colors is the samples per pixel, because the predictor takes differences between the
        // same component of neighbouring pixels. The depth is a fixed 8, as Predictor 2 is refused
        // on 4-bit samples.
        std::string parms = sample.bPredictor ? "  /DecodeParms\r\n  <<\r\n    /Predictor 2\r\n    /Colors " +
                                                    std::to_string(sample.Samples()) +
                                                    "\r\n    /BitsPerComponent 8\r\n    /Columns " + w + "\r\n  >>\r\n"
                                              : "";
        // The 12 is the length of the closing ">>\r\nstream\r\n", so this compares the last part
        // of the dictionary, whatever number of palette lines stands before it.
        EXPECT_EQ(dictionary.substr(dictionary.size() - parms.size() - 12), parms + ">>\r\nstream\r\n");
        if (sample.dwPhotometric == 3) {
            EXPECT_EQ(PaletteHex(dictionary), Hex(FilterPicturePalette(sample)));
        }
        // Comparing inside EXPECT_TRUE keeps a failure from printing the binary data.
        EXPECT_TRUE(ImageData(pdf, 1) == data);
        // The line above shows that the stored bytes are right; this one shows that the filter,
        // predictor and bit order in the dictionary suit them, since qpdf decodes by the
        // dictionary alone.
        EXPECT_TRUE(DecodedImage() == FilterPictureRows(sample));
        // 61 x 37 pixels at 300 x 150 dpi.
        if (sample.dwWidth == 61) {
            // 61 x 72 / 300 = 14.64 and 37 x 72 / 150 = 17.76 points. The two densities differ, so
            // a swap of them would show.
            EXPECT_EQ(MediaBox(pdf, 1), "[0 0 14.64 17.76]");
        }
    }
}

// Files as ImageMagick and Pillow write them (tests/data): the object
// holds the strip as it is, which qpdf decodes to the samples libtiff
// decodes (tiffcp -c none); the page the image's size at the file's
// density, or 72 dpi.
TEST_F(FilterPageTest, FilesOfRealWriters)
{
    struct Case {
        const char *pszFile;
        const char *pszFilter;
        const char *pszColorSpace; // with what follows it up to ">>" or /DecodeParms
        int nPredictorColors;      // 0: none
        const char *pszBox;
    };
    const Case cases[] = {
        {"gray8_lzw_im.tif", "/LZWDecode", "/DeviceGray\r\n", 1, "[0 0 30.72 23.04]"},
        {"cmyk_zip_im.tif", "/FlateDecode", "/DeviceCMYK\r\n", 4, "[0 0 64.00 48.00]"},
        {"rgb8_packbits_pil.tif", "/RunLengthDecode", "/DeviceRGB\r\n", 0, "[0 0 64.00 48.00]"},
        {"palette8_zip_pil.tif", "/FlateDecode", "[/Indexed /DeviceRGB 255 <", 0, "[0 0 48.00 36.00]"},
        {"gray1_none_pil.tif", "", "[/Indexed /DeviceGray 1 <00FF>]\r\n", 0, "[0 0 23.04 17.28]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszFile);
        std::string tiff = DataPath(c.pszFile), error;
        std::string pdf = OnePage(tiff);
        ASSERT_FALSE(pdf.empty());
        std::string dictionary = ImageDictionary(pdf, 1);
        // An empty filter name stands for an uncompressed file, whose dictionary must have no
        // /Filter; for the rest the entry must be there and the next line checks its name.
        EXPECT_EQ(dictionary.find("/Filter") != std::string::npos, *c.pszFilter != '\0') << dictionary;
        EXPECT_NE(dictionary.find(c.pszFilter), std::string::npos) << dictionary;
        EXPECT_NE(dictionary.find("  /ColorSpace " + std::string(c.pszColorSpace)), std::string::npos) << dictionary;
        EXPECT_EQ(dictionary.find("/Predictor 2\r\n    /Colors " + std::to_string(c.nPredictorColors)) != std::string::npos,
                  c.nPredictorColors != 0) << dictionary;
        std::vector<std::string> strips, decoded;
        ASSERT_TRUE(ReadStripsWithLibtiff(tiff, 0, &strips, &error)) << error;
        // The comparison below uses strips[0] alone, so the test stops here if the file has more
        // strips or none.
        ASSERT_EQ(strips.size(), 1u);
        EXPECT_TRUE(ImageData(pdf, 1) == strips[0] + (std::string(c.pszFilter) == "/RunLengthDecode" ? "\x80" : ""));
        std::string plain = Path("plain.tif");
        // tiffcp decodes the picture for comparison. The rows per strip are far more than the
        // picture has, so all its rows land in one strip and decoded[0] is the whole picture. The
        // same name serves every case, hence the removal first.
        ASSERT_EQ(RunCommand("rm -f '" + plain + "' && tiffcp -c none -r 100000 '" + tiff + "' '" + plain + "'"), 0);
        ASSERT_TRUE(ReadStripsWithLibtiff(plain, 0, &decoded, &error)) << error;
        EXPECT_TRUE(DecodedImage() == decoded[0]);
        EXPECT_EQ(MediaBox(pdf, 1), c.pszBox);
    }
}

// A page of 8 x 2 grey pixels, 8 bits, min-is-black, coded as given, its
// strips laid out in order from byte 8.  No resolution: 72 dpi.
const std::string GREY_ROWS = "\x10\x20\x30\x40\x50\x60\x70\x80" + std::string(8, '\x33');
// The header 0x07 announces 8 literal bytes, the first row. 0xF9 is -7 as a signed byte and
// repeats the next byte 1 + 7 = 8 times, the second row. So 11 bytes decode to the 16 of
// GREY_ROWS.
const std::string GREY_PACK_BITS = "\x07\x10\x20\x30\x40\x50\x60\x70\x80\xF9\x33";

// There must be at least one strip, since offsets[0] and counts[0] are read unasked. One strip
// holds both rows; two hold a row each. SamplesPerPixel and FillOrder are left out, so their TIFF
// defaults of 1 apply until a case sets them.
TiffFile GreyPage(uint32_t dwCompression, const std::vector<std::string> &strips)
{
    TiffFile file;
    std::vector<uint32_t> offsets, counts;
    // A TIFF header takes 8 bytes and the strips follow it directly, so the offsets are running
    // sums: strips of 9 and 2 bytes stand at 8 and 17.
    uint32_t ib = 8;
    for (const std::string &strip : strips) {
        file.strip += strip;
        offsets.push_back(ib);
        counts.push_back(static_cast<uint32_t>(strip.size()));
        ib += static_cast<uint32_t>(strip.size());
    }
    const uint32_t cStrips = static_cast<uint32_t>(strips.size());
    // The entries go by ascending tag, as TIFF asks. One offset or count fits in the entry's own
    // four bytes; two LONGs do not, so they are passed as a list to be stored elsewhere in the
    // file.
    file.entries = {
        {TIFF_TAG_IMAGE_WIDTH, TIFF_TYPE_SHORT, 1, 8},
        {TIFF_TAG_IMAGE_LENGTH, TIFF_TYPE_SHORT, 1, 2},
        {TIFF_TAG_BITS_PER_SAMPLE, TIFF_TYPE_SHORT, 1, 8},
        {TIFF_TAG_COMPRESSION, TIFF_TYPE_SHORT, 1, dwCompression},
        {TIFF_TAG_PHOTOMETRIC, TIFF_TYPE_SHORT, 1, 1},
        {TIFF_TAG_STRIP_OFFSETS, TIFF_TYPE_LONG, cStrips, offsets[0], cStrips > 1 ? offsets : std::vector<uint32_t>{}},
        {TIFF_TAG_ROWS_PER_STRIP, TIFF_TYPE_SHORT, 1, cStrips > 1 ? 1u : 2u},
        {TIFF_TAG_STRIP_BYTE_COUNTS, TIFF_TYPE_LONG, cStrips, counts[0], cStrips > 1 ? counts : std::vector<uint32_t>{}},
    };
    return file;
}

// What the kind takes besides tiffcp's files, and what it refuses, each a
// change to one hand-made page; refused pages write nothing, and the next
// page of the document takes the number.
TEST_F(FilterPageTest, WhatThePageMayHold)
{
    const uint16_t S = TIFF_TYPE_SHORT, L = TIFF_TYPE_LONG;
    // The page is taken by value, so each change is made to a copy and the base pages below stay
    // good for the next case. SetEntry serves both to replace an entry and to add one.
    auto with = [](TiffFile file, std::vector<TIFF_ENTRY> changes) {
        for (const TIFF_ENTRY &entry : changes)
            SetEntry(&file.entries, entry);
        return file;
    };
    const TiffFile none = GreyPage(1, {GREY_ROWS});
    const TiffFile packBits = GreyPage(32773, {GREY_PACK_BITS});
    const TiffFile deflate = GreyPage(8, {ZlibStored(GREY_ROWS)});
    // Three times the 16 bytes of rows is just what 8 x 2 pixels of three samples need; the CMYK
    // page below has four times as many.
    const TiffFile rgb = with(GreyPage(1, {GREY_ROWS + GREY_ROWS + GREY_ROWS}),
                              {{TIFF_TAG_BITS_PER_SAMPLE, S, 3, 0, {8, 8, 8}},
                               {TIFF_TAG_PHOTOMETRIC, S, 1, 2},
                               {TIFF_TAG_SAMPLES_PER_PIXEL, S, 1, 3}});
    const TiffFile cmyk = with(GreyPage(1, {GREY_ROWS + GREY_ROWS + GREY_ROWS + GREY_ROWS}),
                               {{TIFF_TAG_BITS_PER_SAMPLE, S, 4, 0, {8, 8, 8, 8}},
                                {TIFF_TAG_PHOTOMETRIC, S, 1, 5},
                                {TIFF_TAG_SAMPLES_PER_PIXEL, S, 1, 4}});
    // The first 9 bits of the strip, 1 0000 0000, are code 256, the clear code that TIFF's LZW
    // data starts with. The data thus starts properly, and the predictor is what the case built on
    // it changes.
    const TiffFile grey4 = with(GreyPage(5, {std::string("\x80\x00\x00\x00", 4)}),
                                {{TIFF_TAG_BITS_PER_SAMPLE, S, 1, 4}});
    // The count follows the map given, not the depth, and the type can be chosen, so a case can
    // give a ColorMap that does not fit: 8 bits need 3 x 256 = 768 values, 4 bits only 48.
    auto palette = [&](uint32_t dwBits, std::vector<uint32_t> map, uint16_t wType = TIFF_TYPE_SHORT) {
        return with(GreyPage(1, {GREY_ROWS}), {{TIFF_TAG_BITS_PER_SAMPLE, S, 1, dwBits},
                                               {TIFF_TAG_PHOTOMETRIC, S, 1, 3},
                                               {TIFF_TAG_COLOR_MAP, wType, static_cast<uint32_t>(map.size()), 0, map}});
    };
    std::vector<uint32_t> map16(768), map8(768);
    // A ColorMap holds all reds, then all greens, then all blues, and i / 256 picks the part.
    // Colour 0 is 0, 85, 170 and colour 1 is 1, 86, 171, which the dictionary shows as
    // 0055AA0156AB. A mix-up of the parts would change these digits.
    for (uint32_t i = 0; i < 768; i++) {
        map16[i] = (i % 256 + 85 * (i / 256)) % 256 * 256;
        // No value here reaches 256, so the map looks like 8-bit colours stored without the
        // scaling to 16 bits, and it is refused. The map of zeros also stays below 256 but is
        // accepted.
        map8[i] = i % 256;
    }
    TiffFile longer = none;
    longer.strip += "junk after the rows";
    // The count must be set again, because the strip grew after GreyPage recorded it: it now
    // claims 35 bytes, of which the PDF must take the 16 that the rows need.
    SetEntry(&longer.entries, {TIFF_TAG_STRIP_BYTE_COUNTS, L, 1, static_cast<uint32_t>(longer.strip.size())});
    TiffFile gap = GreyPage(1, {GREY_ROWS.substr(0, 8) + "gap", GREY_ROWS.substr(8)});
    // GreyPage counted the three bytes of "gap" in the first strip. With both counts at 8 they
    // belong to neither, and the second strip still starts at 8 + 11 = 19. Copying straight
    // through from the first offset would bring them into the image.
    SetEntry(&gap.entries, {TIFF_TAG_STRIP_BYTE_COUNTS, L, 2, 0, {8, 8}});
    SetEntry(&gap.entries, {TIFF_TAG_STRIP_OFFSETS, L, 2, 0, {8, 19}});
    // The changed header still passes zlib's check, as 0x783F is 30783 = 31 x 993. The preset
    // dictionary bit is therefore the reason for the refusal, not a damaged header.
    std::string presetDictionary = ZlibStored(GREY_ROWS);
    presetDictionary[1] = static_cast<char>(0x20 | 0x1F); // FDICT, and the check bits of 0x78 0x3F

    // Where a case changes the depth or the samples per pixel, the width often changes too, to
    // keep the row's bytes: 64 pixels of 1 bit, 4 of 16 bits and 4 of grey with alpha all take 8,
    // and 6 of RGB with alpha take the 24 of the RGB page. A strip of the wrong length is then not
    // what decides the case.
    struct Case {
        const char *pszWhy;
        TiffFile file;
        const char *pszDictionaryPart; // null: refused
        std::string data = "";         // the image's data, when it is not the file's strip
        IMGFILE_INFO info = FROM_FILE;
    };
    // PackBits is measured strip by strip. In the case with more than its row, 0x08 gives 9 bytes
    // and 0xFA gives 7: the total is the right 16, yet the page is refused. Extra bytes after the
    // last row pass, as in the 16 + 3 from 0xFE, and stay in the data. The old-style LZW strip
    // starts with the clear code too, but with its lowest bits first.
    const Case cases[] = {
        {"uncompressed", none, "  /BitsPerComponent 8\r\n  /ColorSpace /DeviceGray\r\n>>", GREY_ROWS},
        {"uncompressed, Predictor 2 ignored", with(none, {{TIFF_TAG_PREDICTOR, S, 1, 2}}), "/DeviceGray\r\n>>", GREY_ROWS},
        {"a strip longer than its rows: the rows alone", longer, "/Length 16\r\n", GREY_ROWS},
        {"uncompressed strips apart", gap, "/Length 16\r\n", GREY_ROWS},
        {"PackBits", packBits, "/Filter /RunLengthDecode\r\n", GREY_PACK_BITS + "\x80"},
        {"PackBits in a strip a row", GreyPage(32773, {"\x07\x10\x20\x30\x40\x50\x60\x70\x80", "\xF9\x33"}),
         "/Length 12\r\n", GREY_PACK_BITS + "\x80"},
        {"PackBits giving more than the rows", GreyPage(32773, {GREY_PACK_BITS + "\xFE\x44"}), "/Length 14\r\n",
         GREY_PACK_BITS + "\xFE\x44\x80"},
        {"Deflate (8)", deflate, "/Filter /FlateDecode\r\n"},
        {"Deflate (32946)", with(deflate, {{TIFF_TAG_COMPRESSION, S, 1, 32946}}), "/Filter /FlateDecode\r\n"},
        {"no PhotometricInterpretation, 8 bits: black is 0", [&] { TiffFile f = none; RemoveEntry(&f.entries, TIFF_TAG_PHOTOMETRIC); return f; }(),
         "/DeviceGray\r\n>>"},
        {"no PhotometricInterpretation, 1 bit: white is 0",
         [&] { TiffFile f = with(none, {{TIFF_TAG_BITS_PER_SAMPLE, S, 1, 1}, {TIFF_TAG_IMAGE_WIDTH, S, 1, 64}}); RemoveEntry(&f.entries, TIFF_TAG_PHOTOMETRIC); return f; }(),
         "[/Indexed /DeviceGray 1 <FF00>]\r\n>>"},
        {"no PhotometricInterpretation, 3 samples", [&] { TiffFile f = rgb; RemoveEntry(&f.entries, TIFF_TAG_PHOTOMETRIC); return f; }(), nullptr},
        {"CMYK, InkSet 1", with(cmyk, {{TIFF_TAG_INK_SET, S, 1, 1}}), "/ColorSpace /DeviceCMYK\r\n>>"},
        {"a ColorMap of 8-bit colours stored as v * 256", palette(8, map16), "[/Indexed /DeviceRGB 255 <\r\n    0055AA0156AB"},
        {"a ColorMap of zeros", palette(8, std::vector<uint32_t>(768, 0)), "[/Indexed /DeviceRGB 255 <\r\n    000000"},
        {"the record's size, the file's", none, "/Width 8\r\n  /Height 2\r\n", GREY_ROWS, ImageInfo(PAGE, 8, 2, 0, 0)},
        // Refused: what no filter reads as it is.
        {"another width", none, nullptr, "", ImageInfo(PAGE, 9, 0, 0, 0)},
        {"another height", none, nullptr, "", ImageInfo(PAGE, 0, 1, 0, 0)},
        {"PackBits holding a 128 header", GreyPage(32773, {"\x07\x10\x20\x30\x40\x50\x60\x70\x80\x80\xF9\x33"}), nullptr},
        {"PackBits, a run cut by the strip's end", GreyPage(32773, {"\x07\x10\x20\x30\x40\x50\x60\x70\x80\xF9"}), nullptr},
        {"PackBits giving fewer than the rows", GreyPage(32773, {"\x07\x10\x20\x30\x40\x50\x60\x70\x80\xFA\x33"}), nullptr},
        {"PackBits, a strip giving more than its row", GreyPage(32773, {"\x08\x10\x20\x30\x40\x50\x60\x70\x80\x33", "\xFA\x33"}), nullptr},
        {"old-style LZW", GreyPage(5, {std::string("\x00\x01\x02\x03", 4)}), nullptr},
        {"LZW in two strips", GreyPage(5, {std::string("\x80\x00\x00", 3), std::string("\x80\x00\x00", 3)}), nullptr},
        {"Deflate in two strips", GreyPage(8, {ZlibStored(GREY_ROWS.substr(0, 8)), ZlibStored(GREY_ROWS.substr(8))}), nullptr},
        {"Deflate with a preset dictionary", GreyPage(8, {presetDictionary}), nullptr},
        {"Deflate that is not zlib", GreyPage(8, {std::string("\x1F\x8B\x08\x00", 4)}), nullptr},
        {"uncompressed, a strip shorter than its rows", GreyPage(1, {GREY_ROWS.substr(1)}), nullptr},
        {"an empty strip", GreyPage(1, {GREY_ROWS, ""}), nullptr},
        {"Predictor 3", with(deflate, {{TIFF_TAG_PREDICTOR, S, 1, 3}}), nullptr},
        {"Predictor 2 on 4-bit samples", with(grey4, {{TIFF_TAG_PREDICTOR, S, 1, 2}}), nullptr},
        {"16-bit samples", with(none, {{TIFF_TAG_BITS_PER_SAMPLE, S, 1, 16}, {TIFF_TAG_IMAGE_WIDTH, S, 1, 4}}), nullptr},
        {"3-bit samples", with(none, {{TIFF_TAG_BITS_PER_SAMPLE, S, 1, 3}}), nullptr},
        {"signed samples", with(none, {{TIFF_TAG_SAMPLE_FORMAT, S, 1, 2}}), nullptr},
        {"grey and alpha", with(none, {{TIFF_TAG_SAMPLES_PER_PIXEL, S, 1, 2}, {TIFF_TAG_BITS_PER_SAMPLE, S, 2, 0, {8, 8}},
                                       {TIFF_TAG_EXTRA_SAMPLES, S, 1, 2}, {TIFF_TAG_IMAGE_WIDTH, S, 1, 4}}), nullptr},
        {"RGB and alpha", with(rgb, {{TIFF_TAG_SAMPLES_PER_PIXEL, S, 1, 4}, {TIFF_TAG_BITS_PER_SAMPLE, S, 4, 0, {8, 8, 8, 8}},
                                     {TIFF_TAG_EXTRA_SAMPLES, S, 1, 1}, {TIFF_TAG_IMAGE_WIDTH, S, 1, 6}}), nullptr},
        {"RGB in planes", with(rgb, {{TIFF_TAG_PLANAR_CONFIG, S, 1, 2}}), nullptr},
        {"RGB of 4-bit samples", with(rgb, {{TIFF_TAG_BITS_PER_SAMPLE, S, 3, 0, {4, 4, 4}}}), nullptr},
        {"RGB of samples of two depths", with(rgb, {{TIFF_TAG_BITS_PER_SAMPLE, S, 3, 0, {8, 8, 4}}}), nullptr},
        {"YCbCr", with(rgb, {{TIFF_TAG_PHOTOMETRIC, S, 1, 6}}), nullptr},
        {"CIELab", with(rgb, {{TIFF_TAG_PHOTOMETRIC, S, 1, 8}}), nullptr},
        {"a transparency mask", with(none, {{TIFF_TAG_PHOTOMETRIC, S, 1, 4}}), nullptr},
        {"CMYK, InkSet 2", with(cmyk, {{TIFF_TAG_INK_SET, S, 1, 2}}), nullptr},
        {"CMYK, an InkSet that cannot be read", with(cmyk, {{TIFF_TAG_INK_SET, TIFF_TYPE_ASCII, 1, 1}}), nullptr},
        {"separated, three inks", with(rgb, {{TIFF_TAG_PHOTOMETRIC, S, 1, 5}}), nullptr},
        {"a ColorMap of 8-bit values", palette(8, map8), nullptr},
        {"a ColorMap of LONGs", palette(8, map16, L), nullptr},
        {"a ColorMap of another size", palette(4, map16), nullptr},
        {"a palette without ColorMap", [&] { TiffFile f = palette(8, map16); RemoveEntry(&f.entries, TIFF_TAG_COLOR_MAP); return f; }(), nullptr},
        {"FillOrder 3", with(none, {{TIFF_TAG_FILL_ORDER, S, 1, 3}}), nullptr},
        {"tiles", with(none, {{TIFF_TAG_TILE_WIDTH, S, 1, 16}, {TIFF_TAG_TILE_LENGTH, S, 1, 16},
                              {TIFF_TAG_TILE_OFFSETS, L, 1, 8}, {TIFF_TAG_TILE_BYTE_COUNTS, L, 1, 16}}), nullptr},
        {"JPEG", with(none, {{TIFF_TAG_COMPRESSION, S, 1, 7}}), nullptr},
        {"old-style JPEG", with(none, {{TIFF_TAG_COMPRESSION, S, 1, 6}}), nullptr},
        {"ThunderScan", with(none, {{TIFF_TAG_COMPRESSION, S, 1, 32809}}), nullptr},
    };
    // All cases go into one document, so a refused page that left a trace would upset the pages
    // after it and the final check by qpdf.
    std::string pdf = Path("mixed.pdf");
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    // cFiles counts every case and gives each file its own name; cPages counts only the accepted
    // ones and is the page number to look under.
    int cPages = 0, cFiles = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszWhy);
        const std::string strip = c.file.strip;
        std::string tiff = Write("page" + std::to_string(++cFiles) + ".tif", c.file.Build());
        std::string before = ReadBytes(pdf);
        // A wrong result ends the test, because cPages would no longer match the document and
        // every later case would fail with it.
        ASSERT_EQ(OrvImgPdfFileWrite(tiff.c_str(), &c.info), c.pszDictionaryPart != nullptr ? 1 : 0);
        std::string after = ReadBytes(pdf);
        if (c.pszDictionaryPart == nullptr) {
            // The whole file is compared, so even an object begun and left unreferenced would
            // show. cPages stays as it is, and the next accepted page is looked for under the
            // number this one did not use.
            EXPECT_EQ(after, before);
            continue;
        }
        ++cPages;
        // The document is still open here: the page's image object has to be in the file by the
        // time the call returns, not only after the close.
        EXPECT_NE(ImageDictionary(after, cPages).find(c.pszDictionaryPart), std::string::npos)
            << ImageDictionary(after, cPages);
        EXPECT_EQ(ImageData(after, cPages), c.data.empty() ? strip : c.data);
    }
    ASSERT_EQ(OrvImgPdfClose(), 1);
    std::string bytes = ReadBytes(pdf);
    // The line end in the text keeps the page tree's /Type /Pages out of the count.
    EXPECT_EQ(CountOf(bytes, "/Type /Page\r\n"), static_cast<size_t>(cPages));
    EXPECT_TRUE(QpdfCheckClean(pdf));
}

// Sizes and densities come from the page as for the fax pages
// (TiffPageTest.cpp); without a density, 200 dpi for 1-bit samples, as
// faxes are, and 72 for the rest.
TEST_F(FilterPageTest, DefaultDensityByDepth)
{
    TiffFile grey = GreyPage(1, {GREY_ROWS});
    // 8 x 72 / 72 = 8 and 2 x 72 / 72 = 2 points.
    EXPECT_EQ(MediaBox(OnePage(Write("grey.tif", grey.Build())), 1), "[0 0 8.00 2.00]");
    // The same 16 bytes are read as 1-bit samples. The width must go up to 64 with it, so that a
    // row still takes 8 bytes.
    SetEntry(&grey.entries, {TIFF_TAG_BITS_PER_SAMPLE, TIFF_TYPE_SHORT, 1, 1});
    SetEntry(&grey.entries, {TIFF_TAG_IMAGE_WIDTH, TIFF_TYPE_SHORT, 1, 64});
    // At 200 dpi, 64 x 72 / 200 = 23.04 and 2 x 72 / 200 = 0.72 points.
    EXPECT_EQ(MediaBox(OnePage(Write("bits.tif", grey.Build())), 1), "[0 0 23.04 0.72]");
}

// The pages of one file by index: an LZW grey page, a PackBits RGB page
// and a fax page, each found and written by the writer of its coding.
TEST_F(FilterPageTest, PagesOfAMultiPageFileByIndex)
{
    std::string error, pages;
    // The names are the outer loop, so the LZW page comes first and the PackBits page second,
    // whatever their order in FilterSamples.
    for (const char *pszName : {"grey8-lzw-predictor", "rgb-packbits"})
        for (const FILTER_SAMPLE &sample : FilterSamples())
            if (std::string(sample.pszName) == pszName)
                pages += " '" + MakeFilterSample(sample, m_dir, &error) + "'";
    std::string fax = MakeFaxSample(FaxSamples()[0], m_dir, &error);
    ASSERT_EQ(error, "");
    std::string multi = Path("multi.tif");
    // tiffcp joins its input files in the order given and, with no -c option, keeps each one's
    // compression. The file's pages 0, 1 and 2 are thus LZW, PackBits and fax.
    ASSERT_EQ(RunCommand("tiffcp" + pages + " '" + fax + "' '" + multi + "'"), 0);

    std::string pdf = Path("pages.pdf");
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    // The order differs from the file's, so a writer that simply took the next page would be
    // caught. Index 3 is one past the last page and must be refused without spoiling the document.
    for (uint32_t dwIndex : {2u, 0u, 1u, 3u}) {
        IMGFILE_INFO info = ImageInfo(PAGE | IMGFILE_PAGE_INDEX(dwIndex), 0, 0, 0, 0);
        EXPECT_EQ(OrvImgPdfFileWrite(multi.c_str(), &info), dwIndex < 3 ? 1 : 0) << dwIndex;
    }
    ASSERT_EQ(OrvImgPdfClose(), 1);
    std::string bytes = ReadBytes(pdf);
    EXPECT_TRUE(QpdfCheckClean(pdf));
    // PDF pages count from 1 in the order of the calls: page 1 is the file's index 2, page 2 its
    // index 0 and page 3 its index 1.
    EXPECT_NE(ImageDictionary(bytes, 1).find("/Filter /CCITTFaxDecode"), std::string::npos);
    EXPECT_NE(ImageDictionary(bytes, 2).find("/Filter /LZWDecode"), std::string::npos);
    EXPECT_NE(ImageDictionary(bytes, 3).find("/Filter /RunLengthDecode"), std::string::npos);
}

} // namespace
