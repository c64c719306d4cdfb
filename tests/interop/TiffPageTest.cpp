// TiffPageTest.cpp - TIFF pages (IMGFILE_TYPE_TIFF_PAGE) as the four
// readers show them, pixel for pixel against libtiff's decoding of the
// same page, the last row included.  Of CCITT fax data (the samples' last
// row holds black, which pdf.js drops when no code follows it): every
// coding of the fax samples, the pages of a multi-page file by index,
// black-and-white palettes, T.6 data without its EOFB and T.4 data that
// brings its RTC.  Of grey, colour, palette and CMYK samples, every
// sample of tests/support/FilterSamples.h, against tiff2rgba's colours
// (CMYK against the reader's own colours of libtiff's decoding, since
// every reader turns CMYK into RGB its own way).  And every page of the
// producers' corpus that the kind takes, added by the library alone with
// the page index.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "FaxSamples.h"
#include "FilterSamples.h"
#include "PageText.h"
#include "PdfEdit.h"
#include "Raster.h"
#include "Readers.h"
#include "References.h"
#include "TestSupport.h"
#include "TiffBuilder.h"
#include "ToolRun.h"

namespace {

struct KIND3_PAGE {
    std::string what;
    RASTER reference;
    PAGE_REQUEST request;
    // A CMYK page: shown as the reader shows page iSameAs (0-based) of the
    // document, libtiff's decoding of it; that page, bCmykBound, is held
    // to CMYK_MAX_RMSE from tiff2rgba's plain conversion.
    int iSameAs = -1;
    bool bCmykBound = false;
};

// Every reader turns CMYK into RGB its own way, none of them as tiff2rgba
// does (inks simply taken off white): 11.0 (poppler) to 29.5 (MuPDF) RMSE
// from it measured, the JPEG pages' bound (PageCheck.cpp) holding them;
// the same samples with their inks inverted measure 134 (Ghostscript).
constexpr double CMYK_MAX_RMSE = 32.0;

struct KIND3_DOCUMENT {
    std::string pdf;
    std::vector<KIND3_PAGE> pages;
};

struct KIND3_FILES {
    std::string dir;
    std::string error;
    KIND3_DOCUMENT samples;
    KIND3_DOCUMENT lossless;
    KIND3_DOCUMENT producers;
    std::set<std::string> refusals; // "FILE page N" of the producers' corpus
    ~KIND3_FILES()
    {
        if (!dir.empty())
            RemoveTree(dir);
    }
};

// libtiff's rendering of page iPage in colour (tiff2rgba), for palette,
// grey and colour pages: of the page taken out by tiffcp, most significant
// bit first, since tiff2rgba keeps the FillOrder and the strips are read
// here as they lie.
bool DecodeRgbReference(const std::string &tiff, const std::string &workDir, RASTER *pRaster, std::string *pError,
                        int iPage = 0)
{
    std::string page = workDir + "/page.tif", out = workDir + "/tiff2rgba.tif", stdoutText, err;
    if (RunTool("rm -f " + ShellQuote(page) + " " + ShellQuote(out) + " && tiffcp -f msb2lsb " +
                    ShellQuote(tiff + "," + std::to_string(iPage)) + " " + ShellQuote(page) +
                    " && tiff2rgba -c none -n -r 1000000 " + ShellQuote(page) + " " + ShellQuote(out),
                &stdoutText, &err) != 0 ||
        !err.empty()) {
        *pError = "tiff2rgba " + tiff + ": " + err;
        return false;
    }
    std::vector<TIFF_ENTRY> fields;
    std::vector<std::string> strips;
    if (!ReadTiffEntries(ReadBytes(out), &fields) || !ReadStripsWithLibtiff(out, 0, &strips, pError))
        return false;
    pRaster->dwWidth = FindTiffEntry(fields, TIFF_TAG_IMAGE_WIDTH)->dwValue;
    pRaster->dwHeight = FindTiffEntry(fields, TIFF_TAG_IMAGE_LENGTH)->dwValue;
    std::string rgb;
    for (const std::string &strip : strips)
        rgb += strip;
    pRaster->abRgb.assign(rgb.begin(), rgb.end());
    if (pRaster->abRgb.size() != size_t(pRaster->dwWidth) * pRaster->dwHeight * 3) {
        *pError = out + ": not one RGB picture";
        return false;
    }
    return true;
}

// A hand-laid file of one strip of the coding given, with the picture's
// size and density; extra entries after.
std::string CcittPictureFile(uint32_t dwCompression, uint32_t dwT4Options, uint32_t dwPhotometric,
                             const std::string &strip, std::vector<TIFF_ENTRY> extra = {})
{
    TiffFile file;
    file.strip = strip;
    file.entries = {
        {TIFF_TAG_IMAGE_WIDTH, TIFF_TYPE_SHORT, 1, FAX_PICTURE_WIDTH},
        {TIFF_TAG_IMAGE_LENGTH, TIFF_TYPE_SHORT, 1, FAX_PICTURE_HEIGHT},
        {TIFF_TAG_BITS_PER_SAMPLE, TIFF_TYPE_SHORT, 1, 1},
        {TIFF_TAG_COMPRESSION, TIFF_TYPE_SHORT, 1, dwCompression},
        {TIFF_TAG_PHOTOMETRIC, TIFF_TYPE_SHORT, 1, dwPhotometric},
        {TIFF_TAG_STRIP_OFFSETS, TIFF_TYPE_LONG, 1, 8},
        {TIFF_TAG_ROWS_PER_STRIP, TIFF_TYPE_SHORT, 1, FAX_PICTURE_HEIGHT},
        {TIFF_TAG_STRIP_BYTE_COUNTS, TIFF_TYPE_LONG, 1, static_cast<uint32_t>(strip.size())},
        {TIFF_TAG_X_RESOLUTION, TIFF_TYPE_RATIONAL, 1, 0, {FAX_PICTURE_XDPI, 1}},
        {TIFF_TAG_Y_RESOLUTION, TIFF_TYPE_RATIONAL, 1, 0, {FAX_PICTURE_YDPI, 1}},
    };
    if (dwCompression == TIFF_COMPRESSION_CCITT_T4)
        SetEntry(&file.entries, {TIFF_TAG_T4_OPTIONS, TIFF_TYPE_LONG, 1, dwT4Options});
    for (const TIFF_ENTRY &entry : extra)
        SetEntry(&file.entries, entry);
    return file.Build();
}

bool HasBlackInLastRow(const RASTER &raster)
{
    for (uint32_t x = 0; x < raster.dwWidth; x++)
        if (raster.Pixel(x, raster.dwHeight - 1)[0] == 0)
            return true;
    return false;
}

// Adds page dwIndex of the file, as the next page of the open document.
bool AddPage(const std::string &path, uint32_t dwIndex, uint32_t dwXDpi, uint32_t dwYDpi)
{
    IMGFILE_INFO info = {IMGFILE_TYPE_TIFF_PAGE | IMGFILE_PAGE_INDEX(dwIndex), 0, 0, dwXDpi, dwYDpi};
    return OrvImgPdfFileWrite(path.c_str(), &info) == 1;
}

void MakeSamples(KIND3_FILES *pFiles)
{
    const std::string &dir = pFiles->dir;
    std::string &error = pFiles->error;
    KIND3_DOCUMENT &doc = pFiles->samples;
    doc.pdf = dir + "/samples.pdf";
    struct SOURCE {
        std::string what;
        std::string path;
        uint32_t dwIndex;
        std::string referenceOf; // the file whose page libtiff decodes: path when empty
        int iReferencePage;
        bool bRgb;               // through tiff2rgba
    };
    std::vector<SOURCE> sources;
    std::string g4, g31d, g32d;
    for (const FAX_SAMPLE &sample : FaxSamples()) {
        std::string path = MakeFaxSample(sample, dir, &error);
        if (path.empty())
            return;
        if (sample.bTaken)
            sources.push_back({sample.pszName, path, 0, "", 0, false});
        std::string name = sample.pszName;
        if (name == "g4")
            g4 = path;
        else if (name == "g3-1d")
            g31d = path;
        else if (name == "g3-2d")
            g32d = path;
    }

    // Pages of one file by index.
    std::string multi = dir + "/multi.tif", out, err;
    const char *const apszPages[] = {"g4", "g3-2d-fill-be-black", "g3-1d-strips"};
    std::string command = "tiffcp";
    for (const char *pszPage : apszPages)
        command += " " + ShellQuote(dir + "/" + pszPage + ".tif");
    if (RunTool(command + " " + ShellQuote(multi), &out, &err) != 0) {
        error = command + ": " + err;
        return;
    }
    for (uint32_t dwIndex : {2u, 0u, 1u})
        sources.push_back({"multi.tif page index " + std::to_string(dwIndex), multi, dwIndex, "", int(dwIndex), false});

    // The G4 strip under other descriptions, and G3 strips with their RTC.
    std::vector<std::string> strips;
    if (!ReadStripsWithLibtiff(g4, 0, &strips, &error))
        return;
    const std::string g4Strip = strips[0];
    const uint16_t S = TIFF_TYPE_SHORT;
    struct MADE {
        const char *pszName;
        std::string bytes;
        std::string referenceOf;
        bool bRgb;
    };
    std::vector<MADE> made = {
        {"palette-black-first", CcittPictureFile(4, 0, 3, g4Strip, {{TIFF_TAG_COLOR_MAP, S, 6, 0, {0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF}}}), "", true},
        {"palette-white-first", CcittPictureFile(4, 0, 3, g4Strip, {{TIFF_TAG_COLOR_MAP, S, 6, 0, {0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0}}}), "", true},
    };
    // libtiff ends T.6 data with an EOFB: its 24 bits taken out (and the
    // last byte filled with 0 bits) leave the data whole but for it.
    std::string bits;
    for (char c : g4Strip)
        for (int b = 7; b >= 0; b--)
            bits += (static_cast<uint8_t>(c) >> b) & 1 ? '1' : '0';
    bits.erase(bits.find_last_of('1') + 1);
    const std::string eofbBits = "000000000001000000000001";
    if (bits.size() < eofbBits.size() || bits.compare(bits.size() - eofbBits.size(), eofbBits.size(), eofbBits) != 0) {
        error = "the G4 sample does not end with an EOFB";
        return;
    }
    bits.resize(bits.size() - eofbBits.size());
    std::string withoutEofb;
    for (size_t i = 0; i < bits.size(); i += 8) {
        unsigned b = 0;
        for (size_t j = 0; j < 8; j++)
            b = b << 1 | (i + j < bits.size() && bits[i + j] == '1' ? 1u : 0u);
        withoutEofb.push_back(static_cast<char>(b));
    }
    made.push_back({"g4-without-eofb", CcittPictureFile(4, 0, 0, withoutEofb), g4, false});
    for (const auto &[pszName, path, dwOptions, rtc] :
         {std::tuple<const char *, std::string, uint32_t, std::string>{"g3-1d-with-rtc", g31d, 0, RTC_ONE_D},
          {"g3-2d-with-rtc", g32d, 1, RTC_TWO_D}}) {
        if (!ReadStripsWithLibtiff(path, 0, &strips, &error))
            return;
        made.push_back({pszName, CcittPictureFile(3, dwOptions, 0, strips[0] + rtc), path, false});
    }
    for (const MADE &file : made) {
        std::string path = dir + "/" + file.pszName + ".tif";
        WriteBytes(path, file.bytes);
        sources.push_back({file.pszName, path, 0, file.referenceOf, 0, file.bRgb});
    }

    // The references, then the document.
    for (const SOURCE &source : sources) {
        KIND3_PAGE page;
        page.what = source.what;
        std::string of = source.referenceOf.empty() ? source.path : source.referenceOf;
        bool bOk = source.bRgb ? DecodeRgbReference(of, dir, &page.reference, &error)
                               : DecodeFaxReference(of, dir, &page.reference, &error, source.iReferencePage);
        if (!bOk)
            return;
        if (!HasBlackInLastRow(page.reference)) {
            error = source.what + ": the reference has no black in its last row";
            return;
        }
        page.request = PAGE_REQUEST{int(doc.pages.size()) + 1, page.reference.dwWidth, page.reference.dwHeight,
                                    FAX_PICTURE_XDPI, FAX_PICTURE_YDPI};
        doc.pages.push_back(page);
    }
    if (OrvImgPdfOpen(doc.pdf.c_str()) != 1) {
        error = "cannot open " + doc.pdf;
        return;
    }
    for (const SOURCE &source : sources)
        if (!AddPage(source.path, source.dwIndex, 0, 0))
            error += source.what + ": the page call returned 0\n";
    if (OrvImgPdfClose() != 1)
        error += "the close returned 0\n";
}

// Every grey, colour, palette and CMYK sample, and the files of real
// writers in tests/data; before each CMYK page the page as libtiff decodes
// it (tiffcp -c none), which the CMYK page must show as.
void MakeLossless(KIND3_FILES *pFiles)
{
    const std::string folder = pFiles->dir + "/lossless";
    std::filesystem::create_directory(folder);
    std::string &error = pFiles->error;
    KIND3_DOCUMENT &doc = pFiles->lossless;
    doc.pdf = pFiles->dir + "/lossless.pdf";
    struct SOURCE {
        std::string what, path;
        uint32_t dwDpiX, dwDpiY;
        bool bCmyk;
    };
    std::vector<SOURCE> sources;
    for (const FILTER_SAMPLE &sample : FilterSamples()) {
        std::string path = MakeFilterSample(sample, folder, &error);
        if (path.empty())
            return;
        sources.push_back({sample.pszName, path, FILTER_PICTURE_XDPI, FILTER_PICTURE_YDPI, sample.dwPhotometric == 5});
    }
    for (const auto &[pszFile, dwDpi] : {std::pair<const char *, uint32_t>{"gray8_lzw_im.tif", 150},
                                         {"cmyk_zip_im.tif", 72}, {"rgb8_packbits_pil.tif", 72},
                                         {"palette8_zip_pil.tif", 96}, {"gray1_none_pil.tif", 200}}) {
        std::string path = folder + "/" + pszFile;
        WriteBytes(path, ReadBytes(DataPath(pszFile)));
        sources.push_back({pszFile, path, dwDpi, dwDpi, std::string(pszFile).rfind("cmyk", 0) == 0});
    }

    std::vector<std::string> paths;
    for (const SOURCE &source : sources) {
        KIND3_PAGE page;
        page.what = source.what;
        if (source.bCmyk) {
            std::string decoded = folder + "/" + source.what + "-decoded.tif", out, err;
            if (RunTool("tiffcp -c none -r 1000000 " + ShellQuote(source.path) + " " + ShellQuote(decoded), &out,
                        &err) != 0 ||
                !err.empty()) {
                error = "tiffcp -c none " + source.path + ": " + err;
                return;
            }
            KIND3_PAGE reference;
            reference.what = page.what + " as libtiff decodes it";
            reference.bCmykBound = true;
            if (!DecodeRgbReference(decoded, folder, &reference.reference, &error))
                return;
            reference.request = PAGE_REQUEST{0, reference.reference.dwWidth, reference.reference.dwHeight,
                                             source.dwDpiX, source.dwDpiY};
            paths.push_back(decoded);
            doc.pages.push_back(reference);
            page.iSameAs = static_cast<int>(doc.pages.size()) - 1;
            page.reference = reference.reference;
        } else if (!DecodeRgbReference(source.path, folder, &page.reference, &error)) {
            return;
        }
        page.request = PAGE_REQUEST{0, page.reference.dwWidth, page.reference.dwHeight, source.dwDpiX, source.dwDpiY};
        paths.push_back(source.path);
        doc.pages.push_back(page);
    }
    if (OrvImgPdfOpen(doc.pdf.c_str()) != 1) {
        error = "cannot open " + doc.pdf;
        return;
    }
    for (size_t i = 0; i < doc.pages.size(); i++) {
        doc.pages[i].request.nPage = int(i) + 1;
        if (!AddPage(paths[i], 0, 0, 0))
            error += doc.pages[i].what + ": the page call returned 0\n";
    }
    if (OrvImgPdfClose() != 1)
        error += "the close returned 0\n";
}

// Every page of every file of the producers' corpus by index, at 100 dpi
// so that each page is its pixel size in hundredths of an inch.
void MakeProducers(KIND3_FILES *pFiles)
{
    const std::string corpus = ORVIMGPDF_PRODUCERS, folder = pFiles->dir + "/producers";
    std::filesystem::create_directory(folder);
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(corpus))
        if (entry.path().extension() == ".tif")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());

    KIND3_DOCUMENT &doc = pFiles->producers;
    doc.pdf = pFiles->dir + "/producers.pdf";
    if (OrvImgPdfOpen(doc.pdf.c_str()) != 1) {
        pFiles->error = "cannot open " + doc.pdf;
        return;
    }
    for (const std::string &name : names) {
        std::string path = folder + "/" + name, out, err;
        WriteBytes(path, ReadBytes(corpus + "/" + name));
        RunTool("tiffinfo " + ShellQuote(path) + " 2>/dev/null | grep -c '^TIFF Directory at'", &out, &err);
        int cPages = std::atoi(out.c_str());
        for (int i = 0; i < cPages; i++) {
            if (!AddPage(path, uint32_t(i), 100, 100)) {
                pFiles->refusals.insert(name + " page " + std::to_string(i + 1));
                continue;
            }
            KIND3_PAGE page;
            page.what = name + " page " + std::to_string(i + 1);
            // Black and white as the fax pages' references are; grey and
            // colour through tiff2rgba.
            std::string faxError;
            if (!DecodeFaxReference(path, pFiles->dir, &page.reference, &faxError, i) &&
                !DecodeRgbReference(path, pFiles->dir, &page.reference, &pFiles->error, i))
                break;
            page.request = PAGE_REQUEST{int(doc.pages.size()) + 1, page.reference.dwWidth, page.reference.dwHeight,
                                        100, 100};
            doc.pages.push_back(page);
        }
    }
    if (OrvImgPdfClose() != 1)
        pFiles->error += "the producers' document did not close\n";
}

const KIND3_FILES &Kind3Files()
{
    static KIND3_FILES s_files;
    if (s_files.dir.empty()) {
        s_files.dir = MakeTempDir();
        MakeSamples(&s_files);
        if (s_files.error.empty())
            MakeLossless(&s_files);
        if (s_files.error.empty())
            MakeProducers(&s_files);
    }
    return s_files;
}

// What pdf.js paints of a page whose image is the reference, a 1-bit
// DeviceGray image (the fax pages').  pdf.js draws such an image through a
// row loop that, for the image's last row,
// paints 8 * (its bytes) - 7 pixels (putBinaryImageData, GRAYSCALE_1BPP:
// "srcDiff * 8 - 7"), so the last row's last pixels, up to 7 of them,
// stay the white of the page whatever the data says.  That is pdf.js's
// drawing of any 1-bit image, not its fax decoder, which gives every pixel
// right once the data ends with its end-of-page code.
RASTER AsPdfJsPaints(const RASTER &reference)
{
    RASTER painted = reference;
    uint32_t y = painted.dwHeight - 1;
    for (uint32_t x = (painted.dwWidth + 7) / 8 * 8 - 7; x < painted.dwWidth; x++)
        std::memset(painted.Pixel(x, y), 255, 3);
    return painted;
}

// "x,y" of the first pixel that differs, row by row.
std::string FirstDifference(const RASTER &a, const RASTER &b)
{
    for (uint32_t y = 0; y < a.dwHeight; y++)
        for (uint32_t x = 0; x < a.dwWidth; x++)
            if (std::memcmp(a.Pixel(x, y), b.Pixel(x, y), 3) != 0)
                return std::to_string(x) + "," + std::to_string(y);
    return "none";
}

class TiffPageInteropTest : public ::testing::TestWithParam<READER> {
protected:
    // Every page rendered is its reference, pixel for pixel, and the reader
    // says nothing.
    void ExpectPages(const char *pszDocument, const KIND3_DOCUMENT &doc)
    {
        const KIND3_FILES &files = Kind3Files();
        ASSERT_EQ(files.error, "");
        std::string workDir = files.dir + "/" + pszDocument + "-" + ReaderName(GetParam());
        std::filesystem::create_directory(workDir);
        std::vector<PAGE_REQUEST> requests;
        for (const KIND3_PAGE &page : doc.pages)
            requests.push_back(page.request);
        READER_RUN run;
        std::string error;
        ASSERT_TRUE(RenderPages(GetParam(), doc.pdf, requests, workDir, &run, &error)) << error;
        EXPECT_EQ(run.complaints, "");
        ASSERT_EQ(run.pages.size(), doc.pages.size());
        const std::string pdf = ReadBytes(doc.pdf);
        for (size_t i = 0; i < doc.pages.size(); i++) {
            const KIND3_PAGE &page = doc.pages[i];
            const bool bFax = ImageDictionary(pdf, int(i) + 1).find("/CCITTFaxDecode") != std::string::npos;
            const RASTER reference = page.iSameAs >= 0                      ? run.pages[size_t(page.iSameAs)]
                                     : GetParam() == READER::PdfJs && bFax ? AsPdfJsPaints(page.reference)
                                                                            : page.reference;
            RASTER_DIFF diff = CompareRasters(run.pages[i], reference);
            std::string measure = diff.bSameSize && diff.cDiffering == 0 ? "identical" : DescribeDiff(diff);
            if (page.bCmykBound && diff.bSameSize && diff.dRmse <= CMYK_MAX_RMSE)
                measure = "within the CMYK bound (" + DescribeDiff(diff) + ")";
            else if (diff.bSameSize && diff.cDiffering != 0)
                measure += ", first at " + FirstDifference(run.pages[i], reference);
            std::cout << "[ measure  ] | " << pszDocument << " | " << i + 1 << " | " << doc.pages[i].what << " | "
                      << ReaderName(GetParam()) << " | " << measure << " |\n";
            EXPECT_TRUE(measure == "identical" || measure.rfind("within", 0) == 0) << page.what << ": " << measure;
        }
    }
};

TEST_P(TiffPageInteropTest, EveryCodingShowsAsLibtiffDecodesIt)
{
    ExpectPages("samples", Kind3Files().samples);
}

TEST_P(TiffPageInteropTest, EveryGreyColourAndPaletteSampleShowsAsLibtiffDecodesIt)
{
    ExpectPages("lossless", Kind3Files().lossless);
}

TEST_P(TiffPageInteropTest, EveryProducersPageTakenShowsAsLibtiffDecodesIt)
{
    ExpectPages("producers", Kind3Files().producers);
}

// Why the end-of-page code is appended: the samples' document with the
// RTC after the first page's G3 1-D data turned into fill bits (the same
// length, so the document stays sound) shows that page in pdf.js without
// its last row (but for its first pixel), every row above it as it was.
TEST(TiffPagePdfJs, WithoutTheAppendedRtcTheLastRowIsLost)
{
    const KIND3_FILES &files = Kind3Files();
    ASSERT_EQ(files.error, "");
    std::string bytes = ReadBytes(files.samples.pdf);
    ASSERT_GE(ReplaceInPdf(&bytes, RTC_ONE_D + "\r\nendstream", std::string(RTC_ONE_D.size(), '\0') + "\r\nendstream"), 1u);
    std::string workDir = files.dir + "/no-rtc";
    std::filesystem::create_directory(workDir);
    std::string pdf = workDir + "/no-rtc.pdf";
    WriteBytes(pdf, bytes);
    ASSERT_TRUE(QpdfCheckClean(pdf));

    const KIND3_PAGE &page = files.samples.pages[0];
    ASSERT_EQ(page.what, "g3-1d");
    READER_RUN run;
    std::string error;
    ASSERT_TRUE(RenderPages(READER::PdfJs, pdf, {page.request}, workDir, &run, &error)) << error;
    const RASTER &shown = run.pages[0], &reference = page.reference;
    uint32_t yLast = reference.dwHeight - 1;
    EXPECT_EQ(CompareRasters(shown, reference, 0, yLast).cDiffering, 0u);
    // Of that row pdf.js shows at most its first pixel.
    uint32_t cBlack = 0, cBlackShown = 0;
    for (uint32_t x = 1; x < shown.dwWidth; x++) {
        cBlack += reference.Pixel(x, yLast)[0] == 0;
        cBlackShown += shown.Pixel(x, yLast)[0] == 0;
    }
    EXPECT_GT(cBlack, 200u);
    EXPECT_EQ(cBlackShown, 0u);
}

INSTANTIATE_TEST_SUITE_P(Readers, TiffPageInteropTest, ::testing::ValuesIn(ALL_READERS),
                         [](const ::testing::TestParamInfo<READER> &info) {
                             std::string name = ReaderName(info.param);
                             name.erase(std::remove_if(name.begin(), name.end(),
                                                       [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }),
                                        name.end());
                             return name;
                         });

// The kind takes what a filter reads as it is: of the producers' corpus
// it refuses the pages that no filter reads as they are (modified Huffman
// RLE, JPEG, LZW in strips, which are separate streams) and the CCITT
// pages that cannot go in unchanged (tiles, T.6 in strips), which the host
// prepares; it takes their PackBits and uncompressed pages.  The three
// documents are sound to qpdf.
TEST(TiffPageDocuments, TheKindTakesEveryPageInOneStreamAndQpdfFindsNoFault)
{
    const KIND3_FILES &files = Kind3Files();
    ASSERT_EQ(files.error, "");
    EXPECT_EQ(files.refusals, (std::set<std::string>{
                                  // LZW in strips: colour and grey
                                  "gs-tiff24nc.tif page 1", "gs-tiff24nc.tif page 2", "gs-tiffgray.tif page 1",
                                  "gs-tiffgray.tif page 2", "tiffcp-mixed.tif page 2",
                                  // no filter: JPEG, modified Huffman RLE
                                  "im-jpeg.tif page 1", "gs-tiffcrle.tif page 1", "gs-tiffcrle.tif page 2",
                                  "pillow-tiff_ccitt.tif page 1",
                                  // CCITT data that cannot go in as it is: tiles, T.6 in five strips
                                  "im-tiled.tif page 1", "tiffcp-g4-tiled.tif page 1",
                                  "pamtotiff-g4-minisblack.tif page 1",
                              }));
    EXPECT_EQ(files.producers.pages.size(), 36u);
    EXPECT_TRUE(QpdfCheckClean(files.samples.pdf));
    EXPECT_TRUE(QpdfCheckClean(files.lossless.pdf));
    EXPECT_TRUE(QpdfCheckClean(files.producers.pdf));
}

} // namespace
