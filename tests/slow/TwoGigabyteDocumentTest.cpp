// TwoGigabyteDocumentTest.cpp - a document that grows to the last byte its
// cross-reference table can name.  It writes 2 GiB of real data, so it is
// labelled slow and can be run alone: ctest -L slow.
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "DocumentChecks.h"
#include "TestSupport.h"

namespace {

const IMGFILE_INFO JPEG = ImageInfo(IMGFILE_TYPE_JPEG, 64, 48, 72, 72);

uint64_t GetFileSize(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// cb bytes of the file from qwOffset, without reading the rest.
std::string ReadRange(const std::string &path, uint64_t qwOffset, size_t cb)
{
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(qwOffset));
    std::string bytes(cb, '\0');
    in.read(&bytes[0], static_cast<std::streamsize>(cb));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

uint64_t GetStartXref(const std::string &tail)
{
    return std::stoull(tail.substr(tail.rfind("startxref\r\n") + 11));
}

class TwoGigabyteDocumentTest : public TempDirTest {};

// Page 1 is a JPEG of nearly 2 GiB (a real JPEG, then a sparse run of
// zeros after its end marker), sized so that a second page of the real
// JPEG leaves the cross-reference table beginning at byte 2^31 - 1 exactly,
// the last offset it can print.  One byte more and the page would cross: it
// is refused before anything is written, and the document stays valid; so
// is the second page turned, whose content stream is longer.
TEST_F(TwoGigabyteDocumentTest, PageThatWouldCrossIsRefusedAndTheDocumentStaysValid)
{
    const std::string jpeg = ReadBytes(DataPath("rgb.jpg"));
    const std::string small = Path("small.jpg"), larger = Path("larger.jpg");
    WriteBytes(small, jpeg);
    WriteBytes(larger, jpeg + '\0');

    // Everything but page 1's data, measured on a small document of the
    // same two pages; page 1's /Length then has 10 digits.
    const std::string probe = Path("probe.pdf");
    ASSERT_EQ(OrvImgPdfOpen(probe.c_str()), 1);
    ASSERT_EQ(OrvImgPdfFileWrite(small.c_str(), &JPEG), 1);
    ASSERT_EQ(OrvImgPdfFileWrite(small.c_str(), &JPEG), 1);
    ASSERT_EQ(OrvImgPdfClose(), 1);
    const uint64_t cbOthers = GetStartXref(ReadBytes(probe)) - jpeg.size() +
                              (10 - std::to_string(jpeg.size()).size());
    const uint64_t cbBig = 0x7FFFFFFFu - cbOthers;
    ASSERT_EQ(std::to_string(cbBig).size(), 10u);

    const std::string big = Path("big.jpg");
    WriteBytes(big, jpeg);
    ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(cbBig)), 0);

    const std::string pdf = Path("out.pdf");
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    ASSERT_EQ(OrvImgPdfFileWrite(big.c_str(), &JPEG), 1);
    ASSERT_EQ(unlink(big.c_str()), 0);
    const uint64_t cbPage1 = GetFileSize(pdf);
    EXPECT_EQ(OrvImgPdfFileWrite(larger.c_str(), &JPEG), 0);
    EXPECT_EQ(GetFileSize(pdf), cbPage1);
    // Turned or mirrored, the same page has a longer matrix ("-64.00 0 0
    // -48.00 64.00 48.00 cm" for 3) and would cross; only 7's, "0 64.00
    // 48.00 0 0 0 cm", is as long as the page's as stored.
    for (uint32_t dwOrientation : {2, 3, 4, 5, 6, 8}) {
        IMGFILE_INFO turned = JPEG;
        turned.dwFileType |= IMGFILE_ORIENTATION(dwOrientation);
        EXPECT_EQ(OrvImgPdfFileWrite(small.c_str(), &turned), 0) << dwOrientation;
    }
    EXPECT_EQ(GetFileSize(pdf), cbPage1);
    EXPECT_EQ(OrvImgPdfFileWrite(small.c_str(), &JPEG), 1);
    const uint64_t cbPage2 = GetFileSize(pdf);
    EXPECT_EQ(OrvImgPdfFileWrite(small.c_str(), &JPEG), 0);
    EXPECT_EQ(GetFileSize(pdf), cbPage2);
    ASSERT_EQ(OrvImgPdfClose(), 1);

    // The table begins at 2^31 - 1 and names page 2's objects, which lie
    // where it says.
    const uint64_t cbFile = GetFileSize(pdf);
    const std::string tail = ReadRange(pdf, cbFile - 1000, 1000);
    EXPECT_EQ(GetStartXref(tail), 0x7FFFFFFFu);
    EXPECT_EQ(ReadRange(pdf, 0x7FFFFFFF, 11), "xref\r\n0 9\r\n");
    EXPECT_EQ(ReadRange(pdf, cbPage1, 9), "6 0 obj\r\n");
    EXPECT_NE(tail.find(std::to_string(cbPage1) + " 00000 n\r\n"), std::string::npos);
    // qpdf's --check would read all 2 GiB through; its page count parses the
    // table, the trailer, the page tree and the pages without a warning.
    std::string output;
    EXPECT_EQ(RunCommand("qpdf --show-npages '" + pdf + "' 2>&1", &output), 0);
    EXPECT_EQ(output, "2\n");
    EXPECT_TRUE(RendersPages(pdf, 2));
}

} // namespace
