// CorpusTest.cpp - every page of every file in tests/data/producers, made
// by real fax and imaging programs: sorted as expected, and each page that
// can be added prepared, taken by the library and decoded by libtiff to
// the source page's pixels.  A single-page file the library may take as it
// is gets that verdict from the library itself.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Reference.h"
#include "TestSupport.h"
#include "tools/prepare/TiffPrepare.h"

namespace {

constexpr TIFF_PAGE_METHOD J = TIFF_PAGE_JOIN, R = TIFF_PAGE_REENCODE, X = TIFF_PAGE_REFUSED;

struct CORPUS_CASE {
    const char *pszFile;
    std::vector<TIFF_PAGE_METHOD> methods;
    const char *pszRefusal; // of the refused pages
    int nAsIs;              // the library's verdict on the file as it is; -1: not tried
};

void PrintTo(const CORPUS_CASE &c, std::ostream *pOut)
{
    *pOut << c.pszFile;
}

const CORPUS_CASE CORPUS[] = {
    {"efix.tif", {J}, "", 1},
    {"gs-faxg3.tif", {J, J}, "", -1},
    {"gs-tiff24nc.tif", {X, X}, "colour; only black-and-white pages can be added", -1},
    {"gs-tiffcrle.tif", {R, R}, "", -1},
    {"gs-tiffg3.tif", {J, J}, "", -1},
    {"gs-tiffg32d.tif", {R, R}, "", -1},
    {"gs-tiffg4.tif", {R, R}, "", -1},
    {"gs-tiffgray.tif", {X, X}, "8-bit grey; only black-and-white pages can be added", -1},
    {"im-fax.tif", {J}, "", 0},
    {"im-group4.tif", {R, R}, "", -1},
    {"im-jpeg.tif", {X}, "JPEG-compressed; only black-and-white pages can be added", -1},
    {"im-tiled.tif", {X}, "tiled; only black-and-white pages in strips can be added", -1},
    {"mgetty-fax2tiff.tif", {R, R}, "", -1},
    {"mgetty-g3cat.tif", {J}, "", 0},
    {"netpbm-pbmtog3.tif", {J}, "", 0},
    {"pamtotiff-g3-lsb-fill.tif", {J}, "", -1},
    {"pamtotiff-g3-strips-cm.tif", {J}, "", -1},
    {"pamtotiff-g4-minisblack.tif", {R}, "", -1},
    {"pamtotiff-packbits.tif", {R}, "", -1},
    {"pillow-group3.tif", {R}, "", -1},
    {"pillow-group4.tif", {R}, "", -1},
    {"pillow-packbits.tif", {R}, "", -1},
    {"pillow-raw.tif", {R}, "", -1},
    {"pillow-tiff_ccitt.tif", {R}, "", -1},
    {"tiffcp-g3-2d-fill-strips.tif", {R, R}, "", -1},
    {"tiffcp-g3-2d-k2.tif", {R, R}, "", -1},
    {"tiffcp-g4-lsb.tif", {R}, "", -1},
    {"tiffcp-mixed.tif", {J, X, R}, "8-bit grey; only black-and-white pages can be added", -1},
};

class ProducerFiles : public TempDirTest, public ::testing::WithParamInterface<CORPUS_CASE> {};

TEST_P(ProducerFiles, EveryPageAsExpectedAndAsLibtiffDecodesIt)
{
    const CORPUS_CASE &c = GetParam();
    std::string source = DataPath(std::string("producers/") + c.pszFile);
    ASSERT_EQ(CountWithLibtiff(source), static_cast<int>(c.methods.size()));

    BYTE_SOURCE bytes;
    std::string problem;
    ASSERT_TRUE(OpenFileSource(source.c_str(), &bytes, &problem)) << problem;
    TIFF_FILE file;
    ASSERT_TRUE(OpenTiffFile(&bytes, &file, &problem)) << problem;
    EXPECT_EQ(CountTiffPages(&bytes), c.methods.size());

    std::string pdf = Path("out.pdf");
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    TIFF_PAGE page;
    size_t cPages = 0, cAdded = 0;
    while (ReadTiffPage(&file, &page)) {
        ASSERT_LT(cPages, c.methods.size());
        EXPECT_EQ(page.method, c.methods[cPages]) << "page " << cPages;
        EXPECT_EQ(page.bTryAsIs, c.nAsIs >= 0) << "page " << cPages;
        cPages++;
        if (page.method == TIFF_PAGE_REFUSED) {
            EXPECT_EQ(page.reason, c.pszRefusal);
            continue;
        }
        uint32_t dwXDpi = page.bHasResolution ? page.dwXDpi : 200;
        uint32_t dwYDpi = page.bHasResolution ? page.dwYDpi : 200;
        IMGFILE_INFO info = ImageInfo(IMGFILE_TYPE_TIFF, page.dwWidth, page.dwLength, dwXDpi, dwYDpi);
        if (page.bTryAsIs) {
            int nAsIs = OrvImgPdfFileWrite(source.c_str(), &info);
            EXPECT_EQ(nAsIs, c.nAsIs) << "the library's verdict on the file as it is";
            cAdded += static_cast<size_t>(nAsIs);
        }

        std::string prepared = Path("page" + std::to_string(page.iPage) + ".tif");
        PREPARED_PAGE result;
        ASSERT_TRUE(PrepareTiffPage(&file, page, dwXDpi, dwYDpi, prepared.c_str(), &result)) << result.reason;
        EXPECT_EQ(result.method, page.method == TIFF_PAGE_JOIN ? PREPARED_JOINED : PREPARED_REENCODED);
        EXPECT_TRUE(LookWithLibtiff(prepared, 0) == LookWithLibtiff(source, static_cast<int>(page.iPage)))
            << "page " << page.iPage;
        EXPECT_EQ(OrvImgPdfFileWrite(prepared.c_str(), &info), 1) << "page " << page.iPage;
        cAdded++;
    }
    EXPECT_EQ(cPages, c.methods.size());
    EXPECT_EQ(OrvImgPdfClose(), cAdded > 0 ? 1 : 0);
    if (cAdded > 0) {
        EXPECT_TRUE(QpdfCheckStructure(pdf));
    }
}

INSTANTIATE_TEST_SUITE_P(Producers, ProducerFiles, ::testing::ValuesIn(CORPUS),
                         [](const ::testing::TestParamInfo<CORPUS_CASE> &info) {
                             std::string name = info.param.pszFile;
                             for (char &ch : name)
                                 if (ch == '-' || ch == '.')
                                     ch = '_';
                             return name;
                         });

} // namespace
