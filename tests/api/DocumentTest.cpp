// DocumentTest.cpp - documents through the three exported calls: the
// file's bytes, object numbering, the call sequence and its failures.
#include <chrono>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "DocumentCases.h"

namespace {

class DocumentTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_jpeg = Path("page.jpg");
        WriteBytes(m_jpeg, HundredBytes());
    }

    // Makes a document of nPages copies of the 100-byte JPEG.
    std::string MakeDocument(int nPages, const std::string &name = "out.pdf")
    {
        std::string pdf = Path(name);
        EXPECT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
        for (int i = 0; i < nPages; i++)
            EXPECT_EQ(OrvImgPdfFileWrite(m_jpeg.c_str(), &LETTER_JPEG), 1);
        EXPECT_EQ(OrvImgPdfClose(), 1);
        return pdf;
    }

    std::string m_jpeg;
};

// The call sequences that the Windows host runs as well.
class DocumentCaseTest : public TempDirTest, public ::testing::WithParamInterface<size_t> {
protected:
    static std::string s_dir;
};

std::string DocumentCaseTest::s_dir;

TEST_P(DocumentCaseTest, GivesItsResultsAndBytes)
{
    const DOC_CASE &c = DocumentCases()[GetParam()];
    s_dir = m_dir;
    DOC_HOST host = {
        [](const std::string &path) { return OrvImgPdfOpen(path.c_str()); },
        [](const std::string &path, const IMGFILE_INFO &info) { return OrvImgPdfFileWrite(path.c_str(), &info); },
        [] { return OrvImgPdfClose(); },
        [](const std::string &path) { return PathExists(path); },
        [](const std::string &path) { return PathExists(path) ? static_cast<long long>(ReadBytes(path).size()) : -1LL; },
        [](const std::string &path) { return ReadBytes(path); },
        [](const std::string &path, const std::string &bytes) { WriteBytes(path, bytes); },
    };
    for (const std::string &failure :
         RunDocumentCase(c, host, [](const std::string &name) { return s_dir + "/" + name; }))
        ADD_FAILURE() << failure;
    if (c.bComplete) {
        EXPECT_TRUE(QpdfCheckStructure(Path(c.pszDocument)));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DocumentCaseTest, ::testing::Range<size_t>(0, DocumentCases().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return std::string(DocumentCases()[info.param].pszName);
                         });

TEST_F(DocumentTest, NumbersPastPageNineAndThirtyThree)
{
    std::string pdf = MakeDocument(33);
    std::string bytes = ReadBytes(pdf);
    // Page 10: objects 30, 31 and 32, image /Im10; its content stream is
    // one byte longer than page 9's.
    EXPECT_NE(bytes.find("30 0 obj\r\n<<\r\n  /Type /XObject"), std::string::npos);
    EXPECT_NE(bytes.find("31 0 obj\r\n\t<</Length 44>>"), std::string::npos);
    EXPECT_NE(bytes.find("28 0 obj\r\n\t<</Length 43>>"), std::string::npos);
    EXPECT_NE(bytes.find("32 0 obj\r\n\t<<\r\n\t/Type /Page\r\n\t/Parent 2 0 R\r\n\t/Resources\r\n"
                         "\t\t<<\r\n\t\t/XObject <</Im10 30 0 R>>"),
              std::string::npos);
    EXPECT_NE(bytes.find("\t\t101 0 R\r\n\t]\r\n\t/Count 33\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("xref\r\n0 102\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("/Size 102\r\n"), std::string::npos);
    EXPECT_EQ(CountOf(bytes, " 00000 n\r\n"), 101u);
    EXPECT_TRUE(QpdfCheckStructure(pdf));
}

TEST_F(DocumentTest, PageSizeFollowsEachResolution)
{
    std::string pdf = Path("out.pdf");
    IMGFILE_INFO fax = ImageInfo(IMGFILE_TYPE_JPEG, 1728, 1143, 204, 98);
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    ASSERT_EQ(OrvImgPdfFileWrite(m_jpeg.c_str(), &fax), 1);
    ASSERT_EQ(OrvImgPdfClose(), 1);
    std::string bytes = ReadBytes(pdf);
    EXPECT_NE(bytes.find("\t609.84 0 0 839.52 0 0 cm\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("/MediaBox [0 0 609.84 839.52]"), std::string::npos);
}

TEST_F(DocumentTest, OpenRefusesBadPathsAndExistingFiles)
{
    EXPECT_EQ(OrvImgPdfOpen(nullptr), 0);
    EXPECT_EQ(OrvImgPdfOpen(""), 0);
    EXPECT_EQ(OrvImgPdfOpen(Path("no/such/folder.pdf").c_str()), 0);

    // A symbolic link, even a dangling one, is left as it is (an existing
    // file is a document case).
    std::string target = Path("target.txt");
    std::string link = Path("link.pdf");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(OrvImgPdfOpen(link.c_str()), 0);
    EXPECT_FALSE(PathExists(target));

    // None of these opened a document.
    EXPECT_EQ(OrvImgPdfClose(), 0);
}

TEST_F(DocumentTest, FilesAreHeldWithoutSharing)
{
    std::string pdf = Path("out.pdf");
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);

    // The open output cannot be locked by anyone else, nor be a page's image.
    int fd = open(pdf.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_NE(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);
    EXPECT_EQ(OrvImgPdfFileWrite(pdf.c_str(), &LETTER_JPEG), 0);

    // An image the host holds locked is refused, and taken once it is free.
    fd = open(m_jpeg.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(OrvImgPdfFileWrite(m_jpeg.c_str(), &LETTER_JPEG), 0);
    close(fd);
    EXPECT_EQ(OrvImgPdfFileWrite(m_jpeg.c_str(), &LETTER_JPEG), 1);

    // A lock let go within about 100 ms is waited for: the kernel can hold
    // a just-closed file's lock a moment after close() has returned.
    fd = open(m_jpeg.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    std::thread release([fd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        close(fd);
    });
    EXPECT_EQ(OrvImgPdfFileWrite(m_jpeg.c_str(), &LETTER_JPEG), 1);
    release.join();

    ASSERT_EQ(OrvImgPdfClose(), 1);
    EXPECT_EQ(ReadBytes(pdf).size(), 1599u);
}

// Calls refused before anything is opened, recorded or written: a
// document with them between its pages is the document without them.
TEST_F(DocumentTest, RefusedPagesLeaveNoTrace)
{
    // A FIFO without a writer would block the open for ever: the alarm
    // ends the test instead.
    alarm(60);
    std::string folder = Path("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    std::string fifo = Path("fifo.jpg");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    struct Refused {
        const char *pszWhy;
        std::string path;
        IMGFILE_INFO info;
        bool bNullInfo;
    };
    const Refused refused[] = {
        {"file type 0", m_jpeg, ImageInfo(0, 1728, 2200, 200, 200), false},
        {"file type 6", m_jpeg, ImageInfo(6, 1728, 2200, 200, 200), false},
        {"file type 255", m_jpeg, ImageInfo(255, 1728, 2200, 200, 200), false},
        // What the bits above the kind cannot ask for.
        {"orientation 9", m_jpeg, ImageInfo(IMGFILE_ORIENTATION(9) | 1, 1728, 2200, 200, 200), false},
        {"a reserved bit", m_jpeg, ImageInfo(0x1000 | 1, 1728, 2200, 200, 200), false},
        {"a page index for a JPEG", m_jpeg, ImageInfo(IMGFILE_PAGE_INDEX(1) | 1, 1728, 2200, 200, 200), false},
        {"a page index for kind 2", m_jpeg, ImageInfo(IMGFILE_PAGE_INDEX(1) | 2, 1728, 2200, 200, 200), false},
        {"missing file", Path("missing.jpg"), LETTER_JPEG, false},
        {"a folder", folder, LETTER_JPEG, false},
        // Not regular files, or files whose size says nothing of their
        // content.
        {"a FIFO", fifo, LETTER_JPEG, false},
        {"/dev/zero", "/dev/zero", LETTER_JPEG, false},
        {"/dev/null", "/dev/null", LETTER_JPEG, false},
        {"/dev/urandom", "/dev/urandom", LETTER_JPEG, false},
        {"a /proc file", "/proc/self/status", LETTER_JPEG, false},
        {"a /proc file as a fax", "/proc/version", ImageInfo(2, 1728, 2200, 200, 200), false},
        {"empty path", "", LETTER_JPEG, false},
        {"null record", m_jpeg, LETTER_JPEG, true},
        {"x resolution 0", m_jpeg, ImageInfo(1, 1728, 2200, 0, 200), false},
        {"y resolution 0", m_jpeg, ImageInfo(1, 1728, 2200, 200, 0), false},
        {"width * 100 beyond 32 bits", m_jpeg, ImageInfo(1, 42949673, 2200, 200, 200), false},
        {"width 2^31", m_jpeg, ImageInfo(1, 0x80000000u, 2200, 200, 200), false},
        {"height beyond 2^31 hundredths of a point", m_jpeg, ImageInfo(1, 1728, 298262, 200, 1), false},
        {"width * 100 / 1 * 72 beyond 32 bits", m_jpeg, ImageInfo(1, 42949672, 2200, 1, 200), false},
        // Pages smaller than a hundredth of an inch.
        {"1 x 1 at 300 dpi", m_jpeg, ImageInfo(1, 1, 1, 300, 300), false},
        {"64 x 48 at 10,000 dpi", m_jpeg, ImageInfo(1, 64, 48, 10000, 10000), false},
        {"width 0", m_jpeg, ImageInfo(1, 0, 2200, 200, 200), false},
        {"height 0", m_jpeg, ImageInfo(2, 1728, 0, 200, 200), false},
    };

    std::string reference = MakeDocument(2, "reference.pdf");
    std::string pdf = Path("out.pdf");
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    EXPECT_EQ(OrvImgPdfFileWrite(nullptr, &LETTER_JPEG), 0);
    ASSERT_EQ(OrvImgPdfFileWrite(m_jpeg.c_str(), &LETTER_JPEG), 1);
    for (const Refused &r : refused)
        EXPECT_EQ(OrvImgPdfFileWrite(r.path.c_str(), r.bNullInfo ? nullptr : &r.info), 0) << r.pszWhy;
    ASSERT_EQ(OrvImgPdfFileWrite(m_jpeg.c_str(), &LETTER_JPEG), 1);
    ASSERT_EQ(OrvImgPdfClose(), 1);
    EXPECT_EQ(ReadBytes(pdf), ReadBytes(reference));
    alarm(0);
}

TEST_F(DocumentTest, PageSizeLimitIsTheLargestSignedNumber)
{
    // 298,261 pixels at 1 per inch: 2,147,479,200 hundredths of a point,
    // the largest size below 2^31 (one pixel more is refused above); the
    // smallest size, 3 pixels at 300 per inch, is 72.
    std::string pdf = Path("out.pdf");
    IMGFILE_INFO big = ImageInfo(IMGFILE_TYPE_JPEG, 298261, 3, 1, 300);
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    ASSERT_EQ(OrvImgPdfFileWrite(m_jpeg.c_str(), &big), 1);
    ASSERT_EQ(OrvImgPdfClose(), 1);
    EXPECT_NE(ReadBytes(pdf).find("/MediaBox [0 0 21474792.00 0.72]"), std::string::npos);
}

} // namespace
