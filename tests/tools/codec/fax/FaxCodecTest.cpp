// FaxCodecTest.cpp - the fax codec against libtiff: every coding libtiff
// writes, decoded by the codec to libtiff's pixels, and the codec's own
// one-dimensional coding decoded by libtiff to the same pixels; then
// damaged data, each fault refused with its reason.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "CodecHelpers.h"
#include "Reference.h"
#include "TestSupport.h"
#include "tools/codec/fax/FaxDecode.h"
#include "tools/codec/fax/FaxEncode.h"
#include "tools/codec/fax/FaxEol.h"

namespace {

// The tables below fill this struct by position, so a new or moved field has to be matched in each
// row of CODEC_CASES. The compression, T4 options and fill order hold the raw TIFF tag values and
// go to libtiff unchanged.
struct CODEC_CASE {
    const char *pszName;
    uint32_t dwWidth;
    uint32_t dwHeight;
    PATTERN pattern;
    uint16_t wCompression;
    uint32_t dwT4Options;
    // TIFF FillOrder: 1 puts the first pixel in the high bit of a byte, 2 in the low bit.
    uint16_t wFillOrder;
    uint32_t dwRowsPerStrip; // 0: one strip
    float fYResolution;      // 2-D coding: K = 4 above 150, else K = 2
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of its
// type. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const CODEC_CASE &c, std::ostream *pOut)
{
    *pOut << c.pszName;
}

// Translates libtiff's tag values into the coding the codec is told to use. The T4 options count
// for Group 3 alone, and there just the 2-D bit: G3_2D | FILL gives FAX_CODING_T4_2D, FILL by
// itself FAX_CODING_T4_1D, because fill bits before an EOL do not change how rows are coded.
FAX_CODING CodingOf(uint16_t wCompression, uint32_t dwT4Options)
{
    switch (wCompression) {
    case COMPRESSION_CCITTRLE:
        return FAX_CODING_MH;
    case COMPRESSION_CCITTFAX3:
        return (dwT4Options & GROUP3OPT_2DENCODING) ? FAX_CODING_T4_2D : FAX_CODING_T4_1D;
    case COMPRESSION_CCITTFAX4:
        return FAX_CODING_T6;
    case COMPRESSION_PACKBITS:
        return FAX_CODING_PACKBITS;
    // Compression 1, uncompressed, ends here, and so would a value the switch does not know.
    default:
        return FAX_CODING_NONE;
    }
}

constexpr uint32_t G3_2D = GROUP3OPT_2DENCODING;
constexpr uint32_t FILL = GROUP3OPT_FILLBITS;

// Widths such as 1, 9, 333 and 2561 end inside a byte, so unused bits follow the last pixel of a
// row. Rows per strip that do not divide the height leave a short last strip: 60 rows at 7 make
// eight strips of 7 and one of 4. Width 10000 leaves room for runs beyond 2,560, which need more
// than one make-up code. The names become test names, so they must be unique and hold nothing but
// letters, digits and underscores.
const CODEC_CASE CODEC_CASES[] = {
    {"g3_1d_text", 1728, 60, PATTERN_TEXT, 3, 0, 1, 0, 196},
    {"g3_1d_fill", 1728, 60, PATTERN_TEXT, 3, FILL, 1, 0, 196},
    {"g3_1d_lsb", 1728, 60, PATTERN_TEXT, 3, 0, 2, 0, 196},
    {"g3_1d_fill_lsb_strips", 1728, 60, PATTERN_TEXT, 3, FILL, 2, 7, 196},
    {"g3_1d_width_1", 1, 20, PATTERN_NOISE, 3, 0, 1, 0, 196},
    {"g3_1d_width_9", 9, 20, PATTERN_ALTERNATING, 3, 0, 1, 0, 196},
    {"g3_1d_white", 2000, 10, PATTERN_WHITE, 3, 0, 1, 0, 196},
    {"g3_1d_black", 2000, 10, PATTERN_BLACK, 3, 0, 1, 0, 196},
    {"g3_1d_alternating", 1728, 16, PATTERN_ALTERNATING, 3, FILL, 1, 0, 196},
    {"g3_1d_long_runs", 10000, 40, PATTERN_LONG_RUNS, 3, 0, 1, 0, 196},
    {"g3_1d_noise", 1000, 30, PATTERN_NOISE, 3, 0, 2, 0, 196},
    {"g3_2d_k4", 1728, 60, PATTERN_TEXT, 3, G3_2D, 1, 0, 196},
    {"g3_2d_k2", 1728, 60, PATTERN_TEXT, 3, G3_2D, 1, 0, 98},
    {"g3_2d_fill_lsb", 1728, 60, PATTERN_TEXT, 3, G3_2D | FILL, 2, 0, 196},
    {"g3_2d_k2_strips", 1728, 60, PATTERN_TEXT, 3, G3_2D | FILL, 1, 5, 98},
    {"g3_2d_alternating", 333, 20, PATTERN_ALTERNATING, 3, G3_2D, 1, 0, 196},
    {"g3_2d_long_runs", 10000, 40, PATTERN_LONG_RUNS, 3, G3_2D, 1, 0, 196},
    {"g3_2d_noise", 700, 40, PATTERN_NOISE, 3, G3_2D, 1, 0, 98},
    {"g3_2d_black", 64, 10, PATTERN_BLACK, 3, G3_2D, 1, 0, 196},
    {"g4_text", 1728, 60, PATTERN_TEXT, 4, 0, 1, 0, 196},
    {"g4_lsb_strips", 1728, 60, PATTERN_TEXT, 4, 0, 2, 16, 196},
    {"g4_width_1", 1, 30, PATTERN_NOISE, 4, 0, 1, 0, 196},
    {"g4_alternating", 2561, 12, PATTERN_ALTERNATING, 4, 0, 1, 0, 196},
    {"g4_long_runs", 10000, 40, PATTERN_LONG_RUNS, 4, 0, 1, 0, 196},
    {"g4_noise", 999, 40, PATTERN_NOISE, 4, 0, 1, 0, 196},
    {"g4_white", 1728, 30, PATTERN_WHITE, 4, 0, 1, 0, 196},
    {"g4_black", 1728, 30, PATTERN_BLACK, 4, 0, 1, 0, 196},
    {"rle_text", 1728, 40, PATTERN_TEXT, 2, 0, 1, 0, 196},
    {"rle_lsb_long_runs", 5000, 30, PATTERN_LONG_RUNS, 2, 0, 2, 9, 196},
    {"rle_width_3", 3, 10, PATTERN_NOISE, 2, 0, 1, 0, 196},
    {"packbits_text", 1728, 40, PATTERN_TEXT, 32773, 0, 1, 0, 196},
    {"packbits_noise_strips", 301, 40, PATTERN_NOISE, 32773, 0, 1, 3, 196},
    {"packbits_white_lsb", 2000, 12, PATTERN_WHITE, 32773, 0, 2, 0, 196},
    {"none_alternating", 77, 20, PATTERN_ALTERNATING, 1, 0, 1, 0, 196},
    {"none_long_runs_strips", 10000, 12, PATTERN_LONG_RUNS, 1, 0, 2, 5, 196},
};

class CodecAgainstLibtiff : public ::testing::TestWithParam<CODEC_CASE> {
protected:
    // GoogleTest builds a new fixture for each case, so each one gets its own directory and the
    // fixed file names below cannot collide between cases.
    void SetUp() override { m_dir = MakeTempDir(); }
    void TearDown() override { RemoveTree(m_dir); }
    std::string m_dir;
};

// libtiff writes the image; the codec decodes every row as libtiff does;
// the codec's one-dimensional coding of those rows, with and without fill
// bits, decodes in libtiff to the same pixels.
TEST_P(CodecAgainstLibtiff, DecodesAsLibtiffAndEncodesWhatLibtiffDecodes)
{
    const CODEC_CASE &c = GetParam();
    BILEVEL image = MakeImage(c.pattern, c.dwWidth, c.dwHeight, c.dwWidth);
    TIFF_OPTIONS options;
    options.wCompression = c.wCompression;
    options.dwT4Options = c.dwT4Options;
    options.wFillOrder = c.wFillOrder;
    options.dwRowsPerStrip = c.dwRowsPerStrip;
    options.fYResolution = c.fYResolution;
    std::string source = m_dir + "/source.tif";
    WriteWithLibtiff(source, {image}, options);
    // Reading the file back with libtiff first separates a fault in the test's own writing or
    // reading from one in the codec. The assertion ends the case, since a comparison with a wrong
    // reference would prove nothing.
    BILEVEL libtiff = DecodeWithLibtiff(source, 0);
    ASSERT_TRUE(libtiff == image) << "libtiff does not give back its own image";

    std::string reason;
    // The fourth argument is true when the high bit comes first: fill order 1 gives true, 2 gives
    // false.
    BILEVEL decoded = DecodeWithCodec(source, 0, CodingOf(c.wCompression, c.dwT4Options),
                                      c.wFillOrder != 2, &reason);
    // An empty reason means the decode succeeded. This has to be an assertion, because the loop
    // below asks for each row of the result, and a refused decode may hold fewer.
    ASSERT_EQ(reason, "");
    // Comparing run lists row by row, instead of whole images, lets a failure name the first wrong
    // row and show its runs.
    for (uint32_t y = 0; y < image.dwHeight; y++)
        ASSERT_EQ(decoded.Runs(y).adwRuns, image.Runs(y).adwRuns) << "row " << y;

    // The input is the codec's own decoded image, so this closes the circle from libtiff through
    // the codec and back. The output is one-dimensional Group 3 whatever the case's compression
    // was. The second pass overwrites the first file.
    for (bool bFill : {false, true}) {
        std::string encoded = m_dir + "/encoded.tif";
        // The T4 options written to the file must match what the encoder did, so FILL is set just
        // for the pass with byte-aligned EOLs.
        WriteRawFax(encoded, image.dwWidth, image.dwHeight, EncodeWithCodec(decoded, bFill),
                    bFill ? FILL : 0);
        EXPECT_TRUE(DecodeWithLibtiff(encoded, 0) == image) << (bFill ? "with" : "without") << " fill bits";
    }
}

INSTANTIATE_TEST_SUITE_P(Codings, CodecAgainstLibtiff, ::testing::ValuesIn(CODEC_CASES),
                         [](const ::testing::TestParamInfo<CODEC_CASE> &info) {
                             return std::string(info.param.pszName);
                         });

class CodecTest : public TempDirTest {};

// Every run length from 0 to 2,720 in both colours (all terminating and
// make-up codes, 2,560 repeated), in each coding libtiff writes.
TEST_F(CodecTest, EveryRunLengthInEveryCoding)
{
    // Row n is n white pixels, n black ones, then white to the end: row 3 has the runs 3, 3 and
    // 5494. The widest, row 2720, uses 5440 of the 5500 pixels, so a greater height needs a
    // greater width too. The repeated 2,560 comes from the white remainder: the 5500 of row 0 is
    // 2560 + 2560 + 320 + 60, whereas the longest black run, 2720, is 2560 + 128 + 32.
    BILEVEL image;
    image.dwWidth = 5500;
    image.dwHeight = 2721;
    image.abPixels.assign(image.RowBytes() * image.dwHeight, 0);
    for (uint32_t n = 0; n < image.dwHeight; n++)
        for (uint32_t x = n; x < 2 * n; x++)
            image.SetPixel(x, n, true);
    struct CODING {
        uint16_t wCompression;
        uint32_t dwT4Options;
    };
    // In order: Group 3 one-dimensional, Group 3 two-dimensional, Group 4 and the RLE coding
    // without EOLs.
    for (CODING coding : {CODING{3, 0}, CODING{3, G3_2D}, CODING{4, 0}, CODING{2, 0}}) {
        TIFF_OPTIONS options;
        options.wCompression = coding.wCompression;
        options.dwT4Options = coding.dwT4Options;
        std::string source = Path("runs.tif");
        WriteWithLibtiff(source, {image}, options);
        std::string reason;
        BILEVEL decoded = DecodeWithCodec(source, 0, CodingOf(coding.wCompression, coding.dwT4Options),
                                          true, &reason);
        // These checks do not stop the test, so a fault in one coding still lets the others run.
        EXPECT_EQ(reason, "");
        EXPECT_TRUE(decoded == image) << "Compression " << coding.wCompression;
    }
    // Encodes the original image, not a decoded one, so this check does not depend on the decoder.
    WriteRawFax(Path("encoded.tif"), image.dwWidth, image.dwHeight, EncodeWithCodec(image, false), 0);
    EXPECT_TRUE(DecodeWithLibtiff(Path("encoded.tif"), 0) == image);
}

// One-dimensional rows without EOLs (libtiff writes none such): the row's
// width tells where the next starts.
TEST_F(CodecTest, RowsWithoutEols)
{
    BILEVEL image = MakeImage(PATTERN_TEXT, 300, 30);
    std::vector<FAX_ROW> rows;
    std::string reason;
    // The coding is the same FAX_CODING_T4_1D as for rows with EOLs: the decoder is not told that
    // they are absent. The assertion guards the indexing of rows below.
    ASSERT_TRUE(DecodeBytes(CodeRowsWithoutEol(image, false),
                            FAX_STRIP{FAX_CODING_T4_1D, 300, 30, 0, true}, &rows, &reason))
        << reason;
    for (uint32_t y = 0; y < image.dwHeight; y++)
        EXPECT_EQ(rows[y].adwRuns, image.Runs(y).adwRuns) << "row " << y;
}

// The encoder's bytes, exactly: an EOL before every row; with fill bits the
// EOL ends on a byte boundary.  An all-white row of 1,728 is the make-up
// code 010011011 and the terminating code 00110101.
TEST_F(CodecTest, EncoderBytes)
{
    const std::string EOL = "000000000001";
    const std::string WHITE_1728 = "010011011 00110101";
    BILEVEL image = MakeImage(PATTERN_WHITE, 1728, 2);
    EXPECT_EQ(EncodeWithCodec(image, false), Bits(EOL + WHITE_1728 + EOL + WHITE_1728));
    // The fill is counted from the start of the data. Four 0 bits and the 12-bit EOL make 16; the
    // row's 17 bits bring it to 33. Another EOL would end at 45, so three more 0 bits move its end
    // to 48.
    EXPECT_EQ(EncodeWithCodec(image, true),
              Bits("0000" + EOL + WHITE_1728 + "000" + EOL + WHITE_1728));
    // A row starting black begins with a white run of 0; 2,625 black is the
    // make-up 2,560, the make-up 64 and the terminating 1.
    BILEVEL black = MakeImage(PATTERN_BLACK, 2625, 1);
    EXPECT_EQ(EncodeWithCodec(black, false),
              Bits(EOL + "00110101" + "000000011111" + "0000001111" + "010"));

    // The EOL after the last row, which pdf.js needs to take that row,
    // byte-aligned with fill bits.
    for (bool bFill : {false, true}) {
        // Drives the encoder step by step, because the bytes expected from EncodeWithCodec above
        // have no EOL after the last row; EndFaxRows adds it. The output is read after
        // FinishFaxEncoder, since the data need not end on a byte: without fill it is 12 + 17 + 12
        // = 41 bits, with fill 48.
        FAX_ENCODER encoder;
        StartFaxEncoder(&encoder, bFill);
        EncodeFaxRow(&encoder, image.Runs(0));
        EndFaxRows(&encoder);
        FinishFaxEncoder(&encoder);
        EXPECT_EQ(std::string(encoder.abOut.begin(), encoder.abOut.end()),
                  Bits(bFill ? "0000" + EOL + WHITE_1728 + "000" + EOL : EOL + WHITE_1728 + EOL));
    }
}

// One damaged strip and the exact message it must give. The whole text is compared, so rewording a
// message in the decoder means changing it here as well.
struct BAD_CASE {
    const char *pszName;
    FAX_CODING coding;
    uint32_t dwWidth;
    uint32_t cRows;
    // Raw bytes are given with an explicit length, as a plain literal would stop at its first zero
    // byte. In packbits_truncated, 0x03 announces four literal bytes, which fill row 1 of 32
    // pixels; 0x02 then announces three, but one follows.
    std::string data;
    const char *pszReason;
};

void PrintTo(const BAD_CASE &c, std::ostream *pOut)
{
    *pOut << c.pszName;
}

// Codes from the T.4 tables: W is a white run, B a black one, and the number is its length. These
// strings are built at program start in the order they are defined, so they must stay above the
// tables that join them.
const std::string EOL = "000000000001";
const std::string W8 = "10011", B8 = "000101", W0 = "00110101", B0 = "0000110111";
const std::string W16 = "101010", W4 = "1011", B4 = "011";

// In 2d_before_a0, row 1 is 8 white, 1 black, 7 white. Row 2's first 1 copies the change at 8; the
// next code then asks for three pixels left of the change at 9, which is 6 and lies behind 8. In
// 2d_past_the_row the same offset to the right of 16 gives 19. In truncated_in_code, two bytes
// hold the EOL and four of the five bits of W8. The case too_wide has no data, yet expects the
// width message, so the width must be checked before any data is read.
const BAD_CASE BAD_CASES[] = {
    {"row_too_long", FAX_CODING_T4_1D, 12, 1, Bits(EOL + W8 + B8), "the image data is damaged: row 1 is longer than the page is wide"},
    {"run_too_long_makeup", FAX_CODING_T4_1D, 12, 1, Bits(EOL + "11011" + W0), "the image data is damaged: row 1 is longer than the page is wide"},
    {"row_too_short", FAX_CODING_T4_1D, 16, 2, Bits(EOL + W8 + B8 + EOL + W8 + EOL + W16), "the image data is damaged: row 2 is shorter than the page is wide"},
    {"unknown_code", FAX_CODING_T4_1D, 16, 1, Bits(EOL + "000000001" + "0000000"), "the image data is damaged: row 1 holds a bit pattern that is no fax code"},
    {"truncated", FAX_CODING_T4_1D, 16, 3, Bits(EOL + W16 + EOL + W16), "the image data ends inside row 3"},
    {"truncated_in_code", FAX_CODING_T4_1D, 16, 1, Bits(EOL + W8).substr(0, 2), "the image data ends inside row 1"},
    {"empty", FAX_CODING_T6, 16, 1, "", "the image data ends inside row 1"},
    {"2d_missing_eol", FAX_CODING_T4_2D, 16, 2, Bits(EOL + "1" + W16 + "1"), "the image data is damaged: row 2 does not start with an end-of-line code"},
    {"2d_past_the_row", FAX_CODING_T4_2D, 16, 2, Bits(EOL + "1" + W16 + EOL + "0" + "0000011"), "the image data is damaged: row 2 points to a change outside the row"},
    {"2d_before_a0", FAX_CODING_T6, 16, 2, Bits("001" + W8 + "010" + "1" + "1" + "0000010"), "the image data is damaged: row 2 points to a change outside the row"},
    // Row 1 all black; row 2's VL1 puts a1 on a0, before the first pixel.
    {"2d_a1_on_a0", FAX_CODING_T6, 16, 2, Bits("001 00110101 0000010111 010 1"), "the image data is damaged: row 2 points to a change outside the row"},
    {"empty_row", FAX_CODING_T4_1D, 16, 2, Bits(EOL + W16 + EOL + EOL + W16), "the image data is damaged: row 2 is empty: an end-of-line code follows another"},
    {"rtc_before_a_row", FAX_CODING_T4_1D, 16, 1, Bits(EOL + EOL + EOL + W16), "the image data is damaged: row 1 is empty: an end-of-line code follows another"},
    {"2d_premature_eol", FAX_CODING_T4_2D, 16, 1, Bits(EOL + "0" + "001" + W8 + B4 + EOL + "1" + W16), "the image data is damaged: row 1 is shorter than the page is wide"},
    {"2d_uncompressed_mode", FAX_CODING_T6, 16, 1, Bits("0000001111 1111111111"), "the image data is damaged: row 1 switches to uncompressed mode, which is not supported"},
    {"2d_horizontal_too_long", FAX_CODING_T6, 16, 1, Bits("001" + W16 + B8), "the image data is damaged: row 1 is longer than the page is wide"},
    {"t6_eofb_early", FAX_CODING_T6, 16, 3, Bits("11" + EOL + EOL), "the image data ends before row 3"},
    {"rle_eol", FAX_CODING_MH, 16, 1, Bits(EOL + W16), "the image data is damaged: row 1 is shorter than the page is wide"},
    {"packbits_truncated", FAX_CODING_PACKBITS, 32, 2, std::string("\x03\xFF\x00\xFF\x00\x02\x01", 7), "the image data ends inside row 2"},
    {"packbits_run_truncated", FAX_CODING_PACKBITS, 32, 1, std::string("\xFD", 1), "the image data ends inside row 1"},
    {"none_truncated", FAX_CODING_NONE, 17, 2, std::string("\x01\x02\x03\x04", 4), "the image data ends inside row 2"},
    {"too_wide", FAX_CODING_T6, FAX_MAX_WIDTH + 1, 1, "", "the page is 131073 pixels wide; rows of 1 to 131072 pixels can be decoded"},
};

class CodecRefuses : public ::testing::TestWithParam<BAD_CASE> {};

TEST_P(CodecRefuses, DamagedData)
{
    const BAD_CASE &c = GetParam();
    std::vector<FAX_ROW> rows;
    std::string reason;
    // A refusal returns 0 and sets the reason; rows may still hold those decoded before the fault,
    // as ReasonNamesThePageRow shows.
    EXPECT_EQ(DecodeBytes(c.data, FAX_STRIP{c.coding, c.dwWidth, c.cRows, 0, true}, &rows, &reason), 0);
    EXPECT_EQ(reason, c.pszReason);
}

INSTANTIATE_TEST_SUITE_P(Faults, CodecRefuses, ::testing::ValuesIn(BAD_CASES),
                         [](const ::testing::TestParamInfo<BAD_CASE> &info) {
                             return std::string(info.param.pszName);
                         });

struct GOOD_CASE {
    const char *pszName;
    FAX_CODING coding;
    uint32_t dwWidth;
    std::string data;
    // Runs alternate in colour, so a row that starts black opens with a 0: byte 0xF0 is {0, 4, 4},
    // 0x0F is {4, 4}. No zero run is added at the end. The number of rows listed is also the
    // number the decoder is asked for.
    std::vector<std::vector<uint32_t>> rows; // each row's runs, white first
};

void PrintTo(const GOOD_CASE &c, std::ostream *pOut)
{
    *pOut << c.pszName;
}

// Hand-made data whose rows are known, as libtiff decodes them: the cases
// libtiff's own writer never makes.
const GOOD_CASE GOOD_CASES[] = {
    // 0x80 is no operation: then two literal runs of one byte each.
    {"packbits_no_op", FAX_CODING_PACKBITS, 8, std::string("\x80\x00\xFF\x00\x0F", 5), {{0, 8}, {4, 4}}},
    // A repeat run of two 0xFF bytes fills two rows, a literal the third.
    {"packbits_run_across_rows", FAX_CODING_PACKBITS, 8, std::string("\xFF\xFF\x00\x0F", 4), {{0, 8}, {0, 8}, {4, 4}}},
    {"none_rows", FAX_CODING_NONE, 8, std::string("\x0F\xF0", 2), {{4, 4}, {0, 4, 4}}},
};

class CodecDecodes : public ::testing::TestWithParam<GOOD_CASE> {};

TEST_P(CodecDecodes, GoodData)
{
    const GOOD_CASE &c = GetParam();
    std::vector<FAX_ROW> rows;
    std::string reason;
    uint32_t cRows = static_cast<uint32_t>(c.rows.size());
    ASSERT_TRUE(DecodeBytes(c.data, FAX_STRIP{c.coding, c.dwWidth, cRows, 0, true}, &rows, &reason)) << reason;
    // The loop indexes both lists by the same i, so their sizes must agree before it starts.
    ASSERT_EQ(rows.size(), c.rows.size());
    for (size_t i = 0; i < rows.size(); i++)
        EXPECT_EQ(rows[i].adwRuns, c.rows[i]) << "row " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(HandMade, CodecDecodes, ::testing::ValuesIn(GOOD_CASES),
                         [](const ::testing::TestParamInfo<GOOD_CASE> &info) {
                             return std::string(info.param.pszName);
                         });

// The good rows that a damaged fixture starts with decode, and the messages
// count rows from the strip's first row on the page.
TEST_F(CodecTest, ReasonNamesThePageRow)
{
    std::vector<FAX_ROW> rows;
    std::string reason;
    // The fourth field of FAX_STRIP, 40, is the number of page rows before this strip, so its two
    // rows are 41 and 42 in messages. The second holds 8 white and, with code 000100, 9 black
    // pixels: 17 in a width of 16.
    EXPECT_EQ(DecodeBytes(Bits(EOL + W16 + EOL + W8 + "000100"), FAX_STRIP{FAX_CODING_T4_1D, 16, 2, 40, true},
                          &rows, &reason),
              0);
    EXPECT_EQ(reason, "the image data is damaged: row 42 is longer than the page is wide");
    // The good row is kept, and the damaged one leaves no partial entry behind.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].adwRuns, std::vector<uint32_t>{16});
}

// Fill bits before an EOL are passed over; zero-length runs inside a row
// change nothing.
TEST_F(CodecTest, FillEolsAndZeroRuns)
{
    std::vector<FAX_ROW> rows;
    std::string reason;
    // Row 1 codes 4 white, 4 black, 0 white, 0 black, 8 white. The two empty runs must vanish
    // without splitting or joining their neighbours wrongly, leaving 4, 4, 8. Row 2 opens with an
    // empty white run, which stays in the list because it says that the row starts black.
    std::string data = Bits("0000000" + EOL + W4 + B4 + W0 + B0 + W8 + "00000" + EOL + W0 + B4 + W8 + B4);
    ASSERT_TRUE(DecodeBytes(data, FAX_STRIP{FAX_CODING_T4_1D, 16, 2, 0, true}, &rows, &reason)) << reason;
    EXPECT_EQ(rows[0].adwRuns, (std::vector<uint32_t>{4, 4, 8}));
    EXPECT_EQ(rows[1].adwRuns, (std::vector<uint32_t>{0, 4, 8, 4}));
}

// An EOL at the start or the end of a strip, in either bit order: the
// conditions for joining strips unchanged.
TEST_F(CodecTest, EolAtEitherEnd)
{
    // Mirrors the bits of each byte, so 0x01 becomes 0x80, turning data with the high bit first
    // into the same data with the low bit first. The string is taken by value, which leaves the
    // case table unchanged for the next pass.
    auto reversed = [](std::string bytes) {
        for (char &ch : bytes) {
            uint8_t b = static_cast<uint8_t>(ch), r = 0;
            for (int i = 0; i < 8; i++)
                r = static_cast<uint8_t>(r | ((b >> i) & 1) << (7 - i));
            ch = static_cast<char>(r);
        }
        return bytes;
    };
    BILEVEL image = MakeImage(PATTERN_TEXT, 300, 4);
    // The bytes are written with the high bit first; both answers must be the same after
    // mirroring.
    struct EOL_CASE {
        std::string bytes;
        bool bStarts, bEnds;
    };
    // Each appended Bits string starts on a new byte, after whatever 0 bits pad the encoder's last
    // one. Zero bits alone are no EOL at the start, since the closing 1 is absent, but at the end
    // they count as one, and so does an empty strip.
    const EOL_CASE CASES[] = {
        {EncodeWithCodec(image, false), true, false},
        {EncodeWithCodec(image, true), true, false},
        {EncodeWithCodec(image, true) + Bits("0000" + EOL), true, true},
        {EncodeWithCodec(image, false) + Bits(EOL + EOL + EOL + EOL + EOL + EOL), true, true},
        {CodeRowsWithoutEol(image, false), false, false},
        {Bits("0000000000" "1" + W8), false, false}, // ten 0 bits are no EOL
        {std::string(4, '\0'), false, true},        // nothing but 0 bits
        {"", false, true},
    };
    // The loop takes each case by reference because the messages derive its index from its
    // address; a copy would make that subtraction meaningless.
    for (const EOL_CASE &c : CASES)
        for (bool bMsbFirst : {true, false}) {
            std::string bytes = bMsbFirst ? c.bytes : reversed(c.bytes);
            const uint8_t *pb = reinterpret_cast<const uint8_t *>(bytes.data());
            // The end check gets no more than the last FAX_EOL_PROBE bytes, so it must reach its
            // answer from the tail alone. A shorter strip is passed whole, and an empty one gives
            // a length of 0. std::min needs both arguments of one type, so the constant must
            // remain a size_t.
            size_t cbTail = std::min(bytes.size(), FAX_EOL_PROBE);
            EXPECT_EQ(StartsWithFaxEol(pb, bytes.size(), bMsbFirst), c.bStarts) << &c - CASES << " " << bMsbFirst;
            EXPECT_EQ(EndsWithFaxEol(pb + bytes.size() - cbTail, cbTail, bMsbFirst), c.bEnds) << &c - CASES << " " << bMsbFirst;
        }
}

} // namespace
