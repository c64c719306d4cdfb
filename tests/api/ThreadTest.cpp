// ThreadTest.cpp - the three calls from several threads at once.  One
// document per process stays the rule: while one is open, another open
// fails, and the pages of every thread land in the open document in the
// order the calls run.  Every document the threads leave is either the
// header line alone or a complete PDF, and the pages in them are exactly
// the page calls that returned 1.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

namespace {

class ThreadTest : public TempDirTest {};

// The /Count of a complete document, or 0 for the header line alone; -1
// for anything else.
int CountPages(const std::string &path)
{
    std::string bytes = ReadBytes(path);
    if (bytes == "%PDF-1.3\r\n")
        return 0;
    size_t at = bytes.rfind("/Count ");
    if (at == std::string::npos || !QpdfCheckClean(path))
        return -1;
    return std::stoi(bytes.substr(at + 7));
}

TEST_F(ThreadTest, ThreadsHammeringOpenPageAndClose)
{
    constexpr int THREADS = 4, ROUNDS = 40, PAGES = 3;
    const IMGFILE_INFO jpeg = ImageInfo(IMGFILE_TYPE_JPEG, 64, 48, 72, 72);
    const std::string image = DataPath("rgb.jpg");
    std::atomic<int> cOpened{0}, cPages{0}, cClosed{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < ROUNDS; r++) {
                std::string pdf = Path("t" + std::to_string(t) + "-" + std::to_string(r) + ".pdf");
                cOpened += OrvImgPdfOpen(pdf.c_str());
                for (int p = 0; p < PAGES; p++)
                    cPages += OrvImgPdfFileWrite(image.c_str(), &jpeg);
                cClosed += OrvImgPdfClose();
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_GT(cOpened.load(), 0);
    EXPECT_GT(cClosed.load(), 0);

    int cDocuments = 0, cInDocuments = 0;
    for (int t = 0; t < THREADS; t++) {
        for (int r = 0; r < ROUNDS; r++) {
            std::string pdf = Path("t" + std::to_string(t) + "-" + std::to_string(r) + ".pdf");
            if (!PathExists(pdf))
                continue;
            cDocuments++;
            int nPages = CountPages(pdf);
            EXPECT_GE(nPages, 0) << pdf << " is neither the header line nor a complete document";
            cInDocuments += nPages > 0 ? nPages : 0;
        }
    }
    // Every open that returned 1 made one file, and every page that
    // returned 1 is in one of them.
    EXPECT_EQ(cDocuments, cOpened.load());
    EXPECT_EQ(cInDocuments, cPages.load());
    // No document is left open.
    EXPECT_EQ(OrvImgPdfClose(), 0);
}

} // namespace
