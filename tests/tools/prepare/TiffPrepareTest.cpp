// TiffPrepareTest.cpp - prepared pages: the library takes every file
// written (through its three calls), libtiff decodes it to the source
// page's pixels, joined strips are the source's bytes; pages that cannot be
// prepared fail with their reason and leave no file.
#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CodecHelpers.h"
#include "Reference.h"
#include "TestSupport.h"
#include "tools/prepare/TiffPrepare.h"

namespace {

struct PREPARE_CASE {
    const char *pszName;
    TIFF_OPTIONS options;
    PREPARED_METHOD method;
};

void PrintTo(const PREPARE_CASE &c, std::ostream *pOut)
{
    *pOut << c.pszName;
}

template <typename F>
TIFF_OPTIONS Options(uint16_t wCompression, uint32_t dwT4Options, F change)
{
    TIFF_OPTIONS options;
    options.wCompression = wCompression;
    options.dwT4Options = dwT4Options;
    change(&options);
    return options;
}

TIFF_OPTIONS Options(uint16_t wCompression, uint32_t dwT4Options = 0)
{
    return Options(wCompression, dwT4Options, [](TIFF_OPTIONS *) {});
}

const PREPARE_CASE PREPARE_CASES[] = {
    {"g3_1d", Options(3), PREPARED_JOINED},
    {"g3_1d_fill_lsb_strips", Options(3, 4, [](TIFF_OPTIONS *p) { p->wFillOrder = 2; p->dwRowsPerStrip = 7; }), PREPARED_JOINED},
    {"g3_1d_strips_big_endian", Options(3, 0, [](TIFF_OPTIONS *p) { p->bBigEndian = true; p->dwRowsPerStrip = 10; }), PREPARED_JOINED},
    {"g3_1d_no_resolution", Options(3, 0, [](TIFF_OPTIONS *p) { p->bResolution = false; }), PREPARED_JOINED},
    {"g3_1d_black_is_0", Options(3, 0, [](TIFF_OPTIONS *p) { p->wPhotometric = 1; }), PREPARED_REENCODED},
    {"g3_2d_k4", Options(3, 1), PREPARED_REENCODED},
    {"g3_2d_k2_fill_strips", Options(3, 5, [](TIFF_OPTIONS *p) { p->fYResolution = 98; p->dwRowsPerStrip = 5; }), PREPARED_REENCODED},
    {"g4", Options(4), PREPARED_REENCODED},
    {"g4_black_is_0_lsb", Options(4, 0, [](TIFF_OPTIONS *p) { p->wPhotometric = 1; p->wFillOrder = 2; }), PREPARED_REENCODED},
    {"rle_strips", Options(2, 0, [](TIFF_OPTIONS *p) { p->dwRowsPerStrip = 16; }), PREPARED_REENCODED},
    {"packbits_black_is_0", Options(32773, 0, [](TIFF_OPTIONS *p) { p->wPhotometric = 1; }), PREPARED_REENCODED},
    {"none_strips", Options(1, 0, [](TIFF_OPTIONS *p) { p->dwRowsPerStrip = 3; }), PREPARED_REENCODED},
};

class TiffPrepareTest : public TempDirTest {
protected:
    // The library takes the file as a page, through its three calls.
    void ExpectLibraryTakes(const std::vector<std::string> &files, uint32_t dwWidth, uint32_t dwHeight)
    {
        std::string pdf = Path("out" + std::to_string(m_cDocuments++) + ".pdf");
        ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
        IMGFILE_INFO info = ImageInfo(IMGFILE_TYPE_TIFF, dwWidth, dwHeight, 204, 196);
        for (const std::string &file : files)
            EXPECT_EQ(OrvImgPdfFileWrite(file.c_str(), &info), 1) << file;
        EXPECT_EQ(OrvImgPdfClose(), 1);
        EXPECT_TRUE(QpdfCheckStructure(pdf));
    }

    // The page prepared from the file's page iPage, read back by the reader.
    PREPARED_PAGE Prepare(const std::string &source, uint32_t iPage, const std::string &prepared,
                          uint32_t dwXDpi = 204, uint32_t dwYDpi = 196)
    {
        BYTE_SOURCE bytes;
        std::string problem;
        EXPECT_TRUE(OpenFileSource(source.c_str(), &bytes, &problem)) << problem;
        TIFF_FILE file;
        EXPECT_TRUE(OpenTiffFile(&bytes, &file, &problem)) << problem;
        TIFF_PAGE page;
        for (uint32_t i = 0; i <= iPage; i++)
            EXPECT_TRUE(ReadTiffPage(&file, &page));
        PREPARED_PAGE result;
        EXPECT_TRUE(PrepareTiffPage(&file, page, dwXDpi, dwYDpi, prepared.c_str(), &result)) << result.reason;
        return result;
    }

    // The prepared file is one page the reader would try as it is.
    TIFF_PAGE ReadBack(const std::string &prepared)
    {
        BYTE_SOURCE bytes;
        std::string problem;
        EXPECT_TRUE(OpenFileSource(prepared.c_str(), &bytes, &problem)) << problem;
        TIFF_FILE file;
        EXPECT_TRUE(OpenTiffFile(&bytes, &file, &problem)) << problem;
        TIFF_PAGE page;
        EXPECT_TRUE(ReadTiffPage(&file, &page));
        EXPECT_EQ(page.method, TIFF_PAGE_JOIN);
        EXPECT_TRUE(page.bTryAsIs);
        TIFF_PAGE next;
        EXPECT_FALSE(ReadTiffPage(&file, &next));
        return page;
    }

    std::string StripBytes(const std::string &path, int iPage)
    {
        std::string file = ReadBytes(path), bytes;
        STRIPS strips = StripsWithLibtiff(path, iPage);
        for (size_t i = 0; i < strips.aqwOffsets.size(); i++)
            bytes += file.substr(strips.aqwOffsets[i], strips.aqwByteCounts[i]);
        return bytes;
    }

    int m_cDocuments = 0;
};

class PrepareKinds : public TiffPrepareTest, public ::testing::WithParamInterface<PREPARE_CASE> {};

TEST_P(PrepareKinds, LibraryTakesItAndLibtiffSeesTheSamePage)
{
    const PREPARE_CASE &c = GetParam();
    BILEVEL image = MakeImage(PATTERN_TEXT, 1728, 80, 7);
    std::string source = Path("source.tif"), prepared = Path("prepared.tif");
    WriteWithLibtiff(source, {image}, c.options);
    PREPARED_PAGE result = Prepare(source, 0, prepared, 200, 100);
    EXPECT_EQ(result.method, c.method);

    EXPECT_TRUE(LookWithLibtiff(prepared, 0) == LookWithLibtiff(source, 0));
    TIFF_PAGE page = ReadBack(prepared);
    EXPECT_EQ(page.dwXDpi, 200u);
    EXPECT_EQ(page.dwYDpi, 100u);
    EXPECT_EQ(page.cbStripData, result.cbStrip);
    if (c.method == PREPARED_JOINED) {
        EXPECT_EQ(StripBytes(prepared, 0), StripBytes(source, 0));
        EXPECT_EQ(page.dwFillOrder, c.options.wFillOrder);
        EXPECT_EQ(page.dwT4Options, c.options.dwT4Options);
    } else {
        EXPECT_EQ(page.dwFillOrder, 1u);
        EXPECT_EQ(page.dwT4Options, 4u);
        // An EOL after the last row, byte-aligned: pdf.js shows that row
        // only when one follows it.
        std::string strip = StripBytes(prepared, 0);
        ASSERT_GE(strip.size(), 2u);
        EXPECT_EQ(static_cast<uint8_t>(strip[strip.size() - 1]), 0x01);
        EXPECT_EQ(static_cast<uint8_t>(strip[strip.size() - 2]) & 0x0F, 0);
    }
    ExpectLibraryTakes({prepared}, image.dwWidth, image.dwHeight);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PrepareKinds, ::testing::ValuesIn(PREPARE_CASES),
                         [](const ::testing::TestParamInfo<PREPARE_CASE> &info) {
                             return std::string(info.param.pszName);
                         });

// The pages of one file, prepared in one walk of its directories, make one
// document.
TEST_F(TiffPrepareTest, EveryPageOfAFile)
{
    std::vector<TIFF_OPTIONS> options = {Options(3), Options(4), Options(3, 1), Options(3, 4)};
    options[1].wPhotometric = 1;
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
    const PREPARED_METHOD METHODS[] = {PREPARED_JOINED, PREPARED_REENCODED, PREPARED_REENCODED, PREPARED_JOINED};
    while (ReadTiffPage(&file, &page)) {
        prepared.push_back(Path("page" + std::to_string(page.iPage) + ".tif"));
        PREPARED_PAGE result;
        ASSERT_TRUE(PrepareTiffPage(&file, page, 204, 196, prepared.back().c_str(), &result)) << result.reason;
        EXPECT_EQ(result.method, METHODS[page.iPage]);
        EXPECT_FALSE(page.bTryAsIs);
    }
    ASSERT_EQ(prepared.size(), pages.size());
    for (size_t i = 0; i < pages.size(); i++)
        EXPECT_TRUE(LookWithLibtiff(prepared[i], 0) == LookWithLibtiff(source, static_cast<int>(i))) << i;
    ExpectLibraryTakes(prepared, 1728, 50);
}

// A strip that ends with an EOL (here an EOL after its last row) would put
// an empty row between the strips' rows: the page is re-encoded instead.
TEST_F(TiffPrepareTest, StripEndingWithEolIsReencoded)
{
    BILEVEL image = MakeImage(PATTERN_TEXT, 300, 20, 3);
    BILEVEL top = image, bottom = image;
    top.dwHeight = bottom.dwHeight = 10;
    top.abPixels.resize(image.RowBytes() * 10);
    bottom.abPixels.erase(bottom.abPixels.begin(), bottom.abPixels.begin() + static_cast<long>(image.RowBytes() * 10));
    std::string source = Path("source.tif");
    WriteRawFaxStrips(source, 300, 20, {EncodeWithCodec(top, false) + Bits("000000000001"), EncodeWithCodec(bottom, false)},
                      10, 0);
    EXPECT_EQ(Prepare(source, 0, Path("prepared.tif")).method, PREPARED_REENCODED);
    EXPECT_TRUE(LookWithLibtiff(Path("prepared.tif"), 0) == image);

    // Without the EOL the same strips join.
    WriteRawFaxStrips(source, 300, 20, {EncodeWithCodec(top, false), EncodeWithCodec(bottom, false)}, 10, 0);
    EXPECT_EQ(Prepare(source, 0, Path("joined.tif")).method, PREPARED_JOINED);
    EXPECT_TRUE(LookWithLibtiff(Path("joined.tif"), 0) == image);
}

TEST_F(TiffPrepareTest, FailuresLeaveNoFile)
{
    // Group 4 data that ends after two rows of four.
    WriteRawFax(Path("short.tif"), 16, 4, Bits("1 1"), 0, COMPRESSION_CCITTFAX4);
    // A grey page.
    TIFF_OPTIONS grey = Options(1);
    grey.wBitsPerSample = 8;
    grey.wPhotometric = 1;
    WriteWithLibtiff(Path("grey.tif"), {MakeImage(PATTERN_WHITE, 16, 4)}, grey);
    WriteWithLibtiff(Path("good.tif"), {MakeImage(PATTERN_TEXT, 64, 4)}, Options(3));

    struct FAILURE_CASE {
        std::string source, prepared, reason;
        uint32_t dwDpi;
    };
    const FAILURE_CASE CASES[] = {
        {"short.tif", Path("out.tif"), "the image data ends inside row 3", 200},
        {"grey.tif", Path("out.tif"), "8-bit grey; only black-and-white pages can be added", 200},
        {"good.tif", Path("missing/out.tif"), "the prepared page cannot be created: No such file or directory", 200},
        {"good.tif", Path("out.tif"), "the page has no resolution to write", 0},
    };
    for (const FAILURE_CASE &c : CASES) {
        BYTE_SOURCE bytes;
        std::string problem;
        ASSERT_TRUE(OpenFileSource(Path(c.source).c_str(), &bytes, &problem));
        TIFF_FILE file;
        ASSERT_TRUE(OpenTiffFile(&bytes, &file, &problem));
        TIFF_PAGE page;
        ASSERT_TRUE(ReadTiffPage(&file, &page));
        PREPARED_PAGE result;
        EXPECT_EQ(PrepareTiffPage(&file, page, c.dwDpi, c.dwDpi, c.prepared.c_str(), &result), 0);
        EXPECT_EQ(result.reason, c.reason) << c.source;
        EXPECT_FALSE(PathExists(c.prepared)) << c.source;
    }

    // A name that exists is never opened: not a file, not a link to one.
    WriteBytes(Path("victim"), "not to be touched");
    ASSERT_EQ(symlink(Path("victim").c_str(), Path("link.tif").c_str()), 0);
    for (const char *pszName : {"victim", "link.tif"}) {
        BYTE_SOURCE bytes;
        std::string problem;
        ASSERT_TRUE(OpenFileSource(Path("good.tif").c_str(), &bytes, &problem));
        TIFF_FILE file;
        ASSERT_TRUE(OpenTiffFile(&bytes, &file, &problem));
        TIFF_PAGE page;
        ASSERT_TRUE(ReadTiffPage(&file, &page));
        PREPARED_PAGE result;
        EXPECT_EQ(PrepareTiffPage(&file, page, 200, 200, Path(pszName).c_str(), &result), 0) << pszName;
        EXPECT_EQ(result.reason, "the prepared page cannot be created: File exists") << pszName;
        EXPECT_TRUE(result.bNotCreated) << pszName;
    }
    EXPECT_EQ(ReadBytes(Path("victim")), "not to be touched");
}

// A write the kernel refuses (a file size limit, in a child process) fails
// the page with the system's words, and the partial file is removed.
TEST_F(TiffPrepareTest, WriteThatFailsForReal)
{
    for (uint16_t wCompression : {3, 4}) {
        std::string source = Path("big.tif"), prepared = Path("prepared.tif");
        WriteWithLibtiff(source, {MakeImage(PATTERN_NOISE, 1728, 100)}, Options(wCompression));
        pid_t pid = fork();
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 20000;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(100);
            BYTE_SOURCE bytes;
            std::string problem;
            TIFF_FILE file;
            TIFF_PAGE page;
            PREPARED_PAGE result;
            if (!OpenFileSource(source.c_str(), &bytes, &problem) || !OpenTiffFile(&bytes, &file, &problem) ||
                !ReadTiffPage(&file, &page))
                _exit(101);
            if (PrepareTiffPage(&file, page, 204, 196, prepared.c_str(), &result))
                _exit(102);
            _exit(result.reason == "the prepared page cannot be written: File too large" ? 0 : 103);
        }
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << "Compression " << wCompression;
        EXPECT_FALSE(PathExists(prepared));
    }
}

} // namespace
