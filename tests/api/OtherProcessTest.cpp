// OtherProcessTest.cpp - another process writing to the open output
// without taking its lock.
#include <string>

#include "TestSupport.h"

namespace {

const IMGFILE_INFO JPEG = ImageInfo(IMGFILE_TYPE_JPEG, 64, 48, 72, 72);

class OtherProcessTest : public TempDirTest {};

// flock is advisory: a process that ignores it can append to the open
// output or cut it.  The offsets the library has counted would then point
// at the wrong bytes, so the next page call, or the close, fails with 0
// and writes nothing.
TEST_F(OtherProcessTest, AnotherWriterFailsTheNextCall)
{
    struct Case {
        const char *pszWhat;
        const char *pszCommand; // run on the output by the shell
        bool bBeforeClose;      // between the pages and the close, not between two pages
    };
    const Case cases[] = {
        {"appends a byte before a page", "printf X >>", false},
        {"cuts a byte before a page", "truncate -s -1", false},
        {"appends before the close", "printf X >>", true},
        {"cuts before the close", "truncate -s -1", true},
    };
    const std::string image = DataPath("rgb.jpg");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::string pdf = Path(std::string(c.pszWhat) + ".pdf");
        ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
        ASSERT_EQ(OrvImgPdfFileWrite(image.c_str(), &JPEG), 1);
        if (c.bBeforeClose) {
            ASSERT_EQ(OrvImgPdfFileWrite(image.c_str(), &JPEG), 1);
        }

        ASSERT_EQ(RunCommand(std::string(c.pszCommand) + " '" + pdf + "'"), 0);
        std::string written = ReadBytes(pdf);
        if (!c.bBeforeClose) {
            EXPECT_EQ(OrvImgPdfFileWrite(image.c_str(), &JPEG), 0);
            EXPECT_EQ(ReadBytes(pdf), written);
        }
        EXPECT_EQ(OrvImgPdfClose(), 0);
        EXPECT_EQ(ReadBytes(pdf), written);
    }
}

} // namespace
