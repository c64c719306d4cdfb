// TiffDirectoryTest.cpp - the TIFF reader (tiff/TiffDirectory.h) on bytes
// in memory, as a host other than the library reads with it: headers of
// every kind, damaged directories and fields, and the strips' lists read in
// batches.  The files themselves, of every coding and byte order and as
// BigTIFF, go through it in tests/api/TiffPageTest.cpp.
#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TiffBuilder.h"

// The reader's source: bytes in memory, counting its reads.
struct MEMORY_SOURCE {
    // The whole file, so an offset the reader asks for is an index into this string.
    std::string bytes;
    // Counts refused reads too. The batch test sets it back to 0 before each call it measures.
    int cReads = 0;
};

// The reader gets at the file through this function. A read is all or nothing: a range not wholly
// inside the bytes returns 0 and leaves pb untouched.
int ReadTiffSource(MEMORY_SOURCE *pSource, uint64_t qwOffset, uint8_t *pb, uint32_t cb)
{
    pSource->cReads++;
    // The offset is compared first so that the subtraction cannot wrap: with 8 bytes held and
    // offset 10, 8 - 10 would be a huge unsigned number and let any cb pass. Adding offset and cb
    // instead could overflow for a large offset. A read of no bytes right at the end succeeds.
    if (qwOffset > pSource->bytes.size() || cb > pSource->bytes.size() - qwOffset)
        return 0;
    // std::string::copy takes the count before the position, and would throw for a position past
    // the end, which the check above rules out.
    pSource->bytes.copy(reinterpret_cast<char *>(pb), cb, qwOffset);
    return 1;
}

uint64_t GetTiffSourceSize(const MEMORY_SOURCE *pSource)
{
    return pSource->bytes.size();
}

#include "tiff/TiffDirectory.h"

namespace {

TEST(TiffDirectoryTest, Headers)
{
    struct Case {
        const char *pszWhy;
        std::string bytes;
        TIFF_RESULT result;
        // These defaults let the cases that fail leave the fields out, as they are compared only
        // after TIFF_OK.
        bool bBigEndian = false, bBigTiff = false;
        uint64_t qwFirst = 0;
    };
    // The length is given because a zero byte inside a plain literal would end the string there.
    // Each zero byte of a header is therefore joined on as N.
    const std::string N("\0", 1);
    // The offset follows the byte order: 10 00 00 00 after II is 16, and 00 00 01 02 after MM is
    // 258. BigTIFF has + in place of *, then the offset size 8, two zero bytes and an 8-byte
    // offset. A header that stops early is told as cut only if it begins with a byte order mark,
    // so empty input is no TIFF at all.
    const Case cases[] = {
        {"classic, little-endian", "II*" + N + "\x10" + N + N + N, TIFF_OK, false, false, 16},
        {"classic, big-endian", "MM" + N + "*" + N + N + "\x01\x02", TIFF_OK, true, false, 258},
        {"BigTIFF", "II+" + N + "\x08" + N + N + N + "\x01\x02\x03\x04\x05\x06\x07\x08", TIFF_OK, false, true,
         0x0807060504030201u},
        {"BigTIFF, big-endian", "MM" + N + "+" + N + "\x08" + N + N + N + N + N + N + N + N + N + "\x20", TIFF_OK,
         true, true, 32},
        {"BigTIFF of 4-byte offsets", "II+" + N + "\x04" + N + N + N + std::string(8, '\x10'), TIFF_NOT_TIFF},
        {"BigTIFF cut", "II+" + N + "\x08" + N + N + N + "\x10", TIFF_HEADER_CUT},
        {"classic cut", "II*" + N + "\x08", TIFF_HEADER_CUT},
        {"the byte order alone", "II", TIFF_HEADER_CUT},
        {"mixed marks", "IM*" + N + "\x08" + N + N + N, TIFF_NOT_TIFF},
        {"another version", "II," + N + "\x08" + N + N + N, TIFF_NOT_TIFF},
        {"a JPEG", "\xFF\xD8\xFF\xE0", TIFF_NOT_TIFF},
        {"empty", "", TIFF_NOT_TIFF},
        {"no directory", "II*" + N + N + N + N + N, TIFF_NO_PAGES},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszWhy);
        MEMORY_SOURCE source{c.bytes};
        TIFF_HEADER header{};
        // The assertion ends the whole test at the first wrong result, so the header is never
        // compared after an unexpected failure.
        ASSERT_EQ(ReadTiffHeader(&source, &header), c.result);
        if (c.result != TIFF_OK)
            continue;
        EXPECT_EQ(header.bBigEndian, c.bBigEndian);
        EXPECT_EQ(header.bBigTiff, c.bBigTiff);
        EXPECT_EQ(header.qwFirstDirectory, c.qwFirst);
    }
}

// A page of two strips laid out by the builder: the fields a reading of it
// must find.
TiffFile TwoStrips()
{
    // The data starts at byte 8, after the classic header, and its 8 bytes put the directory at
    // 16. Four rows at two a strip make two strips, 4 bytes each at 8 and 12. Tests that patch the
    // built bytes rely on this layout.
    TiffFile file;
    file.strip = "abcdefgh";
    file.entries = {
        {TIFF_TAG_IMAGE_WIDTH, TIFF_TYPE_SHORT, 1, 16},
        {TIFF_TAG_IMAGE_LENGTH, TIFF_TYPE_LONG, 1, 4},
        {TIFF_TAG_COMPRESSION, TIFF_TYPE_SHORT, 1, 4},
        {TIFF_TAG_STRIP_OFFSETS, TIFF_TYPE_LONG, 2, 0, {8, 12}},
        {TIFF_TAG_ROWS_PER_STRIP, TIFF_TYPE_SHORT, 1, 2},
        {TIFF_TAG_STRIP_BYTE_COUNTS, TIFF_TYPE_SHORT, 2, 0, {4, 4}},
    };
    return file;
}

// Runs the three steps in the order they depend on each other and returns the first result that is
// not TIFF_OK. When the header or directory fails, pImage stays as the caller passed it.
TIFF_RESULT ReadFirstImage(const std::string &bytes, TIFF_IMAGE *pImage)
{
    MEMORY_SOURCE source{bytes};
    TIFF_HEADER header{};
    TIFF_DIRECTORY directory{};
    TIFF_RESULT result = ReadTiffHeader(&source, &header);
    if (result == TIFF_OK)
        result = ReadTiffDirectory(&source, header, header.qwFirstDirectory, &directory);
    if (result == TIFF_OK)
        result = GetTiffImage(&source, header, directory, pImage);
    return result;
}

// Damage the reader reports, and the tag it names; fields that only
// inform are taken as absent when they cannot be read.
TEST(TiffDirectoryTest, DamagedDirectoriesAndFields)
{
    // Each call starts from a fresh TwoStrips, so no case inherits another's damage. Changes go in
    // before removals, and an entry may be for a tag the page does not have yet, such as
    // Orientation.
    auto changed = [](std::vector<TIFF_ENTRY> changes, std::vector<uint16_t> removed = {}) {
        TiffFile file = TwoStrips();
        for (const TIFF_ENTRY &entry : changes)
            SetEntry(&file.entries, entry);
        for (uint16_t wTag : removed)
            RemoveEntry(&file.entries, wTag);
        return file.Build();
    };
    TiffFile outside = TwoStrips();
    outside.bSetIfdOffset = true;
    outside.dwIfdOffset = 4000;
    TiffFile empty = TwoStrips();
    empty.entries.clear();
    std::string cut = TwoStrips().Build();
    // 16 + 2 + 12 * 6 = 90 bytes: the directory's offset, its entry count and six entries. Only
    // the 4-byte offset of the next directory, and what follows it, is lost.
    cut.resize(16 + 2 + 12 * TwoStrips().entries.size()); // the file ends with the last entry
    std::string claimsMore = TwoStrips().Build();
    // At 12 bytes an entry, 48 entries would take 576 bytes, far more than this file has.
    claimsMore[16] = '\x30'; // the entry count, at the directory's offset 16: 48 entries
    const uint16_t S = TIFF_TYPE_SHORT, L = TIFF_TYPE_LONG, A = TIFF_TYPE_ASCII;
    struct Case {
        const char *pszWhy;
        std::string bytes;
        TIFF_RESULT result;
        // 0 where the directory as a whole is damaged or the reading succeeds; the tag is then not
        // compared.
        uint16_t wBadTag;
    };
    // The order of the results matters here: a TileWidth alone makes the reader ask for TileLength
    // although the strip fields are all present. One StripByteCounts value is too few because 4
    // rows at 2 a strip need two.
    const Case cases[] = {
        {"a directory past the end", outside.Build(), TIFF_DIRECTORY_OUTSIDE, 0},
        {"no entries", empty.Build(), TIFF_DIRECTORY_EMPTY, 0},
        {"no next-directory offset", cut, TIFF_DIRECTORY_CUT, 0},
        {"more entries than the file holds", claimsMore, TIFF_DIRECTORY_CUT, 0},
        {"no ImageWidth", changed({}, {TIFF_TAG_IMAGE_WIDTH}), TIFF_FIELD_MISSING, TIFF_TAG_IMAGE_WIDTH},
        {"ImageWidth as text", changed({{TIFF_TAG_IMAGE_WIDTH, A, 1, 16}}), TIFF_FIELD_BAD, TIFF_TAG_IMAGE_WIDTH},
        {"ImageLength 0", changed({{TIFF_TAG_IMAGE_LENGTH, L, 1, 0}}), TIFF_FIELD_ZERO, TIFF_TAG_IMAGE_LENGTH},
        {"Compression of no value", changed({{TIFF_TAG_COMPRESSION, S, 0, 4}}), TIFF_FIELD_BAD, TIFF_TAG_COMPRESSION},
        {"StripOffsets past the end", changed({{TIFF_TAG_STRIP_OFFSETS, L, 2, 9000}}), TIFF_FIELD_BAD,
         TIFF_TAG_STRIP_OFFSETS},
        {"one strip listed for two", changed({{TIFF_TAG_STRIP_BYTE_COUNTS, S, 1, 8}}), TIFF_TOO_FEW_CHUNKS,
         TIFF_TAG_STRIP_BYTE_COUNTS},
        {"no StripByteCounts", changed({}, {TIFF_TAG_STRIP_BYTE_COUNTS}), TIFF_FIELD_MISSING,
         TIFF_TAG_STRIP_BYTE_COUNTS},
        {"tiles without their length", changed({{TIFF_TAG_TILE_WIDTH, S, 1, 16}}), TIFF_FIELD_MISSING,
         TIFF_TAG_TILE_LENGTH},
        {"an Orientation as text", changed({{TIFF_TAG_ORIENTATION, A, 1, 3}}), TIFF_OK, 0},
        {"a PageNumber of one value", changed({{TIFF_TAG_PAGE_NUMBER, S, 1, 3}}), TIFF_OK, 0},
        {"a resolution past the end", changed({{TIFF_TAG_X_RESOLUTION, TIFF_TYPE_RATIONAL, 1, 9000}}), TIFF_OK, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszWhy);
        TIFF_IMAGE image{};
        ASSERT_EQ(ReadFirstImage(c.bytes, &image), c.result);
        if (c.result == TIFF_OK) {
            // All three checks hold for each of these cases: the damaged field must read as if
            // left out, and the other two are not in the page. A denominator of 0 stands for no
            // resolution.
            EXPECT_EQ(image.dwOrientation, 1u);
            EXPECT_FALSE(image.bHasPageNumber);
            EXPECT_EQ(image.xResolution.qwDenominator, 0u);
        } else if (c.wBadTag != 0) {
            EXPECT_EQ(image.wBadTag, c.wBadTag);
        }
    }
}

// What a good directory gives: the defaults of the fields left out, the
// per-sample lists, and tiles counted across, down and per plane.
TEST(TiffDirectoryTest, FieldsAndTheirDefaults)
{
    // TwoStrips has no entries for samples, bits, photometric, fill order or resolution unit, so
    // the values expected for those come from the reader.
    TIFF_IMAGE image{};
    ASSERT_EQ(ReadFirstImage(TwoStrips().Build(), &image), TIFF_OK);
    EXPECT_EQ(image.dwWidth, 16u);
    EXPECT_EQ(image.dwLength, 4u);
    EXPECT_EQ(image.cSamples, 1u);
    EXPECT_EQ(image.dwBitsPerSample, 1u);
    EXPECT_EQ(image.dwPhotometric, 0u);
    EXPECT_EQ(image.dwFillOrder, 1u);
    EXPECT_EQ(image.dwResolutionUnit, 2u);
    EXPECT_EQ(image.cChunks, 2u);
    EXPECT_FALSE(image.bTiled);

    TiffFile rgb = TwoStrips();
    const uint16_t S = TIFF_TYPE_SHORT, L = TIFF_TYPE_LONG;
    // The strip entries stay in the page, so this also shows that tile fields take precedence over
    // them.
    for (const TIFF_ENTRY &entry : std::vector<TIFF_ENTRY>{
             {TIFF_TAG_SAMPLES_PER_PIXEL, S, 1, 4},
             {TIFF_TAG_BITS_PER_SAMPLE, S, 4, 0, {8, 8, 8, 16}},
             {TIFF_TAG_EXTRA_SAMPLES, S, 1, 2},
             {TIFF_TAG_PLANAR_CONFIG, S, 1, 2},
             {TIFF_TAG_TILE_WIDTH, S, 1, 16},
             {TIFF_TAG_TILE_LENGTH, S, 1, 3},
             {TIFF_TAG_TILE_OFFSETS, L, 8, 0, {8, 9, 10, 11, 12, 13, 14, 15}},
             {TIFF_TAG_TILE_BYTE_COUNTS, L, 8, 0, {1, 1, 1, 1, 1, 1, 1, 1}},
             {TIFF_TAG_PAGE_NUMBER, S, 2, 0x00050002},
         })
        SetEntry(&rgb.entries, entry);
    ASSERT_EQ(ReadFirstImage(rgb.Build(), &image), TIFF_OK);
    // The value is that of the first sample; the fourth, of 16 bits, only clears
    // bSameBitsPerSample.
    EXPECT_EQ(image.dwBitsPerSample, 8u);
    EXPECT_FALSE(image.bSameBitsPerSample);
    EXPECT_EQ(image.cExtraSamples, 1u);
    EXPECT_EQ(image.dwExtraSample, 2u);
    EXPECT_TRUE(image.bTiled);
    // The length of 4 in tiles of 3 rows rounds up to 2 down, and planar configuration 2 gives
    // each of the 4 samples its own tiles.
    EXPECT_EQ(image.cChunks, 8u); // 1 across, 2 down, 4 planes
    EXPECT_TRUE(image.bHasPageNumber);
    // The two SHORTs lie packed in the entry's value 0x00050002: the low half, 2, is the page and
    // the high half, 5, the total.
    EXPECT_EQ(image.dwPageNumber, 2u);
    EXPECT_EQ(image.dwPageTotal, 5u);
}

// The lists of 300 strips, read in batches: every value right, two reads a
// batch, and a strip past the end of the file told.
TEST(TiffDirectoryTest, StripsReadInBatches)
{
    const uint32_t C_STRIPS = 300;
    TiffFile file;
    std::vector<uint32_t> offsets, counts;
    for (uint32_t i = 0; i < C_STRIPS; i++) {
        // One-byte strips follow each other from byte 8, so each offset differs and a value from
        // the wrong place in the list shows up.
        offsets.push_back(8 + i);
        counts.push_back(1);
        file.strip.push_back(static_cast<char>(i));
    }
    file.entries = {
        {TIFF_TAG_IMAGE_WIDTH, TIFF_TYPE_SHORT, 1, 8},
        {TIFF_TAG_IMAGE_LENGTH, TIFF_TYPE_SHORT, 1, C_STRIPS},
        {TIFF_TAG_STRIP_OFFSETS, TIFF_TYPE_LONG, C_STRIPS, 0, offsets},
        {TIFF_TAG_ROWS_PER_STRIP, TIFF_TYPE_SHORT, 1, 1},
        {TIFF_TAG_STRIP_BYTE_COUNTS, TIFF_TYPE_SHORT, C_STRIPS, 0, counts},
    };
    MEMORY_SOURCE source{file.Build()};
    TIFF_HEADER header{};
    TIFF_DIRECTORY directory{};
    TIFF_IMAGE image{};
    ASSERT_EQ(ReadTiffHeader(&source, &header), TIFF_OK);
    ASSERT_EQ(ReadTiffDirectory(&source, header, header.qwFirstDirectory, &directory), TIFF_OK);
    ASSERT_EQ(GetTiffImage(&source, header, directory, &image), TIFF_OK);
    ASSERT_EQ(image.cChunks, C_STRIPS);

    // Room for one batch, filled anew by each call, so the values are checked before the next one.
    std::vector<uint64_t> qwOffsets(TIFF_CHUNK_BATCH), qwCounts(TIFF_CHUNK_BATCH);
    for (uint64_t iFirst = 0; iFirst < C_STRIPS; iFirst += TIFF_CHUNK_BATCH) {
        // The last batch is cut to the strips that are left, as the reader refuses a range running
        // past the list.
        uint32_t cBatch = static_cast<uint32_t>(std::min<uint64_t>(TIFF_CHUNK_BATCH, C_STRIPS - iFirst));
        source.cReads = 0;
        TIFF_RESULT result = ReadTiffChunks(&source, header, image, iFirst, cBatch, qwOffsets.data(), qwCounts.data());
        EXPECT_EQ(result, TIFF_OK);
        // One read for the offsets and one for the byte counts, however many strips the batch has.
        EXPECT_EQ(source.cReads, 2);
        for (uint32_t i = 0; i < cBatch; i++) {
            EXPECT_EQ(qwOffsets[i], offsets[iFirst + i]);
            EXPECT_EQ(qwCounts[i], counts[iFirst + i]);
        }
    }
    // Only strip 299 is left when two are asked for; the call fails instead of giving the one.
    EXPECT_EQ(ReadTiffChunks(&source, header, image, C_STRIPS - 1, 2, qwOffsets.data(), qwCounts.data()),
              TIFF_FIELD_BAD);

    // The last strip moved to the file's last byte, and made two bytes long.
    offsets.back() = static_cast<uint32_t>(source.bytes.size()) - 1;
    // Two bytes from the last byte of the file run one byte past its end.
    counts.back() = 2;
    SetEntry(&file.entries, {TIFF_TAG_STRIP_OFFSETS, TIFF_TYPE_LONG, C_STRIPS, 0, offsets});
    SetEntry(&file.entries, {TIFF_TAG_STRIP_BYTE_COUNTS, TIFF_TYPE_SHORT, C_STRIPS, 0, counts});
    // The header is not read again: the strip data has kept its length, so the directory is still
    // at the same offset.
    source = MEMORY_SOURCE{file.Build()};
    ASSERT_EQ(ReadTiffDirectory(&source, header, header.qwFirstDirectory, &directory), TIFF_OK);
    // Still succeeds, since a strip's place in the file is checked only when its batch is read.
    ASSERT_EQ(GetTiffImage(&source, header, directory, &image), TIFF_OK);
    // Reads strips 256 to 299, so the bad one is the last of 44 and the good ones before it must
    // not hide it.
    EXPECT_EQ(ReadTiffChunks(&source, header, image, 256, C_STRIPS - 256, qwOffsets.data(), qwCounts.data()),
              TIFF_CHUNK_OUTSIDE);
}

} // namespace
