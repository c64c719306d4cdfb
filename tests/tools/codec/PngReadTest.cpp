// PngReadTest.cpp - the PNG reader (tools/codec/PngRead.h) against libpng:
// every colour type and depth, interlaced and not, sizes down to one pixel
// (Adam7's empty passes), each of the five filters forced, the chunks
// before the image data; and damaged files, each refused with its reason.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include "CodecFixtures.h"
#include "TestSupport.h"
#include "tools/codec/PngRead.h"

namespace {

class PngReadTest : public TempDirTest {};

// Holds no length and no CRC. Both are worked out again in JoinChunks, so a test can change the
// type or the data freely and still get a chunk that is well formed.
struct CHUNK {
    std::string type;
    std::string data;
};

// Starts at offset 8, past the PNG signature, and takes a chunk as four bytes of length, four of
// type, the data and four of CRC. The CRC is dropped unchecked and the length is believed, so this
// is for files that are known to be good, not for damaged ones.
std::vector<CHUNK> SplitChunks(const std::string &file)
{
    std::vector<CHUNK> chunks;
    for (size_t i = 8; i + 12 <= file.size();) {
        // The bytes go through uint8_t first because char may be signed: a length byte of 0x80 or
        // more would otherwise be sign-extended and spoil the bytes above it. 00 00 01 2C gives
        // 300.
        size_t cb = static_cast<uint8_t>(file[i]) << 24 | static_cast<uint8_t>(file[i + 1]) << 16 |
                    static_cast<uint8_t>(file[i + 2]) << 8 | static_cast<uint8_t>(file[i + 3]);
        chunks.push_back({file.substr(i + 4, 4), file.substr(i + 8, cb)});
        // The 12 are the length, type and CRC around the data: an IHDR chunk of 13 data bytes at
        // offset 8 puts the next chunk at 33.
        i += 12 + cb;
    }
    return chunks;
}

// Built from a list of four chars, not from a C string, so zero bytes are kept: 300 becomes 00 00
// 01 2C.
std::string BigEndian(uint32_t dw)
{
    return {static_cast<char>(dw >> 24), static_cast<char>(dw >> 16), static_cast<char>(dw >> 8),
            static_cast<char>(dw)};
}

// The chunks as a file, each with its right CRC but chunk iWrongCrc's.
std::string JoinChunks(const std::vector<CHUNK> &chunks, size_t iWrongCrc = SIZE_MAX)
{
    // The signature that SplitChunks stepped over has to be put back, as no CHUNK holds it.
    std::string file("\x89PNG\r\n\x1A\n", 8);
    for (size_t i = 0; i < chunks.size(); i++) {
        // PNG's CRC covers the type and the data but not the length, so the two are joined before
        // it is taken.
        std::string typed = chunks[i].type + chunks[i].data;
        uint32_t dwCrc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(typed.data()),
                                                     static_cast<uInt>(typed.size())));
        // Flipping the lowest bit gives a CRC that is sure to be wrong, whatever the right one is.
        // The default index SIZE_MAX matches no chunk, which leaves all the CRCs right.
        file += BigEndian(static_cast<uint32_t>(chunks[i].data.size())) + typed +
                BigEndian(i == iWrongCrc ? dwCrc ^ 1 : dwCrc);
    }
    return file;
}

// The index of the first chunk of the type, or chunks.size() when there is none. A caller that
// indexes with the result must rule that out first.
size_t Find(const std::vector<CHUNK> &chunks, const std::string &type)
{
    for (size_t i = 0; i < chunks.size(); i++)
        if (chunks[i].type == type)
            return i;
    return chunks.size();
}

// Three bytes an entry. The casts wrap the products at 256, so entry 37 has 259 - 256 = 3 as its
// first byte, but the middle byte, 255 - i, differs for all of up to 256 entries, so entries out
// of place show up.
std::vector<uint8_t> Palette(size_t cEntries)
{
    std::vector<uint8_t> ab;
    for (size_t i = 0; i < cEntries; i++)
        ab.insert(ab.end(), {static_cast<uint8_t>(i * 7), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3)});
    return ab;
}

// Writes a raster through libpng, reads it back with libpng and then with the codec. A fault in
// the fixtures therefore fails at the first comparison and one in the codec at the second.
TEST_F(PngReadTest, RowsAreLibpngsForEveryTypeAndDepth)
{
    struct TYPE {
        uint8_t bColourType;
        uint32_t dwBits;
        uint32_t cChannels;
    };
    // The fifteen pairs of colour type and depth that PNG allows. A palette image has one channel,
    // its index.
    const TYPE types[] = {{0, 1, 1}, {0, 2, 1}, {0, 4, 1}, {0, 8, 1}, {0, 16, 1}, {2, 8, 3},
                          {2, 16, 3}, {3, 1, 1}, {3, 2, 1}, {3, 4, 1}, {3, 8, 1}, {4, 8, 2},
                          {4, 16, 2}, {6, 8, 4}, {6, 16, 4}};
    // At 1x1 just the first Adam7 pass has a pixel; at 3x2 passes 2, 3 and 5 are empty; from 5x9
    // on all seven hold pixels. Odd widths also leave part of a last byte unused: 33 pixels of 1
    // bit take 5 bytes with 7 bits to spare.
    const std::pair<uint32_t, uint32_t> sizes[] = {{1, 1}, {3, 2}, {5, 9}, {33, 17}, {160, 90}};
    for (const TYPE &type : types) {
        for (const auto &size : sizes) {
            for (bool bInterlaced : {false, true}) {
                SCOPED_TRACE("colour type " + std::to_string(type.bColourType) + " depth " +
                             std::to_string(type.dwBits) + " " + std::to_string(size.first) + "x" +
                             std::to_string(size.second) + (bInterlaced ? " interlaced" : ""));
                RASTER raster = MakeRaster(size.first, size.second, type.dwBits, type.cChannels, PICTURE_NOISE,
                                           size.first * 31 + type.dwBits);
                PNG_LAYOUT layout;
                layout.bColourType = type.bColourType;
                layout.bInterlaced = bInterlaced;
                // A full palette, 16 entries for 4 bits, so that no index the noise can produce
                // lies beyond it.
                if (type.bColourType == 3)
                    layout.abPalette = Palette(size_t{1} << type.dwBits);
                std::string path = Path("image.png");
                WritePng(path, raster, layout);
                PNG_REFERENCE reference = ReadPng(path);
                ASSERT_EQ(reference.raster, raster);
                EXPECT_EQ(ReadPngWithCodec(path), reference.raster);
            }
        }
    }
}

TEST_F(PngReadTest, EachFilterIsUndone)
{
    // These are libpng's flags. The last one allows all five filters, so that the filter can
    // change from row to row.
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH,
                           PNG_ALL_FILTERS};
    for (int nFilters : filters) {
        // Filters look back by one whole pixel, which is 3 bytes for RGB and 1 for grey, so both
        // distances are tried.
        for (auto type : {std::make_pair(uint8_t{2}, 3u), std::make_pair(uint8_t{0}, 1u)}) {
            for (PICTURE picture : {PICTURE_SCAN, PICTURE_NOISE}) {
                SCOPED_TRACE("filters " + std::to_string(nFilters) + " channels " + std::to_string(type.second) +
                             (picture == PICTURE_NOISE ? " noise" : " scan"));
                // Interlacing goes with the noise instead of having a loop of its own: scans are
                // written plain, noise in passes, where the filters start afresh with a row of
                // zeros above at the top of a pass.
                const bool bInterlaced = picture == PICTURE_NOISE;
                RASTER raster = MakeRaster(67, 45, 8, type.second, picture);
                PNG_LAYOUT layout;
                layout.bColourType = type.first;
                layout.bInterlaced = bInterlaced;
                layout.nFilters = nFilters;
                std::string path = Path("filtered.png");
                WritePng(path, raster, layout);
                EXPECT_EQ(ReadPngWithCodec(path), ReadPng(path).raster);
            }
        }
    }
}

TEST_F(PngReadTest, ChunksBeforeTheDataAreRead)
{
    // A palette image with transparency and a density, and an ancillary
    // chunk the reader does not know before its data.
    RASTER raster = MakeRaster(20, 10, 4, 1, PICTURE_NOISE);
    PNG_LAYOUT layout;
    layout.bColourType = 3;
    layout.abPalette = Palette(16);
    // Three alpha values for sixteen colours. PNG takes the rest as opaque, and the reader is
    // expected to hand on the three as stored, not filled up to sixteen.
    layout.abTransparency = {0, 128, 255};
    // 300 dpi across and 200 down, in pixels per metre. They differ so that swapped axes are
    // noticed.
    layout.dwPhysX = 11811;
    layout.dwPhysY = 7874;
    std::string path = Path("chunks.png");
    WritePng(path, raster, layout);
    std::vector<CHUNK> chunks = SplitChunks(ReadBytes(path));
    // The length 12 is given because the text has a zero byte after its keyword, where a plain C
    // string would end. The small first letter of tEXt marks the chunk as ancillary, so a reader
    // may pass over it.
    chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(Find(chunks, "IDAT")), CHUNK{"tEXt", std::string("Title\0A page", 12)});
    WriteBytes(path, JoinChunks(chunks));

    // Declared before the reader, so it is destroyed after it.
    BYTE_SOURCE source;
    std::string problem;
    ASSERT_EQ(OpenFileSource(path.c_str(), &source, &problem), 1);
    PNG_READER reader;
    ASSERT_EQ(OpenPngImage(&reader, &source), 1) << reader.reason;
    EXPECT_EQ(reader.info.dwWidth, 20u);
    EXPECT_EQ(reader.info.dwHeight, 10u);
    EXPECT_EQ(reader.info.bColourType, 3);
    EXPECT_EQ(reader.info.bBitDepth, 4);
    EXPECT_FALSE(reader.info.bInterlaced);
    EXPECT_EQ(reader.info.abPalette, layout.abPalette);
    EXPECT_EQ(reader.info.abTransparency, layout.abTransparency);
    EXPECT_TRUE(reader.info.bHasPhys);
    EXPECT_EQ(reader.info.dwPhysX, 11811u);
    EXPECT_EQ(reader.info.dwPhysY, 7874u);
    EXPECT_EQ(reader.info.bPhysUnit, 1);
    EXPECT_EQ(ReadPngWithCodec(path), raster);
}

TEST_F(PngReadTest, DamagedFilesAreRefusedWithTheirReason)
{
    RASTER raster = MakeRaster(40, 30, 8, 3, PICTURE_SCAN);
    PNG_LAYOUT layout;
    layout.bColourType = 2;
    std::string path = Path("good.png");
    WritePng(path, raster, layout);
    const std::string good = ReadBytes(path);
    const std::vector<CHUNK> chunks = SplitChunks(good);
    const size_t iData = Find(chunks, "IDAT");
    // The lines below index chunks[iData], which Find would put past the end if there were no IDAT
    // chunk.
    ASSERT_LT(iData, chunks.size());

    // The same rows in two IDAT chunks, and one row short.
    std::vector<CHUNK> split = chunks;
    // Refers into chunks, not into split, so the insert below cannot leave it dangling. The cut
    // falls in the middle of one zlib stream, which the reader must carry on from one chunk into
    // the next.
    const std::string &data = chunks[iData].data;
    split[iData].data = data.substr(0, data.size() / 2);
    split.insert(split.begin() + static_cast<std::ptrdiff_t>(iData) + 1, CHUNK{"IDAT", data.substr(data.size() / 2)});
    std::string rows = Bytes(raster), filtered;
    // A zero byte, filter type None, goes before each row: 29 rows of 1 + 120 bytes make 3509
    // bytes, where the header promises 30 rows.
    for (uint32_t y = 0; y < 29; y++)
        filtered += std::string(1, '\0') + rows.substr(y * raster.cbRow, raster.cbRow);
    // compressBound gives the largest size the result can have; compress then sets the variable to
    // the real one, to which the buffer is cut.
    uLongf cbShort = compressBound(static_cast<uLong>(filtered.size()));
    std::string shortData(cbShort, '\0');
    compress(reinterpret_cast<Bytef *>(&shortData[0]), &cbShort, reinterpret_cast<const Bytef *>(filtered.data()),
             static_cast<uLong>(filtered.size()));
    shortData.resize(cbShort);
    // Rows 1 to 29 are sound and the 30th has filter type 7, while PNG defines 0 to 4. The error
    // must therefore come late and name row 30.
    std::string badFilter = filtered + std::string(1, '\x07') + rows.substr(29 * raster.cbRow);
    uLongf cbBad = compressBound(static_cast<uLong>(badFilter.size()));
    std::string badFilterData(cbBad, '\0');
    compress(reinterpret_cast<Bytef *>(&badFilterData[0]), &cbBad, reinterpret_cast<const Bytef *>(badFilter.data()),
             static_cast<uLong>(badFilter.size()));
    badFilterData.resize(cbBad);

    // Works on a copy, so the cases do not disturb one another. JoinChunks gives the new data a
    // right length and CRC, which lets the reader get past those checks to the Deflate data and
    // the filters.
    auto with_data = [&](const std::string &idat) {
        std::vector<CHUNK> changed = chunks;
        changed[iData].data = idat;
        return JoinChunks(changed);
    };
    auto with_chunk_before_data = [&](const CHUNK &chunk) {
        std::vector<CHUNK> changed = chunks;
        changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(iData), chunk);
        return JoinChunks(changed);
    };
    // IHDR holds the width in bytes 0 to 3, the height in 4 to 7, the depth in byte 8 and the
    // colour type in byte 9.
    std::string header = chunks[0].data;
    header[9] = 3; // a palette image, with no PLTE
    std::vector<CHUNK> noPalette = chunks;
    noPalette[0].data = header;
    std::string depth = chunks[0].data;
    depth[8] = 4; // RGB of 4 bits
    std::vector<CHUNK> badDepth = chunks;
    badDepth[0].data = depth;

    struct CASE {
        const char *pszName;
        std::string file;
        const char *pszReason;
    };
    // The IEND chunk is 12 bytes, so cutting 100 reaches into the image data. The split file is 12
    // bytes longer than the good one, so cutting it at good.size() - 10 drops 22 bytes: IEND, then
    // the CRC and 6 data bytes of the second IDAT. ZZZZ is critical by its capital first letter.
    // In the damaged stream the byte 07 follows the zlib header: its low three bits are a last
    // block of type 3, which Deflate reserves.
    const CASE cases[] = {
        {"ok_in_two_chunks", JoinChunks(split), ""},
        {"not_png", "GIF89a" + good.substr(6), "not a PNG file"},
        {"header_crc", JoinChunks(chunks, 0), "the PNG file is damaged: the CRC of its IHDR chunk is wrong"},
        {"data_crc", JoinChunks(chunks, iData), "the PNG file is damaged: the CRC of an IDAT chunk is wrong"},
        {"second_data_crc", JoinChunks(split, iData + 1), "the PNG file is damaged: the CRC of an IDAT chunk is wrong"},
        {"cut_in_data", good.substr(0, good.size() - 100),
         "the PNG file is damaged: its IDAT chunk runs past the end of the file"},
        {"cut_in_second_chunk", JoinChunks(split).substr(0, good.size() - 10),
         "the PNG file is damaged: its IDAT chunk runs past the end of the file"},
        {"unknown_critical_chunk", with_chunk_before_data(CHUNK{"ZZZZ", "x"}),
         "holds a chunk 'ZZZZ' that is not understood"},
        {"type_not_letters", with_chunk_before_data(CHUNK{"a1b2", "x"}),
         "the PNG file is damaged: a chunk's type is not four letters"},
        {"no_palette", JoinChunks(noPalette), "the PNG file is damaged: its palette image has no PLTE chunk"},
        {"rgb_of_4_bits", JoinChunks(badDepth), "the PNG file is damaged: colour type 2 cannot have 4-bit samples"},
        {"no_image_data", JoinChunks({chunks[0], CHUNK{"IEND", ""}}), "the PNG file is damaged: it has no image data"},
        {"one_row_short", with_data(shortData), "the image data ends inside row 30"},
        {"unknown_filter", with_data(badFilterData),
         "the PNG file is damaged: row 30 has filter type 7, which PNG does not have"},
        {"damaged_stream", with_data(std::string("\x78\x9C\x07\x00", 4)),
         "the Deflate data is damaged: invalid block type, in row 1"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.pszName);
        std::string damaged = Path(std::string(c.pszName) + ".png");
        WriteBytes(damaged, c.file);
        EXPECT_EQ(PngCodecFailure(damaged), c.pszReason);
    }
}

TEST_F(PngReadTest, AnInterlacedImageReadsItsPassesFromTheStreamAgain)
{
    // Every row of a large interlaced image is the one libpng reads, though
    // no pass is held whole: the reader's buffers do not grow with the
    // image's height.
    RASTER raster = MakeRaster(301, 1203, 8, 3, PICTURE_SCAN);
    PNG_LAYOUT layout;
    layout.bColourType = 2;
    layout.bInterlaced = true;
    std::string path = Path("interlaced.png");
    WritePng(path, raster, layout);
    BYTE_SOURCE source;
    std::string problem;
    ASSERT_EQ(OpenFileSource(path.c_str(), &source, &problem), 1);
    PNG_READER reader;
    ASSERT_EQ(OpenPngImage(&reader, &source), 1) << reader.reason;
    ASSERT_EQ(reader.passes.size(), 7u);
    std::vector<uint8_t> abRow(reader.info.cbRow);
    // Rows come in the image's order, not in pass order: row 0 is put together from passes 1, 2, 4
    // and 6, row 1 from pass 7 alone.
    for (uint32_t y = 0; y < raster.dwHeight; y++) {
        ASSERT_EQ(ReadPngRow(&reader, abRow.data()), 1) << reader.reason;
        ASSERT_TRUE(std::equal(abRow.begin(), abRow.end(), raster.Row(y))) << "row " << y;
    }
    // Capacities, not sizes, so that memory kept from an earlier and larger use counts as well.
    size_t cbHeld = reader.abScratch.capacity();
    for (const PNG_PASS &pass : reader.passes)
        cbHeld += pass.abAbove.capacity() + pass.abRow.capacity() + pass.abInput.capacity();
    // With rows of 903 bytes the limit is 7224 + 229376 + 16384 = 252984 bytes. The image has
    // 1086309, and the seventh pass alone, 601 rows, would take 542703, so holding even that one
    // whole fails here.
    EXPECT_LT(cbHeld, 8 * raster.cbRow + 7 * 32768 + 16384);
    // Reading past the last row is refused with a reason, not answered with a stale row.
    EXPECT_EQ(ReadPngRow(&reader, abRow.data()), 0);
    EXPECT_EQ(reader.reason, "the image has no more rows");
}

} // namespace
