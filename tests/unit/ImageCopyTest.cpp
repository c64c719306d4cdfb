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

// Bytes a reader already holds serve a range that starts within them: all
// of it when they hold it, else their first whole 4,096-byte chunks, the
// rest coming from the file.  The held copy here is marked (every byte
// inverted), so that the output tells which of the two each byte came
// from.  A held buffer of a copy block's size takes the blocks after it.
TEST_F(ImageCopyTest, HeldBytesServeTheRangesTheyHold)
{
    const std::string image = Pattern(700000);
    std::string imagePath = Path("image.bin");
    WriteBytes(imagePath, image);
    struct Case {
        uint32_t dwHeldPos, cbHeld, cbCapacity;
        uint32_t dwOffset, dwLength;
        int bMsbFirst;
        uint32_t cbFromHeld; // the range's first bytes that come from the held copy
    };
    const Case cases[] = {
        {1000, 10000, 10000, 1000, 10000, 1, 10000}, // exactly the held bytes
        {1000, 10000, 10000, 1500, 100, 1, 100},
        {1000, 10000, 10000, 10999, 1, 1, 1},        // the last held byte
        {1000, 10000, 10000, 11000, 0, 1, 0},        // nothing, at the end of the held bytes
        {1000, 10000, 10000, 1500, 100, 0, 100},     // reversed where they are held
        {1000, 10000, 10000, 999, 2, 1, 0},          // starts before them
        {1000, 10000, 10000, 10999, 2, 1, 0},        // ends after them, less than a chunk held
        {1000, 10000, 10000, 12000, 100, 1, 0},
        {1000, 10000, 10000, 12000, 100, 0, 0},
        {1000, 10000, 10000, 1000, 20000, 1, 8192},  // two whole chunks held, the rest read
        {1000, 10000, 10000, 1000, 20000, 0, 8192},
        {0, COPY_BLOCK_SIZE, COPY_BLOCK_SIZE, 0, 700000, 1, COPY_BLOCK_SIZE}, // then read into that buffer
        {0, COPY_BLOCK_SIZE, COPY_BLOCK_SIZE, 0, 700000, 0, COPY_BLOCK_SIZE},
    };
    int iCase = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.dwOffset) + "+" + std::to_string(c.dwLength) + " msb " +
                     std::to_string(c.bMsbFirst) + " held " + std::to_string(c.cbHeld));
        std::string held = image.substr(c.dwHeldPos, c.cbHeld);
        for (char &ch : held)
            ch = static_cast<char>(~ch);
        held.resize(c.cbCapacity);
        IMAGE_BYTES bytes = {reinterpret_cast<uint8_t *>(&held[0]), c.dwHeldPos, c.cbHeld, c.cbCapacity};

        // Held bytes are reversed in place: what is expected of them is
        // taken before the copy.
        std::string expected = image.substr(c.dwOffset, c.dwLength);
        for (uint32_t i = 0; i < c.cbFromHeld; i++)
            expected[i] = held[c.dwOffset - c.dwHeldPos + i];
        if (c.bMsbFirst == 0)
            for (char &ch : expected)
                ch = static_cast<char>(ReverseByHand(static_cast<uint8_t>(ch)));

        std::string outPath = Path("held" + std::to_string(iCase++));
        ScopedFile out(FileCreateNew(outPath.c_str()));
        ScopedFile in(FileOpenRead(imagePath.c_str()));
        ASSERT_TRUE(out.IsValid() && in.IsValid());
        EXPECT_EQ(CopyImageData(out.Get(), in.Get(), c.dwOffset, c.dwLength, c.bMsbFirst, &bytes), 1);
        EXPECT_TRUE(ReadBytes(outPath) == expected);
    }
}

// A positioned read takes its bytes from the offset given, whatever the
// reads before it, and at the end of the file succeeds with what is left.
TEST_F(ImageCopyTest, PositionedReadsTakeTheBytesAtTheirOffset)
{
    const std::string image = Pattern(70000);
    std::string imagePath = Path("image.bin");
    WriteBytes(imagePath, image);
    ScopedFile in(FileOpenRead(imagePath.c_str()));
    ASSERT_TRUE(in.IsValid());
    struct Case {
        uint64_t qwOffset;
        uint32_t cbToRead, cbExpected;
    };
    const Case cases[] = {
        {60000, 100, 100}, {0, 70000, 70000}, {69990, 100, 10}, {70000, 1, 0},
        {0, 0, 0},         {1ull << 40, 10, 0}, {5, 70001, 69995},
    };
    for (const Case &c : cases) {
        std::string buffer(c.cbToRead, '\0');
        uint32_t cbRead = 12345;
        EXPECT_EQ(FileReadAt(in.Get(), c.qwOffset, &buffer[0], c.cbToRead, &cbRead), 1) << c.qwOffset;
        ASSERT_EQ(cbRead, c.cbExpected) << c.qwOffset;
        EXPECT_TRUE(buffer.substr(0, cbRead) == image.substr(c.qwOffset < image.size() ? c.qwOffset : 0, cbRead))
            << c.qwOffset;
    }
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
