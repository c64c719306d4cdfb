// TiffLosslessTest.cpp - grey and colour TIFF pages the library does not
// take as they are, planned and prepared (tools/prepare/TiffLossless.h):
// each written as the plan says (a PNG, a one-strip TIFF, its Deflate
// strips joined, a JPEG file), read back by libpng or libtiff to the
// samples the source page was written with, and taken by the library as the record describes
// it; a page whose strips do not join is decoded instead; damage, a
// document without room and a JPEG page whose data is of another size fail
// the page and leave no file.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "CodecFixtures.h"
#include "TestSupport.h"
#include "tools/decide/TiffPlan.h"
#include "tools/prepare/TiffLossless.h"

namespace {

struct LOSSLESS_CASE {
    const char *pszName;
    uint32_t dwBits;
    uint32_t cSamples;
    TIFF_LAYOUT layout;
    TIFF_OUTPUT output;
};

void PrintTo(const LOSSLESS_CASE &c, std::ostream *pOut)
{
    *pOut << c.pszName;
}

template <typename F>
TIFF_LAYOUT Layout(uint16_t wCompression, F change)
{
    TIFF_LAYOUT layout;
    layout.wCompression = wCompression;
    layout.dwRowsPerStrip = 7;
    change(&layout);
    return layout;
}

// 8-bit colours stored as v * 257, as writers of 8-bit palettes do.
std::vector<uint16_t> EightBitMap(uint32_t dwBits)
{
    std::vector<uint16_t> map;
    for (uint32_t i = 0; i < (3u << dwBits); i++)
        map.push_back(static_cast<uint16_t>((i * 37 % 256) * 257));
    return map;
}

constexpr uint16_t LZW = 5, DEFLATE = 8, PACKBITS = 32773, NONE = 1;
const LOSSLESS_CASE CASES[] = {
    {"grey8_lzw_strips", 8, 1, Layout(LZW, [](TIFF_LAYOUT *) {}), TIFF_OUTPUT_PNG},
    {"grey2_lzw_strips_lsb", 2, 1, Layout(LZW, [](TIFF_LAYOUT *p) { p->wFillOrder = 2; }), TIFF_OUTPUT_PNG},
    {"grey4_white_is_0_lzw_strips", 4, 1, Layout(LZW, [](TIFF_LAYOUT *p) { p->wPhotometric = 0; }),
     TIFF_OUTPUT_TIFF},
    {"grey8_deflate_strips_predictor", 8, 1, Layout(DEFLATE, [](TIFF_LAYOUT *p) { p->wPredictor = 2; }),
     TIFF_OUTPUT_JOIN},
    {"rgb_deflate_strips", 8, 3, Layout(DEFLATE, [](TIFF_LAYOUT *) {}), TIFF_OUTPUT_JOIN},
    {"rgb_lzw_tiles", 8, 3, Layout(LZW, [](TIFF_LAYOUT *p) { p->bTiled = true; }), TIFF_OUTPUT_PNG},
    {"rgb_none_tiles", 8, 3, Layout(NONE, [](TIFF_LAYOUT *p) { p->bTiled = true; }), TIFF_OUTPUT_PNG},
    {"rgb_deflate_planes", 8, 3, Layout(DEFLATE, [](TIFF_LAYOUT *p) { p->wPlanar = 2; }), TIFF_OUTPUT_PNG},
    {"rgb_packbits_planes", 8, 3, Layout(PACKBITS, [](TIFF_LAYOUT *p) { p->wPlanar = 2; }), TIFF_OUTPUT_PNG},
    {"cmyk_lzw_strips_predictor", 8, 4, Layout(LZW, [](TIFF_LAYOUT *p) { p->wPredictor = 2; }), TIFF_OUTPUT_TIFF},
    {"palette4_lzw_strips", 4, 1, Layout(LZW, [](TIFF_LAYOUT *p) { p->wPhotometric = 3; p->awColorMap = EightBitMap(4); }),
     TIFF_OUTPUT_PNG},
    {"palette8_fine_map_lzw_strips", 8, 1, Layout(LZW, [](TIFF_LAYOUT *p) { p->wPhotometric = 3; }), TIFF_OUTPUT_TIFF},
};

class TiffLosslessTest : public TempDirTest {
protected:
    // Reads the first page of source and plans it.
    void Plan(const std::string &source, BYTE_SOURCE *pBytes, TIFF_FILE *pFile, TIFF_PAGE *pPage, TIFF_PLAN *pPlan)
    {
        std::string problem;
        ASSERT_TRUE(OpenFileSource(source.c_str(), pBytes, &problem)) << problem;
        ASSERT_TRUE(OpenTiffFile(pBytes, pFile, &problem)) << problem;
        ASSERT_TRUE(ReadTiffPage(pFile, pPage));
        ASSERT_EQ(pPage->damage, "");
        ASSERT_TRUE(PlanTiffPage(*pPage, TIFF_PLAN_OPTIONS{0, 0, false, false}, pPlan));
    }

    // Prepares the first page of source into prepared: 1 when it went.
    int Prepare(const std::string &source, const std::string &prepared, TIFF_PLAN *pPlan, PREPARED_PAGE *pResult,
                uint64_t cbRoom = 0x7FFFFFFF)
    {
        BYTE_SOURCE bytes;
        TIFF_FILE file;
        TIFF_PAGE page;
        Plan(source, &bytes, &file, &page, pPlan);
        if (pPlan->route != TIFF_ROUTE_PREPARE)
            return 0;
        return PrepareLosslessTiffPage(&file, page, *pPlan, cbRoom, prepared.c_str(), pResult);
    }

    // The library takes the file as the record describes it.
    void ExpectLibraryTakes(const std::string &prepared, const IMGFILE_INFO &info)
    {
        std::string pdf = Path("taken" + std::to_string(m_cDocuments++) + ".pdf");
        ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
        EXPECT_EQ(OrvImgPdfFileWrite(prepared.c_str(), &info), 1);
        EXPECT_EQ(OrvImgPdfClose(), 1);
    }

    int m_cDocuments = 0;
};

class LosslessKinds : public TiffLosslessTest, public ::testing::WithParamInterface<LOSSLESS_CASE> {};

TEST_P(LosslessKinds, WrittenAsPlannedWithTheSameSamples)
{
    const LOSSLESS_CASE &c = GetParam();
    RASTER raster = MakeRaster(61, 30, c.dwBits, c.cSamples, PICTURE_SCAN);
    std::string source = Path("source.tif");
    WriteTiff(source, raster, c.layout);
    TIFF_PLAN plan;
    PREPARED_PAGE result;
    const bool bPng = c.output == TIFF_OUTPUT_PNG;
    std::string prepared = Path(bPng ? "prepared.png" : "prepared.tif");
    ASSERT_EQ(Prepare(source, prepared, &plan, &result), 1) << plan.reason << result.reason;
    EXPECT_EQ(plan.output, c.output);
    EXPECT_FALSE(plan.bTakenAsIs);
    EXPECT_EQ(ReadBytes(prepared).size(), result.cbFile);
    EXPECT_EQ(plan.page.info.dwFileType, bPng ? uint32_t{IMGFILE_TYPE_PNG} : uint32_t{IMGFILE_TYPE_TIFF_PAGE});
    EXPECT_EQ(plan.page.info.dwXResolution, 300u);
    // The samples libtiff was given, as libpng or libtiff reads them back.
    EXPECT_TRUE((bPng ? ReadPng(prepared).raster : ReadTiff(prepared)) == raster);
    ExpectLibraryTakes(prepared, plan.page.info);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LosslessKinds, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<LOSSLESS_CASE> &info) {
                             return std::string(info.param.pszName);
                         });

std::string Deflate(const std::string &data)
{
    uLongf cb = compressBound(static_cast<uLong>(data.size()));
    std::string out(cb, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef *>(&out[0]), &cb, reinterpret_cast<const Bytef *>(data.data()),
                        static_cast<uLong>(data.size()), 6),
              Z_OK);
    out.resize(cb);
    return out;
}

// Strips the library does not take for what their bytes hold: old-style
// LZW, PackBits with a 128 run header, PackBits whose first strip gives
// more than its rows; and Deflate strips of which one decodes to more than
// its rows, which cannot be joined and are decoded instead.  Each is read
// as libtiff reads it.
TEST_F(TiffLosslessTest, StripsTheLibraryRefusesForTheirBytes)
{
    RASTER raster = MakeRaster(40, 8, 8, 1, PICTURE_SCAN);
    const std::string rows = Bytes(raster);
    const std::string top = rows.substr(0, 4 * 40), bottom = rows.substr(4 * 40);
    auto literal = [](const std::string &data) {
        std::string out;
        for (size_t i = 0; i < data.size(); i += 128) {
            std::string run = data.substr(i, 128);
            out += static_cast<char>(run.size() - 1) + run;
        }
        return out;
    };
    struct STRIPS_CASE {
        const char *pszName;
        uint16_t wCompression;
        std::vector<std::string> strips; // of 4 rows each
        TIFF_OUTPUT output;
    };
    const STRIPS_CASE STRIPS[] = {
        {"old-style LZW", LZW, {EncodeLzw(top, true), EncodeLzw(bottom, true)}, TIFF_OUTPUT_PNG},
        {"PackBits with 128", PACKBITS, {"\x80" + literal(top), literal(bottom)}, TIFF_OUTPUT_PNG},
        {"PackBits of more", PACKBITS, {literal(top + "12345"), literal(bottom)}, TIFF_OUTPUT_PNG},
        {"Deflate of more", DEFLATE, {Deflate(top + "12345"), Deflate(bottom)}, TIFF_OUTPUT_JOIN},
    };
    for (const STRIPS_CASE &c : STRIPS) {
        SCOPED_TRACE(c.pszName);
        std::string source = Path("strips.tif"), prepared = Path("strips-prepared");
        std::remove(source.c_str());
        WriteRawTiffStrips(source, raster, c.wCompression, c.strips, 4);
        TIFF_PLAN plan;
        PREPARED_PAGE result;
        ASSERT_EQ(Prepare(source, prepared, &plan, &result), 1) << plan.reason << result.reason;
        EXPECT_EQ(plan.output, c.output);
        EXPECT_TRUE((c.output == TIFF_OUTPUT_PNG ? ReadPng(prepared).raster : ReadTiff(prepared)) == raster);
        ExpectLibraryTakes(prepared, plan.page.info);
        std::remove(prepared.c_str());
    }
}

// A damaged strip, a document without room for the page, and a file that
// cannot be made fail the page with the reason; no file is left.
TEST_F(TiffLosslessTest, FailuresLeaveNoFile)
{
    RASTER raster = MakeRaster(64, 40, 8, 3, PICTURE_NOISE);
    WriteTiff(Path("good.tif"), raster, Layout(LZW, [](TIFF_LAYOUT *) {}));
    std::string damaged = ReadBytes(Path("good.tif"));
    STRILES striles = GetStriles(Path("good.tif"));
    // The second strip's codes but its first bytes all 1 bits: codes
    // beyond the table.
    damaged.replace(static_cast<size_t>(striles.aqwOffsets[1]) + 4,
                    static_cast<size_t>(striles.aqwByteCounts[1]) - 4,
                    std::string(static_cast<size_t>(striles.aqwByteCounts[1]) - 4, '\xFF'));
    WriteBytes(Path("damaged.tif"), damaged);

    struct FAILURE_CASE {
        const char *pszSource;
        std::string prepared;
        uint64_t cbRoom;
        bool bDamaged;
        bool bTooLarge;
        const char *pszReason; // its start
    };
    const FAILURE_CASE FAILURES[] = {
        {"damaged.tif", Path("out.png"), 0x7FFFFFFF, true, false, "the LZW data is damaged"},
        {"good.tif", Path("out.png"), 1000, false, true, "the PDF would grow past 2 GiB with this page"},
        {"good.tif", Path("missing/out.png"), 0x7FFFFFFF, false, false, "the prepared page cannot be created"},
    };
    for (const FAILURE_CASE &c : FAILURES) {
        SCOPED_TRACE(c.pszSource + std::string(" ") + c.prepared);
        TIFF_PLAN plan;
        PREPARED_PAGE result;
        EXPECT_EQ(Prepare(Path(c.pszSource), c.prepared, &plan, &result, c.cbRoom), 0);
        EXPECT_EQ(result.reason.rfind(c.pszReason, 0), 0u) << result.reason;
        EXPECT_EQ(result.bDamaged, c.bDamaged);
        EXPECT_EQ(result.bTooLarge, c.bTooLarge);
        EXPECT_FALSE(PathExists(c.prepared));
    }
}

// A one-strip JPEG page becomes a JPEG file the library takes as a JPEG
// (its record the TIFF's size and resolution); one whose JPEG frame is
// not the page's size is refused, and leaves no file.
TEST_F(TiffLosslessTest, JpegPages)
{
    RASTER raster = MakeRaster(48, 32, 8, 3, PICTURE_SCAN);
    WriteTiff(Path("jpeg.tif"), raster, Layout(7, [](TIFF_LAYOUT *p) { p->dwRowsPerStrip = 0; }));
    TIFF_PLAN plan;
    PREPARED_PAGE result;
    ASSERT_EQ(Prepare(Path("jpeg.tif"), Path("page.jpg"), &plan, &result), 1) << plan.reason << result.reason;
    EXPECT_EQ(plan.output, TIFF_OUTPUT_JPEG);
    EXPECT_EQ(plan.page.info.dwFileType, uint32_t{IMGFILE_TYPE_JPEG});
    EXPECT_EQ(plan.page.info.dwWidth, 48u);
    EXPECT_EQ(plan.page.info.dwXResolution, 300u);
    EXPECT_EQ(ReadBytes(Path("page.jpg")).substr(0, 2), "\xFF\xD8");
    ExpectLibraryTakes(Path("page.jpg"), plan.page.info);

    // The directory says 40 rows where the JPEG frame holds 32.
    std::string bytes = ReadBytes(Path("jpeg.tif"));
    BYTE_SOURCE source;
    TIFF_FILE file;
    TIFF_PAGE page;
    Plan(Path("jpeg.tif"), &source, &file, &page, &plan);
    page.image.dwLength = 40;
    page.image.dwRowsPerStrip = 40;
    ASSERT_TRUE(PlanTiffPage(page, TIFF_PLAN_OPTIONS{0, 0, false, false}, &plan));
    EXPECT_EQ(PrepareLosslessTiffPage(&file, page, plan, 0x7FFFFFFF, Path("other.jpg").c_str(), &result), 0);
    EXPECT_EQ(result.reason, "its JPEG data is of 48 x 32 pixels, where the page is of 48 x 40");
    EXPECT_FALSE(PathExists(Path("other.jpg")));
}

} // namespace
