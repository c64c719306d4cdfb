// TiffFileTest.cpp - the host's reading of TIFF files through the shared
// reader: what it finds on each page of files libtiff writes (checked
// against libtiff's own reading), whether Group 3 strips join, palettes,
// and directories damaged by hand, each described in the host's words and
// never read outside the file.
#include <string>
#include <vector>

#include <gtest/gtest.h>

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
        if (page.damage.empty() && page.chainEnd == TIFF_CHAIN_GOES_ON)
            for (uint64_t i = 0; i < page.image.cChunks; i++) {
                uint64_t ibOffset = 0, cbStrip = 0;
                EXPECT_TRUE(ReadTiffPageChunks(&file, page, i, 1, &ibOffset, &cbStrip));
                EXPECT_LE(ibOffset + cbStrip, pSource->cbSize);
            }
        read.pages.push_back(page);
        if (read.pages.size() > TIFF_MAX_DIRECTORIES + 1) {
            ADD_FAILURE() << "the walk does not end";
            break;
        }
    }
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
    bool bJoinable; // Group 3 strips that join; false for one strip or another coding
};

void PrintTo(const KIND_CASE &c, std::ostream *pOut)
{
    *pOut << c.pszName;
}

const KIND_CASE KIND_CASES[] = {
    {"g3_1d", Options(3), false},
    {"g3_1d_lsb_fill", Options(3, 4, [](TIFF_OPTIONS *p) { p->wFillOrder = 2; }), false},
    {"g3_1d_strips", Options(3, 0, [](TIFF_OPTIONS *p) { p->dwRowsPerStrip = 7; }), true},
    {"g3_1d_strips_big_endian", Options(3, 0, [](TIFF_OPTIONS *p) { p->bBigEndian = true; p->dwRowsPerStrip = 10; }), true},
    {"g3_2d_strips", Options(3, 1, [](TIFF_OPTIONS *p) { p->dwRowsPerStrip = 5; }), true},
    {"g4_strips", Options(4, 0, [](TIFF_OPTIONS *p) { p->dwRowsPerStrip = 8; }), false},
    {"g4_bigtiff_big_endian", Options(4, 0, [](TIFF_OPTIONS *p) { p->bBigTiff = true; p->bBigEndian = true; }), false},
    {"g4_tiled", Options(4, 0, [](TIFF_OPTIONS *p) { p->bTiled = true; }), false},
    {"rle", Options(2), false},
    {"packbits_black_is_0", Options(32773, 0, [](TIFF_OPTIONS *p) { p->wPhotometric = 1; }), false},
    {"grey", Options(1, 0, [](TIFF_OPTIONS *p) { p->wBitsPerSample = 8; p->wPhotometric = 1; }), false},
};

class TiffPageKinds : public ::testing::TestWithParam<KIND_CASE> {
protected:
    void SetUp() override { m_dir = MakeTempDir(); }
    void TearDown() override { RemoveTree(m_dir); }
    std::string m_dir;
};

// The reader reads each kind of page as libtiff does: size, coding,
// strips or tiles, resolution; and tells Group 3 strips that join.
TEST_P(TiffPageKinds, ReadsThePageAsLibtiff)
{
    const KIND_CASE &c = GetParam();
    std::string path = m_dir + "/page.tif";
    WriteWithLibtiff(path, {MakeImage(PATTERN_TEXT, 200, 32)}, c.options);
    PAGE_READ read = ReadFilePages(path);
    ASSERT_EQ(read.pages.size(), 1u) << read.openReason;
    const TIFF_PAGE &page = read.pages[0];
    ASSERT_EQ(page.damage, "");
    const TIFF_IMAGE &image = page.image;
    EXPECT_EQ(image.dwWidth, 200u);
    EXPECT_EQ(image.dwLength, 32u);
    EXPECT_EQ(page.dwXDpi, 204u);
    EXPECT_EQ(page.dwYDpi, 196u);
    EXPECT_EQ(image.dwCompression, c.options.wCompression);
    EXPECT_EQ(image.dwPhotometric, c.options.wPhotometric);
    EXPECT_EQ(image.dwFillOrder, c.options.wFillOrder);
    EXPECT_EQ(image.dwT4Options, c.options.wCompression == 3 ? c.options.dwT4Options : 0u);
    EXPECT_EQ(image.bTiled, c.options.bTiled);
    EXPECT_EQ(page.chunks.bJoinable, c.bJoinable);
    EXPECT_FALSE(page.chunks.bAnyEmpty);
    if (c.options.bTiled) {
        EXPECT_EQ(image.cChunks, (200u + 15) / 16 * 2);
        return;
    }
    STRIPS strips = StripsWithLibtiff(path, 0);
    ASSERT_EQ(image.cChunks, strips.aqwOffsets.size());
    EXPECT_EQ(image.dwRowsPerStrip, std::min(strips.dwRowsPerStrip, image.dwLength));
    uint64_t cbAll = 0;
    for (size_t i = 0; i < strips.aqwByteCounts.size(); i++)
        cbAll += strips.aqwByteCounts[i];
    EXPECT_EQ(page.chunks.cbData, cbAll);
    BYTE_SOURCE source;
    std::string problem;
    ASSERT_TRUE(OpenFileSource(path.c_str(), &source, &problem));
    TIFF_FILE file;
    ASSERT_TRUE(OpenTiffFile(&source, &file, &problem));
    for (uint64_t i = 0; i < image.cChunks; i++) {
        uint64_t ibOffset = 0, cbStrip = 0;
        ASSERT_TRUE(ReadTiffPageChunks(&file, page, i, 1, &ibOffset, &cbStrip));
        EXPECT_EQ(ibOffset, strips.aqwOffsets[i]) << "strip " << i;
        EXPECT_EQ(cbStrip, strips.aqwByteCounts[i]) << "strip " << i;
    }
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
    }
}

// Every page of a file in order, in both byte orders; the same from the
// bytes in memory.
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
            const uint32_t COMPRESSIONS[] = {3, 1, 3, 4};
            for (uint32_t i = 0; i < 4; i++) {
                EXPECT_EQ(read.pages[i].iPage, i);
                EXPECT_EQ(read.pages[i].damage, "");
                EXPECT_EQ(read.pages[i].image.dwWidth, 100 + i);
                EXPECT_EQ(read.pages[i].image.dwLength, 20 + i);
                EXPECT_EQ(read.pages[i].image.dwCompression, COMPRESSIONS[i]) << "page " << i;
            }
        }
    }
}

// Group 3 strips join when each begins with an EOL and none but the last
// ends with one (which would put an empty row between the rows); rows
// without EOLs do not join.
TEST_F(TiffFileTest, WhichStripsJoin)
{
    BILEVEL image = MakeImage(PATTERN_TEXT, 300, 20, 3);
    BILEVEL top = image, bottom = image;
    top.dwHeight = bottom.dwHeight = 10;
    top.abPixels.resize(image.RowBytes() * 10);
    bottom.abPixels.erase(bottom.abPixels.begin(), bottom.abPixels.begin() + static_cast<long>(image.RowBytes() * 10));
    struct JOIN_CASE {
        const char *pszName;
        std::vector<std::string> strips;
        bool bJoinable;
    };
    const JOIN_CASE CASES[] = {
        {"eols", {EncodeWithCodec(top, false), EncodeWithCodec(bottom, false)}, true},
        {"first_ends_with_eol", {EncodeWithCodec(top, false) + Bits("000000000001"), EncodeWithCodec(bottom, false)},
         false},
        {"last_ends_with_eol", {EncodeWithCodec(top, false), EncodeWithCodec(bottom, false) + Bits("000000000001")},
         true},
        {"no_eols", {CodeRowsWithoutEol(top, false), CodeRowsWithoutEol(bottom, false)}, false},
    };
    for (const JOIN_CASE &c : CASES) {
        WriteRawFaxStrips(Path("strips.tif"), 300, 20, c.strips, 10, 0);
        PAGE_READ read = ReadFilePages(Path("strips.tif"));
        ASSERT_EQ(read.pages.size(), 1u) << c.pszName;
        EXPECT_EQ(read.pages[0].image.cChunks, 2u) << c.pszName;
        EXPECT_EQ(read.pages[0].chunks.bJoinable, c.bJoinable) << c.pszName;
    }
}

// A 1-bit palette of exactly black and white, in either order; any other
// is told apart.
TEST_F(TiffFileTest, Palettes)
{
    struct PALETTE_CASE {
        uint16_t wFirst, wSecond;
        TIFF_PALETTE palette;
    };
    for (const PALETTE_CASE &c : {PALETTE_CASE{65535, 0, TIFF_PALETTE_WHITE_BLACK},
                                  PALETTE_CASE{0, 65535, TIFF_PALETTE_BLACK_WHITE},
                                  PALETTE_CASE{65280, 0, TIFF_PALETTE_OTHER}, PALETTE_CASE{0, 0, TIFF_PALETTE_OTHER}}) {
        TIFF_OPTIONS options = Options(4);
        options.bPalette = true;
        options.awPalette[0] = c.wFirst;
        options.awPalette[1] = c.wSecond;
        WriteWithLibtiff(Path("palette.tif"), {MakeImage(PATTERN_TEXT, 64, 8)}, options);
        PAGE_READ read = ReadFilePages(Path("palette.tif"));
        ASSERT_EQ(read.pages.size(), 1u);
        EXPECT_EQ(read.pages[0].image.dwPhotometric, 3u);
        EXPECT_EQ(read.pages[0].palette, c.palette) << c.wFirst << " " << c.wSecond;
    }
    WriteWithLibtiff(Path("plain.tif"), {MakeImage(PATTERN_TEXT, 64, 8)}, Options(4));
    EXPECT_EQ(ReadFilePages(Path("plain.tif")).pages.at(0).palette, TIFF_PALETTE_NONE);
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
    EXPECT_EQ(read.pages[0].damage, "");
    EXPECT_EQ(read.pages[0].chunks.cbData, 2u);
    EXPECT_EQ(read.pages[0].chunks.qwEnd, 10u);
    EXPECT_EQ(read.pages[0].dwXDpi, 0u);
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
        EXPECT_EQ(read.pages[0].damage, "") << c.pszName;
        EXPECT_EQ(read.pages[0].orientation.status, c.status) << c.pszName;
        EXPECT_EQ(read.pages[0].orientation.wValue, c.wValue) << c.pszName;
    }
}

// A damaged directory is described; a damaged chain ends the walk after the
// pages before it.  Among them two the host's own reader once let through:
// StripByteCounts with fewer values than the strips (strip 2's length was
// taken from bytes after the list), and an entry of no values read as if
// its value field held one.
TEST_F(TiffFileTest, DamagedDirectories)
{
    const std::string D = "the directory is damaged: ";
    struct DAMAGE_CASE {
        const char *pszName;
        std::string bytes;
        size_t cPages;
        std::string damage; // of the last page
    };
    std::string twoPages = SmallFile(SmallPage(), 100); // the first directory takes bytes 10 to 99
    twoPages += Directory(SmallPage(), 10); // the second page leads back to the first
    // Two strips of one row each, at bytes 8 and 9: their offsets listed at
    // byte 200, their counts as one value.
    std::vector<ENTRY> twoStrips = Changed(Changed(SmallPage(), {273, 4, 2, 200}), {278, 3, 1, 1});
    std::string fewerCounts = SmallFile(twoStrips);
    fewerCounts.resize(200, '\x01');
    fewerCounts += Le32(8) + Le32(9);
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
        {"width_no_value", SmallFile(Changed(SmallPage(), {256, 3, 0, 8})), 1, D + "ImageWidth cannot be read"},
        {"compression_no_value", SmallFile(Changed(SmallPage(), {259, 3, 0, 4})), 1,
         D + "Compression cannot be read"},
        {"no_strips", SmallFile(Without(SmallPage(), 273)), 1, D + "StripOffsets is missing"},
        {"no_counts", SmallFile(Without(SmallPage(), 279)), 1, D + "StripByteCounts is missing"},
        {"counts_no_value", SmallFile(Changed(SmallPage(), {279, 4, 0, 2})), 1,
         D + "StripByteCounts lists fewer strips than the page needs"},
        {"fewer_counts", fewerCounts, 1, D + "StripByteCounts lists fewer strips than the page needs"},
        {"strip_outside", SmallFile(Changed(SmallPage(), {279, 4, 1, 1000})), 1, D + "strip 1 runs past the end of the file"},
        {"strip_list_outside", SmallFile(Changed(SmallPage(), {273, 4, 2, 9999})), 1, D + "StripOffsets cannot be read"},
        {"fewer_strips", SmallFile(Changed(SmallPage(), {278, 3, 1, 1})), 1,
         D + "StripOffsets lists fewer strips than the page needs"},
    };
    for (const DAMAGE_CASE &c : CASES) {
        PAGE_READ read = ReadMemoryPages(c.bytes);
        ASSERT_EQ(read.pages.size(), c.cPages) << c.pszName << ": " << read.openReason;
        EXPECT_EQ(read.pages.back().damage, c.damage) << c.pszName;
        for (size_t i = 0; i + 1 < read.pages.size(); i++)
            EXPECT_EQ(read.pages[i].damage, "") << c.pszName << " page " << i;
    }
    // The same two strips with both lists whole are a page.
    std::string whole = SmallFile(Changed(twoStrips, {279, 4, 2, 208}));
    whole.resize(200, '\x01');
    whole += Le32(8) + Le32(9) + Le32(1) + Le32(1);
    EXPECT_EQ(ReadMemoryPages(whole).pages.at(0).damage, "");
    EXPECT_EQ(ReadMemoryPages(whole).pages.at(0).chunks.cbData, 2u);
}

// Files that are not TIFF or hold no page; BigTIFF is read as classic TIFF
// is.
TEST_F(TiffFileTest, Headers)
{
    const std::pair<std::string, std::string> CASES[] = {
        {"", "not a TIFF file"},
        {"II*", "the file ends inside its TIFF header"},
        {std::string("II+\0\x08\0\0\0", 8), "the file ends inside its TIFF header"},
        {std::string("II+\0\x04\0\0\0\0\0\0\0\0\0\0\0", 16), "not a TIFF file"},
        {std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), "not a TIFF file"},
        {std::string("II\x2A\0\0\0\0\0", 8), "the file holds no pages"},
        {std::string("MM\0\x2A\0\0\0\0", 8), "the file holds no pages"},
        {std::string("MM\0\x2B\0\x08\0\0\0\0\0\0\0\0\0\0", 16), "the file holds no pages"},
    };
    for (const auto &c : CASES) {
        PAGE_READ read = ReadMemoryPages(c.first);
        EXPECT_EQ(read.openReason, c.second);
        EXPECT_TRUE(read.pages.empty());
    }
}

} // namespace
