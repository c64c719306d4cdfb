// FileLimitTest.cpp - writes that fail for real: a file size limit
// (RLIMIT_FSIZE, with SIGXFSZ ignored so the write reports EFBIG) set in a
// child process, at the places where the close and the open write, and at
// every object boundary of a mixed document.
#include <csignal>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "DocumentChecks.h"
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

// A mixed document of real images, made with the limit at each boundary of
// its objects (and a byte to either side): every call before the limit is
// met gives what it gives without one, the call that meets it and all after
// it give 0, and the file holds exactly the bytes that fitted.
TEST_F(FileLimitTest, MixedDocumentAtEveryObjectBoundary)
{
    const IMGFILE_INFO jpeg = ImageInfo(IMGFILE_TYPE_JPEG, 64, 48, 72, 72);
    const IMGFILE_INFO fax = ImageInfo(IMGFILE_TYPE_TIFF, 1728, 120, 204, 98);
    struct Page {
        std::string path;
        const IMGFILE_INFO &info;
    };
    const std::vector<Page> pages = {
        {DataPath("rgb.jpg"), jpeg}, {DataPath("fax_g3.tif"), fax}, {DataPath("fax_g4.tif"), fax},
        {DataPath("fax_g3_lsb.tif"), fax}, {DataPath("gray.jpg"), jpeg}};

    // The calls' results, one bit each: the open, the pages, the close.
    auto MakeDocument = [&](const std::string &pdf, std::vector<size_t> *pSizes) {
        int nBits = OrvImgPdfOpen(pdf.c_str());
        if (pSizes != nullptr)
            pSizes->push_back(ReadBytes(pdf).size());
        for (size_t i = 0; i < pages.size(); i++) {
            nBits |= OrvImgPdfFileWrite(pages[i].path.c_str(), &pages[i].info) << (i + 1);
            if (pSizes != nullptr)
                pSizes->push_back(ReadBytes(pdf).size());
        }
        nBits |= OrvImgPdfClose() << (pages.size() + 1);
        if (pSizes != nullptr)
            pSizes->push_back(ReadBytes(pdf).size());
        return nBits;
    };

    std::vector<size_t> ends; // the file's size after each call
    const int nClean = MakeDocument(Path("clean.pdf"), &ends);
    ASSERT_EQ(nClean, 0x7F & ~(1 << 3)); // all but the Group 4 fax
    const std::string clean = ReadBytes(Path("clean.pdf"));
    ASSERT_TRUE(QpdfCheckClean(Path("clean.pdf")));
    ASSERT_TRUE(RendersPages(Path("clean.pdf"), 4));

    // Boundaries: where each call ended, where each object, the table and
    // the trailer begin, and where each image's data begins and ends.
    std::set<size_t> boundaries(ends.begin(), ends.end());
    size_t xref = std::stoul(clean.substr(clean.rfind("startxref\r\n") + 11));
    boundaries.insert({xref, clean.find("trailer\r\n", xref)});
    size_t entries = clean.find("0000000000 65535 f", xref);
    for (size_t at = entries + 20; clean.compare(at, 7, "trailer") != 0; at += 20) {
        size_t object = std::stoul(clean.substr(at, 10));
        boundaries.insert(object);
        size_t dict = clean.find("\r\n", object);
        if (clean.compare(dict, 4, "\r\n<<") == 0) { // an image object
            size_t data = clean.find(">>\r\nstream\r\n", object) + 12;
            size_t length = std::stoul(clean.substr(clean.find("/Length ", object) + 8));
            boundaries.insert({data, data + length});
        }
    }
    std::set<size_t> limits;
    for (size_t b : boundaries)
        for (size_t limit : {b - 1, b, b + 1})
            if (b > 0 && limit <= clean.size())
                limits.insert(limit);
    ASSERT_GT(limits.size(), 60u);

    for (size_t limit : limits) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        std::string pdf = Path("out" + std::to_string(limit) + ".pdf");
        std::string next = Path("next" + std::to_string(limit) + ".pdf");
        int nStatus = InChild(limit, [&] {
            int nBits = MakeDocument(pdf, nullptr);
            // With the limit lifted, the next document can be made.
            struct rlimit unlimited;
            getrlimit(RLIMIT_FSIZE, &unlimited);
            unlimited.rlim_cur = unlimited.rlim_max;
            setrlimit(RLIMIT_FSIZE, &unlimited);
            if (OrvImgPdfFileWrite(pages[0].path.c_str(), &jpeg) != 0 || OrvImgPdfOpen(next.c_str()) != 1 ||
                OrvImgPdfFileWrite(pages[0].path.c_str(), &jpeg) != 1 || OrvImgPdfClose() != 1)
                return 200;
            return nBits;
        });
        int nExpected = 0;
        for (size_t i = 0; i < ends.size() && ends[i] <= limit; i++)
            nExpected |= nClean & (1 << i);
        EXPECT_EQ(nStatus, nExpected);
        EXPECT_EQ(ReadBytes(pdf), clean.substr(0, limit));
    }
}

} // namespace
