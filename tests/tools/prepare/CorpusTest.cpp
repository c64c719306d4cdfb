// CorpusTest.cpp - every page of every TIFF file in tests/data/producers
// and tests/data/producers-lossless, made by real fax, scanning and imaging
// programs: planned as expected, the library agreeing with every page the
// host gives it as it is and refusing every page it prepares, and taking
// every prepared page (CheckCorpusFile).
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Reference.h"
#include "TestSupport.h"
#include "tools/decide/TiffCheck.h"
#include "tools/prepare/TiffLossless.h"
#include "tools/prepare/TiffPrepare.h"

namespace {

// A: as it is, in one strip; J: as it is, strips the library joins; G:
// coded as Group 4; W: written again (strips joined into one, or rows
// decoded into a PNG or a TIFF); E: its JPEG data as a JPEG file; X:
// refused.
struct CORPUS_CASE {
    const char *pszFile;
    // Its length is also the expected number of pages: "AWA" stands for three, the second written
    // again. CheckCorpusFile compares it with libtiff's count before it plans anything.
    const char *pszRoutes; // one letter a page
    // Compared whole, not in part, and one text serves every refused page of the file; it stays
    // empty where no page has the letter X.
    const char *pszRefusal; // of the refused pages
};

// GoogleTest finds this overload by the argument's type and prints the file name for a parameter,
// where it would otherwise print the bytes of the struct.
void PrintTo(const CORPUS_CASE &c, std::ostream *pOut)
{
    *pOut << c.pszFile;
}

const CORPUS_CASE CORPUS[] = {
    {"efix.tif", "A", ""},
    {"gs-faxg3.tif", "AA", ""},
    {"gs-tiff24nc.tif", "WW", ""},
    {"gs-tiffcrle.tif", "GG", ""},
    {"gs-tiffg3.tif", "AA", ""},
    {"gs-tiffg32d.tif", "AA", ""},
    {"gs-tiffg32d-lsb.tif", "AA", ""},
    {"gs-tiffg4.tif", "AA", ""},
    {"gs-tiffgray.tif", "WW", ""},
    {"im-fax.tif", "A", ""},
    {"im-group4.tif", "AA", ""},
    {"im-jpeg.tif", "E", ""},
    {"im-tiled.tif", "G", ""},
    {"mgetty-fax2tiff.tif", "AA", ""},
    {"mgetty-g3cat.tif", "A", ""},
    {"netpbm-pbmtog3.tif", "A", ""},
    {"pamtotiff-g3-black-last-row.tif", "A", ""},
    {"pamtotiff-g3-lsb-fill.tif", "J", ""},
    {"pamtotiff-g3-strips-cm.tif", "J", ""},
    {"pamtotiff-g4-minisblack.tif", "G", ""},
    {"pamtotiff-packbits.tif", "J", ""},
    {"pillow-group3.tif", "A", ""},
    {"pillow-group4.tif", "A", ""},
    {"pillow-packbits.tif", "A", ""},
    {"pillow-raw.tif", "A", ""},
    {"pillow-tiff_ccitt.tif", "G", ""},
    {"tiffcp-bigtiff.tif", "AA", ""},
    {"tiffcp-g3-2d-fill-strips.tif", "JJ", ""},
    {"tiffcp-g3-2d-k2.tif", "AA", ""},
    {"tiffcp-g4-lsb.tif", "A", ""},
    {"tiffcp-g4-lsb-big-endian.tif", "A", ""},
    {"tiffcp-g4-tiled.tif", "G", ""},
    {"tiffcp-mixed.tif", "AWA", ""},
};

// The lossless producers' TIFF files (tests/data/producers-lossless).
const CORPUS_CASE LOSSLESS[] = {
    {"gdal-band.tif", "W", ""},
    {"gdal-bigendian.tif", "A", ""},
    {"gdal-deflate.tif", "W", ""},
    {"gdal-jpeg.tif", "E", ""},
    {"gdal-lzma.tif", "X", "compressed with LZMA, which cannot be decoded here; pages can be added fax-coded, JPEG-, LZW-, Deflate- or PackBits-compressed, or uncompressed"},
    {"gdal-lzw.tif", "A", ""},
    {"gm-lzw.tif", "A", ""},
    {"gm-zip.tif", "A", ""},
    {"gs-tiff24nc-pack.tif", "AA", ""},
    {"gs-tiff24nc.tif", "JJ", ""},
    {"gs-tiff48nc.tif", "XX", "16-bit samples, which PDF 1.3 cannot hold"},
    {"gs-tiffgray-lzw.tif", "AA", ""},
    {"gs-tiffgray.tif", "JJ", ""},
    {"gs-tifflzw.tif", "AA", ""},
    {"gs-tiffpack.tif", "AA", ""},
    {"handmade-lzw-oldstyle.tif", "W", ""},
    {"handmade-packbits-0x80.tif", "W", ""},
    {"im-16bit.tif", "X", "16-bit samples, which PDF 1.3 cannot hold"},
    {"im-bilevel-lzw.tif", "A", ""},
    {"im-cmyk.tif", "A", ""},
    {"im-gray-zip.tif", "A", ""},
    {"im-jpeg.tif", "E", ""},
    {"im-lzw.tif", "A", ""},
    {"im-none.tif", "A", ""},
    {"im-palette.tif", "A", ""},
    {"im-planar.tif", "W", ""},
    {"im-rgba.tif", "X", "a picture with an alpha channel or other extra samples (ExtraSamples), which PDF 1.3 cannot hold"},
    {"im-rle.tif", "A", ""},
    {"im-tiled.tif", "W", ""},
    {"im-ycbcr.tif", "X", "YCbCr that is not JPEG-compressed, which PDF 1.3 cannot hold without converting its colours"},
    {"im-zip.tif", "A", ""},
    {"pamtotiff-flate-strips.tif", "W", ""},
    {"pamtotiff-flate.tif", "A", ""},
    {"pamtotiff-lzw-predictor.tif", "A", ""},
    {"pamtotiff-lzw.tif", "W", ""},
    {"pamtotiff-miniswhite.tif", "A", ""},
    {"pamtotiff-packbits-gray.tif", "J", ""},
    {"pamtotiff-palette-lzw.tif", "W", ""},
    {"pdftoppm-deflate.tif", "W", ""},
    {"pdftoppm-gray-lzw.tif", "W", ""},
    {"pdftoppm-jpeg.tif", "X", "JPEG-compressed in more than one strip, each a JPEG image of its own, which cannot be joined into one without decoding them"},
    {"pdftoppm-lzw.tif", "W", ""},
    {"pdftoppm-mono-deflate.tif", "A", ""},
    {"pdftoppm-none.tif", "J", ""},
    {"pdftoppm-packbits.tif", "J", ""},
    {"pillow-bilevel-deflate.tif", "A", ""},
    {"pillow-jpeg.tif", "E", ""},
    {"pillow-packbits.tif", "A", ""},
    {"pillow-palette.tif", "A", ""},
    {"pillow-raw.tif", "A", ""},
    {"pillow-tiff_adobe_deflate.tif", "A", ""},
    {"pillow-tiff_lzw.tif", "A", ""},
    {"sane-color.tif", "A", ""},
    {"sane-color16.tif", "X", "16-bit samples, which PDF 1.3 cannot hold"},
    {"sane-gray.tif", "A", ""},
    {"sane-lineart.tif", "A", ""},
    {"tiffcp-bigendian.tif", "A", ""},
    {"tiffcp-jbig.tif", "X", "compressed with JBIG, which cannot be decoded here; pages can be added fax-coded, JPEG-, LZW-, Deflate- or PackBits-compressed, or uncompressed"},
    {"tiffcp-jpeg-rgb.tif", "E", ""},
    {"tiffcp-jpeg.tif", "E", ""},
    {"tiffcp-lzma.tif", "X", "compressed with LZMA, which cannot be decoded here; pages can be added fax-coded, JPEG-, LZW-, Deflate- or PackBits-compressed, or uncompressed"},
    {"tiffcp-lzw-predictor.tif", "A", ""},
    {"tiffcp-separate.tif", "W", ""},
    {"tiffcp-tiled.tif", "W", ""},
    {"tiffcp-webp.tif", "X", "compressed with WebP, which cannot be decoded here; pages can be added fax-coded, JPEG-, LZW-, Deflate- or PackBits-compressed, or uncompressed"},
    {"tiffcp-zip-strips.tif", "W", ""},
    {"tiffcp-zstd.tif", "X", "compressed with Zstandard, which cannot be decoded here; pages can be added fax-coded, JPEG-, LZW-, Deflate- or PackBits-compressed, or uncompressed"},
    {"vips-bigtiff.tif", "A", ""},
    {"vips-deflate.tif", "A", ""},
    {"vips-jp2k.tif", "X", "compressed with JPEG 2000, which cannot be decoded here; pages can be added fax-coded, JPEG-, LZW-, Deflate- or PackBits-compressed, or uncompressed"},
    {"vips-jpeg.tif", "E", ""},
    {"vips-lzw.tif", "A", ""},
    {"vips-packbits.tif", "A", ""},
    {"vips-tiled.tif", "W", ""},
    {"vips-webp.tif", "X", "compressed with WebP, which cannot be decoded here; pages can be added fax-coded, JPEG-, LZW-, Deflate- or PackBits-compressed, or uncompressed"},
    {"vips-zstd.tif", "X", "compressed with Zstandard, which cannot be decoded here; pages can be added fax-coded, JPEG-, LZW-, Deflate- or PackBits-compressed, or uncompressed"},
};

// Reduces a plan to the letter the tables use, so that one comparison covers the route and, for a
// prepared page, the kind of output. The route decides first: bJoined counts only for a page given
// as it is.
char RouteLetter(const TIFF_PLAN &plan)
{
    switch (plan.route) {
    case TIFF_ROUTE_AS_IS:
        return plan.bJoined ? 'J' : 'A';
    case TIFF_ROUTE_PREPARE:
        // A PNG and a TIFF that is not Group 4 both end as W, so the tables do not tell which of
        // the two was planned.
        return plan.output == TIFF_OUTPUT_G4 ? 'G' : plan.output == TIFF_OUTPUT_JPEG ? 'E' : 'W';
    case TIFF_ROUTE_REFUSED:
        break;
    }
    return 'X';
}

// Every page of the corpus file as planned: the library's own verdict on
// the page as it is (the TIFF page kind, by its index) is the host's plan,
// both ways, for every page not refused; fax data passes the check of
// coded data; every prepared page (and, for --compact, every
// black-and-white page the library takes but single-strip Group 4) is
// taken by the library as its record describes it, a Group 4 page decoded
// by libtiff to the source page's pixels (the pixels of the lossless pages
// are the four readers' to show: tests/interop/LosslessProducerTest.cpp).
void CheckCorpusFile(const std::string &source, const CORPUS_CASE &c, const std::string &folder)
{
    const std::string routes = c.pszRoutes;
    std::filesystem::create_directory(folder);
    // libtiff counts the pages on its own, so a page the host's reader misses shows as a wrong
    // count at the end, not as a shorter run that passes. A mismatch here ends the check at once.
    ASSERT_EQ(CountWithLibtiff(source), static_cast<int>(routes.size()));

    BYTE_SOURCE bytes;
    std::string problem;
    ASSERT_TRUE(OpenFileSource(source.c_str(), &bytes, &problem)) << problem;
    TIFF_FILE file;
    ASSERT_TRUE(OpenTiffFile(&bytes, &file, &problem)) << problem;

    std::string pdf = folder + "/out.pdf";
    // The page calls below name no document: they add to the one opened here, which therefore has
    // to be open before the first page is offered.
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    TIFF_PAGE page;
    FAX_CHECKER checker;
    size_t cPages = 0, cAdded = 0;
    // Ends when no further page is read. A reader that stops early goes unnoticed in the loop and
    // is caught by the count of cPages after it.
    while (ReadTiffPage(&file, &page)) {
        // Guards the index into routes, should the reader find more pages than libtiff counted.
        ASSERT_LT(cPages, routes.size());
        SCOPED_TRACE("page " + std::to_string(page.iPage));
        TIFF_PLAN plan, compact;
        // The two plans differ in the last option, the one for --compact; the first plan is the
        // one the table's letters describe.
        ASSERT_TRUE(PlanTiffPage(page, TIFF_PLAN_OPTIONS{0, 0, false, false}, &plan));
        ASSERT_TRUE(PlanTiffPage(page, TIFF_PLAN_OPTIONS{0, 0, false, true}, &compact));
        EXPECT_EQ(RouteLetter(plan), routes[cPages]) << plan.reason;
        cPages++;
        if (plan.route == TIFF_ROUTE_REFUSED) {
            EXPECT_EQ(plan.reason, c.pszRefusal);
            continue;
        }

        // None of these producers' fax pages is damaged.
        if (plan.bCheckable && !page.image.bTiled) {
            // The same data is checked twice: in one call with the checker shared by the file's
            // pages, then as a job that is loaded from the file first and run without it. Both
            // must find the data whole.
            TIFF_CHECK_RESULT check;
            EXPECT_TRUE(CheckTiffPageData(&file, page, plan, &checker, &check)) << check.problem;
            TIFF_CHECK_JOB job;
            ASSERT_TRUE(LoadTiffCheck(&file, page, plan, &job));
            RunTiffCheck(&job);
            EXPECT_TRUE(job.result.bWhole) << job.result.problem;
        }
        // A copy, because the type is changed to name a page of the TIFF by its index; the plan's
        // own record stays as it is for the prepared file further down.
        IMGFILE_INFO info = plan.page.info;
        info.dwFileType = IMGFILE_TYPE_TIFF_PAGE | IMGFILE_PAGE_INDEX(page.iPage);
        int nAsIs = OrvImgPdfFileWrite(source.c_str(), &info);
        // Checked in both directions: a page with bTakenAsIs set must get 1 and any other page
        // must get 0, so that no page is prepared needlessly.
        EXPECT_EQ(nAsIs, plan.bTakenAsIs ? 1 : 0) << "the library's verdict on the page as it is";
        cAdded += static_cast<size_t>(nAsIs);

        // Walks over addresses, so that a comparison with &plan or &compact tells which plan is in
        // hand. A page may be added more than once: one taken as it is whose compact plan prepares
        // Group 4 raises cAdded by two.
        for (const TIFF_PLAN *pPlan : {&plan, &compact}) {
            if (pPlan->route != TIFF_ROUTE_PREPARE || (pPlan == &compact && compact.output != TIFF_OUTPUT_G4))
                continue;
            const char *pszExtension = pPlan->output == TIFF_OUTPUT_PNG ? ".png" : pPlan->output == TIFF_OUTPUT_JPEG ? ".jpg" : ".tif";
            // The c keeps the compact file apart when both plans give Group 4: page 2 is then
            // written as page2.tif and page2c.tif.
            std::string prepared = folder + "/page" + std::to_string(page.iPage) + (pPlan == &plan ? "" : "c") + pszExtension;
            PREPARED_PAGE result;
            if (pPlan->output == TIFF_OUTPUT_G4) {
                ASSERT_TRUE(PrepareTiffPage(&file, page, *pPlan, 0x7FFFFFFF, false, prepared.c_str(), &result))
                    << result.reason;
                // The prepared file holds the one page, hence index 0 against the page's own index
                // in the source. EXPECT_TRUE keeps a mismatch from printing both pictures.
                EXPECT_TRUE(LookWithLibtiff(prepared, 0) == LookWithLibtiff(source, static_cast<int>(page.iPage)));
            } else {
                ASSERT_TRUE(PrepareLosslessTiffPage(&file, page, *pPlan, 0x7FFFFFFF, prepared.c_str(), &result))
                    << result.reason;
            }
            EXPECT_EQ(OrvImgPdfFileWrite(prepared.c_str(), &pPlan->page.info), 1);
            cAdded++;
        }
    }
    EXPECT_EQ(cPages, routes.size());
    // A document without pages must not close as a success: im-16bit.tif, with the single route X,
    // adds nothing, so 0 is expected and no PDF is checked.
    EXPECT_EQ(OrvImgPdfClose(), cAdded > 0 ? 1 : 0);
    if (cAdded > 0) {
        EXPECT_TRUE(QpdfCheckStructure(pdf));
    }
}

// GoogleTest allows letters, digits and underscores in a parameter's name and wants each name once
// in a suite. gs-faxg3.tif becomes gs_faxg3_tif.
std::string NameCase(const ::testing::TestParamInfo<CORPUS_CASE> &info)
{
    std::string name = info.param.pszFile;
    for (char &ch : name)
        if (ch == '-' || ch == '.')
            ch = '_';
    return name;
}

// Two fixtures, because a TEST_P body runs for every table instantiated on its fixture: with one
// class, both tables would be looked for in both folders.
class ProducerFiles : public TempDirTest, public ::testing::WithParamInterface<CORPUS_CASE> {};
class LosslessProducerFiles : public TempDirTest, public ::testing::WithParamInterface<CORPUS_CASE> {};

TEST_P(ProducerFiles, EveryPageAsPlannedAndAsLibtiffDecodesIt)
{
    CheckCorpusFile(DataPath(std::string("producers/") + GetParam().pszFile), GetParam(), Path("work"));
}

TEST_P(LosslessProducerFiles, EveryPageAsPlannedAndTakenByTheLibrary)
{
    CheckCorpusFile(DataPath(std::string("producers-lossless/") + GetParam().pszFile), GetParam(), Path("work"));
}

// The full name of a case reads
// Producers/ProducerFiles.EveryPageAsPlannedAndAsLibtiffDecodesIt/efix_tif, which is what a filter
// has to match to run one file.
INSTANTIATE_TEST_SUITE_P(Producers, ProducerFiles, ::testing::ValuesIn(CORPUS), NameCase);
INSTANTIATE_TEST_SUITE_P(Lossless, LosslessProducerFiles, ::testing::ValuesIn(LOSSLESS), NameCase);

} // namespace
