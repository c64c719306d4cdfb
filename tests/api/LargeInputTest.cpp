// LargeInputTest.cpp - fax strips at and beyond byte 2^31 of their file,
// in sparse files that really hold them, so that only the library's limits
// can refuse them.
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "TestSupport.h"
#include "TiffBuilder.h"

namespace {

class LargeInputTest : public TempDirTest {
protected:
    // A fax whose directory comes first, with its strip at dwOffset for
    // cbStrip bytes, in a sparse file that ends where the strip ends.  The
    // strip's first byte is bFirst.
    std::string WriteFax(const std::string &name, uint32_t dwOffset, uint32_t cbStrip, char bFirst)
    {
        TiffFile file;
        file.bSetIfdOffset = true;
        file.dwIfdOffset = 8;
        file.entries = RequiredEntries(cbStrip, 2);
        SetEntry(&file.entries, {273, TIFF_TYPE_LONG, 1, dwOffset});
        std::string path = Path(name);
        WriteBytes(path, file.Build());
        EXPECT_LE(file.Build().size(), dwOffset);
        EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(dwOffset) + cbStrip), 0);
        int fd = open(path.c_str(), O_WRONLY);
        EXPECT_EQ(pwrite(fd, &bFirst, 1, static_cast<off_t>(dwOffset)), 1);
        close(fd);
        return path;
    }
};

TEST_F(LargeInputTest, StripBeyondTwoGigabytesIsRefusedBeforeAnythingIsWritten)
{
    const IMGFILE_INFO info = ImageInfo(IMGFILE_TYPE_TIFF, 8, 2, 200, 200);
    struct Case {
        const char *pszWhy;
        uint32_t dwOffset, cbStrip;
        int nResult;
    };
    const Case cases[] = {
        // The seek reaches 2^31 - 1 and no further.
        {"strip at 2^31", 0x80000000u, 1, 0},
        {"strip at 2^31 - 1", 0x7FFFFFFFu, 1, 1},
        // /Length prints a signed number; and a strip of 2^31 - 1 bytes
        // leaves no room for the rest of the document below 2^31.
        {"strip of 2^31 bytes", 1000, 0x80000000u, 0},
        {"strip of 2^31 - 1 bytes", 1000, 0x7FFFFFFFu, 0},
    };
    std::string pdf = Path("out.pdf");
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    for (const Case &c : cases) {
        std::string fax = WriteFax("fax.tif", c.dwOffset, c.cbStrip, '\x01');
        std::string before = ReadBytes(pdf);
        EXPECT_EQ(OrvImgPdfFileWrite(fax.c_str(), &info), c.nResult) << c.pszWhy;
        std::string after = ReadBytes(pdf);
        if (c.nResult == 0) {
            EXPECT_EQ(after, before) << c.pszWhy;
        } else {
            // FillOrder 2: the byte at 2^31 - 1 arrives bit-reversed.
            EXPECT_NE(after.find("/Length 1\r\n"), std::string::npos);
            EXPECT_NE(after.find("stream\r\n\x80\r\nendstream"), std::string::npos);
        }
        ASSERT_EQ(unlink(fax.c_str()), 0);
    }
    ASSERT_EQ(OrvImgPdfClose(), 1);
    EXPECT_NE(ReadBytes(pdf).find("/Count 1\r\n"), std::string::npos);
    EXPECT_TRUE(QpdfCheckClean(pdf));
}

} // namespace
