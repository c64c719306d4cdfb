// PngPageTest.cpp - PNG pages through the exported calls: every colour
// type and bit depth taken, the IDAT data as it is under a dictionary that
// qpdf decodes back to the samples, the masks, the densities, and every
// file refused without a byte written.
#include <string>
#include <vector>

#include "PageText.h"
#include "PngBuilder.h"
#include "TestSupport.h"

namespace {

// Puts PNG files through the library's page calls and compares the PDF that results with the PNG
// that went in. A typical test builds a PNG from known samples or takes one from tests/data, makes
// a one-page document of it, and checks the image dictionary, the stream bytes and the media box
// as text. DecodedImage closes the circle by comparing decoded samples with the original rows; it
// takes no argument, so it has to follow the OnePage call it is about. The last test instead keeps
// one document open across all its refused files. The zeros in FROM_FILE leave size and resolution
// to the file.
const IMGFILE_INFO FROM_FILE = ImageInfo(IMGFILE_TYPE_PNG, 0, 0, 0, 0);

// Two upper-case digits for each byte, high half first: 0xAF gives s_achHex[10] and s_achHex[15],
// "AF". The loop variable is unsigned because a plain char of 0x80 or more may be negative, and
// its shifted value would then index before the table.
std::string Hex(const std::string &bytes)
{
    static const char s_achHex[] = "0123456789ABCDEF";
    std::string hex;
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
    // The search starts at /Indexed because the dictionary itself opens with <<, which would
    // otherwise be found first. Without /Indexed both searches give npos, the loop's test on at
    // stops it before its first pass, and the result is empty.
    size_t at = dictionary.find('<', dictionary.find("/Indexed"));
    size_t end = dictionary.find('>', at);
    std::string hex;
    for (size_t i = at + 1; at != std::string::npos && i < end; i++)
        if (dictionary[i] != '\r' && dictionary[i] != '\n' && dictionary[i] != ' ')
            hex += dictionary[i];
    return hex;
}

class PngPageTest : public OnePageTest {
protected:
    // The default name is the same for each call, so a later image replaces the earlier one in the
    // test's folder. A test that needs two files at once has to name them, as
    // RefusedFilesWriteNothing does.
    std::string WritePng(const std::string &bytes, const std::string &name = "image.png")
    {
        std::string path = Path(name);
        WriteBytes(path, bytes);
        return path;
    }

    // A one-page document of the file (see MakeOnePage).
    std::string OnePage(const std::string &png, const IMGFILE_INFO &info = FROM_FILE)
    {
        return MakeOnePage(png, info);
    }
};

// Built images, every row filtered with another of the five filters: the
// dictionary says what the samples are, so that qpdf gets them back from
// the IDAT data exactly.
TEST_F(PngPageTest, EveryColourTypeAndBitDepth)
{
    // One kind of image and the colour space expected for it. A palette's expected text stops at
    // the opening <, since its digits are compared separately through PaletteHex.
    struct Case {
        uint8_t bColorType, bDepth;
        uint32_t cPalette; // entries of PLTE, for palette images
        const char *pszColorSpace;
    };
    // The number after the base colour space is the highest index, not the count: 16 entries give
    // 15. The 2-bit palette has 3 entries where 4 would fit, so the 2 expected there must come
    // from PLTE and not from the bit depth.
    const Case cases[] = {
        // 1-bit grey as the palette of black and white (pdf.js).
        {0, 1, 0, "[/Indexed /DeviceGray 1 <00FF>]\r\n"}, {0, 2, 0, "/DeviceGray"}, {0, 4, 0, "/DeviceGray"},
        {0, 8, 0, "/DeviceGray"}, {2, 8, 0, "/DeviceRGB"},  {3, 1, 2, "[/Indexed /DeviceRGB 1 <"},
        {3, 2, 3, "[/Indexed /DeviceRGB 2 <"}, {3, 4, 16, "[/Indexed /DeviceRGB 15 <"},
        // 256 colours make an opening longer than a PDF_TEXT.
        {3, 8, 256, "[/Indexed /DeviceRGB 255 <"},
    };
    for (const Case &c : cases) {
        // At 1 bit a row of 13 pixels takes 2 bytes and leaves 3 bits over, at 2 bits 4 bytes with
        // 6 over, at 4 bits 7 bytes with 4 over. Only RGB has three channels; a palette sample is
        // a single index, which is also why /Colors is 1 for it below.
        SCOPED_TRACE("colour type " + std::to_string(c.bColorType) + ", depth " + std::to_string(c.bDepth));
        // 13 pixels: rows of 1, 2 and 4 bits end inside a byte.
        PNG_SAMPLES samples = MakeSamples(13, 10, c.bDepth, c.bColorType == 2 ? 3 : 1, c.cPalette);
        std::string plte = c.cPalette ? PngChunk("PLTE", PaletteData(c.cPalette)) : "";
        std::string png = MakePng(samples, c.bColorType, plte);
        std::string pdf = OnePage(WritePng(png));
        ASSERT_FALSE(pdf.empty());

        std::string dictionary = ImageDictionary(pdf, 1);
        std::string depth = std::to_string(c.bDepth);
        std::string colors = c.bColorType == 2 ? "3" : "1";
        // The opening is compared whole, so the order and spacing of its entries count too.
        // /Length has to be the sum of the IDAT chunks' data, without their lengths, types and
        // CRCs. If /ColorSpace were missing, substr would return the entire dictionary and the
        // comparison would fail.
        EXPECT_EQ(dictionary.substr(0, dictionary.find("  /ColorSpace ")),
                  "3 0 obj\r\n<<\r\n  /Type /XObject\r\n  /Subtype /Image\r\n  /Filter /FlateDecode\r\n"
                  "  /Width 13\r\n  /Height 10\r\n  /Length " + std::to_string(JoinedIdatData(png).size()) +
                  "\r\n  /BitsPerComponent " + depth + "\r\n");
        EXPECT_NE(dictionary.find("  /ColorSpace " + std::string(c.pszColorSpace)), std::string::npos) << dictionary;
        // Predictor 15 tells the PDF reader that each row starts with its own PNG filter number.
        // Colors, depth and columns give it the row length; if one were wrong, the rows would be
        // split at the wrong bytes. The text runs on to the stream keyword, so nothing can stand
        // between these parameters and the data.
        EXPECT_NE(dictionary.find("  /DecodeParms\r\n  <<\r\n    /Predictor 15\r\n    /Colors " + colors +
                                  "\r\n    /BitsPerComponent " + depth + "\r\n    /Columns 13\r\n  >>\r\n>>\r\nstream\r\n"),
                  std::string::npos) << dictionary;
        EXPECT_EQ(dictionary.find("/Mask"), std::string::npos);
        if (c.cPalette) {
            EXPECT_EQ(PaletteHex(dictionary), Hex(PaletteData(c.cPalette)));
        }
        // The stream is the PNG's compressed data byte for byte, not a recompressed copy. The next
        // check shows that the dictionary above it describes that data correctly.
        EXPECT_EQ(ImageData(pdf, 1), JoinedIdatData(png));
        EXPECT_EQ(DecodedImage(), samples.rows);
        // No density in the file: 72 dpi, 13 x 10 points.
        EXPECT_EQ(MediaBox(pdf, 1), "[0 0 13.00 10.00]");
    }
}

// Files as Pillow, pnmtopng and ImageMagick write them (tests/data): the
// data of their IDAT chunks is the image's, whatever chunks come with it.
TEST_F(PngPageTest, FilesOfRealWriters)
{
    struct Case {
        const char *pszFile;
        const char *pszDepth;
        const char *pszColorSpace;
        const char *pszMask;  // the /Mask line, or ""
        const char *pszBox;   // from pHYs, else 72 dpi
    };
    // The boxes follow from 64 x 48 pixels: at 300 dpi 64 * 72 / 300 = 15.36 and 48 * 72 / 300 =
    // 11.52, at 150 dpi 30.72 and 23.04, at 72 dpi the pixel counts themselves. For the 8-bit
    // palettes only the start of the colour space is given, which leaves the number of entries
    // open.
    const Case cases[] = {
        {"gray1_pil.png", "1", "[/Indexed /DeviceGray 1 <00FF>]", "", "[0 0 64.00 48.00]"},
        {"gray2_pnm.png", "2", "/DeviceGray", "", "[0 0 64.00 48.00]"},
        {"gray4_pnm.png", "4", "/DeviceGray", "", "[0 0 64.00 48.00]"},
        {"gray8_pil.png", "8", "/DeviceGray", "", "[0 0 15.36 11.52]"}, // 300 dpi
        {"rgb8_pil.png", "8", "/DeviceRGB", "", "[0 0 64.00 48.00]"},
        {"rgb8_trns_pnm.png", "8", "/DeviceRGB", "  /Mask [255 255 255 255 255 255]\r\n", "[0 0 64.00 48.00]"},
        {"palette8_pil.png", "8", "[/Indexed /DeviceRGB ", "", "[0 0 30.72 23.04]"}, // 150 dpi
        {"palette8_trns_pnm.png", "8", "[/Indexed /DeviceRGB ", "  /Mask [0 0]\r\n", "[0 0 64.00 48.00]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszFile);
        std::string png = ReadBytes(DataPath(c.pszFile));
        std::string pdf = OnePage(DataPath(c.pszFile));
        ASSERT_FALSE(pdf.empty());
        std::string dictionary = ImageDictionary(pdf, 1);
        EXPECT_NE(dictionary.find("  /Width 64\r\n  /Height 48\r\n"), std::string::npos);
        // Depth and colour space are searched as one piece of text, so they must stand next to
        // each other in this order.
        EXPECT_NE(dictionary.find("  /BitsPerComponent " + std::string(c.pszDepth) + "\r\n  /ColorSpace " +
                                  c.pszColorSpace), std::string::npos) << dictionary;
        if (*c.pszMask) {
            EXPECT_NE(dictionary.find(c.pszMask), std::string::npos) << dictionary;
        } else {
            EXPECT_EQ(dictionary.find("/Mask"), std::string::npos) << dictionary;
        }
        EXPECT_EQ(ImageData(pdf, 1), JoinedIdatData(png));
        EXPECT_EQ(MediaBox(pdf, 1), c.pszBox);
    }
}

// tRNS as a colour-key mask: exact keys for grey and RGB, one run of
// transparent palette entries (below 8 bits, entry 0 alone: MuPDF);
// nothing for a key no sample can take.
TEST_F(PngPageTest, TransparencyIsAColourKeyMask)
{
    // The three kinds of pszMask stand for three outcomes: text for a page with that mask, "" for
    // a page without one, and nullptr for no page at all.
    struct Case {
        const char *pszWhy;
        uint8_t bColorType, bDepth;
        std::string trns;
        const char *pszMask; // "" for none, nullptr for a refused page
    };
    // Grey and RGB keys are 16-bit big-endian numbers, one for each channel, and become a lowest
    // and highest value each: 00 80 gives [128 128]. At 2 bits the largest sample is 3, so key 4
    // matches nothing; at 8 bits 01 00 is 256 and matches nothing either. A palette's tRNS has one
    // alpha byte for each entry, and entries past its end are opaque, so FF FF FF 00 makes entry 3
    // alone transparent. The strings carry explicit lengths because a zero byte would end them
    // early.
    const Case cases[] = {
        {"grey, 8 bits", 0, 8, std::string("\x00\x80", 2), "  /Mask [128 128]\r\n"},
        {"grey, 2 bits", 0, 2, std::string("\x00\x02", 2), "  /Mask [2 2]\r\n"},
        {"grey, 1 bit: DeviceGray, masked", 0, 1, std::string("\x00\x01", 2), "/DeviceGray\r\n  /Mask [1 1]\r\n"},
        {"grey key beyond 2 bits", 0, 2, std::string("\x00\x04", 2), ""},
        {"RGB", 2, 8, std::string("\x00\x01\x00\x02\x00\x03", 6), "  /Mask [1 1 2 2 3 3]\r\n"},
        {"RGB key beyond 8 bits", 2, 8, std::string("\x00\x01\x01\x00\x00\x03", 6), ""},
        {"palette: entries 2 to 4 of 6", 3, 8, std::string("\xFF\xFF\x00\x00\x00\xFF", 6), "  /Mask [2 4]\r\n"},
        {"palette: the last given", 3, 8, std::string("\xFF\xFF\xFF\x00", 4), "  /Mask [3 3]\r\n"},
        {"palette of 4 bits: entry 0", 3, 4, std::string("\x00", 1), "  /Mask [0 0]\r\n"},
        {"palette of 4 bits: entry 3", 3, 4, std::string("\xFF\xFF\xFF\x00", 4), nullptr},
        {"palette of 2 bits: entries 0 and 1", 3, 2, std::string("\x00\x00", 2), nullptr},
        {"palette: all opaque", 3, 4, std::string("\xFF\xFF", 2), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszWhy);
        // As many entries as the depth can index, but no more than 16: 4 at 2 bits, 16 at 4 and at
        // 8 bits. That leaves each tRNS of the table no longer than its palette, which would be a
        // reason of its own to refuse the file.
        uint32_t cPalette = c.bColorType == 3 ? 1u << (c.bDepth < 4 ? c.bDepth : 4) : 0;
        PNG_SAMPLES samples = MakeSamples(8, 4, c.bDepth, c.bColorType == 2 ? 3 : 1, cPalette);
        std::string chunks = (cPalette ? PngChunk("PLTE", PaletteData(cPalette)) : "") + PngChunk("tRNS", c.trns);
        std::string pdf = OnePage(WritePng(MakePng(samples, c.bColorType, chunks)));
        if (c.pszMask == nullptr) {
            EXPECT_EQ(pdf, "");
            continue;
        }
        ASSERT_FALSE(pdf.empty());
        std::string dictionary = ImageDictionary(pdf, 1);
        if (*c.pszMask) {
            // With /DecodeParms joined on, the mask must be the last entry before it. The 1-bit
            // grey case also begins with /DeviceGray, so it would not match the /Indexed form that
            // unmasked 1-bit grey gets.
            EXPECT_NE(dictionary.find(std::string(c.pszMask) + "  /DecodeParms"), std::string::npos) << dictionary;
        } else {
            EXPECT_EQ(dictionary.find("/Mask"), std::string::npos) << dictionary;
        }
    }
}

// Densities from pHYs, and the record's numbers where it gives them.
TEST_F(PngPageTest, SizeAndDensity)
{
    // A pHYs chunk is two 4-byte big-endian densities, across and down, and a unit byte, 9 bytes
    // in all. Unit 1 means pixels per metre; unit 0 gives only the ratio of the two.
    auto Phys = [](uint32_t dwX, uint32_t dwY, char cUnit) {
        return PngChunk("pHYs", BigEndian32(dwX) + BigEndian32(dwY) + std::string(1, cUnit));
    };
    struct Case {
        const char *pszWhy;
        std::string chunks;
        IMGFILE_INFO info;
        const char *pszBox; // "" for a refused page
    };
    const uint32_t PNG = IMGFILE_TYPE_PNG;
    // All boxes come from 600 x 300 pixels. 11811 per metre * 0.0254 is 299.9994, taken as 300
    // dpi: 600 * 72 / 300 = 144. 3780 and 7559 come to 96 and 192 dpi, so 450 x 112.5. Where the
    // record gives 200 across and 0 down, the file's 300 fills in the second: 216 x 72. At 100000
    // dpi the page would be 0.432 points wide, below the 0.72 points of 1/100 inch.
    const Case cases[] = {
        {"no pHYs: 72 dpi", "", FROM_FILE, "[0 0 600.00 300.00]"},
        {"300 dpi (11811 per metre)", Phys(11811, 11811, 1), FROM_FILE, "[0 0 144.00 72.00]"},
        {"96 x 192 dpi", Phys(3780, 7559, 1), FROM_FILE, "[0 0 450.00 112.50]"},
        {"unit 0, an aspect ratio: 72 dpi", Phys(11811, 11811, 0), FROM_FILE, "[0 0 600.00 300.00]"},
        {"across only: holds for both", Phys(11811, 0, 1), FROM_FILE, "[0 0 144.00 72.00]"},
        {"pHYs after IDAT is ignored", "", FROM_FILE, "[0 0 600.00 300.00]"},
        {"the record's resolutions win", Phys(11811, 11811, 1), ImageInfo(PNG, 0, 0, 200, 100), "[0 0 216.00 216.00]"},
        {"the record's one, the file's other", Phys(11811, 11811, 1), ImageInfo(PNG, 0, 0, 200, 0), "[0 0 216.00 72.00]"},
        {"the record's size, the file's", "", ImageInfo(PNG, 600, 300, 0, 0), "[0 0 600.00 300.00]"},
        {"width not the file's", "", ImageInfo(PNG, 601, 0, 0, 0), ""},
        {"height not the file's", "", ImageInfo(PNG, 0, 299, 0, 0), ""},
        {"smaller than 1/100 inch", "", ImageInfo(PNG, 0, 0, 100000, 100000), ""},
    };
    PNG_SAMPLES samples = MakeSamples(600, 300, 1, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszWhy);
        std::string png = MakePng(samples, 0, c.chunks);
        // IEND has no data and so takes 12 bytes: length, type and CRC of 4 each. Inserting 12
        // bytes from the end puts pHYs between the IDAT data and IEND. The words "after IDAT" in
        // pszWhy select this step, so they have to stay in that case's text.
        if (std::string(c.pszWhy).find("after IDAT") != std::string::npos)
            png.insert(png.size() - 12, Phys(11811, 11811, 1));
        std::string pdf = OnePage(WritePng(png), c.info);
        // The refused cases pass through here as well: their document is empty, and the box
        // expected of it is "".
        EXPECT_EQ(MediaBox(pdf, 1), c.pszBox);
    }
}

// What PNG decoders take but does not change the image: ancillary chunks
// of every kind, chunks split anywhere, bytes after IEND.
TEST_F(PngPageTest, WhatDoesNotChangeTheImage)
{
    PNG_SAMPLES samples = MakeSamples(40, 20, 8, 3);
    // The one data stream that each case below carries, whole or in pieces. Signature with IHDR,
    // IDAT and IEND are kept apart so that a case can place chunks before, between or after them.
    std::string stream = ZlibStored(FilterRows(samples));
    std::string head = PngSignature() + PngChunk("IHDR", PngHeaderData(40, 20, 8, 2));
    std::string idat = PngChunk("IDAT", stream), iend = PngChunk("IEND", "");
    std::string oneByteChunks, withEmpty = PngChunk("IDAT", "");
    for (char c : stream)
        oneByteChunks += PngChunk("IDAT", std::string(1, c));
    // The order is empty, first byte, empty, rest, so an empty chunk comes both before any data
    // and in the middle of the 2-byte zlib header.
    withEmpty += PngChunk("IDAT", stream.substr(0, 1)) + PngChunk("IDAT", "") + PngChunk("IDAT", stream.substr(1));
    struct Case {
        const char *pszWhy;
        std::string png;
    };
    // The chunk of bad CRC is written by hand: length 2, type teXt, data "!!", and "BAD!" where
    // the CRC belongs. The small first letter marks it as ancillary, so a decoder may skip it. The
    // late tRNS of six zero bytes would be the RGB key 0, 0, 0 if it were honoured, and would show
    // up as a /Mask in the checks below.
    const Case cases[] = {
        {"ancillary chunks before and after the data",
         head + PngChunk("gAMA", BigEndian32(45455)) + PngChunk("iCCP", std::string("x\0\0junk", 7)) +
             PngChunk("sRGB", "\0") + PngChunk("tEXt", std::string("Title\0scan", 10)) +
             PngChunk("prVt", "anything") + idat + PngChunk("tIME", std::string(7, '\1')) + iend},
        {"a suggested palette in an RGB image", head + PngChunk("PLTE", PaletteData(4)) + idat + iend},
        {"an animation's chunks: the IDAT is the default image",
         head + PngChunk("acTL", BigEndian32(2) + BigEndian32(0)) + PngChunk("fcTL", std::string(26, '\0')) +
             idat + PngChunk("fdAT", BigEndian32(1) + "frame") + iend},
        {"tRNS after the data is ignored", head + idat + PngChunk("tRNS", std::string(6, '\0')) + iend},
        {"a chunk of bad CRC that is skipped", head + BigEndian32(2) + "teXt!!BAD!" + idat + iend},
        {"one byte an IDAT chunk: the zlib header spans two", head + oneByteChunks + iend},
        {"empty IDAT chunks", head + withEmpty + iend},
        {"bytes after IEND", head + idat + iend + "trailing junk"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszWhy);
        std::string pdf = OnePage(WritePng(c.png));
        ASSERT_FALSE(pdf.empty());
        EXPECT_EQ(ImageData(pdf, 1), stream);
        EXPECT_EQ(ImageDictionary(pdf, 1).find("/Mask"), std::string::npos);
        EXPECT_EQ(DecodedImage(), samples.rows);
    }
}

// Larger than the walk's window and than the copy's, in chunks of the
// sizes writers make and in one: the data arrives whole and in order.
TEST_F(PngPageTest, LargeImagesInChunksOfEverySize)
{
    PNG_SAMPLES samples = MakeSamples(700, 400, 8, 3); // 840 KB of samples
    // The last size, 2^30, is far more than the data, so the image comes in a single IDAT chunk;
    // the smaller ones split it at different places.
    for (size_t cbChunk : {size_t(8192), size_t(65536), size_t(300000), size_t(1) << 30}) {
        SCOPED_TRACE(cbChunk);
        std::string png = MakePng(samples, 2, "", cbChunk);
        std::string pdf = OnePage(WritePng(png));
        ASSERT_FALSE(pdf.empty());
        // Comparing inside EXPECT_TRUE keeps a failure from printing hundreds of kilobytes of
        // binary data, which EXPECT_EQ would try to do.
        EXPECT_TRUE(ImageData(pdf, 1) == JoinedIdatData(png));
        EXPECT_TRUE(DecodedImage() == samples.rows);
    }
}

// Every file the page cannot show as it is, or that is damaged: refused
// with nothing written, between good pages of one document.
TEST_F(PngPageTest, RefusedFilesWriteNothing)
{
    PNG_SAMPLES gray = MakeSamples(8, 4, 8, 1);
    // The IDAT data of an 8 x 4 image of 8-bit grey. Most cases reuse it unchanged even where
    // their header names another type, so in those the samples do not fit the header.
    std::string stream = ZlibStored(FilterRows(gray));
    std::string sig = PngSignature();
    std::string ihdr = PngChunk("IHDR", PngHeaderData(8, 4, 8, 0));
    std::string idat = PngChunk("IDAT", stream), iend = PngChunk("IEND", "");
    auto Header = [](uint8_t bDepth, uint8_t bType, uint8_t bInterlace = 0) {
        return PngChunk("IHDR", PngHeaderData(8, 4, bDepth, bType, bInterlace));
    };
    auto Palette = [&](uint32_t cEntries, uint8_t bDepth = 8) {
        return Header(bDepth, 3) + PngChunk("PLTE", PaletteData(cEntries));
    };
    // The last byte of a chunk belongs to its CRC, so flipping one bit there leaves length, type
    // and data as they were. The chunk is taken by value, and the caller's ihdr or iend stays
    // usable for the other cases.
    auto BadCrc = [](std::string chunk) {
        chunk.back() = static_cast<char>(chunk.back() ^ 1);
        return chunk;
    };
    std::string good = sig + ihdr + idat + iend;
    std::string badZlib = stream;
    // Bit 5 of the second zlib byte announces a preset dictionary, which a reader would need in
    // order to decompress the data and which a PDF stream has no way to supply.
    badZlib[1] = static_cast<char>(badZlib[1] | 0x20); // a preset dictionary
    struct Case {
        const char *pszWhy;
        std::string bytes;
        bool bFromData = false; // bytes names a file of tests/data
    };
    // Some cases depend on exact bytes. Byte 10 of IHDR is the compression method, after width,
    // height, depth and colour type. 07 06 is 1798, or 31 * 58, so the zlib header check still
    // holds and only the method, 7 instead of 8, is wrong. The transparency 00 FF 00 clears
    // entries 0 and 2 but not 1, which one range cannot express. The cut inside IDAT keeps 30
    // bytes of that chunk: 8 of length and type, 22 of data.
    const Case cases[] = {
        // What PDF 1.3 cannot carry, or PNG predictors cannot undo.
        {"16-bit grey (ImageMagick)", "gray16_im.png", true},
        {"grey and alpha (ImageMagick)", "graya_im.png", true},
        {"RGB and alpha (ImageMagick)", "rgba_im.png", true},
        {"palette of partial alpha (ImageMagick)", "palette8_alpha_im.png", true},
        {"4-bit palette, entry 3 transparent (Pillow)", "palette4_trns_pil.png", true},
        {"interlaced (ImageMagick)", "interlaced_im.png", true},
        {"16-bit RGB", sig + Header(16, 2) + idat + iend},
        {"interlaced", sig + Header(8, 0, 1) + idat + iend},
        {"palette: two runs of transparent entries", sig + Palette(4) + PngChunk("tRNS", std::string("\0\xFF\0", 3)) + idat + iend},
        // Not a PNG, or not one PNG allows.
        {"a JPEG", "rgb.jpg", true},
        {"an empty file", ""},
        {"a signature alone", sig},
        {"a damaged signature", "\x89PNG\r\n\n\x1A" + ihdr + idat + iend},
        {"4-bit RGB", sig + Header(4, 2) + idat + iend},
        {"3-bit grey", sig + Header(3, 0) + idat + iend},
        {"colour type 1", sig + Header(8, 1) + idat + iend},
        {"compression method 1", sig + PngChunk("IHDR", PngHeaderData(8, 4, 8, 0).replace(10, 1, "\1")) + idat + iend},
        {"width 0", sig + PngChunk("IHDR", PngHeaderData(0, 4, 8, 0)) + idat + iend},
        {"height 2^31", sig + PngChunk("IHDR", PngHeaderData(8, 0x80000000u, 8, 0)) + idat + iend},
        {"IHDR not first", sig + PngChunk("gAMA", BigEndian32(45455)) + ihdr + idat + iend},
        {"two IHDR", sig + ihdr + ihdr + idat + iend},
        {"IHDR of 14 bytes", sig + PngChunk("IHDR", PngHeaderData(8, 4, 8, 0) + "x") + idat + iend},
        {"IHDR of bad CRC", sig + BadCrc(ihdr) + idat + iend},
        {"palette image without PLTE", sig + Header(8, 3) + idat + iend},
        {"PLTE in a grey image", sig + ihdr + PngChunk("PLTE", PaletteData(2)) + idat + iend},
        {"PLTE after IDAT", sig + Header(8, 3) + idat + PngChunk("PLTE", PaletteData(2)) + iend},
        {"two PLTE", sig + Palette(2) + PngChunk("PLTE", PaletteData(2)) + idat + iend},
        {"PLTE of 257 entries", sig + Palette(257) + idat + iend},
        {"PLTE of 5 entries at 2 bits", sig + Palette(5, 2) + idat + iend},
        {"PLTE of 7 bytes", sig + Header(8, 3) + PngChunk("PLTE", PaletteData(2) + "x") + idat + iend},
        {"PLTE of bad CRC", sig + Header(8, 3) + BadCrc(PngChunk("PLTE", PaletteData(2))) + idat + iend},
        {"tRNS before PLTE", sig + Header(8, 3) + PngChunk("tRNS", std::string(1, '\0')) + PngChunk("PLTE", PaletteData(2)) + idat + iend},
        {"tRNS longer than the palette", sig + Palette(2) + PngChunk("tRNS", std::string(3, '\0')) + idat + iend},
        {"grey tRNS of 6 bytes", sig + ihdr + PngChunk("tRNS", std::string(6, '\0')) + idat + iend},
        {"two tRNS", sig + ihdr + PngChunk("tRNS", std::string(2, '\0')) + PngChunk("tRNS", std::string(2, '\0')) + idat + iend},
        {"tRNS of bad CRC", sig + ihdr + BadCrc(PngChunk("tRNS", std::string(2, '\0'))) + idat + iend},
        {"pHYs of 8 bytes", sig + ihdr + PngChunk("pHYs", std::string(8, '\0')) + idat + iend},
        {"pHYs of bad CRC", sig + ihdr + BadCrc(PngChunk("pHYs", std::string(9, '\1'))) + idat + iend},
        {"two pHYs", sig + ihdr + PngChunk("pHYs", std::string(9, '\1')) + PngChunk("pHYs", std::string(9, '\1')) + idat + iend},
        {"no IDAT", sig + ihdr + iend},
        {"IDAT chunks apart", sig + ihdr + PngChunk("IDAT", stream.substr(0, 10)) + PngChunk("tEXt", std::string("a\0b", 3)) + PngChunk("IDAT", stream.substr(10)) + iend},
        {"empty IDAT data", sig + ihdr + PngChunk("IDAT", "") + iend},
        {"one byte of IDAT data", sig + ihdr + PngChunk("IDAT", stream.substr(0, 1)) + iend},
        {"a preset dictionary", sig + ihdr + PngChunk("IDAT", badZlib) + iend},
        {"not deflate", sig + ihdr + PngChunk("IDAT", "\x07\x06" + stream.substr(2)) + iend},
        {"an unknown critical chunk", sig + ihdr + PngChunk("ABCD", "x") + idat + iend},
        {"a chunk type not of letters", sig + ihdr + PngChunk("a1cd", "x") + idat + iend},
        {"a chunk length of 2^31", sig + ihdr + BigEndian32(0x80000000u) + "tEXt" + idat + iend},
        {"a chunk past the end of the file", sig + ihdr + idat + BigEndian32(1000) + "tEXt" + "short"},
        {"the file cut inside IDAT", (sig + ihdr + idat).substr(0, sig.size() + ihdr.size() + 30)},
        {"the file cut after IDAT", sig + ihdr + idat},
        {"IEND of 1 byte", sig + ihdr + idat + PngChunk("IEND", "x")},
        {"IEND of bad CRC", sig + ihdr + idat + BadCrc(iend)},
    };

    std::string pdf = Path("out.pdf");
    std::string goodPath = WritePng(good, "good.png");
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    // A good page comes before the refused files and another after them, so the test also shows
    // that a refusal leaves the open document usable.
    ASSERT_EQ(OrvImgPdfFileWrite(goodPath.c_str(), &FROM_FILE), 1);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        const Case &c = cases[i];
        std::string path = c.bFromData ? DataPath(c.bytes) : WritePng(c.bytes, "refused" + std::to_string(i) + ".png");
        // Read again for each case while the document is still open, so a stray byte is reported
        // under the case that wrote it.
        std::string before = ReadBytes(pdf);
        EXPECT_EQ(OrvImgPdfFileWrite(path.c_str(), &FROM_FILE), 0) << c.pszWhy;
        EXPECT_EQ(ReadBytes(pdf), before) << c.pszWhy << ": bytes were written";
    }
    ASSERT_EQ(OrvImgPdfFileWrite(goodPath.c_str(), &FROM_FILE), 1);
    ASSERT_EQ(OrvImgPdfClose(), 1);
    EXPECT_TRUE(QpdfCheckClean(pdf));
    std::string bytes = ReadBytes(pdf);
    // Image 2 belongs to the page added after all the refusals; its data must be found whole at
    // the place the document gives for it.
    EXPECT_EQ(ImageData(bytes, 2), stream);
    // The line end in the search text keeps the page tree's /Type /Pages from being counted as a
    // page.
    EXPECT_EQ(CountOf(bytes, "/Type /Page\r\n"), 2u);
}

} // namespace
