// CorpusTest.cpp - every page of every file in tests/data/producers, made
// by real fax and imaging programs: planned as expected; where its data is
// Group 3 or Group 4, the library's own verdict on the page as it is (the
// TIFF page kind, by its index) is the host's plan, both ways, and the
// check of coded data passes it; every page that is prepared (and, for
// --compact, every page the library takes but single-strip Group 4) is
// taken by the library and decoded by libtiff to the source page's pixels.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Reference.h"
#include "TestSupport.h"
#include "tools/decide/TiffCheck.h"
#include "tools/prepare/TiffPrepare.h"

namespace {

// A: as it is, in one strip; J: as it is, strips the library joins; G:
// coded as Group 4; X: refused.
struct CORPUS_CASE {
    const char *pszFile;
    const char *pszRoutes; // one letter a page
    const char *pszRefusal; // of the refused pages
};

void PrintTo(const CORPUS_CASE &c, std::ostream *pOut)
{
    *pOut << c.pszFile;
}

const char *const ONLY = "; only black-and-white pages can be added";
const CORPUS_CASE CORPUS[] = {
    {"efix.tif", "A", ""},
    {"gs-faxg3.tif", "AA", ""},
    {"gs-tiff24nc.tif", "XX", "colour; only black-and-white pages can be added"},
    {"gs-tiffcrle.tif", "GG", ""},
    {"gs-tiffg3.tif", "AA", ""},
    {"gs-tiffg32d.tif", "AA", ""},
    {"gs-tiffg32d-lsb.tif", "AA", ""},
    {"gs-tiffg4.tif", "AA", ""},
    {"gs-tiffgray.tif", "XX", "8-bit grey; only black-and-white pages can be added"},
    {"im-fax.tif", "A", ""},
    {"im-group4.tif", "AA", ""},
    {"im-jpeg.tif", "X", "JPEG-compressed; only black-and-white pages can be added"},
    {"im-tiled.tif", "G", ""},
    {"mgetty-fax2tiff.tif", "AA", ""},
    {"mgetty-g3cat.tif", "A", ""},
    {"netpbm-pbmtog3.tif", "A", ""},
    {"pamtotiff-g3-black-last-row.tif", "A", ""},
    {"pamtotiff-g3-lsb-fill.tif", "J", ""},
    {"pamtotiff-g3-strips-cm.tif", "J", ""},
    {"pamtotiff-g4-minisblack.tif", "G", ""},
    {"pamtotiff-packbits.tif", "G", ""},
    {"pillow-group3.tif", "A", ""},
    {"pillow-group4.tif", "A", ""},
    {"pillow-packbits.tif", "G", ""},
    {"pillow-raw.tif", "G", ""},
    {"pillow-tiff_ccitt.tif", "G", ""},
    {"tiffcp-bigtiff.tif", "AA", ""},
    {"tiffcp-g3-2d-fill-strips.tif", "JJ", ""},
    {"tiffcp-g3-2d-k2.tif", "AA", ""},
    {"tiffcp-g4-lsb.tif", "A", ""},
    {"tiffcp-g4-lsb-big-endian.tif", "A", ""},
    {"tiffcp-g4-tiled.tif", "G", ""},
    {"tiffcp-mixed.tif", "AXA", "8-bit grey; only black-and-white pages can be added"},
};

char RouteLetter(const TIFF_PLAN &plan)
{
    switch (plan.route) {
    case TIFF_ROUTE_AS_IS:
        return plan.bJoined ? 'J' : 'A';
    case TIFF_ROUTE_PREPARE:
        return 'G';
    case TIFF_ROUTE_REFUSED:
        break;
    }
    return 'X';
}

class ProducerFiles : public TempDirTest, public ::testing::WithParamInterface<CORPUS_CASE> {};

TEST_P(ProducerFiles, EveryPageAsPlannedAndAsLibtiffDecodesIt)
{
    const CORPUS_CASE &c = GetParam();
    std::string source = DataPath(std::string("producers/") + c.pszFile);
    const std::string routes = c.pszRoutes;
    ASSERT_EQ(CountWithLibtiff(source), static_cast<int>(routes.size()));

    BYTE_SOURCE bytes;
    std::string problem;
    ASSERT_TRUE(OpenFileSource(source.c_str(), &bytes, &problem)) << problem;
    TIFF_FILE file;
    ASSERT_TRUE(OpenTiffFile(&bytes, &file, &problem)) << problem;

    std::string pdf = Path("out.pdf");
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    TIFF_PAGE page;
    FAX_CHECKER checker;
    size_t cPages = 0, cAdded = 0;
    while (ReadTiffPage(&file, &page)) {
        ASSERT_LT(cPages, routes.size());
        SCOPED_TRACE("page " + std::to_string(page.iPage));
        TIFF_PLAN plan, compact;
        ASSERT_TRUE(PlanTiffPage(page, TIFF_PLAN_OPTIONS{0, 0, false, false}, &plan));
        ASSERT_TRUE(PlanTiffPage(page, TIFF_PLAN_OPTIONS{0, 0, false, true}, &compact));
        EXPECT_EQ(RouteLetter(plan), routes[cPages]) << plan.reason;
        cPages++;
        if (plan.route == TIFF_ROUTE_REFUSED) {
            EXPECT_EQ(plan.reason, c.pszRefusal);
            continue;
        }

        // Fax data: the library takes the page as it is exactly when the
        // host would give it so, and none of these producers' pages is
        // damaged.
        if (plan.bCheckable && !page.image.bTiled) {
            TIFF_CHECK_RESULT check;
            EXPECT_TRUE(CheckTiffPageData(&file, page, plan, &checker, &check)) << check.problem;
            TIFF_CHECK_JOB job;
            ASSERT_TRUE(LoadTiffCheck(&file, page, plan, &job));
            RunTiffCheck(&job);
            EXPECT_TRUE(job.result.bWhole) << job.result.problem;
            IMGFILE_INFO info = plan.page.info;
            info.dwFileType = IMGFILE_TYPE_TIFF_PAGE | IMGFILE_PAGE_INDEX(page.iPage);
            int nAsIs = OrvImgPdfFileWrite(source.c_str(), &info);
            EXPECT_EQ(nAsIs, plan.bTakenAsIs ? 1 : 0) << "the library's verdict on the page as it is";
            cAdded += static_cast<size_t>(nAsIs);
        }

        for (const TIFF_PLAN *pPlan : {&plan, &compact}) {
            if (pPlan->route != TIFF_ROUTE_PREPARE)
                continue;
            std::string prepared = Path("page" + std::to_string(page.iPage) + (pPlan == &plan ? "" : "c") + ".tif");
            PREPARED_PAGE result;
            ASSERT_TRUE(PrepareTiffPage(&file, page, *pPlan, 0x7FFFFFFF, false, prepared.c_str(), &result))
                << result.reason;
            EXPECT_TRUE(LookWithLibtiff(prepared, 0) == LookWithLibtiff(source, static_cast<int>(page.iPage)));
            EXPECT_EQ(OrvImgPdfFileWrite(prepared.c_str(), &pPlan->page.info), 1);
            cAdded++;
        }
    }
    EXPECT_EQ(cPages, routes.size());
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
