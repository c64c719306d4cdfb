// FaxCheckTest.cpp - the check of coded fax data against the decoder, which
// must agree with it on every strip: hand-made damaged rows, each refused
// at its row with the decoder's reason; good data that looks odd, passed;
// every CCITT page of the producers' files and of libtiff's coding of the
// test patterns, passed; and the same data mutated at random, where the
// two must reach the same verdict at the same row.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "CodecHelpers.h"
#include "Reference.h"
#include "TestSupport.h"
#include "tools/codec/fax/FaxCheck.h"
#include "tools/codec/fax/FaxDecode.h"

namespace {

// Runs the fax checker and the fax decoder over the same bytes and requires the same verdict from
// both. Hand-made strips are spelt as code words, packed by Bits, and tried in both bit orders;
// Check keeps the checker's outcome and ExpectAgree sets it against the decoder's. Whole files go
// through ReadCoding, which finds how a page is coded, and CheckPage, which walks its strips. A
// fixed pseudo-random sequence then mutates good strips, where the verdict itself is open and only
// the agreement counts.
const std::string EOL = "000000000001";
// Run codes of T.4, named by colour and length in pixels. A row starts with a white run, so one
// that begins black needs W0 first.
const std::string W0 = "00110101", W4 = "1011", W8 = "10011", W16 = "101010";
const std::string B2 = "11", B4 = "011", B8 = "000101", B12 = "0000111", B0 = "0000110111";
// Two-dimensional mode codes. V0 puts a colour change right under the one in the row above, VR1
// one pixel to its right and VL1 one to its left; HORIZONTAL is followed by two run codes, and
// PASS skips a run of the row above.
const std::string V0 = "1", VR1 = "011", VL1 = "010", HORIZONTAL = "001", PASS = "0001";
// Two end-of-line codes in a row close a T.6 block.
const std::string EOFB = EOL + EOL;

struct VERDICT {
    bool bGood = false;
    FAX_FAULT fault = FAX_FAULT_NONE;
    // Counts from 0 and from the top of the page, while the row named in the reason counts from 1.
    uint64_t qwRow = 0;
    std::string reason;
};

// Checks a strip held in memory with a fresh checker and copies out the fields that the tests
// compare.
VERDICT Check(const std::string &strip, const FAX_STRIP &format)
{
    BYTE_SOURCE source;
    OpenMemorySource(reinterpret_cast<const uint8_t *>(strip.data()), strip.size(), &source);
    FAX_CHECKER checker;
    VERDICT verdict;
    verdict.bGood = CheckFaxStrip(&checker, &source, 0, strip.size(), format) == 1;
    verdict.fault = checker.fault;
    verdict.qwRow = checker.qwRow;
    verdict.reason = checker.reason;
    return verdict;
}

// The check and the decoder reach the same verdict: the same reason, which
// names the row, or both take every row.  A strip the check finds holding
// a row too many decodes that row too.
void ExpectAgree(const std::string &strip, const FAX_STRIP &format, const VERDICT &check,
                 const std::string &what)
{
    std::vector<FAX_ROW> rows;
    std::string reason;
    bool bDecodes = DecodeBytes(strip, format, &rows, &reason) == 1;
    // The decoder stops after the rows it is asked for, so it accepts such a strip and the
    // verdicts differ by design. Asked for one row more, it must decode that one too, which proves
    // that the row is there.
    if (check.fault == FAX_FAULT_TOO_MANY) {
        FAX_STRIP more = format;
        more.cRows++;
        EXPECT_TRUE(bDecodes && DecodeBytes(strip, more, &rows, &reason)) << what << ": " << reason;
        return;
    }
    EXPECT_EQ(check.bGood, bDecodes) << what;
    // Both strings are empty for good data, so this line also serves strips that pass.
    EXPECT_EQ(check.reason, reason) << what;
}

// Mirrors the bits within each byte and keeps the order of the bytes, which turns FillOrder 1 data
// into FillOrder 2: 00110101 becomes 10101100.
std::string Reversed(std::string bytes)
{
    for (char &ch : bytes) {
        uint8_t b = static_cast<uint8_t>(ch), r = 0;
        for (int i = 0; i < 8; i++)
            r = static_cast<uint8_t>(r | ((b >> i) & 1) << (7 - i));
        ch = static_cast<char>(r);
    }
    return bytes;
}

// --- damaged data --------------------------------------------------------

struct DAMAGE_CASE {
    const char *pszName;
    FAX_CODING coding;
    uint32_t dwWidth;
    uint32_t cRows;
    std::string data;
    FAX_FAULT fault;
    uint32_t dwRow; // from 1
    // Worded for a strip that starts at the top of the page.
    const char *pszReason;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of DAMAGE_CASE.
// Failures then show the case's name in place of the struct's bytes.
void PrintTo(const DAMAGE_CASE &c, std::ostream *pOut)
{
    *pOut << c.pszName;
}

constexpr FAX_CODING T4_1D = FAX_CODING_T4_1D, T4_2D = FAX_CODING_T4_2D, T6 = FAX_CODING_T6;

// The code strings above must stay defined before this table, since globals of one source file are
// initialised in order. In the first case row 1 is 4 + 8 = 12 pixels, just the width, and row 2 is
// 8 + 8 = 16, too long. In t6_horizontal_too_long one code pair makes 16 + 8 = 24 pixels in a row
// of 16.
const DAMAGE_CASE DAMAGE_CASES[] = {
    {"row_too_long", T4_1D, 12, 2, Bits(EOL + W4 + B8 + EOL + W8 + B8), FAX_FAULT_TOO_LONG, 2,
     "the image data is damaged: row 2 is longer than the page is wide"},
    {"row_too_short", T4_1D, 16, 3, Bits(EOL + W16 + EOL + W8 + EOL + W16 + EOL + W16), FAX_FAULT_TOO_SHORT, 2,
     "the image data is damaged: row 2 is shorter than the page is wide"},
    // The runs after the width start the next row, which the EOL cuts short.
    {"extra_runs", T4_1D, 16, 2, Bits(EOL + W8 + B8 + W4 + B4 + EOL + W16), FAX_FAULT_TOO_SHORT, 2,
     "the image data is damaged: row 2 is shorter than the page is wide"},
    {"empty_row", T4_1D, 16, 3, Bits(EOL + W16 + EOL + EOL + W16 + EOL + W16), FAX_FAULT_EMPTY, 2,
     "the image data is damaged: row 2 is empty: an end-of-line code follows another"},
    {"empty_row_with_fill", T4_1D, 16, 2, Bits("0000" + EOL + W16 + "000" + EOL + "0000000" + EOL + W16),
     FAX_FAULT_EMPTY, 2, "the image data is damaged: row 2 is empty: an end-of-line code follows another"},
    {"fewer_rows", T4_1D, 16, 4, Bits(EOL + W16 + EOL + W16 + EOL + W16), FAX_FAULT_ENDS_INSIDE, 4,
     "the image data ends inside row 4"},
    {"ends_inside_a_row", T4_1D, 16, 2, Bits(EOL + W16 + EOL + W8), FAX_FAULT_ENDS_INSIDE, 2,
     "the image data ends inside row 2"},
    {"ends_inside_a_code", T4_1D, 16, 1, Bits(EOL + "10"), FAX_FAULT_ENDS_INSIDE, 1,
     "the image data ends inside row 1"},
    {"random_after_first_eol", T4_1D, 1728, 20,
     Bits(EOL) + std::string("\x5A\xC3\x91\x7E\x08\xF2\x36\xBD\x44\x19\xA7\x6C\xE0\x3B\x95\x2F", 16),
     FAX_FAULT_TOO_LONG, 1, "the image data is damaged: row 1 is longer than the page is wide"},
    {"zeros", T4_1D, 1728, 20, std::string(64, '\0'), FAX_FAULT_ENDS_INSIDE, 1, "the image data ends inside row 1"},
    {"zeros_2d", T6, 1728, 20, std::string(64, '\0'), FAX_FAULT_ENDS_INSIDE, 1, "the image data ends inside row 1"},
    {"rows_beyond_the_strip", T4_1D, 16, 2, Bits(EOL + W16 + EOL + W16 + EOL + W16), FAX_FAULT_TOO_MANY, 3,
     "the image data is damaged: row 3 lies beyond the strip's last row"},
    {"unknown_code", T4_1D, 16, 1, Bits(EOL + "000000001" + "0000000"), FAX_FAULT_NO_CODE, 1,
     "the image data is damaged: row 1 holds a bit pattern that is no fax code"},

    {"2d_missing_eol", T4_2D, 16, 2, Bits(EOL + "1" + W16 + V0), FAX_FAULT_NO_EOL, 2,
     "the image data is damaged: row 2 does not start with an end-of-line code"},
    {"2d_empty_row", T4_2D, 16, 2, Bits(EOL + "1" + W16 + EOL + "1" + EOL + "0" + V0), FAX_FAULT_EMPTY, 2,
     "the image data is damaged: row 2 is empty: an end-of-line code follows another"},
    {"2d_too_short", T4_2D, 16, 2, Bits(EOL + "1" + W8 + B8 + EOL + "0" + V0 + EOL + "1" + W16), FAX_FAULT_TOO_SHORT,
     2, "the image data is damaged: row 2 is shorter than the page is wide"},
    {"2d_rows_beyond_the_strip", T4_2D, 16, 1, Bits(EOL + "1" + W16 + EOL + "0" + V0), FAX_FAULT_TOO_MANY, 2,
     "the image data is damaged: row 2 lies beyond the strip's last row"},

    // Row 1 all black; row 2's VL1 puts a1 on a0, before the first pixel,
    // which taken would make a row of 4,294,967,312 pixels.
    {"t6_a1_on_a0", T6, 16, 2, Bits(HORIZONTAL + W0 + "0000010111" + VL1 + V0), FAX_FAULT_OUTSIDE, 2,
     "the image data is damaged: row 2 points to a change outside the row"},
    {"t6_past_the_row", T6, 16, 1, Bits(HORIZONTAL + W8 + B4 + "0000011"), FAX_FAULT_OUTSIDE, 1,
     "the image data is damaged: row 1 points to a change outside the row"},
    {"t6_horizontal_too_long", T6, 16, 1, Bits(HORIZONTAL + W16 + B8), FAX_FAULT_TOO_LONG, 1,
     "the image data is damaged: row 1 is longer than the page is wide"},
    {"t6_too_short", T6, 16, 2, Bits(HORIZONTAL + W8 + B4 + EOFB + V0), FAX_FAULT_TOO_SHORT, 1,
     "the image data is damaged: row 1 is shorter than the page is wide"},
    {"t6_no_code_in_a_run", T6, 16, 1, Bits(HORIZONTAL + "0000000000" + "1" + "1111"), FAX_FAULT_NO_CODE, 1,
     "the image data is damaged: row 1 holds a bit pattern that is no fax code"},
    {"t6_eofb_before_the_last_rows", T6, 16, 4, Bits(V0 + V0 + EOFB), FAX_FAULT_ENDS_BEFORE, 3,
     "the image data ends before row 3"},
    {"t6_uncompressed_mode", T6, 16, 1, Bits("0000001111 1111111111"), FAX_FAULT_UNCOMPRESSED, 1,
     "the image data is damaged: row 1 switches to uncompressed mode, which is not supported"},
    {"t6_rows_beyond_the_strip", T6, 16, 2, Bits(V0 + V0 + V0), FAX_FAULT_TOO_MANY, 3,
     "the image data is damaged: row 3 lies beyond the strip's last row"},
    {"t6_ends_inside_a_row", T6, 16, 2, Bits(V0 + HORIZONTAL + W4), FAX_FAULT_ENDS_INSIDE, 2,
     "the image data ends inside row 2"},
};

// The fixture holds nothing; it only ties the test below to the table, one test for each entry.
class CheckRefuses : public ::testing::TestWithParam<DAMAGE_CASE> {};

// Refused at the row, for the reason the decoder gives, in either bit
// order, and counted from the strip's first row on the page.
TEST_P(CheckRefuses, DamagedRows)
{
    const DAMAGE_CASE &c = GetParam();
    for (bool bMsbFirst : {true, false})
        for (uint32_t dwFirstRow : {0u, 1000u}) {
            FAX_STRIP format = {c.coding, c.dwWidth, c.cRows, dwFirstRow, bMsbFirst};
            std::string data = bMsbFirst ? c.data : Reversed(c.data);
            VERDICT check = Check(data, format);
            EXPECT_FALSE(check.bGood);
            EXPECT_EQ(check.fault, c.fault);
            // For a fault in row 2 of a strip that starts at page row 1000, this is 1000 + 2 - 1 =
            // 1001.
            EXPECT_EQ(check.qwRow, dwFirstRow + c.dwRow - 1);
            // With a first row of 1000 the reason names another row than the table does.
            // ExpectAgree still compares that text with the decoder's.
            if (dwFirstRow == 0) {
                EXPECT_EQ(check.reason, c.pszReason);
            }
            ExpectAgree(data, format, check, bMsbFirst ? "FillOrder 1" : "FillOrder 2");
        }
}

INSTANTIATE_TEST_SUITE_P(Faults, CheckRefuses, ::testing::ValuesIn(DAMAGE_CASES),
                         [](const ::testing::TestParamInfo<DAMAGE_CASE> &info) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ from each other, so the names in the table must too.
                             return std::string(info.param.pszName);
                         });

// --- good data that looks odd -----------------------------------------------

struct GOOD_CASE {
    std::string name;
    FAX_STRIP format;
    // Most significant bit first; the test mirrors it for the other bit order.
    std::string data;
};

std::vector<GOOD_CASE> GoodCases()
{
    BILEVEL image = MakeImage(PATTERN_TEXT, 300, 12, 5);
    std::string oneD = EncodeWithCodec(image, false), filled = EncodeWithCodec(image, true);
    std::string rtc;
    // Six end-of-line codes in a row are the return to control, which ends a one-dimensional page.
    for (int i = 0; i < 6; i++)
        rtc += EOL;
    const FAX_STRIP ONE_D = {T4_1D, 300, 12, 0, true};
    const FAX_STRIP SMALL_2D = {T4_2D, 16, 3, 0, true}, SMALL_T6 = {T6, 16, 3, 0, true};
    // Three rows of 16: white, black from pixel 4, then the same moved a pixel.
    const std::string ROWS_2D = EOL + "1" + W16 + EOL + "0" + HORIZONTAL + W4 + B12 + EOL + "0" + VR1 +
                                V0;
    // V0 alone is a white row. The next is 4 white and 12 black, and VR1 then moves the change
    // from pixel 4 to 5 while V0 keeps the end at 16.
    const std::string ROWS_T6 = V0 + HORIZONTAL + W4 + B12 + VR1 + V0;
    // In zero_length_runs the runs add up to 4 + 4 + 0 + 0 + 8 = 16. In t6_pass_to_the_end the
    // black run above ends at 16, so the pass code alone carries row 2 to its end, all white.
    return {
        {"eol_before_every_row", ONE_D, oneD},
        {"fill_bits", ONE_D, filled},
        {"no_eols", ONE_D, CodeRowsWithoutEol(image, false)},
        {"eol_after_the_last_row", ONE_D, oneD + Bits(EOL)},
        {"rtc", ONE_D, oneD + Bits(rtc)},
        {"rtc_with_fill_then_garbage", ONE_D, filled + Bits("0000" + rtc) + "\xFF\x5A\x13garbage"},
        {"padding", ONE_D, oneD + std::string(5, '\0')},
        {"zero_length_runs", FAX_STRIP{T4_1D, 16, 1, 0, true}, Bits(EOL + W4 + B4 + W0 + B0 + W8)},
        {"2d_rtc", SMALL_2D, Bits(ROWS_2D + EOL + "1" + EOL + "1" + EOL + "1" + EOL + "1" + EOL + "1" + EOL + "1")},
        {"2d_eol_after_the_last_row", SMALL_2D, Bits(ROWS_2D + EOL + "1")},
        {"2d_fill_bits", SMALL_2D, Bits("0000000" + EOL + "1" + W16 + "00000000000" + EOL + "0" + HORIZONTAL + W4 +
                                        B12 + "000" + EOL + "0" + VR1 + V0)},
        {"t6_eofb", SMALL_T6, Bits(ROWS_T6 + EOFB)},
        {"t6_without_eofb", SMALL_T6, Bits(ROWS_T6)},
        {"t6_eofb_then_garbage", SMALL_T6, Bits(ROWS_T6 + EOFB) + "\xFF\xFF\x01"},
        {"t6_padding", SMALL_T6, Bits(ROWS_T6) + std::string(3, '\0')},
        {"t6_pass_to_the_end", FAX_STRIP{T6, 16, 2, 0, true}, Bits(HORIZONTAL + W4 + B12 + PASS)},
    };
}

TEST(CheckPasses, GoodDataThatLooksOdd)
{
    for (const GOOD_CASE &c : GoodCases())
        for (bool bMsbFirst : {true, false}) {
            // The case is const and serves both bit orders, so the order is set in a copy.
            FAX_STRIP format = c.format;
            format.bMsbFirst = bMsbFirst;
            std::string data = bMsbFirst ? c.data : Reversed(c.data);
            VERDICT check = Check(data, format);
            EXPECT_TRUE(check.bGood) << c.name << ": " << check.reason;
            // The decoder has to take the strip as well, so a checker that is merely too lenient
            // would fail here.
            ExpectAgree(data, format, check, c.name);
        }
}

// --- whole pages -------------------------------------------------------------

struct PAGE_CODING {
    bool bFax = false; // Group 3 or Group 4 in strips
    FAX_CODING coding = FAX_CODING_T4_1D;
    uint32_t dwWidth = 0, dwLength = 0, dwRowsPerStrip = 0;
    bool bMsbFirst = true;
};

// A page that cannot be opened is reported as a test failure and comes back with bFax false. The
// other fields mean something for fax decoding only when bFax is true.
PAGE_CODING ReadCoding(const std::string &path, int iPage)
{
    PAGE_CODING page;
    TIFF *pTiff = TIFFOpen(path.c_str(), "r");
    if (pTiff == nullptr || !TIFFSetDirectory(pTiff, static_cast<tdir_t>(iPage))) {
        ADD_FAILURE() << path << " page " << iPage;
        if (pTiff != nullptr)
            TIFFClose(pTiff);
        return page;
    }
    uint16_t wCompression = 1, wFillOrder = 1;
    uint32_t dwT4Options = 0;
    // The defaulted calls give a value when the tag is absent: compression 1 and FillOrder 1.
    TIFFGetFieldDefaulted(pTiff, TIFFTAG_COMPRESSION, &wCompression);
    TIFFGetFieldDefaulted(pTiff, TIFFTAG_FILLORDER, &wFillOrder);
    TIFFGetField(pTiff, TIFFTAG_IMAGEWIDTH, &page.dwWidth);
    TIFFGetField(pTiff, TIFFTAG_IMAGELENGTH, &page.dwLength);
    // Without the tag libtiff gives the largest 32-bit number, meaning one strip for the page, so
    // users of this field must limit it to the rows that are left.
    TIFFGetFieldDefaulted(pTiff, TIFFTAG_ROWSPERSTRIP, &page.dwRowsPerStrip);
    // libtiff knows this tag only for Group 3 pages; for others the options stay 0.
    if (wCompression == COMPRESSION_CCITTFAX3)
        TIFFGetField(pTiff, TIFFTAG_GROUP3OPTIONS, &dwT4Options);
    page.bFax = (wCompression == COMPRESSION_CCITTFAX3 || wCompression == COMPRESSION_CCITTFAX4) && !TIFFIsTiled(pTiff);
    // Group 4 is asked first because the options say nothing about it. A page that is no fax at
    // all falls through to T4_1D, which is harmless as long as bFax is looked at first.
    page.coding = wCompression == COMPRESSION_CCITTFAX4 ? T6 : (dwT4Options & GROUP3OPT_2DENCODING) ? T4_2D : T4_1D;
    page.bMsbFirst = wFillOrder != FILLORDER_LSB2MSB;
    TIFFClose(pTiff);
    return page;
}

// Checks every strip of the page, read from the file; the first fault, or
// an empty string.
std::string CheckPage(const std::string &path, int iPage)
{
    PAGE_CODING page = ReadCoding(path, iPage);
    STRIPS strips = StripsWithLibtiff(path, iPage);
    BYTE_SOURCE source;
    std::string problem;
    EXPECT_TRUE(OpenFileSource(path.c_str(), &source, &problem)) << problem;
    // One checker serves all the strips in turn, so nothing left over from one strip may affect
    // the next.
    FAX_CHECKER checker;
    uint32_t dwRow = 0;
    for (size_t i = 0; i < strips.aqwOffsets.size() && dwRow < page.dwLength; i++) {
        // The strip's first row on the page goes in as well, so a fault is reported by its page
        // row.
        FAX_STRIP strip = {page.coding, page.dwWidth, std::min(page.dwRowsPerStrip, page.dwLength - dwRow), dwRow,
                           page.bMsbFirst};
        if (!CheckFaxStrip(&checker, &source, strips.aqwOffsets[i], strips.aqwByteCounts[i], strip))
            return checker.reason;
        dwRow += strip.cRows;
    }
    // Strips that pass but do not add up to the page's length are still a failure.
    return dwRow == page.dwLength ? "" : "too few strips";
}

// Every CCITT page that a fax receiver or a TIFF writer made passes: the
// receivers' (efax's, mgetty's) included.
TEST(CheckPasses, EveryFaxPageOfTheProducers)
{
    const char *FILES[] = {
        "efix.tif", "gs-faxg3.tif", "gs-tiffg3.tif", "gs-tiffg32d.tif", "gs-tiffg4.tif", "im-fax.tif",
        "im-group4.tif", "mgetty-fax2tiff.tif", "mgetty-g3cat.tif", "netpbm-pbmtog3.tif",
        "pamtotiff-g3-lsb-fill.tif", "pamtotiff-g3-strips-cm.tif", "pamtotiff-g4-minisblack.tif",
        "pillow-group3.tif", "pillow-group4.tif", "tiffcp-g3-2d-fill-strips.tif", "tiffcp-g3-2d-k2.tif",
        "tiffcp-g4-lsb.tif", "tiffcp-mixed.tif",
    };
    size_t cChecked = 0;
    for (const char *pszFile : FILES) {
        std::string path = DataPath(std::string("producers/") + pszFile);
        for (int iPage = 0; iPage < CountWithLibtiff(path); iPage++) {
            // These files may hold pages in other codings or in tiles, which the strip check does
            // not cover.
            if (!ReadCoding(path, iPage).bFax)
                continue;
            EXPECT_EQ(CheckPage(path, iPage), "") << pszFile << " page " << iPage;
            cChecked++;
        }
    }
    // Keeps the test from passing with pages silently skipped. A file added to the list has to
    // raise this number by its fax pages.
    EXPECT_EQ(cChecked, 28u) << "the CCITT pages in strips of the files above";
}

struct PATTERN_CASE {
    const char *pszName;
    PATTERN pattern;
    uint32_t dwWidth;
};

// The widths 333, 999, 9 and 1 are no multiples of 8, so those rows end inside a byte.
const PATTERN_CASE PATTERN_CASES[] = {
    {"text", PATTERN_TEXT, 1728},      {"white", PATTERN_WHITE, 1728},     {"black", PATTERN_BLACK, 1728},
    {"alternating", PATTERN_ALTERNATING, 333}, {"long_runs", PATTERN_LONG_RUNS, 10000}, {"noise", PATTERN_NOISE, 999},
    {"width_1", PATTERN_NOISE, 1},     {"width_9", PATTERN_ALTERNATING, 9},
};

struct CODING_CASE {
    const char *pszName;
    uint16_t wCompression;
    uint32_t dwT4Options;
    uint16_t wFillOrder;
    float fYResolution; // 2-D: K = 4 above 150, else K = 2
};

// The two resolutions select the K of the two-dimensional cases: 196 gives K = 4 and 98 gives K =
// 2.
const CODING_CASE CODING_CASES[] = {
    {"1d", 3, 0, 1, 196},          {"1d_fill_lsb", 3, GROUP3OPT_FILLBITS, 2, 196},
    {"2d_k4", 3, GROUP3OPT_2DENCODING, 1, 196}, {"2d_k2_fill", 3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS, 2, 98},
    {"g4", 4, 0, 1, 196},          {"g4_lsb", 4, 0, 2, 196},
};

// libtiff's coding of every test pattern, in strips of 16 rows (the last
// shorter), passes in every coding; and every strip, mutated at random,
// gets the decoder's verdict.
TEST(CheckPasses, LibtiffCodingsOfThePatternsAndTheirMutations)
{
    std::string dir = MakeTempDir();
    // A fixed start makes every run try the same mutations, so a failure can be repeated.
    uint32_t dwState = 7;
    // Gives a number from 0 to n - 1; n must not be 0. The low 8 bits are dropped because the low
    // bits of such a generator repeat after a short cycle, and the sum is meant to wrap at 32
    // bits.
    auto next = [&dwState](uint32_t n) {
        dwState = dwState * 1664525u + 1013904223u;
        return (dwState >> 8) % n;
    };
    // Eight patterns in six codings, three strips each and 12 mutations a strip make 1,728
    // mutations, so more than 864 have to be found damaged at the end.
    size_t cDamaged = 0, cMutations = 0;
    for (const PATTERN_CASE &p : PATTERN_CASES)
        for (const CODING_CASE &c : CODING_CASES) {
            std::string name = std::string(p.pszName) + "/" + c.pszName, path = dir + "/page.tif";
            BILEVEL image = MakeImage(p.pattern, p.dwWidth, 40, p.dwWidth);
            TIFF_OPTIONS options;
            options.wCompression = c.wCompression;
            options.dwT4Options = c.dwT4Options;
            options.wFillOrder = c.wFillOrder;
            options.fYResolution = c.fYResolution;
            options.dwRowsPerStrip = 16;
            WriteWithLibtiff(path, {image}, options);
            // The strips must pass unchanged first, so that a fault found later comes from the
            // mutation.
            EXPECT_EQ(CheckPage(path, 0), "") << name;

            PAGE_CODING page = ReadCoding(path, 0);
            STRIPS strips = StripsWithLibtiff(path, 0);
            // Strips are cut from this copy in memory, so the file stays whole while they are
            // mutated.
            std::string file = ReadBytes(path);
            for (size_t i = 0; i < strips.aqwOffsets.size(); i++) {
                std::string strip = file.substr(strips.aqwOffsets[i], strips.aqwByteCounts[i]);
                // For the third strip this gives min(16, 40 - 32) = 8 rows, starting at page row
                // 32.
                FAX_STRIP format = {page.coding, page.dwWidth, std::min(16u, 40 - 16 * static_cast<uint32_t>(i)),
                                    16 * static_cast<uint32_t>(i), page.bMsbFirst};
                for (int k = 0; k < 12; k++) {
                    // Each mutation starts from the good strip again, so the changes do not pile
                    // up.
                    std::string mutated = strip;
                    size_t ib = next(static_cast<uint32_t>(mutated.size()));
                    // Flips one bit, overwrites a byte, cuts the strip at the chosen byte or
                    // inserts a byte there. A cut at byte 0 leaves an empty strip, and an
                    // overwrite may happen to put back the same value.
                    switch (next(4)) {
                    case 0: mutated[ib] = static_cast<char>(mutated[ib] ^ (1 << next(8))); break;
                    case 1: mutated[ib] = static_cast<char>(next(256)); break;
                    case 2: mutated.resize(ib); break;
                    default: mutated.insert(ib, 1, static_cast<char>(next(256))); break;
                    }
                    VERDICT check = Check(mutated, format);
                    ExpectAgree(mutated, format, check, name + " mutated");
                    // A mutated strip may still be good, for instance when the change falls in the
                    // padding, so neither verdict is an error in itself.
                    cDamaged += check.bGood ? 0 : 1;
                    cMutations++;
                }
            }
        }
    RemoveTree(dir);
    // Most mutations damage the data; that is what the comparison is about.
    EXPECT_GT(cDamaged, cMutations / 2);
}

// A strip longer than the check's input buffer, read from a file: the
// buffer's refills lose no bit, and damage past them is found at its row.
TEST(CheckPasses, StripsLongerThanTheBuffer)
{
    std::string dir = MakeTempDir(), path = dir + "/noise.tif";
    BILEVEL image = MakeImage(PATTERN_NOISE, 1728, 400, 3);
    for (uint16_t wCompression : {3, 4}) {
        TIFF_OPTIONS options;
        options.wCompression = wCompression;
        options.wFillOrder = 2;
        WriteWithLibtiff(path, {image}, options);
        STRIPS strips = StripsWithLibtiff(path, 0);
        // Makes sure that the buffer is refilled more than once; a pattern that coded shorter
        // would leave the refills untested.
        ASSERT_GT(strips.aqwByteCounts[0], 2 * FAX_INPUT_BUFFER);
        EXPECT_EQ(CheckPage(path, 0), "") << wCompression;

        // A row's worth of bytes near the end zeroed: the decoder's row.
        std::string file = ReadBytes(path), strip = file.substr(strips.aqwOffsets[0], strips.aqwByteCounts[0]);
        // Replaces 300 bytes by as many zeros, so the file keeps its length and the strip's offset
        // and byte count still hold.
        file.replace(strips.aqwOffsets[0] + strip.size() - 3000, 300, 300, '\0');
        WriteBytes(path, file);
        // Cut out again, because the earlier copy does not have the zeros.
        strip = file.substr(strips.aqwOffsets[0], strips.aqwByteCounts[0]);
        // The last field is false because the file was written with FillOrder 2.
        FAX_STRIP format = {wCompression == 4 ? T6 : T4_1D, 1728, 400, 0, false};
        VERDICT check = Check(strip, format);
        EXPECT_FALSE(check.bGood);
        // The zeros lie within the last 3000 bytes, so a fault reported in the first 300 rows
        // would mean that bits went wrong at a refill.
        EXPECT_GT(check.qwRow, 300u);
        ExpectAgree(strip, format, check, "zeroed");
        // The file and the copy in memory hold the same strip, so reading it in pieces from disk
        // must give the same reason.
        EXPECT_EQ(CheckPage(path, 0), check.reason);
    }
    RemoveTree(dir);
}

// A strip said to run past the end of its file ends where the file does,
// for the check as for the decoder.
TEST(CheckPasses, StripPastTheEndOfTheFile)
{
    std::string dir = MakeTempDir(), path = dir + "/short.tif";
    BILEVEL image = MakeImage(PATTERN_TEXT, 1728, 40, 2);
    std::string data = EncodeWithCodec(image, true);
    // No TIFF is needed, as the checker only reads bytes. The six bytes in front make the strip
    // start at offset 6, so a mix-up of strip length and file position would show.
    WriteBytes(path, "header" + data);
    BYTE_SOURCE source;
    std::string problem;
    ASSERT_TRUE(OpenFileSource(path.c_str(), &source, &problem)) << problem;
    FAX_CHECKER checker;
    FAX_STRIP format = {T4_1D, 1728, 40, 0, true};
    // The byte count claims 1000 bytes more than the file has. The 40 rows are all there, so the
    // strip still passes.
    EXPECT_EQ(CheckFaxStrip(&checker, &source, 6, data.size() + 1000, format), 1) << checker.reason;
    // One row more than was coded makes the checker look for data past the end of the file.
    format.cRows = 41;
    EXPECT_EQ(CheckFaxStrip(&checker, &source, 6, data.size() + 1000, format), 0);
    EXPECT_EQ(checker.reason, "the image data ends inside row 41");
    FAX_DECODER decoder;
    FAX_ROW row;
    ASSERT_TRUE(StartFaxStrip(&decoder, &source, 6, data.size() + 1000, format));
    // Runs until the decoder fails. The format asks for 41 rows and the data holds 40, so the loop
    // ends at the missing row with its reason set.
    while (DecodeFaxRow(&decoder, &row)) {
    }
    EXPECT_EQ(decoder.reason, checker.reason);
    RemoveTree(dir);
}

// What the check says of a strip it cannot check, and the message of a
// damaged one.
TEST(CheckPasses, FormatsAndMessages)
{
    // The checker does not take this coding. A format fault says nothing about the data, so it
    // must not count as damage.
    VERDICT check = Check("", FAX_STRIP{FAX_CODING_MH, 16, 1, 0, true});
    EXPECT_EQ(check.fault, FAX_FAULT_FORMAT);
    EXPECT_FALSE(IsFaxDamage(check.fault));
    // One pixel beyond the widest row that is accepted.
    check = Check("", FAX_STRIP{T6, FAX_MAX_WIDTH + 1, 1, 0, true});
    EXPECT_EQ(check.fault, FAX_FAULT_FORMAT);
    EXPECT_EQ(check.reason, "the page is 131073 pixels wide; rows of 1 to 131072 pixels can be checked");

    BYTE_SOURCE source;
    // At a width of 10, row 1 is 8 + 2 = 10 and fits, while row 2 is 4 + 8 = 12 and is too long.
    std::string data = Bits(EOL + W8 + B2 + EOL + W4 + B8);
    OpenMemorySource(reinterpret_cast<const uint8_t *>(data.data()), data.size(), &source);
    FAX_CHECKER checker;
    // The strip starts at page row 1205 counting from 0, so its second row is 1206, or row 1,207
    // counting from 1 as the message does.
    EXPECT_EQ(CheckFaxStrip(&checker, &source, 0, data.size(), FAX_STRIP{T4_1D, 10, 2, 1205, true}), 0);
    EXPECT_TRUE(IsFaxDamage(checker.fault));
    EXPECT_EQ(DescribeFaxDamage(checker), "damaged at row 1,207 (longer than the page is wide)");

    // 999 and 1000 lie on either side of the first comma, and 1207 has a zero inside a group that
    // must be kept. The last number is 2 to the power 32, which 32 bits cannot hold.
    const std::pair<uint64_t, const char *> NUMBERS[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1207, "1,207"}, {123456, "123,456"}, {4294967296u, "4,294,967,296"}};
    for (const auto &number : NUMBERS)
        EXPECT_EQ(FormatWithThousands(number.first), number.second);
}

} // namespace
