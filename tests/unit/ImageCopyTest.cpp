// ImageCopyTest.cpp - the image data copy between real files, and the bit
// reversal.
#include <string>

#include "TestSupport.h"
#include "pdf/ImageCopy.h"

namespace {

std::string Pattern(size_t cb)
{
    std::string bytes(cb, '\0');
    for (size_t i = 0; i < cb; i++)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

uint8_t ReverseByHand(uint8_t b)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; i++)
        if (b & (1 << i))
            r = static_cast<uint8_t>(r | (0x80 >> i));
    return r;
}

class ImageCopyTest : public TempDirTest {};

// A range that runs past the end of the image copies the whole 4,096-byte
// chunks of the range before the end and nothing of the partial one.
TEST_F(ImageCopyTest, CopiesTheRangeOrItsWholeChunks)
{
    // Copy blocks are 256 KiB: ranges end inside the first block, at its
    // end, inside the second, and run past the end of the file in either.
    const size_t cbFile = 300000;
    const std::string image = Pattern(cbFile);
    std::string imagePath = Path("image.bin");
    WriteBytes(imagePath, image);
    struct Case {
        uint32_t dwOffset, dwLength;
        int nResult;
        size_t cbWritten;
    };
    const Case cases[] = {
        {0, 0, 1, 0},
        {0, 1, 1, 1},
        {0, 4096, 1, 4096},
        {0, 4097, 1, 4097},
        {0, 65537, 1, 65537},
        {0, 262144, 1, 262144},
        {0, 262145, 1, 262145},
        {0, 300000, 1, 300000},        // ends exactly at the end of the file
        {0, 300001, 0, 73 * 4096},     // one byte past it
        {100, 299900, 1, 299900},
        {100, 299901, 0, 73 * 4096},
        {240000, 70000, 0, 14 * 4096}, // past the end in the first block
        {5000, 80 * 4096, 0, 72 * 4096},
        {299000, 4096, 0, 0},          // the first chunk is already short
        {300005, 10, 0, 0},            // starts beyond the end
        {300005, 0, 1, 0},
        {0x7FFFFFFF, 0, 1, 0},
        {0x80000000u, 0, 0, 0},        // beyond the reach of the seek
        {0x80000000u, 1, 0, 0},
    };
    int iCase = 0;
    for (const Case &c : cases) {
        std::string outPath = Path("out" + std::to_string(iCase++));
        ScopedFile out(FileCreateNew(outPath.c_str()));
        ScopedFile in(FileOpenRead(imagePath.c_str()));
        ASSERT_TRUE(out.IsValid() && in.IsValid());
        EXPECT_EQ(CopyImageData(out.Get(), in.Get(), c.dwOffset, c.dwLength, 1), c.nResult)
            << c.dwOffset << "+" << c.dwLength;
        std::string written = ReadBytes(outPath);
        EXPECT_EQ(written.size(), c.cbWritten) << c.dwOffset << "+" << c.dwLength;
        if (c.cbWritten > 0) {
            EXPECT_EQ(written, image.substr(c.dwOffset, c.cbWritten));
        }
    }
}

TEST_F(ImageCopyTest, ReversesBitsOnlyWhenAsked)
{
    const std::string image = Pattern(9000);
    std::string imagePath = Path("image.bin");
    WriteBytes(imagePath, image);
    std::string reversed = image;
    for (char &c : reversed)
        c = static_cast<char>(ReverseByHand(static_cast<uint8_t>(c)));

    for (int bMsbFirst : {0, 1, 2}) {
        std::string outPath = Path("out" + std::to_string(bMsbFirst));
        ScopedFile out(FileCreateNew(outPath.c_str()));
        ScopedFile in(FileOpenRead(imagePath.c_str()));
        ASSERT_EQ(CopyImageData(out.Get(), in.Get(), 10, 8990, bMsbFirst), 1);
        EXPECT_EQ(ReadBytes(outPath), (bMsbFirst == 0 ? reversed : image).substr(10)) << bMsbFirst;
    }
    EXPECT_EQ(ReadBytes(imagePath), image);
}

TEST(BitReversalTest, EveryByteIsMirrored)
{
    uint8_t abAll[256];
    for (int b = 0; b < 256; b++)
        abAll[b] = static_cast<uint8_t>(b);
    ReverseBitOrder(abAll, 256);
    for (int b = 0; b < 256; b++)
        EXPECT_EQ(abAll[b], ReverseByHand(static_cast<uint8_t>(b))) << b;
    ReverseBitOrder(abAll, 256);
    for (int b = 0; b < 256; b++)
        EXPECT_EQ(abAll[b], b);
    ReverseBitOrder(abAll, 0);
    EXPECT_EQ(abAll[1], 1);
}

} // namespace
