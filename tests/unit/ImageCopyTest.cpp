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

// Bytes a reader already holds serve a range that lies wholly within them;
// any other range comes from the file.  The held copy here is marked (every
// byte inverted), so that the output tells which of the two it came from.
TEST_F(ImageCopyTest, HeldBytesServeTheRangesTheyHold)
{
    const std::string image = Pattern(9000);
    std::string imagePath = Path("image.bin");
    WriteBytes(imagePath, image);
    const uint32_t dwHeldPos = 1000, cbHeld = 4000;
    struct Case {
        uint32_t dwOffset, dwLength;
        int bMsbFirst;
        bool bFromHeld;
    };
    const Case cases[] = {
        {1000, 4000, 1, true},  // exactly the held bytes
        {1500, 100, 1, true},
        {4999, 1, 1, true},     // the last held byte
        {5000, 0, 1, true},     // nothing, at the end of the held bytes
        {1500, 100, 0, true},   // reversed where they are held
        {999, 2, 1, false},     // starts before them
        {4999, 2, 1, false},    // ends after them
        {6000, 100, 1, false},
        {6000, 100, 0, false},
    };
    int iCase = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.dwOffset) + "+" + std::to_string(c.dwLength) + " msb " +
                     std::to_string(c.bMsbFirst));
        std::string held = image.substr(dwHeldPos, cbHeld);
        for (char &ch : held)
            ch = static_cast<char>(~ch);
        IMAGE_BYTES bytes = {reinterpret_cast<uint8_t *>(&held[0]), dwHeldPos, cbHeld};

        std::string outPath = Path("held" + std::to_string(iCase++));
        ScopedFile out(FileCreateNew(outPath.c_str()));
        ScopedFile in(FileOpenRead(imagePath.c_str()));
        ASSERT_TRUE(out.IsValid() && in.IsValid());
        EXPECT_EQ(CopyImageData(out.Get(), in.Get(), c.dwOffset, c.dwLength, c.bMsbFirst, &bytes), 1);

        std::string expected = c.bFromHeld ? std::string(held.data() + (c.dwOffset - dwHeldPos), c.dwLength)
                                           : image.substr(c.dwOffset, c.dwLength);
        if (c.bMsbFirst == 0 && !c.bFromHeld)
            for (char &ch : expected)
                ch = static_cast<char>(ReverseByHand(static_cast<uint8_t>(ch)));
        // Held bytes are reversed in place, so what was written is what the
        // held buffer now holds.
        EXPECT_EQ(ReadBytes(outPath), expected);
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
