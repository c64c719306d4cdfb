// TiffPrepareTest.cpp - prepared pages: each file written is one page of
// single-strip Group 4 that the library takes (through its three calls,
// as the TIFF page kind) and that libtiff decodes to the source page's
// pixels; damaged pages are refused, or kept with white rows after the
// damage; the bounds stop a page before it passes what the document can
// hold; pages that cannot be prepared fail with their reason and leave no
// file.
#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CodecHelpers.h"
#include "Reference.h"
#include "TestSupport.h"
#include "TiffBuilder.h"
#include "tiff/FaxEdges.h"
#include "tools/codec/fax/FaxG4Encode.h"
#include "tools/prepare/TiffPrepare.h"

namespace {

struct PREPARE_CASE {
    const char *pszName;
    TIFF_OPTIONS options;
    bool bCompact; // a page the library takes as it is, coded again for --compact
};

void PrintTo(const PREPARE_CASE &c, std::ostream *pOut)
{
    *pOut << c.pszName;
}

const PREPARE_CASE PREPARE_CASES[] = {
    {"g3_1d_fill_lsb_compact", Options(3, 4, [](TIFF_OPTIONS *p) { p->wFillOrder = 2; }), true},
    {"g3_2d_k2_strips_compact", Options(3, 5, [](TIFF_OPTIONS *p) { p->fYResolution = 98; p->dwRowsPerStrip = 5; }), true},
    {"g3_1d_black_is_0_big_endian_compact", Options(3, 0, [](TIFF_OPTIONS *p) { p->wPhotometric = 1; p->bBigEndian = true; }), true},
    {"g4_strips", Options(4, 0, [](TIFF_OPTIONS *p) { p->dwRowsPerStrip = 16; }), false},
    {"g4_black_is_0_lsb_strips", Options(4, 0, [](TIFF_OPTIONS *p) { p->wPhotometric = 1; p->wFillOrder = 2; p->dwRowsPerStrip = 30; }), false},
    {"g4_tiles", Options(4, 0, [](TIFF_OPTIONS *p) { p->bTiled = true; p->dwTileSize = 64; }), false},
    {"g3_2d_tiles_bigtiff", Options(3, 1, [](TIFF_OPTIONS *p) { p->bTiled = true; p->bBigTiff = true; }), false},
    {"rle_strips", Options(2, 0, [](TIFF_OPTIONS *p) { p->dwRowsPerStrip = 16; }), false},
    {"packbits_black_is_0", Options(32773, 0, [](TIFF_OPTIONS *p) { p->wPhotometric = 1; }), true},
    {"packbits_palette_black_first", Options(32773, 0, [](TIFF_OPTIONS *p) { p->bPalette = true; p->awPalette[0] = 0; p->awPalette[1] = 65535; }), true},
    {"none_strips_lsb", Options(1, 0, [](TIFF_OPTIONS *p) { p->dwRowsPerStrip = 3; p->wFillOrder = 2; }), true},
    {"none_tiles", Options(1, 0, [](TIFF_OPTIONS *p) { p->bTiled = true; }), false},
    {"lzw_strips", Options(5, 0, [](TIFF_OPTIONS *p) { p->dwRowsPerStrip = 7; }), false},
    {"deflate_black_is_0", Options(8, 0, [](TIFF_OPTIONS *p) { p->wPhotometric = 1; }), true},
};

class TiffPrepareTest : public TempDirTest {
protected:
    // The library takes each file as a page of the TIFF page kind, its
    // numbers from the file.
    void ExpectLibraryTakes(const std::vector<std::string> &files)
    {
        std::string pdf = Path("out" + std::to_string(m_cDocuments++) + ".pdf");
        ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
        IMGFILE_INFO info = ImageInfo(IMGFILE_TYPE_TIFF_PAGE, 0, 0, 0, 0);
        for (const std::string &file : files)
            EXPECT_EQ(OrvImgPdfFileWrite(file.c_str(), &info), 1) << file;
        EXPECT_EQ(OrvImgPdfClose(), 1);
        EXPECT_TRUE(QpdfCheckStructure(pdf));
    }

    // The page iPage of source, planned and prepared; 0 with the reason.
    int Prepare(const std::string &source, uint32_t iPage, const std::string &prepared, PREPARED_PAGE *pResult,
                bool bCompact = false, bool bKeepDamaged = false, uint64_t cbRoom = 0x7FFFFFFF)
    {
        BYTE_SOURCE bytes;
        std::string problem;
        EXPECT_TRUE(OpenFileSource(source.c_str(), &bytes, &problem)) << problem;
        TIFF_FILE file;
        EXPECT_TRUE(OpenTiffFile(&bytes, &file, &problem)) << problem;
        TIFF_PAGE page;
        for (uint32_t i = 0; i <= iPage; i++)
            EXPECT_TRUE(ReadTiffPage(&file, &page));
        TIFF_PLAN plan;
        EXPECT_TRUE(PlanTiffPage(page, TIFF_PLAN_OPTIONS{200, 100, false, bCompact}, &plan));
        return PrepareTiffPage(&file, page, plan, cbRoom, bKeepDamaged, prepared.c_str(), pResult);
    }

    // The prepared file: one page, one strip of Group 4 ending with EOFB,
    // white-is-0, FillOrder 1, at the record's resolution.
    void ExpectGroup4File(const std::string &prepared, const PREPARED_PAGE &result)
    {
        EXPECT_EQ(ReadBytes(prepared).size(), result.cbFile);
        BYTE_SOURCE bytes;
        std::string problem;
        ASSERT_TRUE(OpenFileSource(prepared.c_str(), &bytes, &problem)) << problem;
        TIFF_FILE file;
        ASSERT_TRUE(OpenTiffFile(&bytes, &file, &problem)) << problem;
        TIFF_PAGE page, next;
        ASSERT_TRUE(ReadTiffPage(&file, &page));
        EXPECT_FALSE(ReadTiffPage(&file, &next));
        EXPECT_EQ(page.damage, "");
        EXPECT_EQ(page.image.dwCompression, 4u);
        EXPECT_EQ(page.image.dwPhotometric, 0u);
        EXPECT_EQ(page.image.dwFillOrder, 1u);
        EXPECT_EQ(page.image.cChunks, 1u);
        EXPECT_EQ(page.dwXDpi, 200u);
        EXPECT_EQ(page.dwYDpi, 100u);
        STRIPS strips = StripsWithLibtiff(prepared, 0);
        ASSERT_EQ(strips.aqwOffsets.size(), 1u);
        std::string strip = ReadBytes(prepared).substr(strips.aqwOffsets[0], strips.aqwByteCounts[0]);
        size_t cbTail = std::min<size_t>(strip.size(), FAX_EDGE_PROBE);
        EXPECT_GE(CountFaxEndingEols(reinterpret_cast<const uint8_t *>(strip.data()) + strip.size() - cbTail, cbTail,
                                     true, false),
                  2u)
            << "EOFB, so that the library appends nothing";
    }

    int m_cDocuments = 0;
};

class PrepareKinds : public TiffPrepareTest, public ::testing::WithParamInterface<PREPARE_CASE> {};

TEST_P(PrepareKinds, Group4FileOfTheSamePixels)
{
    const PREPARE_CASE &c = GetParam();
    BILEVEL image = MakeImage(PATTERN_TEXT, 1728, 80, 7);
    std::string source = Path("source.tif"), prepared = Path("prepared.tif");
    WriteWithLibtiff(source, {image}, c.options);
    PREPARED_PAGE result;
    ASSERT_EQ(Prepare(source, 0, prepared, &result, c.bCompact), 1) << result.reason;
    EXPECT_FALSE(result.bDamaged);
    ExpectGroup4File(prepared, result);
    EXPECT_TRUE(LookWithLibtiff(prepared, 0) == LookWithLibtiff(source, 0));
    ExpectLibraryTakes({prepared});
}

INSTANTIATE_TEST_SUITE_P(Kinds, PrepareKinds, ::testing::ValuesIn(PREPARE_CASES),
                         [](const ::testing::TestParamInfo<PREPARE_CASE> &info) {
                             return std::string(info.param.pszName);
                         });

// The pages of one file, prepared in one walk of its directories, make one
// document.
TEST_F(TiffPrepareTest, EveryPageOfAFile)
{
    std::vector<TIFF_OPTIONS> options = {Options(2), Options(4), Options(32773), Options(1)};
    options[1].dwRowsPerStrip = 9;
    options[2].wPhotometric = 1;
    std::vector<BILEVEL> pages;
    for (uint32_t i = 0; i < options.size(); i++)
        pages.push_back(MakeImage(PATTERN_TEXT, 1728, 50, 10 + i));
    std::string source = Path("pages.tif");
    WritePagesWithLibtiff(source, pages, options);

    BYTE_SOURCE bytes;
    std::string problem;
    ASSERT_TRUE(OpenFileSource(source.c_str(), &bytes, &problem));
    TIFF_FILE file;
    ASSERT_TRUE(OpenTiffFile(&bytes, &file, &problem));
    TIFF_PAGE page;
    std::vector<std::string> prepared;
    while (ReadTiffPage(&file, &page)) {
        TIFF_PLAN plan;
        // --compact: the library would take the PackBits and uncompressed
        // pages as they are.
        ASSERT_TRUE(PlanTiffPage(page, TIFF_PLAN_OPTIONS{200, 100, false, true}, &plan));
        ASSERT_EQ(plan.route, TIFF_ROUTE_PREPARE);
        prepared.push_back(Path("page" + std::to_string(page.iPage) + ".tif"));
        PREPARED_PAGE result;
        ASSERT_TRUE(PrepareTiffPage(&file, page, plan, 0x7FFFFFFF, false, prepared.back().c_str(), &result))
            << result.reason;
    }
    ASSERT_EQ(prepared.size(), pages.size());
    for (size_t i = 0; i < pages.size(); i++)
        EXPECT_TRUE(LookWithLibtiff(prepared[i], 0) == LookWithLibtiff(source, static_cast<int>(i))) << i;
    ExpectLibraryTakes(prepared);
}

// A damaged page is refused with the row the check names, or, kept, holds
// the rows before it as they were and white rows after them; a damaged
// page the library takes as it is is not kept here (it goes in as it is).
TEST_F(TiffPrepareTest, DamagedPages)
{
    BILEVEL image = MakeImage(PATTERN_TEXT, 256, 40, 5);
    WriteWithLibtiff(Path("whole.tif"), {image}, Options(4, 0, [](TIFF_OPTIONS *p) { p->dwRowsPerStrip = 20; }));
    STRIPS strips = StripsWithLibtiff(Path("whole.tif"), 0);
    std::string whole = ReadBytes(Path("whole.tif"));
    // The second strip cut to its first few bytes.
    std::string first = whole.substr(strips.aqwOffsets[0], strips.aqwByteCounts[0]);
    std::string second = whole.substr(strips.aqwOffsets[1], 6);
    WriteRawFaxStrips(Path("cut.tif"), 256, 40, {first, second}, 20, 0);
    // WriteRawFaxStrips writes Group 3 tags: make it Group 4 by its entry.
    std::string cut = ReadBytes(Path("cut.tif"));
    ASSERT_TRUE(SetTiffEntryValue(&cut, 259, 4));
    WriteBytes(Path("cut.tif"), cut);

    PREPARED_PAGE result;
    EXPECT_EQ(Prepare(Path("cut.tif"), 0, Path("refused.tif"), &result), 0);
    EXPECT_TRUE(result.bDamaged);
    EXPECT_EQ(result.reason.rfind("damaged at row 2", 0), 0u) << result.reason;
    EXPECT_FALSE(PathExists(Path("refused.tif")));

    ASSERT_EQ(Prepare(Path("cut.tif"), 0, Path("kept.tif"), &result, false, true), 1) << result.reason;
    EXPECT_TRUE(result.bDamaged);
    // "damaged at row 2N (...)": the rows before it are the page's.
    uint32_t dwRow = static_cast<uint32_t>(std::stoul(result.reason.substr(std::string("damaged at row ").size())));
    ASSERT_GT(dwRow, 20u);
    ASSERT_LE(dwRow, 40u);
    BILEVEL kept = LookWithLibtiff(Path("kept.tif"), 0), expected = image;
    for (uint32_t y = dwRow - 1; y < 40; y++)
        for (uint32_t x = 0; x < 256; x++)
            expected.SetPixel(x, y, false);
    EXPECT_TRUE(kept == expected);
    ExpectLibraryTakes({Path("kept.tif")});
}

// The bounds: a page stops when its data passes the room it is given, and
// leaves no file; Group 4's bound holds for the densest rows.
TEST_F(TiffPrepareTest, Bounds)
{
    WriteWithLibtiff(Path("noise.tif"), {MakeImage(PATTERN_NOISE, 1728, 64)}, Options(2));
    PREPARED_PAGE result;
    EXPECT_EQ(Prepare(Path("noise.tif"), 0, Path("room.tif"), &result, false, false, 4096), 0);
    EXPECT_TRUE(result.bTooLarge);
    EXPECT_EQ(result.reason, "the PDF would grow past 2 GiB with this page; put the rest in another PDF");
    EXPECT_FALSE(PathExists(Path("room.tif")));
    ASSERT_EQ(Prepare(Path("noise.tif"), 0, Path("fits.tif"), &result), 1) << result.reason;

    for (PATTERN pattern : {PATTERN_NOISE, PATTERN_ALTERNATING, PATTERN_TEXT}) {
        BILEVEL image = MakeImage(pattern, 999, 40, 3);
        FAX_G4_ENCODER encoder;
        ASSERT_TRUE(StartFaxG4Encoder(&encoder, image.dwWidth));
        for (uint32_t y = 0; y < image.dwHeight; y++)
            ASSERT_TRUE(EncodeFaxG4Row(&encoder, image.Runs(y)));
        FinishFaxG4Encoder(&encoder);
        EXPECT_LE(encoder.abOut.size(), GetGroup4Bound(image.dwWidth, image.dwHeight)) << pattern;
    }
    EXPECT_LT(GetGroup4Bound(1728, 2200), uint64_t{16} << 20);
}

TEST_F(TiffPrepareTest, FailuresLeaveNoFile)
{
    TIFF_OPTIONS grey = Options(1);
    grey.wBitsPerSample = 8;
    grey.wPhotometric = 1;
    WriteWithLibtiff(Path("grey.tif"), {MakeImage(PATTERN_WHITE, 16, 4)}, grey);
    WriteWithLibtiff(Path("good.tif"), {MakeImage(PATTERN_TEXT, 64, 4)}, Options(2));

    struct FAILURE_CASE {
        std::string source, prepared, reason;
    };
    const FAILURE_CASE CASES[] = {
        {"grey.tif", Path("out.tif"), "the page needs no preparing"},
        {"good.tif", Path("missing/out.tif"), "the prepared page cannot be created: No such file or directory"},
    };
    for (const FAILURE_CASE &c : CASES) {
        PREPARED_PAGE result;
        EXPECT_EQ(Prepare(Path(c.source), 0, c.prepared, &result), 0);
        EXPECT_EQ(result.reason, c.reason) << c.source;
        EXPECT_FALSE(PathExists(c.prepared)) << c.source;
    }

    // A name that exists is never opened: not a file, not a link to one.
    WriteBytes(Path("victim"), "not to be touched");
    ASSERT_EQ(symlink(Path("victim").c_str(), Path("link.tif").c_str()), 0);
    for (const char *pszName : {"victim", "link.tif"}) {
        PREPARED_PAGE result;
        EXPECT_EQ(Prepare(Path("good.tif"), 0, Path(pszName), &result), 0) << pszName;
        EXPECT_EQ(result.reason, "the prepared page cannot be created: File exists") << pszName;
        EXPECT_TRUE(result.bNotCreated) << pszName;
    }
    EXPECT_EQ(ReadBytes(Path("victim")), "not to be touched");
}

// A write the kernel refuses (a file size limit, in a child process) fails
// the page with the system's words, and the partial file is removed.
TEST_F(TiffPrepareTest, WriteThatFailsForReal)
{
    std::string source = Path("big.tif"), prepared = Path("prepared.tif");
    WriteWithLibtiff(source, {MakeImage(PATTERN_NOISE, 1728, 100)}, Options(2));
    pid_t pid = fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 20000;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(100);
        PREPARED_PAGE result;
        if (Prepare(source, 0, prepared, &result))
            _exit(102);
        _exit(result.reason == "the prepared page cannot be written: File too large" ? 0 : 103);
    }
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
    EXPECT_FALSE(PathExists(prepared));
}

} // namespace
