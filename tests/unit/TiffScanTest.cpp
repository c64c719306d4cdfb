// TiffScanTest.cpp - the fax TIFF inspection: the entry rules one by one,
// and whole files built entry by entry.
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "TestSupport.h"
#include "TiffBuilder.h"
#include "tiff/TiffG3.h"

namespace {

struct EntryCase {
    uint16_t wTag, wType;
    uint32_t dwCount, dwValue;
    int nPass;
    uint16_t wBit;
};

constexpr uint16_t S = TIFF_TYPE_SHORT, L = TIFF_TYPE_LONG, R = TIFF_TYPE_RATIONAL;

const EntryCase ENTRY_CASES[] = {
    // NewSubfileType: 0, or bit 1 set.
    {254, L, 1, 0, 1, 0}, {254, L, 1, 2, 1, 0}, {254, L, 1, 3, 1, 0}, {254, L, 1, 6, 1, 0},
    {254, L, 1, 1, 0, 0}, {254, L, 1, 4, 0, 0}, {254, S, 1, 0, 0, 0}, {254, L, 2, 0, 0, 0},
    // ImageWidth, ImageLength: SHORT or LONG, any value.
    {256, S, 1, 1728, 1, 0x0001}, {256, L, 1, 0xFFFFFFFF, 1, 0x0001}, {256, R, 1, 1728, 0, 0},
    {256, S, 2, 1728, 0, 0}, {257, L, 1, 0, 1, 0x0002}, {257, TIFF_TYPE_BYTE, 1, 1, 0, 0},
    // BitsPerSample 1.
    {258, S, 1, 1, 1, 0}, {258, S, 1, 8, 0, 0}, {258, L, 1, 1, 0, 0},
    // Compression 3 only, as a whole field: the SHORT's upper bytes are 0.
    {259, S, 1, 3, 1, 0x0004}, {259, S, 1, 2, 0, 0}, {259, S, 1, 4, 0, 0},
    {259, S, 1, 0x00010003, 0, 0}, {259, L, 1, 3, 0, 0},
    // PhotometricInterpretation 0 (white is zero).
    {262, S, 1, 0, 1, 0x0008}, {262, S, 1, 1, 0, 0},
    // FillOrder 1 or 2.
    {266, S, 1, 1, 1, 0}, {266, S, 1, 2, 1, 0}, {266, S, 1, 3, 0, 0}, {266, S, 1, 0, 0, 0},
    // StripOffsets, StripByteCounts: one strip.
    {273, S, 1, 8, 1, 0x0010}, {273, L, 1, 0xFFFFFFFF, 1, 0x0010}, {273, L, 2, 8, 0, 0},
    {279, L, 1, 0, 1, 0x0040}, {279, S, 1, 5, 1, 0x0040}, {279, L, 2, 100, 0, 0},
    // Orientation, SamplesPerPixel, PlanarConfiguration: 1.
    {274, S, 1, 1, 1, 0}, {274, S, 1, 2, 0, 0}, {277, S, 1, 1, 1, 0}, {277, S, 1, 3, 0, 0},
    {284, S, 1, 1, 1, 0}, {284, S, 1, 2, 0, 0},
    // RowsPerStrip: any value.
    {278, S, 1, 0, 1, 0x0020}, {278, L, 1, 120, 1, 0x0020}, {278, L, 0, 120, 0, 0},
    // Resolutions: RATIONAL only.
    {282, R, 1, 1234, 1, 0x0080}, {282, S, 1, 204, 0, 0}, {283, R, 1, 0, 1, 0x0100},
    {283, L, 1, 98, 0, 0},
    // T4Options 0 or 4 (1-D, with or without fill bits).
    {292, L, 1, 0, 1, 0}, {292, L, 1, 4, 1, 0}, {292, L, 1, 1, 0, 0}, {292, L, 1, 2, 0, 0},
    {292, L, 1, 5, 0, 0}, {292, S, 1, 0, 0, 0},
    // ResolutionUnit inch.
    {296, S, 1, 2, 1, 0}, {296, S, 1, 3, 0, 0}, {296, S, 1, 1, 0, 0},
    // PageNumber 0 of 0 only.
    {297, S, 2, 0, 1, 0}, {297, S, 2, 0x00010000, 0, 0}, {297, S, 1, 0, 0, 0},
    // Tags outside the table pass whatever they hold, and set nothing.
    {269, TIFF_TYPE_ASCII, 12, 0x12345678, 1, 0}, {305, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 1, 0},
    {65535, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0},
    // Types beyond the table's.
    {256, 0xFFFF, 1, 1, 0, 0}, {256, 19, 1, 1, 0, 0},
};

TEST(TiffEntryTest, EntryRules)
{
    for (const EntryCase &c : ENTRY_CASES) {
        uint16_t wMask = 0xFE00;
        EXPECT_EQ(CheckTiffTag(c.wTag, c.wType, c.dwCount, c.dwValue, &wMask), c.nPass)
            << "tag " << c.wTag << " type " << c.wType << " count " << c.dwCount << " value "
            << c.dwValue;
        EXPECT_EQ(wMask, 0xFE00 | c.wBit) << "tag " << c.wTag;
    }
}

TEST(TiffEntryTest, StoreRules)
{
    TIFFG3_INFO info = {0, 0, 1};
    StoreTiffTag(266, 2, &info);
    EXPECT_EQ(info.bMsbFirst, 0u);
    StoreTiffTag(266, 1, &info);
    EXPECT_EQ(info.bMsbFirst, 1u);
    StoreTiffTag(273, 1234, &info);
    StoreTiffTag(279, 5678, &info);
    StoreTiffTag(256, 99, &info);
    StoreTiffTag(292, 0, &info);
    EXPECT_EQ(info.dwStripOffset, 1234u);
    EXPECT_EQ(info.dwStripByteCount, 5678u);
    EXPECT_EQ(info.bMsbFirst, 1u);
}

class TiffScanTest : public TempDirTest {
protected:
    // Inspects the bytes; *pInfo gets what the inspection left.
    int Scan(const std::string &bytes, TIFFG3_INFO *pInfo = nullptr)
    {
        std::string path = Path("scan.tif");
        WriteBytes(path, bytes);
        ScopedFile file(FileOpenRead(path.c_str()));
        EXPECT_TRUE(file.IsValid());
        TIFFG3_INFO info = {0, 0, 1};
        int nResult = ScanTiffG3(file.Get(), &info);
        if (pInfo != nullptr)
            *pInfo = info;
        return nResult;
    }
};

TEST_F(TiffScanTest, GoodFileGivesItsStrip)
{
    TIFFG3_INFO info;
    EXPECT_EQ(Scan(GoodFax("0123456789").Build(), &info), 1);
    EXPECT_EQ(info.dwStripOffset, 8u);
    EXPECT_EQ(info.dwStripByteCount, 10u);
    EXPECT_EQ(info.bMsbFirst, 1u);

    EXPECT_EQ(Scan(GoodFax("0123456789", 2).Build(), &info), 1);
    EXPECT_EQ(info.bMsbFirst, 0u);
}

TEST_F(TiffScanTest, EachRequiredTagIsNeeded)
{
    for (uint16_t wTag : {256, 257, 259, 262, 273, 278, 279, 282, 283}) {
        TiffFile file = GoodFax("strip");
        RemoveEntry(&file.entries, wTag);
        EXPECT_EQ(Scan(file.Build()), 0) << "without tag " << wTag;
    }
}

TEST_F(TiffScanTest, HeaderCases)
{
    TiffFile file = GoodFax("strip");
    // The byte-order mark is never looked at: any two bytes do, and the
    // numbers are read little-endian all the same.
    for (const char *pszMark : {"II", "MM", "\x01\x02", "xy"}) {
        file.byteOrder = pszMark;
        EXPECT_EQ(Scan(file.Build()), 1) << pszMark;
    }
    EXPECT_EQ(Scan(std::string("MM\x00\x2A\x00\x00\x00\x08", 8) + "\x00\x00"), 0); // big-endian
    file.byteOrder = "II";
    file.wVersion = 43;
    EXPECT_EQ(Scan(file.Build()), 0);

    file = GoodFax("strip");
    file.bSetIfdOffset = true;
    file.dwIfdOffset = 100000; // past the end: the entry count reads 0
    EXPECT_EQ(Scan(file.Build()), 0);

    // An IFD with no entries.
    TiffFile empty;
    empty.entries.clear();
    EXPECT_EQ(Scan(empty.Build()), 0);

    // Files cut short in the header.
    for (size_t cb : {0, 1, 2, 3, 4, 6})
        EXPECT_EQ(Scan(std::string("II\x2A\x00\x08\x00\x00\x00", 8).substr(0, cb)), 0) << cb;
}

// A directory may begin at 0x7FFFFFFE at the latest: in a sparse file of
// just over 2 GiB, a good directory there is read, the same one a byte
// later is refused.
TEST_F(TiffScanTest, DirectoryAtTheLastOffsetAllowed)
{
    struct Case {
        uint32_t dwIfdOffset;
        int nExpected;
    };
    for (const Case &c : {Case{0x7FFFFFFE, 1}, Case{0x7FFFFFFF, 0}}) {
        TiffFile file = GoodFax("strip");
        std::string whole = file.Build();
        std::string head = whole.substr(0, file.IfdOffset());
        head.replace(4, 4, std::string(reinterpret_cast<const char *>(&c.dwIfdOffset), 4));
        std::string path = Path("sparse.tif");
        WriteBytes(path, head);
        int fd = open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        std::string directory = whole.substr(file.IfdOffset());
        ASSERT_EQ(pwrite(fd, directory.data(), directory.size(), off_t{c.dwIfdOffset}),
                  static_cast<ssize_t>(directory.size()));
        close(fd);

        ScopedFile image(FileOpenRead(path.c_str()));
        ASSERT_TRUE(image.IsValid());
        TIFFG3_INFO info = {};
        EXPECT_EQ(ScanTiffG3(image.Get(), &info), c.nExpected) << c.dwIfdOffset;
        RemoveTree(path);
    }
}

TEST_F(TiffScanTest, NextIfdDecides)
{
    TiffFile file = GoodFax("strip");
    file.dwNextIfd = 200; // a second IFD
    EXPECT_EQ(Scan(file.Build()), 0);

    // A file that ends right after its last entry keeps the IFD's offset in
    // the field, and is refused.
    file = GoodFax("strip");
    file.bWriteNextIfd = false;
    EXPECT_EQ(Scan(file.Build()), 0);
    // Three bytes of a next-IFD offset: the fourth byte of the field keeps
    // the IFD offset's high byte, which is 0 here.
    file.trailing = std::string("\x00\x00\x00", 3);
    EXPECT_EQ(Scan(file.Build()), 1);
    file.trailing = std::string("\x00\x01\x00", 3);
    EXPECT_EQ(Scan(file.Build()), 0);
}

TEST_F(TiffScanTest, LoopEndsAtARejectedEntry)
{
    // PageNumber 0 of 1 is rejected; as the last entry, after all nine
    // required tags, the next-IFD offset 0 follows it and the file passes.
    TiffFile file = GoodFax("strip");
    SetEntry(&file.entries, {297, TIFF_TYPE_SHORT, 2, 0x00010000});
    EXPECT_EQ(Scan(file.Build()), 1);

    // Followed by another entry, the four bytes after it are that entry's
    // tag and type: refused, unless both are 0.
    file.entries.push_back({318, TIFF_TYPE_RATIONAL, 2, 0});
    EXPECT_EQ(Scan(file.Build()), 0);
    file.entries.back() = {0, 0, 5, 0};
    EXPECT_EQ(Scan(file.Build()), 1);

    // A rejected entry before a required one: the mask stays incomplete.
    file = GoodFax("strip");
    file.entries.insert(file.entries.begin(), {258, TIFF_TYPE_SHORT, 1, 8});
    EXPECT_EQ(Scan(file.Build()), 0);
}

TEST_F(TiffScanTest, EntriesPastTheEndOfTheFileReadAsTagZero)
{
    // The IFD claims more entries than the file holds.  Those past the end
    // read as zeros and pass, so the mask is complete; but the four bytes
    // after the loop are past the end too, the field keeps the IFD's offset,
    // and the file is refused.
    for (int cExtra : {1, 3}) {
        TiffFile file = GoodFax("strip");
        std::string bytes = file.Build();
        bytes[file.IfdOffset()] = static_cast<char>(file.entries.size() + static_cast<size_t>(cExtra));
        EXPECT_EQ(Scan(bytes), 0) << cExtra;
    }

    // Cut inside the last required entry: its value field is missing, so it
    // reads as 0 and still passes (a RATIONAL's value is never used), but
    // nothing follows it and the IFD offset stays in the field.
    std::string cut = GoodFax("strip").Build();
    cut.resize(cut.size() - 4 - 2);
    EXPECT_EQ(Scan(cut), 0);
}

TEST_F(TiffScanTest, LastOfRepeatedTagsWins)
{
    TiffFile file = GoodFax("stripstrip");
    std::vector<TIFF_ENTRY> entries = file.entries;
    // A second StripOffsets right after the first.
    for (size_t i = 0; i < entries.size(); i++) {
        if (entries[i].wTag == 273) {
            entries.insert(entries.begin() + static_cast<long>(i) + 1, TIFF_ENTRY{273, TIFF_TYPE_LONG, 1, 13});
            break;
        }
    }
    file.entries = entries;
    TIFFG3_INFO info;
    EXPECT_EQ(Scan(file.Build(), &info), 1);
    EXPECT_EQ(info.dwStripOffset, 13u);
}

} // namespace
