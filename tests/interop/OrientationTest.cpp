// OrientationTest.cpp - pages turned and mirrored by the record's
// orientation, as the four readers show them: each of the eight
// orientations of every stored image below must show that image as
// ImageMagick's -auto-orient turns it (JPEG pages after djpeg, within the
// bounds of PageCheck.cpp; fax pages after tiffcp, PNG pages after libpng
// and the TIFF page after tiff2rgba, exactly), on a page of the turned
// size.
//
// Local functions: StoredImages, MakeStoredImage, MakeOrientedFiles,
// OrientedFiles.
#include <string>
#include <vector>

#include "FilterSamples.h"
#include "InteropFiles.h"
#include "PngBuilder.h"
#include "TestSupport.h"

namespace {

// The stored images, one row per kind of page; a kind that can be turned
// adds its row.  Each is wider than high, with horizontal and vertical
// densities that differ and lose nothing to the page size's cut, so that
// a page turned a quarter has another shape and is rendered at the other
// axis's density.  The JPEG and fax images are corpus files; the PNG (8-bit
// RGB, its densities in pHYs) and the TIFF page (8-bit grey, Deflate in
// one strip, by tiffcp) are made here, and the library reads their size
// and densities from them.
std::vector<CORPUS_PAGE> StoredImages()
{
    return {
        {"rgb_baseline.jpg", PAGE_KIND::JpegRgb, 120, 80, 100, 50},
        {"g3filllsb_1728x196.tif", PAGE_KIND::Fax, 1728, 196, 200, 196},
        {"rgb_100x50dpi.png", PAGE_KIND::Png, 23, 14, 100, 50},
        {"grey8-zip.tif", PAGE_KIND::TiffPage, 23, 14, FILTER_PICTURE_XDPI, FILTER_PICTURE_YDPI},
    };
}

// Puts the stored image in dir, under its name: a copy of the corpus file
// (the library holds each image exclusively, and the test processes
// running side by side each use copies of their own), or the image made.
bool MakeStoredImage(const CORPUS_PAGE &stored, const std::string &dir, std::string *pError)
{
    std::string path = dir + "/" + stored.file;
    if (stored.kind == PAGE_KIND::Png) {
        auto perMetre = [](uint32_t dwDpi) { return BigEndian32((dwDpi * 10000 + 127) / 254); };
        std::string density = PngChunk("pHYs", perMetre(stored.dwXDpi) + perMetre(stored.dwYDpi) + "\1");
        WriteBytes(path, MakePng(MakeSamples(stored.dwWidth, stored.dwHeight, 8, 3), 2, density));
        return true;
    }
    if (stored.kind == PAGE_KIND::TiffPage) {
        std::string name = stored.file.substr(0, stored.file.size() - 4);
        FILTER_SAMPLE sample{name.c_str(), 1, 8, "-c zip", "/FlateDecode", false, 1, stored.dwWidth, stored.dwHeight};
        return MakeFilterSample(sample, dir, pError) == path;
    }
    WriteBytes(path, ReadBytes(CorpusPath(stored.file)));
    return true;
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
        if (!MakeStoredImage(stored, pFiles->dir, &pFiles->error))
            return;
        for (uint32_t dwOrientation = 1; dwOrientation <= 8; dwOrientation++) {
            images.push_back(stored);
            images.back().dwOrientation = dwOrientation;
        }
    }
    pFiles->references.resize(images.size());
    for (size_t i = 0; i < images.size(); i++) {
        if (!DecodeFileReference(pFiles->dir + "/" + images[i].file, images[i], pFiles->dir, &pFiles->references[i],
                                 &pFiles->error))
            return;
        pFiles->pages.push_back({int(i) + 1, images[i], &pFiles->references[i]});
    }

    pFiles->pdf = pFiles->dir + "/oriented.pdf";
    if (OrvImgPdfOpen(pFiles->pdf.c_str()) != 1) {
        pFiles->error = "cannot open " + pFiles->pdf;
        return;
    }
    for (const CORPUS_PAGE &image : images) {
        std::string path = pFiles->dir + "/" + image.file;
        IMGFILE_INFO info = image.Info();
        if (OrvImgPdfFileWrite(path.c_str(), &info) != 1)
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
