// JpegFileInteropTest.cpp - JPEG pages described by their own headers
// (IMGFILE_TYPE_JPEG_FILE) as the four readers show them: every JPEG of
// the corpus renders as its kind 1 page of the mixed document does, pixel
// for pixel, and so within the bounds of its reference (PageCheck.h).
#include <iostream>
#include <string>
#include <vector>

#include "InteropFiles.h"
#include "TestSupport.h"

namespace {

struct JPEG_FILE_DOCUMENT {
    std::string pdf;
    std::string error;
    std::vector<DOC_PAGE> pages;     // as the corpus describes them
    std::vector<DOC_PAGE> kindOnes;  // the same images in the mixed document
    std::vector<PAGE_BOX> boxes;     // each page's, exact
};

// The corpus's JPEG files with the record's size left 0, at the mixed
// document's resolutions, and the first once more with every number left
// 0: cjpeg's JFIF declares no density, so 72 dpi.
void MakeJpegFileDocument(JPEG_FILE_DOCUMENT *pDocument)
{
    const INTEROP_FILES &files = SharedFiles();
    pDocument->pdf = files.dir + "/jpeg-file.pdf";
    if (OrvImgPdfOpen(pDocument->pdf.c_str()) != 1) {
        pDocument->error = "cannot open " + pDocument->pdf;
        return;
    }
    std::vector<const DOC_PAGE *> images;
    for (const DOC_PAGE &page : files.mixedPages)
        if (page.image.kind != PAGE_KIND::Fax)
            images.push_back(&page);
    images.push_back(images.front());
    for (size_t i = 0; i < images.size(); i++) {
        DOC_PAGE page = *images[i];
        IMGFILE_INFO info = {IMGFILE_TYPE_JPEG_FILE, 0, 0, page.image.dwXDpi, page.image.dwYDpi};
        // The mixed document's resolutions lose nothing to kind 1's cut,
        // so its boxes are the exact ones.
        PAGE_BOX box = page.image.Box();
        if (i + 1 == images.size()) {
            info.dwXResolution = info.dwYResolution = 0;
            page.image.dwXDpi = page.image.dwYDpi = IMGFILE_DEFAULT_DPI;
            box = PAGE_BOX{0, 0, int64_t(page.image.dwWidth) * 100, int64_t(page.image.dwHeight) * 100};
        }
        std::string copy = files.dir + "/kind4-" + page.image.file;
        if (!PathExists(copy))
            WriteBytes(copy, ReadBytes(CorpusPath(page.image.file)));
        if (OrvImgPdfFileWrite(copy.c_str(), &info) != 1)
            pDocument->error += page.image.file + ": the page call returned 0\n";
        pDocument->kindOnes.push_back(*images[i]);
        page.nPage = static_cast<int>(i) + 1;
        pDocument->pages.push_back(page);
        pDocument->boxes.push_back(box);
    }
    if (OrvImgPdfClose() != 1)
        pDocument->error += "the close returned 0\n";
}

const JPEG_FILE_DOCUMENT &JpegFileDocument()
{
    static JPEG_FILE_DOCUMENT s_document;
    if (s_document.pdf.empty())
        MakeJpegFileDocument(&s_document);
    return s_document;
}

class JpegFileInteropTest : public ReaderTest {};

TEST_P(JpegFileInteropTest, RendersAsKindOneDoes)
{
    const JPEG_FILE_DOCUMENT &document = JpegFileDocument();
    ASSERT_EQ(document.error, "");
    READER_RUN run, kindOne;
    if (!Render(document.pdf, document.pages, &run) || !Render(Files().mixedPdf, document.kindOnes, &kindOne))
        return;
    EXPECT_EQ(run.complaints, "");
    for (size_t i = 0; i < document.pages.size(); i++) {
        const DOC_PAGE &page = document.pages[i];
        RASTER_DIFF diff = CompareRasters(run.pages[i], kindOne.pages[i]);
        EXPECT_TRUE(diff.bSameSize && diff.cDiffering == 0)
            << "page " << page.nPage << ", " << page.image.file << " against kind 1: " << DescribeDiff(diff);
        PAGE_VERDICT verdict = CheckPage(Reader(), page.image.kind, run.pages[i], *page.pReference);
        Record("jpeg-file", page, verdict.measure);
        EXPECT_TRUE(verdict.bShowsImage) << "page " << page.nPage << ", " << page.image.file << ": " << verdict.measure;
    }
}

// Each page is its image's size at its resolution exactly.
TEST_P(JpegFileInteropTest, EveryPageHasItsSize)
{
    const JPEG_FILE_DOCUMENT &document = JpegFileDocument();
    ASSERT_EQ(document.error, "");
    std::vector<PAGE_BOX> boxes;
    std::string complaints, error;
    ASSERT_TRUE(ReadPageBoxes(Reader(), document.pdf, WorkDir(), &boxes, &complaints, &error)) << error;
    EXPECT_EQ(complaints, "");
    ASSERT_EQ(boxes.size(), document.pages.size());
    for (size_t i = 0; i < boxes.size(); i++)
        EXPECT_EQ(DescribeBox(boxes[i]), DescribeBox(document.boxes[i])) << document.pages[i].image.file;
}

INSTANTIATE_TEST_SUITE_P(Readers, JpegFileInteropTest, ::testing::ValuesIn(ALL_READERS), ReaderParamName);

TEST(JpegFileInteropDocument, QpdfFindsNoFault)
{
    ASSERT_EQ(JpegFileDocument().error, "");
    EXPECT_TRUE(QpdfCheckClean(JpegFileDocument().pdf));
}

} // namespace
