// FileLimitTest.cpp - writes that fail for real: a file size limit
// (RLIMIT_FSIZE, with SIGXFSZ ignored so the write reports EFBIG) set in a
// child process, at the places where the close and the open write.
#include <csignal>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"

namespace {

class FileLimitTest : public TempDirTest {
protected:
    // Runs fn in a child process whose files may not grow beyond cbLimit
    // bytes; fn's result is the child's exit status.
    template <typename Fn>
    int InChild(rlim_t cbLimit, Fn fn)
    {
        pid_t pid = fork();
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = cbLimit;
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(100);
            _exit(fn());
        }
        int nStatus = 0;
        waitpid(pid, &nStatus, 0);
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    }

    std::string m_jpeg;
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_jpeg = Path("page.jpg");
        WriteBytes(m_jpeg, std::string(100, '\x42'));
    }
};

// The two-page document of 100-byte JPEGs: its pages end at 1,186, the page
// tree is 1,186-1,270, the catalog 1,270-1,337, the table 1,337-1,528 and
// the trailer 1,528-1,599.
TEST_F(FileLimitTest, CloseThatCannotWriteItsFrameFails)
{
    const IMGFILE_INFO info = ImageInfo(IMGFILE_TYPE_JPEG, 1728, 2200, 200, 200);
    struct Case {
        rlim_t cbLimit;
        int nClose;
    };
    const Case cases[] = {{1186, 0}, {1200, 0}, {1236, 0}, {1300, 0}, {1400, 0},
                          {1598, 0}, {1599, 1}};
    for (const Case &c : cases) {
        std::string pdf = Path("out" + std::to_string(c.cbLimit) + ".pdf");
        std::string next = Path("next" + std::to_string(c.cbLimit) + ".pdf");
        int nStatus = InChild(c.cbLimit, [&] {
            if (OrvImgPdfOpen(pdf.c_str()) != 1 || OrvImgPdfFileWrite(m_jpeg.c_str(), &info) != 1 ||
                OrvImgPdfFileWrite(m_jpeg.c_str(), &info) != 1)
                return 10;
            int nClose = OrvImgPdfClose();
            // Whatever the close gave, no document is open after it.
            if (OrvImgPdfFileWrite(m_jpeg.c_str(), &info) != 0 || OrvImgPdfOpen(next.c_str()) != 1)
                return 11;
            OrvImgPdfClose();
            return nClose;
        });
        EXPECT_EQ(nStatus, c.nClose) << "limit " << c.cbLimit;
        // The file holds exactly what fitted, nothing written twice.
        std::string bytes = ReadBytes(pdf);
        EXPECT_EQ(bytes.size(), c.cbLimit);
        if (c.cbLimit >= 1236) {
            EXPECT_EQ(bytes.compare(1186, 9, "2 0 obj\r\n"), 0);
        }
        if (c.nClose == 1) {
            EXPECT_TRUE(QpdfCheckStructure(pdf));
        }
    }
}

TEST_F(FileLimitTest, OpenWhoseHeaderCannotBeWrittenLeavesThePartialFile)
{
    std::string pdf = Path("out.pdf");
    int nStatus = InChild(5, [&] { return OrvImgPdfOpen(pdf.c_str()) == 0 && OrvImgPdfClose() == 0 ? 0 : 1; });
    EXPECT_EQ(nStatus, 0);
    EXPECT_EQ(ReadBytes(pdf), "%PDF-");
    // The name is taken until the host removes the file.
    EXPECT_EQ(OrvImgPdfOpen(pdf.c_str()), 0);
    EXPECT_EQ(ReadBytes(pdf), "%PDF-");
}

TEST_F(FileLimitTest, PageCutShortIsDroppedAndTheDocumentStaysValid)
{
    // The limit falls inside the second page (its image object's text, then
    // its data); the page fails and is dropped.  Lifted again, the close
    // makes a valid one-page document, the cut page's bytes unreferenced.
    const IMGFILE_INFO info = ImageInfo(IMGFILE_TYPE_JPEG, 1728, 2200, 200, 200);
    for (rlim_t cbLimit : {rlim_t{700}, rlim_t{800}, rlim_t{880}}) {
        std::string pdf = Path("out" + std::to_string(cbLimit) + ".pdf");
        int nStatus = InChild(cbLimit, [&] {
            if (OrvImgPdfOpen(pdf.c_str()) != 1 || OrvImgPdfFileWrite(m_jpeg.c_str(), &info) != 1)
                return 10;
            int nPage = OrvImgPdfFileWrite(m_jpeg.c_str(), &info);
            struct rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_FSIZE, &limit);
            return nPage == 0 && OrvImgPdfClose() == 1 ? 0 : 11;
        });
        EXPECT_EQ(nStatus, 0) << "limit " << cbLimit;
        std::string bytes = ReadBytes(pdf);
        EXPECT_EQ(bytes.compare(cbLimit, 9, "2 0 obj\r\n"), 0);
        EXPECT_NE(bytes.find("/Count 1\r\n"), std::string::npos);
        EXPECT_TRUE(QpdfCheckStructure(pdf));
    }
}

} // namespace
