// InteropTest.cpp - the library's documents as four real readers show
// them: every page's size as each reader reads it, and every page's pixels
// against the same image decoded by djpeg or libtiff.  qpdf checks the
// structure of each document.
#include <string>
#include <vector>

#include "InteropFiles.h"
#include "TestSupport.h"

namespace {

class InteropTest : public ReaderTest {
protected:
    // Page count and boxes as the reader reads them, and nothing said.
    void ExpectBoxes(const std::string &pdf, const std::vector<DOC_PAGE> &pages)
    {
        std::vector<PAGE_BOX> boxes;
        std::string complaints, error;
        ASSERT_TRUE(ReadPageBoxes(Reader(), pdf, WorkDir(), &boxes, &complaints, &error)) << error;
        EXPECT_EQ(complaints, "");
        ASSERT_EQ(boxes.size(), pages.size());
        for (size_t i = 0; i < pages.size(); i++)
            EXPECT_EQ(DescribeBox(boxes[i]), DescribeBox(pages[i].image.Box()))
                << "page " << pages[i].nPage << ", " << pages[i].image.file;
    }

    // Every page rendered shows its image, and the reader says nothing.
    void ExpectImages(const std::string &document, const std::string &pdf, const std::vector<DOC_PAGE> &pages)
    {
        READER_RUN run;
        if (!Render(pdf, pages, &run))
            return;
        EXPECT_EQ(run.complaints, "");
        for (size_t i = 0; i < pages.size(); i++) {
            PAGE_VERDICT verdict = CheckPage(Reader(), pages[i].image.kind, run.pages[i], *pages[i].pReference);
            Record(document, pages[i], verdict.measure);
            EXPECT_TRUE(verdict.bShowsImage)
                << "page " << pages[i].nPage << ", " << pages[i].image.file << ": " << verdict.measure;
        }
    }
};

TEST_P(InteropTest, MixedDocumentHasEveryPageAtItsSize)
{
    ExpectBoxes(Files().mixedPdf, Files().mixedPages);
}

TEST_P(InteropTest, MixedDocumentShowsEveryImage)
{
    ExpectImages("mixed", Files().mixedPdf, Files().mixedPages);
}

// Refused and failed page calls leave no page and, where they wrote
// bytes, nothing the readers stumble on.  One good page is a fax at
// 204 x 98 dpi, whose width the page size rule cuts to 8.47 inches: its
// image is drawn 0.12 pixels narrower than at one to one, so only its box
// is checked.
TEST_P(InteropTest, RefusedAndFailedCallsLeaveOnlyTheGoodPages)
{
    ExpectBoxes(Files().failuresPdf, Files().failuresPages);
    ExpectImages("failures", Files().failuresPdf, ComparablePages(Files().failuresPages));
}

INSTANTIATE_TEST_SUITE_P(Readers, InteropTest, ::testing::ValuesIn(ALL_READERS), ReaderParamName);

TEST(InteropDocuments, QpdfFindsNoFault)
{
    ASSERT_EQ(SharedFiles().error, "");
    EXPECT_TRUE(QpdfCheckClean(SharedFiles().mixedPdf));
    EXPECT_TRUE(QpdfCheckClean(SharedFiles().failuresPdf));
}

} // namespace
