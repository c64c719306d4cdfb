// OrientationTest.cpp - pages turned and mirrored by the record's
// orientation, as the four readers show them: each of the eight
// orientations of every stored image below must show that image as
// ImageMagick's -auto-orient turns it (JPEG pages after djpeg, within the
// bounds of PageCheck.cpp; fax pages exactly), on a page of the turned
// size.
#include <string>
#include <vector>

#include "InteropFiles.h"
#include "TestSupport.h"

namespace {

// The stored images, one row per kind of page; a kind that can be turned
// adds its row.  Each is wider than high, with horizontal and vertical
// densities that differ and lose nothing to the page size's cut, so that
// a page turned a quarter has another shape and is rendered at the other
// axis's density.
std::vector<CORPUS_PAGE> StoredImages()
{
    return {
        {"rgb_baseline.jpg", PAGE_KIND::JpegRgb, 120, 80, 100, 50},
        {"g3filllsb_1728x196.tif", PAGE_KIND::Fax, 1728, 196, 200, 196},
    };
}

struct ORIENTED_FILES {
    std::string dir;
    std::string error;
    std::string pdf; // every stored image in each orientation, 1 to 8
    std::vector<PAGE_REFERENCE> references;
    std::vector<DOC_PAGE> pages;
    ~ORIENTED_FILES()
    {
        if (!dir.empty())
            RemoveTree(dir);
    }
};

void MakeOrientedFiles(ORIENTED_FILES *pFiles)
{
    pFiles->dir = MakeTempDir();
    std::vector<CORPUS_PAGE> images;
    for (const CORPUS_PAGE &stored : StoredImages()) {
        for (uint32_t dwOrientation = 1; dwOrientation <= 8; dwOrientation++) {
            images.push_back(stored);
            images.back().dwOrientation = dwOrientation;
        }
    }
    pFiles->references.resize(images.size());
    for (size_t i = 0; i < images.size(); i++) {
        if (!DecodePageReference(images[i], pFiles->dir, &pFiles->references[i], &pFiles->error))
            return;
        pFiles->pages.push_back({int(i) + 1, images[i], &pFiles->references[i]});
    }

    // The library holds each image exclusively: the test processes running
    // side by side each use copies of their own.
    pFiles->pdf = pFiles->dir + "/oriented.pdf";
    if (OrvImgPdfOpen(pFiles->pdf.c_str()) != 1) {
        pFiles->error = "cannot open " + pFiles->pdf;
        return;
    }
    for (const CORPUS_PAGE &image : images) {
        std::string copy = pFiles->dir + "/" + image.file;
        if (!PathExists(copy))
            WriteBytes(copy, ReadBytes(CorpusPath(image.file)));
        IMGFILE_INFO info = image.Info();
        if (OrvImgPdfFileWrite(copy.c_str(), &info) != 1)
            pFiles->error += image.Name() + ": the page call returned 0\n";
    }
    if (OrvImgPdfClose() != 1)
        pFiles->error += "the close returned 0\n";
}

const ORIENTED_FILES &OrientedFiles()
{
    static ORIENTED_FILES s_files;
    if (s_files.dir.empty())
        MakeOrientedFiles(&s_files);
    return s_files;
}

class OrientationTest : public ReaderTest {
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        ASSERT_EQ(OrientedFiles().error, "");
    }
};

TEST_P(OrientationTest, EveryPageHasTheTurnedSize)
{
    const std::vector<DOC_PAGE> &pages = OrientedFiles().pages;
    std::vector<PAGE_BOX> boxes;
    std::string complaints, error;
    ASSERT_TRUE(ReadPageBoxes(Reader(), OrientedFiles().pdf, WorkDir(), &boxes, &complaints, &error)) << error;
    EXPECT_EQ(complaints, "");
    ASSERT_EQ(boxes.size(), pages.size());
    for (size_t i = 0; i < pages.size(); i++)
        EXPECT_EQ(DescribeBox(boxes[i]), DescribeBox(pages[i].image.Box()))
            << "page " << pages[i].nPage << ", " << pages[i].image.Name();
}

TEST_P(OrientationTest, EveryPageShowsTheImageTurned)
{
    const std::vector<DOC_PAGE> &pages = OrientedFiles().pages;
    READER_RUN run;
    if (!Render(OrientedFiles().pdf, pages, &run))
        return;
    EXPECT_EQ(run.complaints, "");
    for (size_t i = 0; i < pages.size(); i++) {
        PAGE_VERDICT verdict = CheckPage(Reader(), pages[i].image.kind, run.pages[i], *pages[i].pReference);
        Record("oriented", pages[i], verdict.measure);
        EXPECT_TRUE(verdict.bShowsImage)
            << "page " << pages[i].nPage << ", " << pages[i].image.Name() << ": " << verdict.measure;
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, OrientationTest, ::testing::ValuesIn(ALL_READERS), ReaderParamName);

TEST(OrientedDocument, QpdfFindsNoFault)
{
    ASSERT_EQ(OrientedFiles().error, "");
    EXPECT_TRUE(QpdfCheckClean(OrientedFiles().pdf));
}

} // namespace
