// TiffPlanTest.cpp - how the host decides a TIFF page goes in: as it is
// where the library takes its form, coded as Group 4 where it does not
// (and for --compact), refused with the reason where it is no black-and-
// white page or no page a PDF can hold; and the record of each.  That the
// library agrees with each "as it is" is the corpus test's (CorpusTest.cpp).
#include <string>

#include <gtest/gtest.h>

#include "Reference.h"
#include "TestSupport.h"
#include "tools/decide/TiffPlan.h"

namespace {

// Short names keep the rows of the table below narrow enough to read across.
constexpr TIFF_ROUTE AS_IS = TIFF_ROUTE_AS_IS, PREPARE = TIFF_ROUTE_PREPARE, REFUSED = TIFF_ROUTE_REFUSED;

// One row gives two checks: the page is planned without --compact and then with it. A refused page
// is compared by route, reason and bTakenAsIs alone, so the other fields of such a row are filler.
struct PLAN_CASE {
    const char *pszName;
    TIFF_OPTIONS options;
    TIFF_ROUTE route;         // without --compact
    TIFF_ROUTE compactRoute;  // with it
    // Compared only when the route of the run is PREPARE, as is bInvert; in a row that is AS_IS
    // both times neither value is looked at.
    TIFF_ROWS rows;           // where the route prepares
    // Unlike rows, this is compared for as-is pages too: g3_1d_strips has 32 rows at 5 to a strip,
    // so seven strips, and must be reported as joined on both routes.
    bool bJoined;
    bool bInvert;
    const char *pszReason;    // of a refused page
    // The default lets a row leave the kind out; the jpeg row sets it because its prepared page is
    // recorded as a JPEG file and not as a TIFF page.
    uint32_t dwKind = IMGFILE_TYPE_TIFF_PAGE; // the record's kind
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PLAN_CASE; without it a failing row would be printed as raw bytes.
void PrintTo(const PLAN_CASE &c, std::ostream *pOut)
{
    *pOut << c.pszName;
}

const char *const ONLY = "; only black-and-white pages can be added";
// The first argument of Options is the TIFF Compression value. In these rows --compact changes the
// route of black-and-white pages that go in as they are without being Group 4; Group 4, grey and
// rgb pages stay AS_IS, and PREPARE and REFUSED stay what they were. With 32 rows to a page,
// dwRowsPerStrip 8 makes four strips and 16 makes two, which is enough to turn g4 and lzw to
// PREPARE and jpeg to REFUSED.
const PLAN_CASE PLAN_CASES[] = {
    {"g3_1d", Options(3), AS_IS, PREPARE, TIFF_ROWS_FAX, false, false, ""},
    {"g3_1d_strips", Options(3, 4, [](TIFF_OPTIONS *p) { p->dwRowsPerStrip = 5; }), AS_IS, PREPARE, TIFF_ROWS_FAX,
     true, false, ""},
    {"g3_2d_lsb_black_is_0", Options(3, 1, [](TIFF_OPTIONS *p) { p->wFillOrder = 2; p->wPhotometric = 1; }), AS_IS,
     PREPARE, TIFF_ROWS_FAX, false, true, ""},
    {"g3_uncompressed_mode", Options(3, 2), PREPARE, PREPARE, TIFF_ROWS_FAX, false, false, ""},
    {"g4", Options(4), AS_IS, AS_IS, TIFF_ROWS_FAX, false, false, ""},
    {"g4_big_endian_bigtiff", Options(4, 0, [](TIFF_OPTIONS *p) { p->bBigEndian = true; p->bBigTiff = true; }), AS_IS,
     AS_IS, TIFF_ROWS_FAX, false, false, ""},
    {"g4_palette_black_first", Options(4, 0, [](TIFF_OPTIONS *p) { p->bPalette = true; p->awPalette[0] = 0; p->awPalette[1] = 65535; }),
     AS_IS, AS_IS, TIFF_ROWS_FAX, false, true, ""},
    {"g4_strips", Options(4, 0, [](TIFF_OPTIONS *p) { p->dwRowsPerStrip = 8; }), PREPARE, PREPARE, TIFF_ROWS_FAX,
     false, false, ""},
    {"g4_tiles", Options(4, 0, [](TIFF_OPTIONS *p) { p->bTiled = true; }), PREPARE, PREPARE, TIFF_ROWS_TILES, false,
     false, ""},
    {"rle", Options(2), PREPARE, PREPARE, TIFF_ROWS_FAX, false, false, ""},
    {"packbits_palette_white_first", Options(32773, 0, [](TIFF_OPTIONS *p) { p->bPalette = true; }), AS_IS, PREPARE,
     TIFF_ROWS_FAX, false, false, ""},
    {"none_tiles", Options(1, 0, [](TIFF_OPTIONS *p) { p->bTiled = true; }), PREPARE, PREPARE, TIFF_ROWS_TILES, false,
     false, ""},
    {"lzw", Options(5), AS_IS, PREPARE, TIFF_ROWS_STRIPS, false, false, ""},
    {"lzw_strips", Options(5, 0, [](TIFF_OPTIONS *p) { p->dwRowsPerStrip = 8; }), PREPARE, PREPARE, TIFF_ROWS_STRIPS,
     false, false, ""},
    {"deflate_black_is_0", Options(8, 0, [](TIFF_OPTIONS *p) { p->wPhotometric = 1; }), AS_IS, PREPARE,
     TIFF_ROWS_STRIPS, false, true, ""},
    {"palette_of_grey", Options(4, 0, [](TIFF_OPTIONS *p) { p->bPalette = true; p->awPalette[0] = 32768; }), REFUSED,
     REFUSED, TIFF_ROWS_FAX, false, false, "fax-coded colours other than black and white, which cannot be added"},
    {"grey", Options(1, 0, [](TIFF_OPTIONS *p) { p->wBitsPerSample = 8; p->wPhotometric = 1; }), AS_IS, AS_IS,
     TIFF_ROWS_FAX, false, false, ""},
    {"rgb", Options(1, 0, [](TIFF_OPTIONS *p) { p->wBitsPerSample = 8; p->wSamplesPerPixel = 3; p->wPhotometric = 2; }),
     AS_IS, AS_IS, TIFF_ROWS_FAX, false, false, ""},
    {"rgb_16_bit", Options(1, 0, [](TIFF_OPTIONS *p) { p->wBitsPerSample = 16; p->wSamplesPerPixel = 3; p->wPhotometric = 2; }),
     REFUSED, REFUSED, TIFF_ROWS_FAX, false, false, "16-bit samples, which PDF 1.3 cannot hold"},
    {"jpeg", Options(7, 0, [](TIFF_OPTIONS *p) { p->wBitsPerSample = 8; p->wSamplesPerPixel = 3; p->wPhotometric = 2; }),
     PREPARE, PREPARE, TIFF_ROWS_FAX, false, false, "", IMGFILE_TYPE_JPEG},
    {"jpeg_strips", Options(7, 0, [](TIFF_OPTIONS *p) { p->wBitsPerSample = 8; p->wSamplesPerPixel = 3; p->wPhotometric = 2; p->dwRowsPerStrip = 16; }),
     REFUSED, REFUSED, TIFF_ROWS_FAX, false, false, "JPEG-compressed in more than one strip, each a JPEG image of its "
     "own, which cannot be joined into one without decoding them"},
};

// TempDirTest already brings the GoogleTest base class, so the parameter comes from
// WithParamInterface; TestWithParam would bring that base in a second time.
class TiffPlanKinds : public TempDirTest, public ::testing::WithParamInterface<PLAN_CASE> {};

// The caller supplies the source, so it outlives this call. ASSERT macros need a function
// returning void, so a failure here is recorded by EXPECT and the page is returned all the same;
// callers that care check its damage.
TIFF_PAGE ReadFirstPage(const std::string &path, BYTE_SOURCE *pSource)
{
    std::string problem;
    TIFF_FILE file;
    TIFF_PAGE page;
    EXPECT_TRUE(OpenFileSource(path.c_str(), pSource, &problem)) << problem;
    EXPECT_TRUE(OpenTiffFile(pSource, &file, &problem) && ReadTiffPage(&file, &page)) << problem;
    return page;
}

TEST_P(TiffPlanKinds, RouteAndRecord)
{
    const PLAN_CASE &c = GetParam();
    WriteWithLibtiff(Path("page.tif"), {MakeImage(PATTERN_TEXT, 96, 32)}, c.options);
    BYTE_SOURCE source;
    TIFF_PAGE page = ReadFirstPage(Path("page.tif"), &source);
    ASSERT_EQ(page.damage, "");
    // The file has a single page, whose own index would be 0. Planning it as index 5 shows that
    // the index reaches the record, which a 0 could not.
    page.iPage = 5; // as if the sixth page of its file
    for (bool bCompact : {false, true}) {
        SCOPED_TRACE(bCompact ? "--compact" : "");
        TIFF_PLAN plan;
        // The result 1 means that there was a page to plan, and a refused page gives 1 too. The
        // two zeros force no density, so the record must take the file's.
        ASSERT_EQ(PlanTiffPage(page, TIFF_PLAN_OPTIONS{0, 0, false, bCompact}, &plan), 1);
        TIFF_ROUTE route = bCompact ? c.compactRoute : c.route;
        EXPECT_EQ(plan.route, route);
        EXPECT_EQ(plan.reason, c.pszReason);
        // Compared with the route without --compact in both runs: g3_1d is prepared under
        // --compact, yet bTakenAsIs must still be true.
        EXPECT_EQ(plan.bTakenAsIs, c.route == AS_IS);
        if (route == REFUSED)
            continue;
        EXPECT_EQ(plan.bJoined, c.bJoined);
        const IMGFILE_INFO &info = plan.page.info;
        // An as-is page is found again in its file by its index, so the index is part of the
        // record; a prepared page must carry none. For g3_1d the record holds index 5 in the first
        // run and no index bits in the second.
        EXPECT_EQ(info.dwFileType, c.dwKind | (route == AS_IS ? IMGFILE_PAGE_INDEX(5) : 0u));
        EXPECT_EQ(info.dwWidth, 96u);
        EXPECT_EQ(info.dwHeight, 32u);
        // 204 and 196 differ from each other and from the fallback of 200, so swapped axes or a
        // density lost on the way would show.
        EXPECT_EQ(info.dwXResolution, 204u);
        EXPECT_EQ(info.dwYResolution, 196u);
        if (route == PREPARE) {
            EXPECT_EQ(plan.rows, c.rows);
            EXPECT_EQ(plan.bInvert, c.bInvert);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TiffPlanKinds, ::testing::ValuesIn(PLAN_CASES),
                         [](const ::testing::TestParamInfo<PLAN_CASE> &info) {
                             // The row's name becomes part of the test's name, so a new row needs
                             // a unique one made of letters, digits and underscores.
                             return std::string(info.param.pszName);
                         });

class TiffPlanTest : public TempDirTest {};

// A page too large or too small for the PDF's numbers is refused before
// anything is prepared for it, whichever its route; the densities are the
// file's, --dpi's, or 200 dpi; the Orientation goes into the record.
TEST_F(TiffPlanTest, SizesDensitiesAndOrientation)
{
    // Compression 4 goes in as it is and 2 has to be prepared, so each check below meets both
    // routes.
    for (uint16_t wCompression : {4, 2}) {
        WriteWithLibtiff(Path("page.tif"), {MakeImage(PATTERN_TEXT, 1728, 16)}, Options(wCompression));
        BYTE_SOURCE source;
        TIFF_PAGE page = ReadFirstPage(Path("page.tif"), &source);
        struct SIZE_CASE {
            uint32_t dwLength, dwDpi;
            const char *pszStart; // of the reason, "" for a page
        };
        // At the file's 196 dpi, 2000000000 rows are over ten million inches; at 100000 dpi they
        // are 20000 inches, which passes. 16 rows at 1000000 dpi are 0.000016 inch, far less than
        // a point.
        for (const SIZE_CASE &s : {SIZE_CASE{16, 0, ""}, SIZE_CASE{2000000000u, 0, "the page would be too large"},
                                   SIZE_CASE{2000000000u, 100000, ""}, SIZE_CASE{16, 1000000, "the page would be smaller"}}) {
            TIFF_PAGE sized = page;
            sized.image.dwLength = s.dwLength;
            TIFF_PLAN plan;
            ASSERT_EQ(PlanTiffPage(sized, TIFF_PLAN_OPTIONS{s.dwDpi, s.dwDpi, false, false}, &plan), 1);
            // Only the beginning of the reason is compared. For an empty pszStart this holds
            // whatever the reason is, so the route check that follows is the one that proves the
            // page was accepted.
            EXPECT_EQ(plan.reason.substr(0, std::string(s.pszStart).size()), s.pszStart)
                << s.dwLength << " rows at " << s.dwDpi << ": " << plan.reason;
            EXPECT_EQ(plan.route == TIFF_ROUTE_REFUSED, s.pszStart[0] != '\0');
        }
        TIFF_PAGE wide = page;
        // One column over the limit matters only to a page that has to be coded: compression 4
        // still goes in as it is, compression 2 is refused.
        wide.image.dwWidth = FAX_MAX_WIDTH + 1;
        TIFF_PLAN plan;
        ASSERT_EQ(PlanTiffPage(wide, TIFF_PLAN_OPTIONS{}, &plan), 1);
        EXPECT_EQ(plan.route, wCompression == 4 ? TIFF_ROUTE_AS_IS : TIFF_ROUTE_REFUSED) << plan.reason;

        TIFF_PAGE bare = page;
        // With no density in the page and none in the options, both axes must fall back to 200.
        bare.dwXDpi = bare.dwYDpi = 0;
        bare.orientation = IMAGE_ORIENTATION{ORIENTATION_GIVEN, 6};
        ASSERT_EQ(PlanTiffPage(bare, TIFF_PLAN_OPTIONS{}, &plan), 1);
        EXPECT_EQ(plan.page.info.dwXResolution, 200u);
        EXPECT_EQ(plan.page.info.dwYResolution, 200u);
        // The mask 0xF00 picks the orientation bits out of dwFileType.
        EXPECT_EQ(plan.page.info.dwFileType & 0xF00u, IMGFILE_ORIENTATION(6));
        // Different values for the two axes show a swap. The third option, true here, must keep
        // the orientation 6 out of the record.
        ASSERT_EQ(PlanTiffPage(bare, TIFF_PLAN_OPTIONS{300, 150, true, false}, &plan), 1);
        EXPECT_EQ(plan.page.info.dwXResolution, 300u);
        EXPECT_EQ(plan.page.info.dwYResolution, 150u);
        EXPECT_EQ(plan.page.info.dwFileType & 0xF00u, 0u);
    }
}

// What cannot be read is refused with its damage, and the end of a chain
// that loops is no page at all.
TEST_F(TiffPlanTest, DamageAndTheChainsEnd)
{
    TIFF_PAGE page{};
    page.damage = "the directory is damaged: ImageWidth is missing";
    TIFF_PLAN plan;
    ASSERT_EQ(PlanTiffPage(page, TIFF_PLAN_OPTIONS{}, &plan), 1);
    EXPECT_EQ(plan.route, TIFF_ROUTE_REFUSED);
    EXPECT_EQ(plan.reason, page.damage);
    page.chainEnd = TIFF_CHAIN_LOOPS;
    // The damage text is still set, so the result 0 also shows that the end of the chain takes
    // precedence over damage.
    EXPECT_EQ(PlanTiffPage(page, TIFF_PLAN_OPTIONS{}, &plan), 0);
}

} // namespace
