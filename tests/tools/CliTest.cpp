// CliTest.cpp - the orvimgpdf command run as a user runs it: its PDFs
// checked by qpdf and measured by pdfinfo, its messages and exit statuses.
// What these tests assert holds on every system; those that need POSIX
// signals, locks, FIFOs or limits are in CliPosixTest.cpp.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CliSupport.h"
#include "OrvImgPDF.h"
#include "PngBuilder.h"
#include "TiffBuilder.h"
#include "tiff/TiffFormat.h"

namespace {

class CliTest : public CliTestBase {};

TEST_F(CliTest, SamplesMakeOnePagePerImageAtTheirDensities)
{
    std::string pdf = Path("samples.pdf");
    RUN run = Run("-o " + pdf + " " + Sample("colour.jpg") + " " + Sample("gray.jpg") + " " +
                  Sample("fax.tif") + " " + Sample("fax_fill_lsb.tif"));
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, pdf + ": 4 pages\n");
    EXPECT_TRUE(QpdfCheckClean(pdf));
    // 850 x 1100 at 100 dpi; 600 x 450 at 59 dots/cm (150 dpi); 1728 x 2200
    // at 204 x 196 dpi; 1728 x 1100 at 204 x 98 dpi.  A JPEG's sides are cut
    // to hundredths of an inch; a TIFF page's are exact: 1728 / 204 inches
    // are 609.88 points.
    EXPECT_EQ(PageSizes(pdf), (std::vector<std::string>{"612 x 792", "288 x 216", "609.88 x 808.16",
                                                        "609.88 x 808.16"}));
}

TEST_F(CliTest, FileTypeComesFromTheContent)
{
    std::string jpegAsTiff = Path("photo.tif"), tiffAsJpeg = Path("fax.jpg");
    WriteBytes(jpegAsTiff, ReadBytes(Sample("gray.jpg")));
    WriteBytes(tiffAsJpeg, ReadBytes(Sample("fax_fill_lsb.tif")));
    std::string pdf = Path("out.pdf");
    RUN run = Run("-o " + pdf + " " + jpegAsTiff + " " + tiffAsJpeg);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_TRUE(QpdfCheckClean(pdf));
    EXPECT_EQ(PageSizes(pdf), (std::vector<std::string>{"288 x 216", "609.88 x 808.16"}));
}

TEST_F(CliTest, DpiOverridesTheFilesAndDefaultsFillIn)
{
    struct Case {
        const char *pszWhy;
        std::string args;
        std::vector<std::string> sizes;
    };
    // A TIFF whose resolutions are fractions over 0, which declare nothing.
    std::string noDensityTiff = Path("nodensity.tif");
    {
        std::string fax = ReadBytes(Sample("fax_fill_lsb.tif"));
        size_t ibX = fax.size();
        fax += std::string("\x01\0\0\0\0\0\0\0", 8);
        // The XResolution and YResolution entries point at the new fraction.
        for (uint16_t wTag : {TIFF_TAG_X_RESOLUTION, TIFF_TAG_Y_RESOLUTION}) {
            std::string entry = {static_cast<char>(wTag & 0xFF), static_cast<char>(wTag >> 8), 5, 0, 1, 0, 0, 0};
            size_t at = fax.find(entry);
            ASSERT_NE(at, std::string::npos);
            for (int i = 0; i < 4; i++)
                fax[at + 8 + static_cast<size_t>(i)] = static_cast<char>(ibX >> (8 * i) & 0xFF);
        }
        WriteBytes(noDensityTiff, fax);
    }
    const std::vector<Case> cases = {
        {"--dpi N", "--dpi 300 " + Sample("colour.jpg"), {"203.76 x 263.52"}},
        {"--dpi=XxY", "--dpi=200x100 " + Sample("fax.tif"), {"622.08 x 1584"}},
        {"--dpi for every file", "--dpi 72 " + Sample("gray.jpg") + " " + Sample("fax.tif"),
         {"599.76 x 450", "1728 x 2200"}},
        {"JPEG without density: 72 dpi", DataPath("rgb.jpg"), {"63.36 x 47.52"}},
        {"TIFF without density: 200 dpi", noDensityTiff, {"622.08 x 396"}},
        // 1728 x 163 pixels without resolution tags: the record carries the
        // resolution used.
        {"TIFF without resolution tags: 200 dpi", Producer("im-fax.tif"), {"622.08 x 58.68"}},
        {"TIFF without resolution tags, --dpi", "--dpi 100 " + Producer("im-fax.tif"), {"1244.16 x 117.36"}},
        {"TIFF without resolution tags, coded again", "--compact " + Producer("im-fax.tif"), {"622.08 x 58.68"}},
        // 80 x 77 pixels per cm: 203 x 196 dpi.
        {"TIFF in centimetres", Producer("pamtotiff-g3-strips-cm.tif"), {"612.89 x 59.88"}},
        {"--dpi for every TIFF page", "--dpi 204x196 " + Producer("tiffcp-g3-2d-k2.tif"),
         {"609.88 x 30.12", "609.88 x 30.12"}},
    };
    int nCase = 0;
    for (const Case &c : cases) {
        std::string pdf = Path("dpi" + std::to_string(nCase++) + ".pdf");
        RUN run = Run("-q -o " + pdf + " " + c.args);
        EXPECT_EQ(run.nStatus, 0) << c.pszWhy << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.pszWhy;
        EXPECT_EQ(PageSizes(pdf), c.sizes) << c.pszWhy;
    }
}

TEST_F(CliTest, ExistingOutputIsRefusedAndLeftAlone)
{
    std::string pdf = Path("taken.pdf");
    WriteBytes(pdf, "not to be touched");
    RUN run = Run("-o " + pdf + " " + Sample("colour.jpg"));
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.err,
              "orvimgpdf: " + pdf + ": already exists; it is left as it is (give a new name or remove it)\n");
    EXPECT_EQ(ReadBytes(pdf), "not to be touched");
}

// Every page of every TIFF goes in, in order, at its own resolution: as it
// is where the library takes it (one strip of Group 3 or 4, either byte
// order), with its strips joined by the library (Group 3 1-D in two
// strips); a grey page between them written again, losslessly; a page
// whose data is damaged is refused by its file and page number, with the
// row.
TEST_F(CliTest, EveryTiffPageGoesInOrIsRefusedByName)
{
    std::string pdf = Path("out.pdf");
    std::string mixed = Producer("tiffcp-mixed.tif"), twoStrips = Fixture("two_strips.tif"),
                big = Fixture("big_endian.tif"), damaged = Path("damaged.tif");
    // g4.tif with the last 160 bytes of its strip zeroed: nothing but 0
    // bits from inside row 93 on, which is where the data ends.
    std::string g4 = ReadBytes(Fixture("g4.tif"));
    g4.replace(8 + 100, 160, std::string(160, '\0'));
    WriteBytes(damaged, g4);
    RUN run = Run("-o " + pdf + " " + Sample("colour.jpg") + " " + mixed + " " + twoStrips + " " + damaged + " " +
                  big + " " + Sample("fax.tif"));
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "orvimgpdf: " + damaged + " page 1: damaged at row 93 (the data ends inside it)\n"
              "orvimgpdf: " + pdf + " holds 7 pages (5 as they were, 1 with its strips joined, 1 written again); "
              "1 of 8 pages could not be added\n");
    EXPECT_TRUE(QpdfCheckClean(pdf));
    // 1728 x 163 pixels at 204 x 196 dpi (the mixed file, its grey page at
    // 204 x 194), 1728 x 120 at 204 x 98, 1728 x 2200 at 204 x 196 (fax.tif).
    EXPECT_EQ(PageSizes(pdf), (std::vector<std::string>{"612 x 792", "609.88 x 59.88", "610.56 x 60.48", "609.88 x 59.88",
                                                        "609.88 x 88.16", "609.88 x 88.16", "609.88 x 808.16"}));
}

// The page's pixels as pdftoppm shows them at 50 dpi, for comparing two
// documents' pages.
std::string Rendered(const std::string &pdf)
{
    std::string out;
    EXPECT_EQ(RunCommand("pdftoppm -r 50 -gray " + pdf + " | od -An -tx1 | md5sum", &out), 0) << pdf;
    return out;
}

// Every page's coded data is checked before it goes in: a damaged page is
// refused with its file, page and row, whether the library would take it as
// it is or it is to be coded as Group 4.  With --keep-damaged it goes in
// with a warning: as it is, its data unchanged, where the library takes
// its form (with --compact too), else with the rows that decode and white
// rows after them.
TEST_F(CliTest, DamagedPagesAreRefusedWithTheirRowOrKept)
{
    // fax.tif (Group 3 1-D, one strip) with 8 bytes of 1 bits in the middle
    // of its strip: no code holds twelve 1 bits; and a modified Huffman page
    // (coded as Group 4) whose data is cut short.
    std::string fax = ReadBytes(Sample("fax.tif"));
    std::vector<TIFF_ENTRY> entries;
    ASSERT_TRUE(ReadTiffEntries(fax, &entries));
    const TIFF_ENTRY *pStrip = FindTiffEntry(entries, TIFF_TAG_STRIP_OFFSETS);
    const TIFF_ENTRY *pCount = FindTiffEntry(entries, TIFF_TAG_STRIP_BYTE_COUNTS);
    ASSERT_TRUE(pStrip != nullptr && pCount != nullptr);
    fax.replace(pStrip->dwValue + pCount->dwValue * 3 / 5, 8, std::string(8, '\xFF'));
    std::string damagedFax = Path("damaged-fax.tif"), cutRle = Path("cut-rle.tif");
    WriteBytes(damagedFax, fax);
    WriteBytes(cutRle, RebuiltTiff(Producer("pillow-tiff_ccitt.tif"), {{TIFF_TAG_STRIP_BYTE_COUNTS, TIFF_TYPE_LONG, 1, 600}}));
    std::string images = " " + Sample("colour.jpg") + " " + damagedFax + " " + cutRle;

    std::string pdf = Path("refused.pdf");
    RUN run = Run("-o " + pdf + images);
    EXPECT_EQ(run.nStatus, 1);
    const std::string FAX_DAMAGE = damagedFax + " page 1: damaged at row 1,105 (a bit pattern that is no fax code)";
    const std::string RLE_DAMAGE = cutRle + " page 1: the image data ends inside row 41";
    EXPECT_EQ(run.err, "orvimgpdf: " + FAX_DAMAGE + "\norvimgpdf: " + RLE_DAMAGE + "\norvimgpdf: " + pdf +
                           " holds 1 page; 2 of 3 pages could not be added\n");

    for (const char *pszOptions : {"--keep-damaged", "--keep-damaged --compact"}) {
        std::string kept = Path(std::string("kept") + (std::strlen(pszOptions) > 14 ? "-compact" : "") + ".pdf");
        run = Run(std::string(pszOptions) + " -o " + kept + images);
        EXPECT_EQ(run.nStatus, 0) << pszOptions << ": " << run.err;
        EXPECT_EQ(run.err, "orvimgpdf: " + FAX_DAMAGE + "; it goes in as it is, as --keep-damaged asks\n"
                           "orvimgpdf: " + RLE_DAMAGE + "; it goes in as --keep-damaged asks, with the rows before "
                           "the damage and white rows from there on\n")
            << pszOptions;
        EXPECT_EQ(run.out, kept + ": 3 pages (2 as they were, 1 coded as Group 4)\n") << pszOptions;
        EXPECT_TRUE(QpdfCheckClean(kept)) << pszOptions;
        // The damaged strip itself, in the PDF.
        std::string strip = fax.substr(pStrip->dwValue, pCount->dwValue);
        EXPECT_NE(ReadBytes(kept).find(strip), std::string::npos) << pszOptions;
    }
}

// --compact codes every TIFF page as Group 4 but those that are Group 4 in
// one strip already, pixel for pixel the same, in a smaller PDF; without
// it fax data the library takes goes in as it is.
TEST_F(CliTest, CompactCodesPagesAsGroup4)
{
    std::string fax = Sample("fax.tif"), g32d = Producer("gs-tiffg32d.tif"), g4 = Producer("gs-tiffg4.tif"),
                strips = Producer("pamtotiff-g3-strips-cm.tif");
    std::string images = " " + fax + " " + g32d + " " + strips + " " + g4;
    std::string plain = Path("plain.pdf"), compact = Path("compact.pdf");
    RUN run = Run("-o " + plain + images);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(run.out, plain + ": 6 pages (5 as they were, 1 with its strips joined)\n");
    run = Run("--verbose --compact -o " + compact + images);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(run.out, compact + ": 6 pages (2 as they were, 4 coded as Group 4)\n");
    EXPECT_EQ(run.err, "orvimgpdf: " + fax + " page 1: page 1 of " + compact + ", coded as Group 4\n"
                       "orvimgpdf: " + g32d + " page 1: page 2 of " + compact + ", coded as Group 4\n"
                       "orvimgpdf: " + g32d + " page 2: page 3 of " + compact + ", coded as Group 4\n"
                       "orvimgpdf: " + strips + " page 1: page 4 of " + compact + ", coded as Group 4\n"
                       "orvimgpdf: " + g4 + " page 1: page 5 of " + compact + ", as it was\n"
                       "orvimgpdf: " + g4 + " page 2: page 6 of " + compact + ", as it was\n");
    EXPECT_TRUE(QpdfCheckClean(compact));
    EXPECT_LT(ReadBytes(compact).size(), ReadBytes(plain).size());
    EXPECT_EQ(PageSizes(compact), PageSizes(plain));
    EXPECT_EQ(Rendered(compact), Rendered(plain));
    EXPECT_NE(Run("--help").out.find("--compact"), std::string::npos);
}

// The bounds: a page that claims a size the library refuses is refused
// (before anything is prepared for it: CliPosixTest.cpp); one of a size
// the library takes whose data holds far fewer rows, kept with
// --keep-damaged, adds its rows as white rows at a bit each, not megabytes
// of them.  Nothing is left in the temporary folder.
TEST_F(CliTest, PagesClaimingHugeSizes)
{
    std::string rle = Producer("pillow-tiff_ccitt.tif");
    std::string huge = Path("huge.tif"), tall = Path("tall.tif"), tmp = Path("tmp");
    WriteBytes(huge, RebuiltTiff(rle, {{TIFF_TAG_IMAGE_LENGTH, TIFF_TYPE_LONG, 1, 2000000000},
                                       {TIFF_TAG_ROWS_PER_STRIP, TIFF_TYPE_LONG, 1, 2000000000}}));
    WriteBytes(tall, RebuiltTiff(rle, {{TIFF_TAG_IMAGE_LENGTH, TIFF_TYPE_LONG, 1, 1000000},
                                       {TIFF_TAG_ROWS_PER_STRIP, TIFF_TYPE_LONG, 1, 1000000}}));
    std::filesystem::create_directory(tmp);
    std::string pdf = Path("huge.pdf");
    RUN run = Run("-o " + pdf + " " + huge + " " + Sample("colour.jpg"), "TMPDIR=" + tmp + " ");
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.err, "orvimgpdf: " + huge + " page 1: the page would be too large: 1728 x 2000000000 pixels at "
                       "204 x 196 dpi (give a higher --dpi)\n"
                       "orvimgpdf: " + pdf + " holds 1 page; 1 of 2 pages could not be added\n");
    EXPECT_EQ(FolderEntries(tmp), std::set<std::string>{});

    pdf = Path("tall.pdf");
    run = Run("--keep-damaged -o " + pdf + " " + tall, "TMPDIR=" + tmp + " ");
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(run.err, "orvimgpdf: " + tall + " page 1: the image data ends inside row 164; it goes in as "
                       "--keep-damaged asks, with the rows before the damage and white rows from there on\n");
    EXPECT_TRUE(QpdfCheckClean(pdf));
    EXPECT_LT(ReadBytes(pdf).size(), size_t{200000});
    EXPECT_EQ(FolderEntries(tmp), std::set<std::string>{});
}

// Tiled black-and-white pages are coded as Group 4, BigTIFF is read as
// TIFF is, and a 1-bit palette of black and white (either order) shows as
// the page of the same pixels in the photometric it stands for.
TEST_F(CliTest, TiledBigTiffAndPalettePages)
{
    std::string tiled = Producer("tiffcp-g4-tiled.tif"), big = Producer("tiffcp-bigtiff.tif");
    std::string pdf = Path("out.pdf");
    RUN run = Run("--verbose -o " + pdf + " " + tiled + " " + big);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(run.err, "orvimgpdf: " + tiled + " page 1: page 1 of " + pdf + ", coded as Group 4\n"
                       "orvimgpdf: " + big + " page 1: page 2 of " + pdf + ", as it was\n"
                       "orvimgpdf: " + big + " page 2: page 3 of " + pdf + ", as it was\n");
    EXPECT_TRUE(QpdfCheckClean(pdf));

    // Group 4 white-is-0 as a palette of white, then black (taken as it
    // is); PackBits black-is-0 as one of black, then white (taken as it is
    // too, through the palette).
    const std::vector<uint32_t> WHITE_BLACK = {65535, 0, 65535, 0, 65535, 0},
                                BLACK_WHITE = {0, 65535, 0, 65535, 0, 65535};
    struct PALETTE_CASE {
        std::string source;
        std::vector<uint32_t> colours;
        const char *pszHow;
    };
    for (const PALETTE_CASE &c : {PALETTE_CASE{Fixture("g4.tif"), WHITE_BLACK, "as it was"},
                                  PALETTE_CASE{Producer("pillow-packbits.tif"), BLACK_WHITE, "as it was"}}) {
        std::string palette = Path("palette.tif"), palettePdf = Path("palette.pdf"), plainPdf = Path("plain.pdf");
        WriteBytes(palette, RebuiltTiff(c.source, {{TIFF_TAG_PHOTOMETRIC, TIFF_TYPE_SHORT, 1, 3},
                                                   {TIFF_TAG_COLOR_MAP, TIFF_TYPE_SHORT, 6, 0, c.colours}}));
        run = Run("--verbose -o " + palettePdf + " " + palette);
        EXPECT_EQ(run.nStatus, 0) << run.err;
        EXPECT_EQ(run.err, "orvimgpdf: " + palette + " page 1: page 1 of " + palettePdf + ", " + c.pszHow + "\n");
        EXPECT_EQ(Run("-q -o " + plainPdf + " " + c.source).nStatus, 0);
        EXPECT_EQ(Rendered(palettePdf), Rendered(plainPdf)) << c.source;
        std::filesystem::remove(palettePdf);
        std::filesystem::remove(plainPdf);
    }
}

// What the host's own TIFF reader once let through is refused by the one
// reader it shares with the library, by file and page: StripByteCounts of
// fewer values than the strips (the second strip's length then came from
// the bytes after the list), and an entry of no values read as if it held
// one.
TEST_F(CliTest, DirectoriesTheOldReaderLetThrough)
{
    std::string fax = Fixture("two_strips.tif"), fewer = Path("fewer.tif"), none = Path("none.tif");
    std::string bytes = ReadBytes(fax);
    std::vector<TIFF_ENTRY> entries;
    ASSERT_TRUE(ReadTiffEntries(bytes, &entries));
    // The count of StripByteCounts, 2, made 1; Compression's made 0.
    const std::string countsEntry("\x17\x01\x04\x00\x02\x00\x00\x00", 8);
    size_t at = bytes.find(countsEntry);
    ASSERT_NE(at, std::string::npos);
    std::string fewerBytes = bytes;
    fewerBytes[at + 4] = '\x01';
    WriteBytes(fewer, fewerBytes);
    const std::string compressionEntry("\x03\x01\x03\x00\x01\x00\x00\x00", 8);
    at = bytes.find(compressionEntry);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 4] = '\x00';
    WriteBytes(none, bytes);
    std::string pdf = Path("out.pdf");
    RUN run = Run("-o " + pdf + " " + fewer + " " + none + " " + fax);
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.err, "orvimgpdf: " + fewer + " page 1: the directory is damaged: StripByteCounts lists fewer "
                       "strips than the page needs\n"
                       "orvimgpdf: " + none + " page 1: the directory is damaged: Compression cannot be read\n"
                       "orvimgpdf: " + pdf + " holds 1 page (1 with its strips joined); 2 of 3 pages could not "
                       "be added\n");
}

// The summary counts the pages by how they went in; --verbose says it for
// each page, naming the file and its page.
TEST_F(CliTest, SummaryAndVerboseSayHowEachPageWentIn)
{
    std::string pdf = Path("out.pdf");
    std::string jpeg = Sample("colour.jpg"), fax = Sample("fax.tif"), rle = Producer("gs-tiffcrle.tif"),
                strips = Producer("pamtotiff-g3-strips-cm.tif");
    std::string images = jpeg + " " + rle + " " + fax + " " + strips;
    RUN run = Run("-o " + pdf + " " + images);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, pdf + ": 5 pages (2 as they were, 1 with its strips joined, 2 coded as Group 4)\n");

    std::string verbose = Path("verbose.pdf");
    run = Run("--verbose -o " + verbose + " " + images);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(run.out, verbose + ": 5 pages (2 as they were, 1 with its strips joined, 2 coded as Group 4)\n");
    EXPECT_EQ(run.err, "orvimgpdf: " + jpeg + ": page 1 of " + verbose + ", as it was\n"
                       "orvimgpdf: " + rle + " page 1: page 2 of " + verbose + ", coded as Group 4\n"
                       "orvimgpdf: " + rle + " page 2: page 3 of " + verbose + ", coded as Group 4\n"
                       "orvimgpdf: " + fax + " page 1: page 4 of " + verbose + ", as it was\n"
                       "orvimgpdf: " + strips + " page 1: page 5 of " + verbose + ", its strips joined\n");
    EXPECT_EQ(ReadBytes(verbose), ReadBytes(pdf));

    // A breakdown of one kind only; and none when every page went in as it
    // was.
    std::string one = Path("one.pdf"), plain = Path("plain.pdf");
    EXPECT_EQ(Run("-o " + one + " " + rle).out, one + ": 2 pages (2 coded as Group 4)\n");
    EXPECT_EQ(Run("-o " + plain + " " + jpeg + " " + fax + " " + Producer("gs-tiffg4.tif")).out,
              plain + ": 4 pages\n");
}

// A page too large for the PDF's numbers.
TEST_F(CliTest, PageTooLargeIsExplained)
{
    // 3,000,000 pixels at 1 dpi: 300,000,000 hundredths of an inch times 72
    // is beyond 2^31.
    std::string wide = Path("wide.tif");
    std::string fax = ReadBytes(Sample("fax.tif"));
    const std::string widthEntry("\x00\x01\x03\x00\x01\x00\x00\x00\xC0\x06\x00\x00", 12); // ImageWidth SHORT 1728
    size_t at = fax.find(widthEntry);
    ASSERT_NE(at, std::string::npos);
    fax.replace(at, 12, std::string("\x00\x01\x04\x00\x01\x00\x00\x00\xC0\xC6\x2D\x00", 12)); // LONG 3000000
    WriteBytes(wide, fax);
    RUN run = Run("--dpi 1 -o " + Path("wide.pdf") + " " + wide + " " + Sample("fax.tif"));
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_NE(run.err.find(wide + " page 1: the page would be too large: 3000000 x 2200 pixels at 1 x 1 dpi"),
              std::string::npos) << run.err;
}

TEST_F(CliTest, InputsThatAreNoImages)
{
    std::string text = Path("notes.jpg"), empty = Path("empty.tif"), cut = Path("cut.jpg");
    WriteBytes(text, "plain text, whatever the name says\n");
    WriteBytes(empty, "");
    WriteBytes(cut, ReadBytes(Sample("colour.jpg")).substr(0, 20));
    std::string pdf = Path("out.pdf");
    RUN run = Run("-o " + pdf + " " + text + " " + empty + " " + cut + " " + Path("missing.jpg") + " " + m_dir);
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.err, "orvimgpdf: " + text + ": not a JPEG, TIFF or PNG file\n"
                       "orvimgpdf: " + empty + ": is empty; not a JPEG, TIFF or PNG file\n"
                       "orvimgpdf: " + cut + ": JPEG file: the file ends before its frame header\n"
                       "orvimgpdf: " + Path("missing.jpg") + ": not found\n"
                       "orvimgpdf: " + m_dir + ": is a folder, not an image file\n"
                       "orvimgpdf: " + pdf + ": not made: none of the pages could be added\n");
    // A document without pages is no PDF, so none is left behind, nor the
    // file it was written as.
    EXPECT_EQ(FolderEntries(), (std::set<std::string>{"notes.jpg", "empty.tif", "cut.jpg"}));

    // Among good pages, the same files cost only their own pages.
    run = Run("-o " + pdf + " " + text + " " + Sample("gray.jpg"));
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_NE(run.err.find(pdf + " holds 1 page; 1 of 2 pages could not be added"), std::string::npos) << run.err;
    EXPECT_TRUE(QpdfCheckClean(pdf));
}

// A JPEG whose headers read well but whose image data ends before its end
// marker is refused with the reason (readers would show a broken page);
// whole JPEGs go in, bytes after the end marker or not.
TEST_F(CliTest, JpegsCutShortAreRefusedAndWholeOnesGoIn)
{
    std::string gray = ReadBytes(Sample("gray.jpg"));
    struct Case {
        const char *pszName;
        std::string bytes;
        bool bCut;
    };
    const Case cases[] = {
        {"headers.jpg", gray.substr(0, 102), true}, // the frame header, and no more
        {"half.jpg", gray.substr(0, gray.size() / 2), true},
        {"almost.jpg", gray.substr(0, gray.size() - 2), true},
        {"trailing.jpg", gray + "bytes a camera left after the image", false},
        {"progressive.jpg", ReadBytes(std::string(ORVIMGPDF_INTEROP_DATA) + "/rgb_progressive.jpg"), false},
        {"restarts.jpg", ReadBytes(std::string(ORVIMGPDF_INTEROP_DATA) + "/rgb_restart.jpg"), false},
    };
    std::string pdf = Path("out.pdf"), args = "-o " + pdf, expected;
    for (const Case &c : cases) {
        WriteBytes(Path(c.pszName), c.bytes);
        args += " " + Path(c.pszName);
        if (c.bCut)
            expected += "orvimgpdf: " + Path(c.pszName) + ": JPEG file: cut short: the file ends before its "
                        "end-of-image marker (EOI), so its image would show only in part\n";
    }
    RUN run = Run(args);
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.err, expected + "orvimgpdf: " + pdf + " holds 3 pages; 3 of 6 pages could not be added\n");
    EXPECT_TRUE(QpdfCheckClean(pdf));
}

// A TIFF whose chain of pages comes back to an earlier page, or runs past
// the 65,536 pages that are read, has its pages read up to there: the end of
// what can be read is no page, and the summary counts only the pages that
// were refused, and the file that was not read to its end.
TEST_F(CliTest, TiffChainsThatLoopOrRunPastTheLimit)
{
    // Pages of 8 x 8 black-and-white pixels, uncompressed (taken as they
    // are), or of one 16-bit grey pixel (refused); each directory's next one
    // follows it, and the last leads to ibLast.
    auto chain = [](uint32_t cPages, uint32_t cBlackAndWhite, bool bLoop) {
        const uint32_t IFD_SIZE = 2 + 9 * 12 + 4, IB_FIRST = 16;
        std::string file = std::string("II*\0\x10\0\0\0", 8) + std::string("\x18\x3C\x7E\xFF\xFF\x7E\x3C\x18", 8);
        auto put = [&file](uint32_t dwValue, size_t cb) {
            for (size_t i = 0; i < cb; i++)
                file += static_cast<char>(dwValue >> (8 * i) & 0xFF);
        };
        for (uint32_t i = 0; i < cPages; i++) {
            bool bBilevel = i < cBlackAndWhite;
            uint32_t dwSide = bBilevel ? 8 : 1;
            const uint32_t entries[9][3] = {
                {TIFF_TAG_IMAGE_WIDTH, TIFF_TYPE_SHORT, dwSide}, {TIFF_TAG_IMAGE_LENGTH, TIFF_TYPE_SHORT, dwSide},
                {TIFF_TAG_BITS_PER_SAMPLE, TIFF_TYPE_SHORT, bBilevel ? 1u : 16u},
                {TIFF_TAG_COMPRESSION, TIFF_TYPE_SHORT, 1}, {TIFF_TAG_PHOTOMETRIC, TIFF_TYPE_SHORT, bBilevel ? 0u : 1u},
                {TIFF_TAG_STRIP_OFFSETS, TIFF_TYPE_LONG, 8}, {TIFF_TAG_SAMPLES_PER_PIXEL, TIFF_TYPE_SHORT, 1},
                {TIFF_TAG_ROWS_PER_STRIP, TIFF_TYPE_SHORT, dwSide}, {TIFF_TAG_STRIP_BYTE_COUNTS, TIFF_TYPE_LONG, dwSide}};
            put(9, 2);
            for (const auto &entry : entries) {
                put(entry[0], 2);
                put(entry[1], 2);
                put(1, 4);
                put(entry[2], 4);
            }
            put(i + 1 < cPages ? IB_FIRST + (i + 1) * IFD_SIZE : bLoop ? IB_FIRST : 0, 4);
        }
        return file;
    };
    std::string loop = Path("loop.tif"), many = Path("many.tif"), pdf = Path("loop.pdf");
    WriteBytes(loop, chain(3, 3, true));
    RUN run = Run("-o " + pdf + " " + loop);
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.err, "orvimgpdf: " + loop + ": after page 3 its chain of pages leads back to an earlier page: the "
                       "file is damaged, and any pages after page 3 cannot be read\n"
                       "orvimgpdf: " + pdf + " holds 3 pages; 1 file was not read to its end\n");
    EXPECT_EQ(PageSizes(pdf).size(), 3u);

    // 70,000 pages, of which the first goes in and the next 65,535 read are
    // refused.
    WriteBytes(many, chain(70000, 1, false));
    pdf = Path("many.pdf");
    run = Run("-o " + pdf + " " + many);
    EXPECT_EQ(run.nStatus, 1);
    size_t ibLast = run.err.rfind('\n', run.err.size() - 2);
    size_t ibBeforeLast = run.err.rfind('\n', ibLast - 1);
    EXPECT_EQ(run.err.substr(ibBeforeLast + 1),
              "orvimgpdf: " + many + ": only its first 65536 pages were read: a file of more pages cannot be added "
              "whole (split it into files of fewer pages)\n"
              "orvimgpdf: " + pdf + " holds 1 page; 65535 of 65536 pages could not be added, and 1 "
              "file was not read to its end\n");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 65535 + 2);
}

TEST_F(CliTest, UsageErrors)
{
    std::string pdf = Path("out.pdf"), image = Sample("gray.jpg");
    struct Case {
        std::string args;
        const char *pszMessage;
    };
    for (const Case &c : {Case{"", "no output file"}, Case{image, "no output file"},
                          Case{"-o " + pdf, "no image files"}, Case{"-o", "option -o needs a value"},
                          Case{"-o " + pdf + " -o " + pdf + "2 " + image, "given twice"},
                          Case{"--dpi 0 -o " + pdf + " " + image, "--dpi takes N or XxY"},
                          Case{"--dpi 300x -o " + pdf + " " + image, "--dpi takes N or XxY"},
                          Case{"--dpi abc -o " + pdf + " " + image, "--dpi takes N or XxY"},
                          Case{"--force -o " + pdf + " " + image, "unknown option --force"},
                          Case{"--wait -1 -o " + pdf + " " + image, "--wait takes seconds"},
                          Case{"--wait=86401 -o " + pdf + " " + image, "--wait takes seconds"},
                          Case{"--orientation=exif -o " + pdf + " " + image,
                               "--orientation takes auto or stored, not 'exif'"},
                          Case{"-o " + pdf + " " + image + " --orientation", "option --orientation needs a value"},
                          Case{"-o " + pdf + " -", "not from standard input"}}) {
        RUN run = Run(c.args);
        EXPECT_EQ(run.nStatus, 2) << c.args;
        EXPECT_NE(run.err.find(c.pszMessage), std::string::npos) << c.args << ": " << run.err;
        EXPECT_NE(run.err.find("orvimgpdf --help"), std::string::npos) << c.args;
        EXPECT_FALSE(PathExists(pdf)) << c.args;
    }

    RUN help = Run("--help");
    EXPECT_EQ(help.nStatus, 0);
    EXPECT_EQ(help.out.rfind("Usage: orvimgpdf [OPTIONS] -o OUT.pdf IMAGE...\n", 0), 0u) << help.out;
    // When the complete PDF keeps its temporary name, and says so.
    EXPECT_NE(help.out.find("Only when\nanother program takes the name OUT.pdf during the run, or the complete\n"
                            "PDF cannot be renamed, is the .part kept, whole, and named in a message."),
              std::string::npos) << help.out;
    RUN version = Run("--version");
    EXPECT_EQ(version.nStatus, 0);
    EXPECT_EQ(version.out, ORVIMGPDF_PROJECT_VERSION "\n");

    // A name that starts with a dash is taken for an option, and the
    // message says how to give it; after "--" or as ./-dash.jpg it is a name.
    WriteBytes(Path("-dash.jpg"), ReadBytes(image));
    std::string output;
    std::string inDir = "cd '" + m_dir + "' && " + Cli();
    EXPECT_EQ(RunCommand(inDir + " -o out.pdf -dash.jpg 2>&1", &output), 2);
    EXPECT_EQ(output, "orvimgpdf: unknown option -dash.jpg (for a file of that name, put -- before it or "
                      "write ./-dash.jpg)\nTry 'orvimgpdf --help' for more.\n");
    EXPECT_EQ(RunCommand(inDir + " -q --output=out.pdf -- -dash.jpg 2>&1", &output), 0) << output;
    EXPECT_EQ(RunCommand(inDir + " -q -o out2.pdf ./-dash.jpg 2>&1", &output), 0) << output;
}

// JPEG files that PDF readers draw blank or garbled are refused, each with
// its reason, and the others still go in.
TEST_F(CliTest, JpegsThatReadersCannotShowAreRefused)
{
    struct Case {
        const char *pszFile;
        const char *pszWhat;
    };
    const Case cases[] = {
        {"arithmetic.jpg", "arithmetic-coded JPEG (SOF9)"},
        {"precision12.jpg", "12-bit samples"},
        {"lossless.jpg", "lossless JPEG (SOF3)"},
    };
    std::string pdf = Path("out.pdf"), args = "-o " + pdf, expected;
    for (const Case &c : cases) {
        std::string image = Fixture(std::string("jpeg/") + c.pszFile);
        args += " " + image;
        expected += "orvimgpdf: " + image + ": JPEG file: " + c.pszWhat +
                    ", which PDF readers do not show; only baseline or progressive JPEG with Huffman coding "
                    "and 8-bit samples is taken\n";
    }
    RUN run = Run(args + " " + Fixture("jpeg/baseline.jpg"));
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.err, expected + "orvimgpdf: " + pdf + " holds 1 page; 3 of 4 pages could not be added\n");
    EXPECT_TRUE(QpdfCheckClean(pdf));
}

// A copy of the host's fixture jpeg/orientation6.jpg whose EXIF block
// (big-endian) says Orientation wValue, or, with bDamaged, whose EXIF block
// points at a directory beyond its end.
std::string PhotoWithOrientation(const std::string &path, uint16_t wValue, bool bDamaged = false)
{
    std::string photo = ReadBytes(std::string(ORVIMGPDF_TOOLS_DATA) + "/jpeg/orientation6.jpg");
    const std::string entry("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06", 10), ifd("MM\x00\x2A\x00\x00\x00\x08", 8);
    size_t atEntry = photo.find(entry), atIfd = photo.find(ifd);
    EXPECT_NE(atEntry, std::string::npos);
    EXPECT_NE(atIfd, std::string::npos);
    if (atEntry == std::string::npos || atIfd == std::string::npos)
        return path;
    photo[atEntry + 8] = static_cast<char>(wValue >> 8);
    photo[atEntry + 9] = static_cast<char>(wValue & 0xFF);
    if (bDamaged)
        photo[atIfd + 4] = '\x7F';
    WriteBytes(path, photo);
    return path;
}

// A copy of a little-endian TIFF fixture whose Orientation is wValue, or,
// with bDamaged, an Orientation of two SHORT values, which is no
// orientation.
std::string TiffWithOrientation(const std::string &fixture, const std::string &path, uint16_t wValue,
                                bool bDamaged = false)
{
    std::string tiff = ReadBytes(std::string(ORVIMGPDF_TOOLS_DATA) + "/" + fixture);
    EXPECT_TRUE(SetTiffEntryValue(&tiff, 274, wValue)) << fixture;
    const std::string entry("\x12\x01\x03\x00\x01\x00\x00\x00", 8);
    size_t at = tiff.find(entry);
    EXPECT_NE(at, std::string::npos) << fixture;
    if (bDamaged && at != std::string::npos)
        tiff[at + 4] = '\x02';
    WriteBytes(path, tiff);
    return path;
}

// Photos and scans stand as their Orientation asks, quarter turns on a page
// of the turned size; the image data goes in as ever (the JPEG and the
// TIFF pages as they were, or coded as Group 4 for --compact), and nothing
// is said about it but with --verbose.
TEST_F(CliTest, TurnedPhotosAndScansStandTheRightWayUp)
{
    std::string photo = Fixture("jpeg/orientation6.jpg");
    std::string upsideDown = TiffWithOrientation("two_strips.tif", Path("upside-down.tif"), 3);
    std::string mirrored = TiffWithOrientation("g4.tif", Path("mirrored.tif"), 5);
    std::string images = " " + photo + " " + upsideDown + " " + mirrored;
    std::string pdf = Path("turned.pdf");
    RUN run = Run("-o " + pdf + images);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, pdf + ": 3 pages (2 as they were, 1 with its strips joined)\n");
    EXPECT_TRUE(QpdfCheckClean(pdf));
    // 32 x 24 pixels at 72 dpi, turned a quarter: portrait.  1728 x 120 at
    // 204 x 98 dpi, turned half, then mirrored across its diagonal.
    EXPECT_EQ(PageSizes(pdf), (std::vector<std::string>{"23.76 x 31.68", "609.88 x 88.16", "88.16 x 609.88"}));
    std::string compact = Path("compact.pdf");
    EXPECT_EQ(Run("--compact -o " + compact + images).out,
              compact + ": 3 pages (2 as they were, 1 coded as Group 4)\n");
    EXPECT_EQ(PageSizes(compact), PageSizes(pdf));

    std::string verbose = Path("verbose.pdf");
    run = Run("--verbose --orientation=auto -o " + verbose + images);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(run.err, "orvimgpdf: " + photo + ": page 1 of " + verbose + ", as it was, shown turned 90 degrees clockwise\n"
                       "orvimgpdf: " + upsideDown + " page 1: page 2 of " + verbose +
                       ", its strips joined, shown turned 180 degrees\n"
                       "orvimgpdf: " + mirrored + " page 1: page 3 of " + verbose +
                       ", as it was, shown mirrored along its top-left to bottom-right diagonal\n");
    EXPECT_EQ(ReadBytes(verbose), ReadBytes(pdf));
    EXPECT_NE(Run("--help").out.find("--orientation auto | stored"), std::string::npos);
}

// --orientation=stored makes the document the host made before it followed
// Orientation: the JPEG page the library makes of the stored size, the
// prepared TIFF pages those of the same files with Orientation 1.  A file
// without Orientation makes the same document either way.
TEST_F(CliTest, StoredOrientationMakesTheDocumentOfTheStoredImages)
{
    // The library's document of the JPEG files, each in the record of its
    // stored size (32 x 24 pixels, no density: 72 dpi).
    auto libraryDocument = [](const std::string &pdf, const std::vector<std::string> &images) {
        const IMGFILE_INFO info = {IMGFILE_TYPE_JPEG, 32, 24, 72, 72};
        EXPECT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
        for (const std::string &image : images)
            EXPECT_EQ(OrvImgPdfFileWrite(image.c_str(), &info), 1) << image;
        EXPECT_EQ(OrvImgPdfClose(), 1);
        return ReadBytes(pdf);
    };
    std::string photo = Fixture("jpeg/orientation6.jpg"), plain = Fixture("jpeg/baseline.jpg");
    std::string stored = Path("stored.pdf"), turned = Path("turned.pdf"), plainPdf = Path("plain.pdf");
    RUN run = Run("--orientation stored -o " + stored + " " + photo + " " + plain);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ReadBytes(stored), libraryDocument(Path("library.pdf"), {photo, plain}));
    EXPECT_EQ(Run("-q -o " + turned + " " + photo).nStatus, 0);
    EXPECT_NE(ReadBytes(turned), libraryDocument(Path("library-photo.pdf"), {photo}));
    EXPECT_EQ(Run("-q -o " + plainPdf + " " + plain).nStatus, 0);
    EXPECT_EQ(ReadBytes(plainPdf), libraryDocument(Path("library-plain.pdf"), {plain}));

    // Each turned TIFF page, as stored, is its file with Orientation 1.
    for (const char *pszFixture : {"two_strips.tif", "g4.tif"}) {
        for (uint16_t wOrientation : {3, 7}) {
            std::string name = std::string(pszFixture) + "-" + std::to_string(wOrientation);
            std::string upright = TiffWithOrientation(pszFixture, Path(name + "-1.tif"), 1),
                        file = TiffWithOrientation(pszFixture, Path(name + ".tif"), wOrientation);
            std::string asStored = Path(name + "-stored.pdf"), asUpright = Path(name + "-upright.pdf"),
                        asAsked = Path(name + "-auto.pdf");
            EXPECT_EQ(Run("-q --orientation=stored -o " + asStored + " " + file).nStatus, 0) << name;
            EXPECT_EQ(Run("-q -o " + asUpright + " " + upright).nStatus, 0) << name;
            EXPECT_EQ(Run("-q -o " + asAsked + " " + file).nStatus, 0) << name;
            EXPECT_EQ(ReadBytes(asStored), ReadBytes(asUpright)) << name;
            EXPECT_NE(ReadBytes(asAsked), ReadBytes(asUpright)) << name;
        }
    }
}

// An Orientation that is none of the eight, as some cameras write 0, or one
// that cannot be read, leaves the page as stored, and a note says so;
// --quiet leaves the notes out, and --orientation=stored has none to give.
TEST_F(CliTest, OrientationThatCannotBeFollowedLeavesThePageAsStored)
{
    std::string zero = PhotoWithOrientation(Path("zero.jpg"), 0), nine = PhotoWithOrientation(Path("nine.jpg"), 9),
                damagedExif = PhotoWithOrientation(Path("damaged-exif.jpg"), 6, true);
    std::string tiff9 = TiffWithOrientation("two_strips.tif", Path("nine.tif"), 9),
                tiffDamaged = TiffWithOrientation("g4.tif", Path("damaged.tif"), 6, true);
    std::string images = " " + zero + " " + nine + " " + damagedExif + " " + tiff9 + " " + tiffDamaged;
    std::string pdf = Path("out.pdf");
    RUN run = Run("-o " + pdf + images);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    const std::string AS_STORED = "; the page shows the image as stored\n";
    EXPECT_EQ(run.err, "orvimgpdf: " + zero + ": its EXIF Orientation 0 is not a valid value" + AS_STORED +
                       "orvimgpdf: " + nine + ": its EXIF Orientation 9 is not a valid value" + AS_STORED +
                       "orvimgpdf: " + damagedExif + ": its EXIF Orientation cannot be read" + AS_STORED +
                       "orvimgpdf: " + tiff9 + " page 1: its TIFF Orientation 9 is not a valid value" + AS_STORED +
                       "orvimgpdf: " + tiffDamaged + " page 1: its TIFF Orientation cannot be read" + AS_STORED);
    EXPECT_TRUE(QpdfCheckClean(pdf));
    EXPECT_EQ(PageSizes(pdf), (std::vector<std::string>{"31.68 x 23.76", "31.68 x 23.76", "31.68 x 23.76",
                                                        "609.88 x 88.16", "609.88 x 88.16"}));

    std::string stored = Path("stored.pdf");
    for (const std::string &args : {"-q -o " + Path("quiet.pdf"), "--orientation=stored -o " + stored}) {
        run = Run(args + images);
        EXPECT_EQ(run.nStatus, 0) << args << ": " << run.err;
        EXPECT_EQ(run.err, "") << args;
    }
    EXPECT_EQ(ReadBytes(stored), ReadBytes(pdf));
}

TEST_F(CliTest, PageSmallerThanAHundredthOfAnInchIsRefused)
{
    std::string tiny = Fixture("jpeg/tiny.jpg"), pdf = Path("tiny.pdf");
    RUN run = Run("--dpi 300 -o " + pdf + " " + tiny);
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.err, "orvimgpdf: " + tiny + ": the page would be smaller than 1/100 inch: 1 x 1 pixels at "
                       "300 x 300 dpi (give a lower --dpi)\n"
                       "orvimgpdf: " + pdf + ": not made: none of the pages could be added\n");
    // At 100 dpi one pixel is 1/100 inch, 0.72 points.
    run = Run("--dpi 100 -o " + pdf + " " + tiny);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(PageSizes(pdf), (std::vector<std::string>{"0.72 x 0.72"}));
}

// Named as an image, the output is refused for what it is, before anything
// is made; also under another spelling of its path.
TEST_F(CliTest, OutputNamedAsAnImageIsRefused)
{
    std::string pdf = Path("out.pdf");
    for (const std::string &image : {pdf, m_dir + "/./missing/../out.pdf"}) {
        RUN run = Run("-o " + pdf + " " + Sample("gray.jpg") + " " + image);
        EXPECT_EQ(run.nStatus, 1);
        EXPECT_EQ(run.err, "orvimgpdf: " + image + ": is the output (-o), so it cannot be an image too\n");
        EXPECT_EQ(FolderEntries(), std::set<std::string>{});
    }
}

// -o - writes the very PDF -o FILE makes to standard output, and nothing
// else: no file named "-", nothing left in the temporary folder.
TEST_F(CliTest, DashWritesThePdfToStandardOutput)
{
    std::string images = " " + Sample("colour.jpg") + " " + Sample("fax.tif");
    std::string pdf = Path("file.pdf"), tmp = Path("tmp"), piped = Path("piped.pdf");
    ASSERT_EQ(Run("-q -o " + pdf + images).nStatus, 0);
    std::filesystem::create_directory(tmp);
    std::string inDir = "cd '" + m_dir + "' && TMPDIR='" + tmp + "' ";

    // qpdf seeks in what it reads, so the pipe ends in a file it checks.
    std::string output;
    EXPECT_EQ(RunCommand(inDir + Cli() + " -o -" + images + " | (cat >'" + piped + "' && qpdf --check '" +
                             piped + "') 2>&1", &output), 0) << output;
    EXPECT_EQ(ReadBytes(piped), ReadBytes(pdf));
    RUN run = Run("-o -" + images, inDir);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, ReadBytes(pdf));
    EXPECT_EQ(FolderEntries(tmp), std::set<std::string>{});

    // A run that fails writes nothing there.
    run = Run("-o - " + Path("missing.jpg"), inDir);
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "orvimgpdf: " + Path("missing.jpg") + ": not found\n"
                       "orvimgpdf: standard output: not made: none of the pages could be added\n");
    EXPECT_EQ(FolderEntries(tmp), std::set<std::string>{});
    EXPECT_EQ(FolderEntries(), (std::set<std::string>{"file.pdf", "piped.pdf", "tmp"}));
}

// The progress line needs a terminal: `script` gives the command one.
TEST_F(CliTest, ProgressOnATerminalForMoreThanTwentyPages)
{
    if (RunCommand("script -qec true /dev/null </dev/null >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no pseudo-terminal to be had here";
    std::string images;
    for (int i = 0; i < 20; i++)
        images += " " + Sample("gray.jpg");
    struct Case {
        const char *pszWhy;
        std::string args;
        bool bTerminal;
        bool bProgress;
    };
    const std::vector<Case> cases = {
        {"21 pages on a terminal", images + " " + Sample("gray.jpg"), true, true},
        {"20 pages on a terminal", images, true, false},
        {"21 pages, --quiet", "-q" + images + " " + Sample("gray.jpg"), true, false},
        {"21 pages into a file", images + " " + Sample("gray.jpg"), false, false},
    };
    int nCase = 0;
    for (const Case &c : cases) {
        std::string pdf = Path("progress" + std::to_string(nCase++) + ".pdf");
        std::string command = Cli() + " -o " + pdf + " " + c.args;
        std::string output;
        int nStatus = c.bTerminal
                          ? RunCommand("script -qec '" + command + " 2>&1 >/dev/null' /dev/null </dev/null", &output)
                          : RunCommand(command + " 2>&1 >/dev/null", &output);
        EXPECT_EQ(nStatus, 0) << c.pszWhy << ": " << output;
        bool bProgress = output.find("orvimgpdf: 21/21 pages") != std::string::npos;
        EXPECT_EQ(bProgress, c.bProgress) << c.pszWhy << ": " << output;
        if (c.bProgress) {
            EXPECT_NE(output.find("\rorvimgpdf: 1/21 pages"), std::string::npos) << output;
        }
    }
}

// A PDF is not sent to a terminal, where it would only be noise.
TEST_F(CliTest, DashRefusesATerminal)
{
    if (RunCommand("script -qec true /dev/null </dev/null >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no pseudo-terminal to be had here";
    std::string output;
    int nStatus = RunCommand("cd '" + m_dir + "' && script -qec '" + ORVIMGPDF_CLI + " -o - " + Sample("gray.jpg") +
                                 "' /dev/null </dev/null",
                             &output);
    EXPECT_EQ(nStatus, 1);
    EXPECT_EQ(output, "orvimgpdf: standard output is a terminal: send the PDF to a file or a pipe, or give -o "
                      "FILE\r\n");
    EXPECT_EQ(FolderEntries(), std::set<std::string>{});
}

// PNG files of 61 x 37 pixels, made chunk by chunk: a pHYs of dwDpi when
// it is not 0, the chunks given before the image data, interlaced or not.
std::string MakeTestPng(const std::string &path, uint8_t bColorType, uint8_t bDepth, uint32_t dwDpi,
                        const std::string &chunks = "", bool bInterlaced = false)
{
    uint8_t cChannels = bColorType == 2 ? 3 : bColorType == 4 ? 2 : bColorType == 6 ? 4 : 1;
    PNG_SAMPLES samples = MakeSamples(61, 37, bDepth, cChannels, bColorType == 3 ? 4 : 0);
    std::string before = bColorType == 3 ? PngChunk("PLTE", PaletteData(4)) + chunks : chunks;
    if (dwDpi != 0) {
        uint32_t dwPerMetre = (dwDpi * 10000 + 127) / 254;
        before += PngChunk("pHYs", BigEndian32(dwPerMetre) + BigEndian32(dwPerMetre) + "\1");
    }
    WriteBytes(path, bInterlaced ? MakeInterlacedPng(samples, bColorType, before) : MakePng(samples, bColorType, before));
    return path;
}

// The library's document of the files, each with the record given.
std::string LibraryDocument(const std::string &pdf, const std::vector<std::string> &images, const IMGFILE_INFO &info)
{
    EXPECT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    for (const std::string &image : images)
        EXPECT_EQ(OrvImgPdfFileWrite(image.c_str(), &info), 1) << image;
    EXPECT_EQ(OrvImgPdfClose(), 1);
    return ReadBytes(pdf);
}

// A PNG the library takes goes in as it is, kind 5: the very document the
// library makes of it, its size and density read from the file, or --dpi's.
// One it does not take as it is (interlaced, a palette's colour key that
// one reader would not apply) is prepared in the private folder, which
// nothing is left in; the summary and --verbose say which went in how.  An
// eXIf chunk's Orientation turns the page as a JPEG's does.
TEST_F(CliTest, PngImagesGoInAsTheyAreOrPrepared)
{
    std::string rgb = MakeTestPng(Path("scan.png"), 2, 8, 300), grey = MakeTestPng(Path("grey.png"), 0, 4, 0);
    std::string interlaced = MakeTestPng(Path("interlaced.png"), 0, 8, 150, "", true);
    std::string keyed = MakeTestPng(Path("keyed.png"), 3, 2, 0, PngChunk("tRNS", std::string("\xFF\0", 2)));
    std::string exif("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 26);
    std::string turned = MakeTestPng(Path("photo.jpg"), 2, 8, 0, PngChunk("eXIf", exif)); // a PNG by its content
    std::string tmp = Path("tmp"), pdf = Path("out.pdf");
    std::filesystem::create_directory(tmp);
    std::string images = " " + rgb + " " + interlaced + " " + grey + " " + keyed + " " + turned;
    RUN run = Run("--verbose -o " + pdf + images, "TMPDIR='" + tmp + "' ");
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(run.out, pdf + ": 5 pages (3 as they were, 2 written again)\n");
    EXPECT_EQ(run.err, "orvimgpdf: " + rgb + ": page 1 of " + pdf + ", as it was\n"
                       "orvimgpdf: " + interlaced + ": page 2 of " + pdf + ", written again\n"
                       "orvimgpdf: " + grey + ": page 3 of " + pdf + ", as it was\n"
                       "orvimgpdf: " + keyed + ": page 4 of " + pdf + ", written again\n"
                       "orvimgpdf: " + turned + ": page 5 of " + pdf + ", as it was, shown turned 90 degrees clockwise\n");
    EXPECT_TRUE(QpdfCheckClean(pdf));
    // Exact sizes: 61 x 37 pixels at 300, 150 and 72 dpi, the last turned.
    EXPECT_EQ(PageSizes(pdf), (std::vector<std::string>{"14.64 x 8.88", "29.28 x 17.76", "61 x 37", "61 x 37",
                                                        "37 x 61"}));
    EXPECT_EQ(FolderEntries(tmp), std::set<std::string>{});

    // As it is, the page is the library's own of the file.
    const IMGFILE_INFO fromFile = {IMGFILE_TYPE_PNG, 0, 0, 0, 0}, at150 = {IMGFILE_TYPE_PNG, 0, 0, 150, 150};
    std::string host = Path("host.pdf"), hostDpi = Path("host-dpi.pdf");
    ASSERT_EQ(Run("-q -o " + host + " " + rgb + " " + grey).nStatus, 0);
    EXPECT_EQ(ReadBytes(host), LibraryDocument(Path("library.pdf"), {rgb, grey}, fromFile));
    ASSERT_EQ(Run("-q --dpi 150 -o " + hostDpi + " " + rgb + " " + grey).nStatus, 0);
    EXPECT_EQ(ReadBytes(hostDpi), LibraryDocument(Path("library-dpi.pdf"), {rgb, grey}, at150));
    std::string shown = Path("shown.pdf"), stored = Path("stored.pdf");
    const IMGFILE_INFO turnedSix = {IMGFILE_TYPE_PNG | IMGFILE_ORIENTATION(6), 0, 0, 0, 0};
    ASSERT_EQ(Run("-q -o " + shown + " " + turned).nStatus, 0);
    EXPECT_EQ(ReadBytes(shown), LibraryDocument(Path("library-shown.pdf"), {turned}, turnedSix));
    ASSERT_EQ(Run("-q --orientation=stored -o " + stored + " " + turned).nStatus, 0);
    EXPECT_EQ(ReadBytes(stored), LibraryDocument(Path("library-stored.pdf"), {turned}, fromFile));
}

// What PDF 1.3 cannot hold, and damaged files, are refused by name and
// reason, and the other pages still go in.  A file damaged far into its
// image data fails while it is prepared: its partial file goes too.  With
// nothing added, nothing is made.
TEST_F(CliTest, PngImagesThatCannotBePagesAreRefusedByName)
{
    std::string good = MakeTestPng(Path("good.png"), 0, 8, 0);
    std::string grey16 = MakeTestPng(Path("grey16.png"), 0, 16, 0), rgba = MakeTestPng(Path("rgba.png"), 6, 8, 0),
                partial = MakeTestPng(Path("partial.png"), 3, 2, 0, PngChunk("tRNS", std::string("\xFF\x80", 2))),
                tiny = MakeTestPng(Path("tiny.png"), 0, 8, 100000);
    std::string badCrc = Path("bad-crc.png"), cut = Path("cut.png"), badData = Path("bad-data.png");
    std::string png = ReadBytes(MakeTestPng(Path("palette.png"), 3, 2, 0));
    png[8 + 25 + 8 + 5] ^= 1; // a colour of PLTE
    WriteBytes(badCrc, png);
    png = ReadBytes(good);
    WriteBytes(cut, png.substr(0, png.size() - 100));
    // Interlaced, in IDAT chunks of 100 bytes, a byte of the image data
    // near its end changed: the CRC of its chunk is wrong.
    PNG_SAMPLES samples = MakeSamples(61, 37, 8, 3);
    png = MakeInterlacedPng(samples, 2, "", 100);
    png[png.size() - 12 - 112 - 50] ^= 1;
    WriteBytes(badData, png);

    std::string tmp = Path("tmp"), pdf = Path("out.pdf");
    std::filesystem::create_directory(tmp);
    RUN run = Run("-o " + pdf + " " + grey16 + " " + rgba + " " + partial + " " + tiny + " " + badCrc + " " + cut + " " +
                      badData + " " + good,
                  "TMPDIR='" + tmp + "' ");
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "orvimgpdf: " + grey16 + ": 16-bit samples, which PDF 1.3 cannot hold\n"
              "orvimgpdf: " + rgba + ": an alpha channel, which PDF 1.3 cannot hold\n"
              "orvimgpdf: " + partial + ": partial transparency (palette entries neither opaque nor wholly "
              "transparent), which PDF 1.3 cannot hold\n"
              "orvimgpdf: " + tiny + ": the page would be smaller than 1/100 inch: 61 x 37 pixels at 100000 x 100000 "
              "dpi (give a lower --dpi)\n"
              "orvimgpdf: " + badCrc + ": the PNG file is damaged: the CRC of its PLTE chunk is wrong\n"
              "orvimgpdf: " + cut + ": the PNG file is damaged: its IDAT chunk runs past the end of the file\n"
              "orvimgpdf: " + badData + ": the PNG file is damaged: the CRC of an IDAT chunk is wrong\n"
              "orvimgpdf: " + pdf + " holds 1 page; 7 of 8 pages could not be added\n");
    EXPECT_TRUE(QpdfCheckClean(pdf));
    EXPECT_EQ(FolderEntries(tmp), std::set<std::string>{});

    std::string none = Path("none.pdf");
    run = Run("-o " + none + " " + badData + " " + cut, "TMPDIR='" + tmp + "' ");
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.err, "orvimgpdf: " + badData + ": the PNG file is damaged: the CRC of an IDAT chunk is wrong\n"
                       "orvimgpdf: " + cut + ": the PNG file is damaged: its IDAT chunk runs past the end of the file\n"
                       "orvimgpdf: " + none + ": not made: none of the pages could be added\n");
    EXPECT_FALSE(PathExists(none));
    EXPECT_EQ(FolderEntries(tmp), std::set<std::string>{});
}

} // namespace

namespace {

// The table of what goes in, as (image, column, text) with the words
// separated by single spaces, from --help, README.md and the manual page.
using TABLE = std::map<std::pair<std::string, std::string>, std::string>;

std::string Words(const std::string &text)
{
    std::string out;
    std::istringstream words(text);
    for (std::string word; words >> word;)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

// --help: an image's line, then "  unchanged  TEXT" and the like, their
// text going on in lines indented to it.
TABLE ReadHelpTable(const std::string &help)
{
    TABLE table;
    std::istringstream lines(help.substr(help.find("\n\n") + 2));
    std::string image, column;
    for (std::string line; std::getline(lines, line) && !line.empty();) {
        if (line[0] != ' ') {
            image = line;
        } else if (line.compare(0, 13, std::string(13, ' ')) == 0) {
            table[{image, column}] += " " + line;
        } else {
            column = Words(line.substr(0, 13));
            table[{image, column}] = line.substr(13);
        }
    }
    for (auto &[key, text] : table)
        text = Words(text);
    return table;
}

// README.md: the rows of the table headed "| Image | Unchanged | Prepared |
// Refused |", "-" for none, backquotes dropped.
TABLE ReadReadmeTable(const std::string &readme)
{
    TABLE table;
    const char *const COLUMNS[] = {"unchanged", "prepared", "refused"};
    std::istringstream lines(readme.substr(readme.find("| Image | Unchanged | Prepared | Refused |")));
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    while (std::getline(lines, line) && line.rfind("| ", 0) == 0) {
        line.erase(std::remove(line.begin(), line.end(), '`'), line.end());
        std::vector<std::string> cells;
        for (size_t at = 2, next; (next = line.find(" | ", at)) != std::string::npos || at < line.size() - 2;
             at = next + 3) {
            next = next == std::string::npos ? line.size() - 2 : next;
            cells.push_back(line.substr(at, next - at));
        }
        for (size_t i = 0; i < 3 && i + 1 < cells.size(); i++)
            if (cells[i + 1] != "-")
                table[{cells[0], COLUMNS[i]}] = Words(cells[i + 1]);
    }
    return table;
}

// The manual page: ".TP", ".B IMAGE", then "unchanged: TEXT." and the
// like, separated by ".br", with the page's own markup taken away.
TABLE ReadManualTable(const std::string &manual)
{
    TABLE table;
    std::istringstream lines(manual);
    std::string image, cell;
    auto endCell = [&]() {
        cell = Words(cell);
        size_t atColon = cell.find(": ");
        if (!image.empty() && atColon != std::string::npos) {
            std::string text = Words(cell.substr(atColon + 2));
            if (!text.empty() && text.back() == '.')
                text.pop_back();
            table[{image, cell.substr(0, atColon)}] = text;
        }
        cell.clear();
    };
    bool bAfterTp = false;
    for (std::string line; std::getline(lines, line);) {
        for (size_t at; (at = line.find("\\-")) != std::string::npos;)
            line.erase(at, 1);
        if (line == ".TP") {
            endCell();
            image.clear();
            bAfterTp = true;
            continue;
        }
        if (bAfterTp && line.rfind(".B ", 0) == 0) {
            image = line.substr(3);
            bAfterTp = false;
            continue;
        }
        bAfterTp = false;
        if (line == ".br" || line.rfind(".PP", 0) == 0 || line.rfind(".SH", 0) == 0) {
            endCell();
            if (line != ".br")
                image.clear();
        } else if (line.rfind(".BR ", 0) == 0) {
            // A name and what follows it straight after: ".BR \-\-x )."
            std::string rest = line.substr(4);
            size_t atSpace = rest.find(' ');
            cell += " " + (atSpace == std::string::npos ? rest : rest.substr(0, atSpace) + rest.substr(atSpace + 1));
        } else if (line.rfind(".B ", 0) == 0) {
            cell += " " + line.substr(3);
        } else if (!image.empty()) {
            cell += " " + line;
        }
    }
    // Only the table's own rows: those of an image.
    TABLE rows;
    for (const auto &[key, text] : table)
        if (key.second == "unchanged" || key.second == "prepared" || key.second == "refused")
            rows[key] = text;
    return rows;
}

// --help, README.md and the manual page say in the same table, row for
// row and word for word, what goes in unchanged, what is prepared and what
// is refused, for each kind of image.
TEST_F(CliTest, TheTableOfWhatGoesInIsTheSameInAllThree)
{
    RUN help = Run("--help");
    ASSERT_EQ(help.nStatus, 0);
    TABLE helpTable = ReadHelpTable(help.out);
    ASSERT_EQ(helpTable.size(), 13u) << help.out;
    EXPECT_EQ(helpTable[std::make_pair(std::string("TIFF page, JPEG-compressed"), std::string("prepared"))],
              "one strip: its tables and data as a JPEG file, unchanged, added as a JPEG");
    EXPECT_EQ(ReadReadmeTable(ReadBytes(Sample("../README.md"))), helpTable);
    EXPECT_EQ(ReadManualTable(ReadBytes(Sample("../packaging/orvimgpdf.1"))), helpTable);
}

} // namespace
