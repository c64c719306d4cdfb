// PngInteropTest.cpp - PNG pages as the four readers show them: every
// colour type and bit depth, every PNG filter, colour-key masks and files
// of real writers, each page's pixels against the image as libpng decodes
// it (transparent pixels on white, grey and palette images as RGB), and
// each page's size.
#include <iostream>
#include <string>
#include <vector>

#include "InteropFiles.h"
#include "PageText.h"
#include "PdfEdit.h"
#include "PngBuilder.h"
#include "References.h"
#include "TestSupport.h"

namespace {

const IMGFILE_INFO FROM_FILE = {IMGFILE_TYPE_PNG, 0, 0, 0, 0};

struct PNG_PAGE {
    std::string name;
    std::string path;
    PAGE_REQUEST request; // its number, size and density: one image pixel to one device pixel
    RASTER reference;
};

struct PNG_DOCUMENT {
    std::string dir;
    std::string error;
    std::string pdf;
    std::vector<PNG_PAGE> pages;
    ~PNG_DOCUMENT()
    {
        if (!dir.empty())
            RemoveTree(dir);
    }
};

// Files built with every row's filter in turn, 61 x 37 pixels (rows that
// end inside a byte at 1, 2 and 4 bits): each colour type and depth,
// colour keys of each kind, and a density from pHYs.
struct BUILT_IMAGE {
    const char *pszName;
    uint8_t bColorType, bDepth;
    uint32_t cPalette;
    std::string trns; // "" for none; "key" for the first pixel's colour
    uint32_t dwDpi;   // written as pHYs when not 72
};

const BUILT_IMAGE SMALL_PALETTE_KEY = {"palette 2 bits, entry 0 transparent", 3, 2, 4, std::string(1, '\0'), 72};

std::string BuildPng(const BUILT_IMAGE &image)
{
    PNG_SAMPLES samples = MakeSamples(61, 37, image.bDepth, image.bColorType == 2 ? 3 : 1, image.cPalette);
    std::string chunks = image.cPalette ? PngChunk("PLTE", PaletteData(image.cPalette)) : "";
    if (image.trns == "key") {
        // The first pixel's colour, as 16-bit numbers: its samples of the
        // first row's bytes.
        std::string key;
        for (int i = 0; i < (image.bColorType == 2 ? 3 : 1); i++) {
            unsigned char b = static_cast<unsigned char>(samples.rows[i]);
            unsigned int v = image.bDepth == 8 ? b : b >> (8 - image.bDepth);
            key += std::string{'\0', static_cast<char>(v)};
        }
        chunks += PngChunk("tRNS", key);
    } else if (!image.trns.empty()) {
        chunks += PngChunk("tRNS", image.trns);
    }
    if (image.dwDpi != 72) {
        uint32_t dwPerMetre = (image.dwDpi * 10000 + 127) / 254;
        chunks += PngChunk("pHYs", BigEndian32(dwPerMetre) + BigEndian32(dwPerMetre) + "\1");
    }
    return MakePng(samples, image.bColorType, chunks);
}

// Files of real writers in tests/interop/data, and their density.
struct CORPUS_PNG {
    const char *pszFile;
    uint32_t dwWidth, dwHeight, dwDpi;
};
const CORPUS_PNG CORPUS_PNGS[] = {
    {"png_gray1_pil.png", 120, 80, 72},      {"png_gray2_pnm.png", 120, 80, 72},
    {"png_gray4_pnm.png", 120, 80, 72},      {"png_gray8_pil.png", 120, 80, 150},
    {"png_gray8_im.png", 120, 80, 72},       {"png_gray8_trns_pnm.png", 120, 80, 72},
    {"png_rgb_pil.png", 120, 80, 72},        {"png_rgb_trns_pnm.png", 120, 80, 72},
    {"png_rgb_chunks_pnm.png", 300, 200, 72}, {"png_palette2_pil.png", 120, 80, 72},
    {"png_palette8_pil.png", 120, 80, 72},   {"png_palette8_im.png", 120, 80, 72},
    {"png_palette8_trns_pil.png", 120, 80, 72},
};

void MakePngDocument(PNG_DOCUMENT *pDocument)
{
    pDocument->dir = MakeTempDir();
    const BUILT_IMAGE built[] = {
        {"grey 1 bit", 0, 1, 0, "", 72},
        {"grey 2 bits", 0, 2, 0, "", 72},
        {"grey 4 bits", 0, 4, 0, "", 72},
        {"grey 8 bits", 0, 8, 0, "", 72},
        {"RGB", 2, 8, 0, "", 72},
        {"palette 1 bit", 3, 1, 2, "", 72},
        {"palette 2 bits", 3, 2, 4, "", 72},
        {"palette 4 bits", 3, 4, 16, "", 72},
        {"palette 8 bits", 3, 8, 256, "", 72},
        {"grey 4 bits, a colour key", 0, 4, 0, "key", 72},
        {"grey 1 bit, a colour key", 0, 1, 0, "key", 72},
        {"RGB, a colour key", 2, 8, 0, "key", 72},
        {"palette 8 bits, entries 1 and 2 transparent", 3, 8, 16, std::string("\xFF\0\0", 3), 72},
        SMALL_PALETTE_KEY,
        {"RGB at 300 dpi", 2, 8, 0, "", 300},
    };
    std::vector<PNG_PAGE> &pages = pDocument->pages;
    for (const BUILT_IMAGE &image : built) {
        std::string path = pDocument->dir + "/built" + std::to_string(pages.size()) + ".png";
        WriteBytes(path, BuildPng(image));
        pages.push_back({image.pszName, path, {0, 61, 37, image.dwDpi, image.dwDpi}, {}});
    }
    for (const CORPUS_PNG &png : CORPUS_PNGS) {
        std::string path = pDocument->dir + "/" + png.pszFile;
        WriteBytes(path, ReadBytes(CorpusPath(png.pszFile)));
        pages.push_back({png.pszFile, path, {0, png.dwWidth, png.dwHeight, png.dwDpi, png.dwDpi}, {}});
    }

    pDocument->pdf = pDocument->dir + "/png.pdf";
    if (OrvImgPdfOpen(pDocument->pdf.c_str()) != 1) {
        pDocument->error = "cannot open " + pDocument->pdf;
        return;
    }
    for (size_t i = 0; i < pages.size(); i++) {
        pages[i].request.nPage = static_cast<int>(i) + 1;
        if (OrvImgPdfFileWrite(pages[i].path.c_str(), &FROM_FILE) != 1)
            pDocument->error += pages[i].name + ": the page call returned 0\n";
        if (!DecodePngReference(pages[i].path, &pages[i].reference, &pDocument->error))
            return;
    }
    if (OrvImgPdfClose() != 1)
        pDocument->error += "the close returned 0\n";
}

const PNG_DOCUMENT &PngDocument()
{
    static PNG_DOCUMENT s_document;
    if (s_document.dir.empty())
        MakePngDocument(&s_document);
    return s_document;
}

class PngInteropTest : public ReaderTest {
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        ASSERT_EQ(PngDocument().error, "");
    }
};

// Lossless in, lossless out: every reader shows every page exactly as
// libpng decodes its file, and says nothing.
TEST_P(PngInteropTest, EveryPageIsItsImagePixelForPixel)
{
    const PNG_DOCUMENT &document = PngDocument();
    std::vector<PAGE_REQUEST> requests;
    for (const PNG_PAGE &page : document.pages)
        requests.push_back(page.request);
    READER_RUN run;
    std::string error;
    ASSERT_TRUE(RenderPages(Reader(), document.pdf, requests, WorkDir(), &run, &error)) << error;
    EXPECT_EQ(run.complaints, "");
    for (size_t i = 0; i < document.pages.size(); i++) {
        const PNG_PAGE &page = document.pages[i];
        RASTER_DIFF diff = CompareRasters(run.pages[i], page.reference);
        bool bSame = diff.bSameSize && diff.cDiffering == 0;
        std::cout << "[ measure  ] | png | " << page.request.nPage << " | " << page.name << " | "
                  << ReaderName(Reader()) << " | " << (bSame ? "identical" : DescribeDiff(diff)) << " |\n";
        EXPECT_TRUE(bSame) << "page " << page.request.nPage << ", " << page.name << ": " << DescribeDiff(diff);
    }
}

// The page is the image's size at its density exactly: at 72 dpi as many
// points as pixels, at pHYs's 150 or 300 dpi accordingly.
TEST_P(PngInteropTest, EveryPageHasItsSize)
{
    const PNG_DOCUMENT &document = PngDocument();
    std::vector<PAGE_BOX> boxes;
    std::string complaints, error;
    ASSERT_TRUE(ReadPageBoxes(Reader(), document.pdf, WorkDir(), &boxes, &complaints, &error)) << error;
    EXPECT_EQ(complaints, "");
    ASSERT_EQ(boxes.size(), document.pages.size());
    for (size_t i = 0; i < boxes.size(); i++) {
        const PAGE_REQUEST &request = document.pages[i].request;
        PAGE_BOX expected{0, 0, int64_t(request.dwWidth) * 7200 / request.dwXDpi,
                          int64_t(request.dwHeight) * 7200 / request.dwYDpi};
        EXPECT_EQ(DescribeBox(boxes[i]), DescribeBox(expected)) << document.pages[i].name;
    }
}

// Why the library writes two things as it does, shown on variants of the
// document (as VariantTest.cpp shows for the other kinds).  1-bit grey
// declared DeviceGray: pdf.js paints the last row short, white from its
// last whole byte on, and every other reader shows the page as before.
TEST_P(PngInteropTest, OneBitGreyAsDeviceGrayLosesTheLastRowInPdfJs)
{
    const PNG_DOCUMENT &document = PngDocument();
    std::string bytes = ReadBytes(document.pdf);
    size_t cReplaced = ReplaceInPdf(&bytes, "[/Indexed /DeviceGray 1 <00FF>]", "/DeviceGray");
    std::string pdf = WorkDir() + "/gray1-as-devicegray.pdf";
    WriteBytes(pdf, bytes);
    ASSERT_TRUE(QpdfCheckClean(pdf));

    std::vector<const PNG_PAGE *> pages;
    std::vector<PAGE_REQUEST> requests;
    for (const PNG_PAGE &page : document.pages)
        if (ImageDictionary(ReadBytes(document.pdf), page.request.nPage).find("/DeviceGray 1 <00FF>") != std::string::npos) {
            pages.push_back(&page);
            requests.push_back(page.request);
        }
    ASSERT_EQ(pages.size(), cReplaced);
    ASSERT_GE(pages.size(), 2u);
    READER_RUN run;
    std::string error;
    ASSERT_TRUE(RenderPages(Reader(), pdf, requests, WorkDir(), &run, &error)) << error;
    for (size_t i = 0; i < pages.size(); i++) {
        const RASTER &reference = pages[i]->reference;
        RASTER_DIFF above = CompareRasters(run.pages[i], reference, 0, reference.dwHeight - 1);
        RASTER_DIFF last = CompareRasters(run.pages[i], reference, reference.dwHeight - 1);
        std::cout << "[ measure  ] | gray1-as-devicegray | " << pages[i]->name << " | " << ReaderName(Reader())
                  << " | last row: " << DescribeDiff(last) << " |\n";
        EXPECT_TRUE(above.bSameSize && above.cDiffering == 0) << pages[i]->name << ": " << DescribeDiff(above);
        EXPECT_EQ(last.cDiffering != 0, Reader() == READER::PdfJs) << pages[i]->name << ": " << DescribeDiff(last);
    }
}

// Below 8 bits a palette's key may only be entry 0: with /Mask [1 1] for
// the 2-bit palette, MuPDF draws entry 1 opaque, where the other readers
// show what libpng shows of the file with entry 1 transparent.
TEST_P(PngInteropTest, SmallPaletteKeyIsIgnoredByMuPdf)
{
    const PNG_DOCUMENT &document = PngDocument();
    const PNG_PAGE *pPage = nullptr;
    for (const PNG_PAGE &page : document.pages)
        if (page.name == SMALL_PALETTE_KEY.pszName)
            pPage = &page;
    ASSERT_NE(pPage, nullptr);
    std::string bytes = ReadBytes(document.pdf);
    ASSERT_EQ(ReplaceInPdf(&bytes, ">]\r\n  /Mask [0 0]\r\n", ">]\r\n  /Mask [1 1]\r\n"), 1u);
    std::string pdf = WorkDir() + "/palette-key-1.pdf";
    WriteBytes(pdf, bytes);
    ASSERT_TRUE(QpdfCheckClean(pdf));

    BUILT_IMAGE entry1 = SMALL_PALETTE_KEY;
    entry1.trns = std::string("\xFF\0", 2);
    std::string png = WorkDir() + "/entry1.png";
    WriteBytes(png, BuildPng(entry1));
    RASTER reference;
    std::string error;
    ASSERT_TRUE(DecodePngReference(png, &reference, &error)) << error;
    READER_RUN run;
    ASSERT_TRUE(RenderPages(Reader(), pdf, {pPage->request}, WorkDir(), &run, &error)) << error;
    RASTER_DIFF diff = CompareRasters(run.pages[0], reference);
    std::cout << "[ measure  ] | palette-key-1 | " << pPage->name << " | " << ReaderName(Reader()) << " | "
              << DescribeDiff(diff) << " |\n";
    EXPECT_EQ(diff.cDiffering != 0, Reader() == READER::MuPdf) << DescribeDiff(diff);
}

INSTANTIATE_TEST_SUITE_P(Readers, PngInteropTest, ::testing::ValuesIn(ALL_READERS), ReaderParamName);

TEST(PngInteropDocument, QpdfFindsNoFault)
{
    ASSERT_EQ(PngDocument().error, "");
    EXPECT_TRUE(QpdfCheckClean(PngDocument().pdf));
}

} // namespace
