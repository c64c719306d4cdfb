// FaxEdgesTest.cpp - what the first and last bytes of fax data tell: an EOL
// at the start (with its tag bit 1 in 2-D data), an EOL that may end it, and
// the EOLs that end it (RTC, EOFB), in both bit orders.
#include <string>

#include "FaxSamples.h"
#include "TestSupport.h"
#include "tiff/FaxEdges.h"

namespace {

// Eleven zeros and a 1 make an EOL, so the case with ten zeros falls one bit short of it.
const std::string EOL = "000000000001", ROW = "10011"; // a white run of 8

struct EdgeCase {
    const char *pszWhy;
    std::string bits;
    bool bTagged;
    bool bStarts;   // StartsWithFaxEol
    // This is the weaker test: trailing zeros alone make it true, since an EOL may have begun in
    // them, while cEnding stays 0.
    bool bMayEnd;   // EndsWithFaxEol
    // Complete EOLs that close the data: 6 for an RTC, 2 for an EOFB, with fill bits between or
    // after them not breaking the count.
    uint32_t cEnding; // CountFaxEndingEols
};

std::string Times(const std::string &text, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += text;
    return out;
}

// In the 2-D cases an EOL counts only with the tag 1 after it. In six untagged EOLs the bit after
// each of the first five is the 0 that opens the next, so the count is 0 although an EOL may end
// there.
const EdgeCase EDGE_CASES[] = {
    {"a row", EOL + ROW, false, true, false, 0},
    {"fill bits before the EOL", "0000000" + EOL + ROW, false, true, false, 0},
    {"ten zeros are no EOL", "00000000001" + ROW, false, false, false, 0},
    {"no EOL at the start", ROW + EOL + ROW, false, false, false, 0},
    {"an EOL after the row", EOL + ROW + EOL, false, true, true, 1},
    {"an EOL and fill bits", EOL + ROW + EOL + "0000", false, true, true, 1},
    {"an RTC", EOL + ROW + Times(EOL, 6), false, true, true, 6},
    {"an RTC with fill bits in it", EOL + ROW + Times("0000" + EOL, 6), false, true, true, 6},
    {"an EOFB", "1" + Times(EOL, 2), false, false, true, 2},
    {"nothing but zeros", "0000000000000000", false, false, true, 0},
    {"a 1 first: nothing before it is known", "1000000000000000", false, false, true, 0},
    {"2-D, a one-dimensional row first", EOL + "1" + ROW, true, true, false, 0},
    {"2-D, a two-dimensional row first", EOL + "0" + "1", true, false, false, 0},
    {"2-D, an EOL with the tag 1 at the end", EOL + "1" + ROW + EOL + "1", true, true, true, 1},
    {"2-D, an EOL with the tag 0 at the end", EOL + "1" + ROW + EOL + "0", true, true, true, 0},
    {"2-D, a row ending 11 is no EOL", EOL + "1" + ROW + "0011", true, true, false, 0},
    {"2-D, an RTC", EOL + "1" + ROW + Times(EOL + "1", 6), true, true, true, 6},
    {"2-D, one-dimensional EOLs are no RTC", EOL + "1" + ROW + Times(EOL, 6), true, true, true, 0},
    {"an EOL whose zeros run past the bytes held", "00001" + EOL, false, false, true, 1},
};

TEST(FaxEdgesTest, EolsAtEitherEnd)
{
    for (const EdgeCase &c : EDGE_CASES) {
        SCOPED_TRACE(c.pszWhy);
        // The second string holds the same bits with each byte mirrored, so both orders must give
        // the same three answers.
        std::string msb = BitsToBytes(c.bits), lsb = ReverseBits(msb);
        for (bool bMsbFirst : {true, false}) {
            const std::string &bytes = bMsbFirst ? msb : lsb;
            const auto *pb = reinterpret_cast<const uint8_t *>(bytes.data());
            // The streamed flag tells which bit order failed, as SCOPED_TRACE names only the case.
            EXPECT_EQ(StartsWithFaxEol(pb, bytes.size(), bMsbFirst, c.bTagged), c.bStarts) << bMsbFirst;
            EXPECT_EQ(EndsWithFaxEol(pb, bytes.size(), bMsbFirst, c.bTagged), c.bMayEnd) << bMsbFirst;
            EXPECT_EQ(CountFaxEndingEols(pb, bytes.size(), bMsbFirst, c.bTagged), c.cEnding) << bMsbFirst;
        }
    }
}

} // namespace
