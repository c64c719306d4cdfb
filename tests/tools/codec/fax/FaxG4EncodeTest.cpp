// FaxG4EncodeTest.cpp - the Group 4 encoder against libtiff: the test
// patterns coded, libtiff decodes them to the same pixels, the codec's own
// decoder and check take them, and the bytes are libtiff's own Group 4
// coding of the same rows; rows that do not fit the width are refused.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CodecHelpers.h"
#include "Reference.h"
#include "TestSupport.h"
#include "tools/codec/fax/FaxCheck.h"
#include "tools/codec/fax/FaxG4Encode.h"

namespace {

struct G4_CASE {
    const char *pszName;
    PATTERN pattern;
    uint32_t dwWidth;
    uint32_t dwHeight;
    bool bInverted; // rows that start black
};

void PrintTo(const G4_CASE &c, std::ostream *pOut)
{
    *pOut << c.pszName;
}

const G4_CASE G4_CASES[] = {
    {"text", PATTERN_TEXT, 1728, 60, false},
    {"text_inverted", PATTERN_TEXT, 1728, 60, true},
    {"white", PATTERN_WHITE, 1728, 30, false},
    {"black", PATTERN_BLACK, 1728, 30, false},
    {"alternating", PATTERN_ALTERNATING, 2561, 12, false},
    {"alternating_odd_width", PATTERN_ALTERNATING, 333, 20, true},
    {"long_runs", PATTERN_LONG_RUNS, 10000, 40, false},
    {"noise", PATTERN_NOISE, 999, 40, false},
    {"width_1", PATTERN_NOISE, 1, 30, false},
    {"width_9", PATTERN_ALTERNATING, 9, 20, false},
};

// The image's rows coded by the encoder, its output taken after each row
// as a caller streaming it would.
std::string EncodeG4(const BILEVEL &image)
{
    FAX_G4_ENCODER encoder;
    EXPECT_EQ(StartFaxG4Encoder(&encoder, image.dwWidth), 1);
    std::string coded;
    for (uint32_t y = 0; y < image.dwHeight; y++) {
        EXPECT_EQ(EncodeFaxG4Row(&encoder, image.Runs(y)), 1) << "row " << y;
        coded.append(encoder.abOut.begin(), encoder.abOut.end());
        encoder.abOut.clear();
    }
    FinishFaxG4Encoder(&encoder);
    coded.append(encoder.abOut.begin(), encoder.abOut.end());
    return coded;
}

class G4AgainstLibtiff : public TempDirTest, public ::testing::WithParamInterface<G4_CASE> {};

TEST_P(G4AgainstLibtiff, DecodesAsTheImageAndIsLibtiffsCoding)
{
    const G4_CASE &c = GetParam();
    BILEVEL image = MakeImage(c.pattern, c.dwWidth, c.dwHeight, c.dwWidth);
    if (c.bInverted)
        image = Inverted(image);
    std::string coded = EncodeG4(image);

    std::string ours = Path("ours.tif");
    WriteRawFax(ours, image.dwWidth, image.dwHeight, coded, 0, 4);
    EXPECT_TRUE(DecodeWithLibtiff(ours, 0) == image) << "libtiff's decoding";

    FAX_STRIP format = {FAX_CODING_T6, image.dwWidth, image.dwHeight, 0, true};
    std::vector<FAX_ROW> rows;
    std::string reason;
    ASSERT_TRUE(DecodeBytes(coded, format, &rows, &reason)) << reason;
    for (uint32_t y = 0; y < image.dwHeight; y++)
        ASSERT_EQ(rows[y].adwRuns, image.Runs(y).adwRuns) << "row " << y;
    BYTE_SOURCE source;
    OpenMemorySource(reinterpret_cast<const uint8_t *>(coded.data()), coded.size(), &source);
    FAX_CHECKER checker;
    EXPECT_TRUE(CheckFaxStrip(&checker, &source, 0, coded.size(), format)) << checker.reason;

    // libtiff makes the same choice of mode at every change, so the same
    // bytes, EOFB and padding included.
    TIFF_OPTIONS options;
    options.wCompression = 4;
    std::string theirs = Path("theirs.tif");
    WriteWithLibtiff(theirs, {image}, options);
    STRIPS strips = StripsWithLibtiff(theirs, 0);
    ASSERT_EQ(strips.aqwOffsets.size(), 1u);
    EXPECT_TRUE(ReadBytes(theirs).substr(strips.aqwOffsets[0], strips.aqwByteCounts[0]) == coded)
        << "ours " << coded.size() << " bytes, libtiff's " << strips.aqwByteCounts[0];
}

INSTANTIATE_TEST_SUITE_P(Patterns, G4AgainstLibtiff, ::testing::ValuesIn(G4_CASES),
                         [](const ::testing::TestParamInfo<G4_CASE> &info) {
                             return std::string(info.param.pszName);
                         });

// Every run length from 0 to 2,720 in both colours, each row against a
// row of another run: every make-up and terminating code in horizontal
// mode, and vertical and pass codes at every offset.
TEST(G4Encoder, EveryRunLength)
{
    std::string dir = MakeTempDir();
    BILEVEL image;
    image.dwWidth = 5500;
    image.dwHeight = 2721;
    image.abPixels.assign(image.RowBytes() * image.dwHeight, 0);
    for (uint32_t n = 0; n < image.dwHeight; n++)
        for (uint32_t x = n; x < 2 * n; x++)
            image.SetPixel(x, n, true);
    std::string coded = EncodeG4(image);
    WriteRawFax(dir + "/runs.tif", image.dwWidth, image.dwHeight, coded, 0, 4);
    EXPECT_TRUE(DecodeWithLibtiff(dir + "/runs.tif", 0) == image);
    TIFF_OPTIONS options;
    options.wCompression = 4;
    WriteWithLibtiff(dir + "/theirs.tif", {image}, options);
    STRIPS strips = StripsWithLibtiff(dir + "/theirs.tif", 0);
    EXPECT_TRUE(ReadBytes(dir + "/theirs.tif").substr(strips.aqwOffsets[0], strips.aqwByteCounts[0]) == coded);
    RemoveTree(dir);
}

// A row that does not add up to the width is refused and adds nothing; runs
// of 0 inside a row are no change; a width the decoder would not take is
// refused at the start.
TEST(G4Encoder, RowsThatDoNotFit)
{
    FAX_G4_ENCODER encoder;
    EXPECT_EQ(StartFaxG4Encoder(&encoder, 0), 0);
    EXPECT_EQ(StartFaxG4Encoder(&encoder, FAX_MAX_WIDTH + 1), 0);
    ASSERT_EQ(StartFaxG4Encoder(&encoder, 16), 1);
    for (const std::vector<uint32_t> &runs : {std::vector<uint32_t>{8, 7}, std::vector<uint32_t>{8, 9},
                                               std::vector<uint32_t>{}, std::vector<uint32_t>{4294967295u, 17}}) {
        FAX_ROW row;
        row.adwRuns = runs;
        EXPECT_EQ(EncodeFaxG4Row(&encoder, row), 0);
        EXPECT_TRUE(encoder.abOut.empty());
    }

    // 4 white, 0 black, 0 white, 12 black is 4 white and 12 black.
    FAX_ROW odd, plain;
    odd.adwRuns = {4, 0, 0, 12};
    plain.adwRuns = {4, 12};
    FAX_G4_ENCODER other;
    ASSERT_EQ(StartFaxG4Encoder(&other, 16), 1);
    EXPECT_EQ(EncodeFaxG4Row(&encoder, odd), 1);
    EXPECT_EQ(EncodeFaxG4Row(&other, plain), 1);
    FinishFaxG4Encoder(&encoder);
    FinishFaxG4Encoder(&other);
    EXPECT_TRUE(encoder.abOut == other.abOut);
    // Horizontal, white 4, black 12, then EOFB.
    EXPECT_EQ(std::string(encoder.abOut.begin(), encoder.abOut.end()),
              Bits("001 1011 0000111 000000000001 000000000001"));
}

} // namespace
