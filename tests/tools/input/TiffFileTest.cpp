// TiffFileTest.cpp - the host's TIFF reader: what it finds on each page of
// files libtiff writes (checked against libtiff's own reading), how it
// sorts them, and directories damaged by hand, each refused with its
// reason and never read outside the file.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "CodecHelpers.h"
#include "Reference.h"
#include "TestSupport.h"
#include "tools/input/TiffFile.h"

namespace {

struct PAGE_READ {
    std::vector<TIFF_PAGE> pages;
    std::string openReason;
};

PAGE_READ ReadPages(BYTE_SOURCE *pSource)
{
    PAGE_READ read;
    TIFF_FILE file;
    if (!OpenTiffFile(pSource, &file, &read.openReason))
        return read;
    TIFF_PAGE page;
    while (ReadTiffPage(&file, &page)) {
        // The strips as the reader gives them, checked while the file is open.
        if (page.method != TIFF_PAGE_REFUSED)
            for (uint32_t i = 0; i < page.cStrips; i++) {
                uint64_t ibOffset = 0, cbStrip = 0;
                EXPECT_TRUE(ReadTiffStrip(&file, page, i, &ibOffset, &cbStrip));
                EXPECT_LE(ibOffset + cbStrip, pSource->cbSize);
            }
        read.pages.push_back(page);
        if (read.pages.size() > TIFF_MAX_PAGES + 1) {
            ADD_FAILURE() << "the walk does not end";
            break;
        }
    }
    EXPECT_EQ(CountTiffPages(pSource), read.pages.size());
    return read;
}

PAGE_READ ReadFilePages(const std::string &path)
{
    BYTE_SOURCE source;
    std::string problem;
    EXPECT_TRUE(OpenFileSource(path.c_str(), &source, &problem)) << problem;
    return ReadPages(&source);
}

PAGE_READ ReadMemoryPages(const std::string &bytes)
{
    BYTE_SOURCE source;
    OpenMemorySource(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &source);
    return ReadPages(&source);
}

struct KIND_CASE {
    const char *pszName;
    TIFF_OPTIONS options;
    TIFF_PAGE_METHOD method;
    bool bTryAsIs;
    const char *pszReason;
};

void PrintTo(const KIND_CASE &c, std::ostream *pOut)
{
    *pOut << c.pszName;
}

TIFF_OPTIONS Options(uint16_t wCompression, uint32_t dwT4Options = 0)
{
    TIFF_OPTIONS options;
    options.wCompression = wCompression;
    options.dwT4Options = dwT4Options;
    return options;
}

template <typename F>
TIFF_OPTIONS With(TIFF_OPTIONS options, F change)
{
    change(&options);
    return options;
}

const char *const ONLY = "; only black-and-white pages can be added";

const KIND_CASE KIND_CASES[] = {
    {"g3_1d", Options(3), TIFF_PAGE_JOIN, true, ""},
    {"g3_1d_fill", Options(3, 4), TIFF_PAGE_JOIN, true, ""},
    {"g3_1d_lsb", With(Options(3), [](TIFF_OPTIONS *p) { p->wFillOrder = 2; }), TIFF_PAGE_JOIN, true, ""},
    {"g3_1d_strips", With(Options(3), [](TIFF_OPTIONS *p) { p->dwRowsPerStrip = 7; }), TIFF_PAGE_JOIN, false, ""},
    {"g3_1d_big_endian", With(Options(3), [](TIFF_OPTIONS *p) { p->bBigEndian = true; }), TIFF_PAGE_JOIN, false, ""},
    {"g3_1d_black_is_0", With(Options(3), [](TIFF_OPTIONS *p) { p->wPhotometric = 1; }), TIFF_PAGE_REENCODE, false, ""},
    {"g3_2d", Options(3, 1), TIFF_PAGE_REENCODE, false, ""},
    {"g4", Options(4), TIFF_PAGE_REENCODE, false, ""},
    {"rle", Options(2), TIFF_PAGE_REENCODE, false, ""},
    {"packbits", Options(32773), TIFF_PAGE_REENCODE, false, ""},
    {"none_strips", With(Options(1), [](TIFF_OPTIONS *p) { p->dwRowsPerStrip = 3; }), TIFF_PAGE_REENCODE, false, ""},
    {"grey", With(Options(1), [](TIFF_OPTIONS *p) { p->wBitsPerSample = 8; p->wPhotometric = 1; }),
     TIFF_PAGE_REFUSED, false, "8-bit grey; only black-and-white pages can be added"},
    {"rgb", With(Options(1), [](TIFF_OPTIONS *p) { p->wBitsPerSample = 8; p->wSamplesPerPixel = 3; p->wPhotometric = 2; }),
     TIFF_PAGE_REFUSED, false, "colour; only black-and-white pages can be added"},
    {"jpeg", With(Options(7), [](TIFF_OPTIONS *p) { p->wBitsPerSample = 8; p->wSamplesPerPixel = 3; p->wPhotometric = 2; }),
     TIFF_PAGE_REFUSED, false, "JPEG-compressed; only black-and-white pages can be added"},
    {"tiled", With(Options(1), [](TIFF_OPTIONS *p) { p->bTiled = true; }),
     TIFF_PAGE_REFUSED, false, "tiled; only black-and-white pages in strips can be added"},
    {"lzw", Options(5), TIFF_PAGE_REFUSED, false,
     "compressed with LZW; black-and-white pages can be added fax-coded, PackBits-coded or uncompressed"},
};

class TiffPageKinds : public ::testing::TestWithParam<KIND_CASE> {
protected:
    void SetUp() override { m_dir = MakeTempDir(); }
    void TearDown() override { RemoveTree(m_dir); }
    std::string m_dir;
};

// What the reader makes of each kind of page, and that it reads the page as
// libtiff does: size, strips, resolution.
TEST_P(TiffPageKinds, SortsThePageAndReadsItAsLibtiff)
{
    const KIND_CASE &c = GetParam();
    std::string path = m_dir + "/page.tif";
    WriteWithLibtiff(path, {MakeImage(PATTERN_TEXT, 200, 32)}, c.options);
    PAGE_READ read = ReadFilePages(path);
    ASSERT_EQ(read.pages.size(), 1u) << read.openReason;
    const TIFF_PAGE &page = read.pages[0];
    EXPECT_EQ(page.method, c.method);
    EXPECT_EQ(page.reason, c.pszReason);
    EXPECT_EQ(page.bTryAsIs, c.bTryAsIs);
    EXPECT_EQ(page.dwWidth, 200u);
    EXPECT_EQ(page.dwLength, 32u);
    EXPECT_EQ(page.dwXDpi, 204u);
    EXPECT_EQ(page.dwYDpi, 196u);
    EXPECT_TRUE(page.bHasResolution);
    if (page.method == TIFF_PAGE_REFUSED)
        return;
    EXPECT_EQ(page.dwCompression, c.options.wCompression);
    EXPECT_EQ(page.dwPhotometric, c.options.wPhotometric);
    EXPECT_EQ(page.dwFillOrder, c.options.wFillOrder);
    EXPECT_EQ(page.dwT4Options, c.options.dwT4Options);

    STRIPS strips = StripsWithLibtiff(path, 0);
    ASSERT_EQ(page.cStrips, strips.aqwOffsets.size());
    EXPECT_EQ(page.dwRowsPerStrip, std::min(strips.dwRowsPerStrip, page.dwLength));
    BYTE_SOURCE source;
    std::string problem;
    ASSERT_TRUE(OpenFileSource(path.c_str(), &source, &problem));
    TIFF_FILE file;
    ASSERT_TRUE(OpenTiffFile(&source, &file, &problem));
    uint64_t cbAll = 0;
    for (uint32_t i = 0; i < page.cStrips; i++) {
        uint64_t ibOffset = 0, cbStrip = 0;
        ASSERT_TRUE(ReadTiffStrip(&file, page, i, &ibOffset, &cbStrip));
        EXPECT_EQ(ibOffset, strips.aqwOffsets[i]) << "strip " << i;
        EXPECT_EQ(cbStrip, strips.aqwByteCounts[i]) << "strip " << i;
        cbAll += cbStrip;
    }
    EXPECT_EQ(page.cbStripData, cbAll);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TiffPageKinds, ::testing::ValuesIn(KIND_CASES),
                         [](const ::testing::TestParamInfo<KIND_CASE> &info) {
                             return std::string(info.param.pszName);
                         });

class TiffFileTest : public TempDirTest {};

// Resolutions in inches and centimetres, in one axis or none.
TEST_F(TiffFileTest, Resolution)
{
    struct RESOLUTION_CASE {
        bool bResolution;
        uint16_t wUnit;
        float fX, fY;
        uint32_t dwXDpi, dwYDpi;
    };
    const RESOLUTION_CASE CASES[] = {
        {true, 2, 204, 98, 204, 98},
        {true, 3, 80, 77, 203, 196}, // 80 and 77 pixels a cm: fax fine mode
        {true, 1, 204, 196, 0, 0},   // no unit: an aspect ratio only
        {false, 2, 0, 0, 0, 0},
    };
    for (const RESOLUTION_CASE &c : CASES) {
        TIFF_OPTIONS options = Options(3);
        options.bResolution = c.bResolution;
        options.wResolutionUnit = c.wUnit;
        options.fXResolution = c.fX;
        options.fYResolution = c.fY;
        WriteWithLibtiff(Path("page.tif"), {MakeImage(PATTERN_WHITE, 16, 4)}, options);
        PAGE_READ read = ReadFilePages(Path("page.tif"));
        ASSERT_EQ(read.pages.size(), 1u);
        EXPECT_EQ(read.pages[0].dwXDpi, c.dwXDpi) << c.wUnit << " " << c.fX;
        EXPECT_EQ(read.pages[0].dwYDpi, c.dwYDpi) << c.wUnit << " " << c.fY;
        EXPECT_EQ(read.pages[0].bHasResolution, c.dwXDpi != 0);
        EXPECT_EQ(read.pages[0].method, TIFF_PAGE_JOIN);
    }
}

// Every page of a file in order, a refused one among them, in both byte
// orders; the same from the bytes in memory.
TEST_F(TiffFileTest, EveryPageInOrder)
{
    TIFF_OPTIONS grey = Options(1);
    grey.wBitsPerSample = 8;
    grey.wPhotometric = 1;
    for (bool bBigEndian : {false, true}) {
        std::vector<TIFF_OPTIONS> options = {Options(3), grey, Options(3, 1), Options(4)};
        options[0].bBigEndian = bBigEndian;
        std::vector<BILEVEL> pages;
        for (uint32_t i = 0; i < options.size(); i++)
            pages.push_back(MakeImage(PATTERN_TEXT, 100 + i, 20 + i, i));
        WritePagesWithLibtiff(Path("pages.tif"), pages, options);
        ASSERT_EQ(CountWithLibtiff(Path("pages.tif")), 4);

        for (const PAGE_READ &read : {ReadFilePages(Path("pages.tif")), ReadMemoryPages(ReadBytes(Path("pages.tif")))}) {
            ASSERT_EQ(read.pages.size(), 4u);
            const TIFF_PAGE_METHOD METHODS[] = {TIFF_PAGE_JOIN, TIFF_PAGE_REFUSED, TIFF_PAGE_REENCODE,
                                                TIFF_PAGE_REENCODE};
            for (uint32_t i = 0; i < 4; i++) {
                EXPECT_EQ(read.pages[i].iPage, i);
                EXPECT_EQ(read.pages[i].dwWidth, 100 + i);
                EXPECT_EQ(read.pages[i].dwLength, 20 + i);
                EXPECT_EQ(read.pages[i].method, METHODS[i]) << "page " << i;
                EXPECT_FALSE(read.pages[i].bTryAsIs);
            }
        }
    }
}

// Group 3 one-dimensional rows without EOLs cannot be joined to other
// strips; the library may still take a single such strip as it is.
TEST_F(TiffFileTest, StripWithoutEolIsReencoded)
{
    BILEVEL image = MakeImage(PATTERN_TEXT, 64, 8);
    WriteRawFax(Path("no-eol.tif"), 64, 8, CodeRowsWithoutEol(image, false), 0);
    PAGE_READ read = ReadFilePages(Path("no-eol.tif"));
    ASSERT_EQ(read.pages.size(), 1u);
    EXPECT_EQ(read.pages[0].method, TIFF_PAGE_REENCODE);
    EXPECT_TRUE(read.pages[0].bTryAsIs);
}

// --- directories made by hand -----------------------------------------

std::string Le16(uint32_t dw)
{
    return {static_cast<char>(dw & 0xFF), static_cast<char>(dw >> 8 & 0xFF)};
}

std::string Le32(uint32_t dw)
{
    return Le16(dw & 0xFFFF) + Le16(dw >> 16);
}

struct ENTRY {
    uint16_t wTag, wType;
    uint32_t dwCount, dwValue;
};

std::string Directory(const std::vector<ENTRY> &entries, uint32_t dwNext)
{
    std::string bytes = Le16(static_cast<uint32_t>(entries.size()));
    for (const ENTRY &entry : entries) {
        bytes += Le16(entry.wTag) + Le16(entry.wType) + Le32(entry.dwCount);
        bytes += entry.wType == 3 && entry.dwCount == 1 ? Le16(entry.dwValue) + Le16(0) : Le32(entry.dwValue);
    }
    return bytes + Le32(dwNext);
}

// An uncompressed page of 8 x 2 pixels: its strip at byte 8, its directory
// at byte 10.
std::vector<ENTRY> SmallPage()
{
    return {{256, 3, 1, 8}, {257, 3, 1, 2}, {259, 3, 1, 1}, {262, 3, 1, 0},
            {273, 4, 1, 8}, {278, 3, 1, 2}, {279, 4, 1, 2}};
}

std::string SmallFile(const std::vector<ENTRY> &entries, uint32_t dwNext = 0)
{
    return std::string("II*\0", 4) + Le32(10) + "\xF0\x0F" + Directory(entries, dwNext);
}

std::vector<ENTRY> Changed(std::vector<ENTRY> entries, ENTRY changed)
{
    for (ENTRY &entry : entries)
        if (entry.wTag == changed.wTag)
            entry = changed;
    return entries;
}

std::vector<ENTRY> Without(std::vector<ENTRY> entries, uint16_t wTag)
{
    std::vector<ENTRY> kept;
    for (const ENTRY &entry : entries)
        if (entry.wTag != wTag)
            kept.push_back(entry);
    return kept;
}

TEST_F(TiffFileTest, SmallFileIsAPage)
{
    PAGE_READ read = ReadMemoryPages(SmallFile(SmallPage()));
    ASSERT_EQ(read.pages.size(), 1u);
    EXPECT_EQ(read.pages[0].method, TIFF_PAGE_REENCODE);
    EXPECT_EQ(read.pages[0].cbStripData, 2u);
    EXPECT_FALSE(read.pages[0].bHasResolution);
}

// A page's Orientation: one SHORT, whatever its value.  Any other type or
// count, or values outside the file, make it unreadable, which leaves the
// page as it is: it is not refused for it.
TEST_F(TiffFileTest, OrientationTag)
{
    struct ORIENTATION_CASE {
        const char *pszName;
        std::vector<ENTRY> entries;
        ORIENTATION_STATUS status;
        uint16_t wValue;
    };
    auto with = [](ENTRY orientation) {
        std::vector<ENTRY> entries = SmallPage();
        entries.insert(entries.begin() + 5, orientation); // after StripOffsets, in tag order
        return entries;
    };
    const ORIENTATION_CASE CASES[] = {
        {"none", SmallPage(), ORIENTATION_NONE, 0},
        {"short_3", with({274, 3, 1, 3}), ORIENTATION_GIVEN, 3},
        {"short_7", with({274, 3, 1, 7}), ORIENTATION_GIVEN, 7},
        {"short_0", with({274, 3, 1, 0}), ORIENTATION_GIVEN, 0},
        {"short_9", with({274, 3, 1, 9}), ORIENTATION_GIVEN, 9},
        {"long", with({274, 4, 1, 6}), ORIENTATION_UNREADABLE, 0},
        {"ascii", with({274, 2, 2, 0x36}), ORIENTATION_UNREADABLE, 0},
        {"two_shorts", with({274, 3, 2, 0x00060006}), ORIENTATION_UNREADABLE, 0},
        {"no_value", with({274, 3, 0, 0}), ORIENTATION_UNREADABLE, 0},
    };
    for (const ORIENTATION_CASE &c : CASES) {
        PAGE_READ read = ReadMemoryPages(SmallFile(c.entries));
        ASSERT_EQ(read.pages.size(), 1u) << c.pszName;
        EXPECT_EQ(read.pages[0].method, TIFF_PAGE_REENCODE) << c.pszName << ": " << read.pages[0].reason;
        EXPECT_EQ(read.pages[0].orientation.status, c.status) << c.pszName;
        EXPECT_EQ(read.pages[0].orientation.wValue, c.wValue) << c.pszName;
    }
}

// A damaged directory refuses its page with the reason; a damaged chain
// ends the walk after the pages before it.
TEST_F(TiffFileTest, DamagedDirectories)
{
    const std::string D = "the directory is damaged: ";
    struct DAMAGE_CASE {
        const char *pszName;
        std::string bytes;
        size_t cPages;
        std::string reason; // of the last page
    };
    std::string twoPages = SmallFile(SmallPage(), 100); // the first directory takes bytes 10 to 99
    twoPages += Directory(SmallPage(), 10); // the second page leads back to the first
    const DAMAGE_CASE CASES[] = {
        {"loop", twoPages, 3, D + "it leads back to an earlier page"},
        {"self_loop", SmallFile(SmallPage(), 10), 2, D + "it leads back to an earlier page"},
        {"outside", std::string("II*\0", 4) + Le32(1000), 1, D + "it lies outside the file"},
        {"next_outside", SmallFile(SmallPage(), 5000), 2, D + "it lies outside the file"},
        {"no_entries", std::string("II*\0", 4) + Le32(8) + Le16(0) + Le32(0), 1, D + "it has no entries"},
        {"too_many_entries", std::string("II*\0", 4) + Le32(8) + Le16(65535) + std::string(100, '\0'), 1,
         D + "it runs past the end of the file"},
        {"no_next_offset", SmallFile(SmallPage()).substr(0, 10 + 2 + 12 * 7), 1, D + "it runs past the end of the file"},
        {"no_width", SmallFile(Without(SmallPage(), 256)), 1, D + "ImageWidth is missing"},
        {"width_0", SmallFile(Changed(SmallPage(), {256, 3, 1, 0})), 1, D + "ImageWidth is 0"},
        {"width_ascii", SmallFile(Changed(SmallPage(), {256, 2, 4, 0})), 1, D + "ImageWidth cannot be read"},
        {"width_outside", SmallFile(Changed(SmallPage(), {256, 4, 2, 9999})), 1, D + "ImageWidth cannot be read"},
        {"no_strips", SmallFile(Without(SmallPage(), 273)), 1, D + "StripOffsets is missing"},
        {"no_counts", SmallFile(Without(SmallPage(), 279)), 1, D + "StripByteCounts is missing"},
        {"strip_outside", SmallFile(Changed(SmallPage(), {279, 4, 1, 1000})), 1, D + "strip 1 runs past the end of the file"},
        {"strip_list_outside", SmallFile(Changed(SmallPage(), {273, 4, 2, 9999})), 1,
         D + "the strips' list runs past the end of the file"},
        {"fewer_strips", SmallFile(Changed(SmallPage(), {278, 3, 1, 1})), 1, D + "it gives fewer strips than the rows need"},
    };
    for (const DAMAGE_CASE &c : CASES) {
        PAGE_READ read = ReadMemoryPages(c.bytes);
        ASSERT_EQ(read.pages.size(), c.cPages) << c.pszName << ": " << read.openReason;
        EXPECT_EQ(read.pages.back().reason, c.reason) << c.pszName;
        EXPECT_EQ(read.pages.back().method, TIFF_PAGE_REFUSED) << c.pszName;
        for (size_t i = 0; i + 1 < read.pages.size(); i++)
            EXPECT_EQ(read.pages[i].method, TIFF_PAGE_REENCODE) << c.pszName << " page " << i;
    }
    std::vector<ENTRY> fillOrder3 = SmallPage();
    fillOrder3.insert(fillOrder3.begin() + 4, ENTRY{266, 3, 1, 3});
    EXPECT_EQ(ReadMemoryPages(SmallFile(fillOrder3)).pages.at(0).reason, D + "FillOrder is 3");
}

TEST_F(TiffFileTest, NotTiffFiles)
{
    const std::pair<std::string, std::string> CASES[] = {
        {"", "not a TIFF file"},
        {"II*", "the file ends inside its TIFF header"},
        {std::string("II+\0\x08\0\0\0", 8), "a BigTIFF file, which cannot be read"},
        {std::string("MM\0\x2B\0\x08\0\0", 8), "a BigTIFF file, which cannot be read"},
        {std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), "not a TIFF file"},
        {std::string("II\x2A\0\0\0\0\0", 8), "the file holds no pages"},
        {std::string("MM\0\x2A\0\0\0\0", 8), "the file holds no pages"},
    };
    for (const auto &c : CASES) {
        PAGE_READ read = ReadMemoryPages(c.first);
        EXPECT_EQ(read.openReason, c.second);
        EXPECT_TRUE(read.pages.empty());
    }
}

} // namespace
