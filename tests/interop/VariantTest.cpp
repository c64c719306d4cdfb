// VariantTest.cpp - why the library writes its image dictionaries as it
// does.  Each test edits one line of the mixed document into what the
// library deliberately does not write, keeps the document sound (qpdf
// checks it), and shows in every reader what that line would do to the
// pages.  These are demonstrations, not tests of the library's output: the
// library's own pages are held to their references in InteropTest.cpp.
#include <iostream>
#include <string>
#include <vector>

#include "InteropFiles.h"
#include "PdfEdit.h"
#include "TestSupport.h"

namespace {

// RMSE from the reference at which a page no longer shows its image:
// a quarter of the sample range.  The library's pages measure at most 30.
const double GARBLED_RMSE = 64.0;
// Share of differing pixels at which a fax page is garbled.
const double GARBLED_PER_MILLE = 50.0;

class VariantTest : public ReaderTest {
protected:
    // The mixed document with every from replaced by to, checked by qpdf.
    std::string MakeVariant(const std::string &name, const std::string &from, const std::string &to,
                            size_t cExpected)
    {
        std::string bytes = ReadBytes(Files().mixedPdf);
        EXPECT_EQ(ReplaceInPdf(&bytes, from, to), cExpected) << name;
        std::string path = WorkDir() + "/" + name + ".pdf";
        WriteBytes(path, bytes);
        EXPECT_TRUE(QpdfCheckClean(path));
        return path;
    }

    std::vector<DOC_PAGE> PagesOf(PAGE_KIND kind) const
    {
        std::vector<DOC_PAGE> pages;
        for (const DOC_PAGE &page : Files().mixedPages)
            if (page.image.kind == kind)
                pages.push_back(page);
        return pages;
    }

    // Renders the pages and measures each against its reference; also
    // records what the reader said about the variant.
    std::vector<RASTER_DIFF> Measure(const std::string &variant, const std::string &pdf,
                                     const std::vector<DOC_PAGE> &pages, READER_RUN *pRun)
    {
        std::vector<RASTER_DIFF> diffs;
        if (!Render(pdf, pages, pRun))
            return diffs;
        for (size_t i = 0; i < pages.size(); i++) {
            diffs.push_back(CompareRasters(pRun->pages[i], pages[i].pReference->smooth));
            Record(variant, pages[i], DescribeDiff(diffs.back()));
        }
        if (!pRun->complaints.empty())
            std::cout << "[ says     ] " << ReaderName(Reader()) << " on " << variant << ": " << pRun->complaints;
        return diffs;
    }
};

// The library declares a one-component JPEG DeviceGray.  Declared
// DeviceRGB, as a fixed RGB template would have it, it comes out garbled.
TEST_P(VariantTest, GrayJpegDeclaredRgbIsGarbled)
{
    std::string pdf = MakeVariant("gray-as-rgb", "  /BitsPerComponent 8\r\n  /ColorSpace /DeviceGray\r\n",
                                  "  /BitsPerComponent 8\r\n  /ColorSpace /DeviceRGB\r\n", 1);
    READER_RUN run;
    std::vector<DOC_PAGE> pages = PagesOf(PAGE_KIND::JpegGray);
    std::vector<RASTER_DIFF> diffs = Measure("gray-as-rgb", pdf, pages, &run);
    for (size_t i = 0; i < diffs.size(); i++)
        EXPECT_TRUE(!diffs[i].bSameSize || diffs[i].dRmse >= GARBLED_RMSE) << DescribeDiff(diffs[i]);
}

// An Adobe CMYK JPEG stores its inks inverted; the library's
// /Decode [1 0 1 0 1 0 1 0] turns them back.  Without it every ink comes
// out inverted, and so does the page.
TEST_P(VariantTest, AdobeCmykJpegWithoutDecodeHasItsInksInverted)
{
    std::string pdf = MakeVariant("cmyk-no-decode", "  /Decode [1 0 1 0 1 0 1 0]\r\n", "", 1);
    READER_RUN run;
    std::vector<RASTER_DIFF> diffs = Measure("cmyk-no-decode", pdf, PagesOf(PAGE_KIND::JpegCmyk), &run);
    for (size_t i = 0; i < diffs.size(); i++)
        EXPECT_GE(diffs[i].dRmse, GARBLED_RMSE) << DescribeDiff(diffs[i]);
}

// The library never writes /EncodedByteAlign true, not even for T4Options
// 0.  With it, MuPDF, Ghostscript and pdf.js garble every G3 page, filled
// EOLs or not; poppler alone still shows them right.
TEST_P(VariantTest, EncodedByteAlignGarblesG3Pages)
{
    std::string pdf = MakeVariant("encoded-byte-align", "  >>\r\n>>\r\nstream\r\n",
                                  "    /EncodedByteAlign true\r\n  >>\r\n>>\r\nstream\r\n",
                                  PagesOf(PAGE_KIND::Fax).size());
    READER_RUN run;
    std::vector<DOC_PAGE> pages = PagesOf(PAGE_KIND::Fax);
    std::vector<RASTER_DIFF> diffs = Measure("encoded-byte-align", pdf, pages, &run);
    for (size_t i = 0; i < diffs.size(); i++) {
        if (Reader() == READER::Poppler)
            EXPECT_TRUE(CheckPage(Reader(), PAGE_KIND::Fax, run.pages[i], *pages[i].pReference).bShowsImage)
                << pages[i].image.file << ": " << DescribeDiff(diffs[i]);
        else
            EXPECT_GE(diffs[i].PerMille(), GARBLED_PER_MILLE) << pages[i].image.file << ": " << DescribeDiff(diffs[i]);
    }
}

// /BlackIs1 true stands in the image dictionary, where no reader looks for
// it: without the line every fax page renders the same, pixel for pixel.
// Inside /DecodeParms, where the decoder does read it, every page would
// come out as its negative.
TEST_P(VariantTest, BlackIs1InTheImageDictionaryIsIgnored)
{
    std::vector<DOC_PAGE> pages = PagesOf(PAGE_KIND::Fax);
    READER_RUN library, without, inParms;
    ASSERT_TRUE(Render(Files().mixedPdf, pages, &library));

    std::string pdf = MakeVariant("no-blackis1", "  /BlackIs1 true\r\n", "", pages.size());
    Measure("no-blackis1", pdf, pages, &without);
    for (size_t i = 0; i < without.pages.size(); i++) {
        RASTER_DIFF diff = CompareRasters(without.pages[i], library.pages[i]);
        EXPECT_TRUE(diff.bSameSize && diff.cDiffering == 0) << pages[i].image.file << ": " << DescribeDiff(diff);
    }

    pdf = MakeVariant("blackis1-in-decodeparms", "  /BlackIs1 true\r\n  /DecodeParms\r\n  <<\r\n",
                      "  /DecodeParms\r\n  <<\r\n    /BlackIs1 true\r\n", pages.size());
    Measure("blackis1-in-decodeparms", pdf, pages, &inParms);
    for (size_t i = 0; i < inParms.pages.size(); i++) {
        PAGE_VERDICT negative = CheckPage(Reader(), PAGE_KIND::Fax, inParms.pages[i],
                                          InvertReference(*pages[i].pReference));
        EXPECT_TRUE(negative.bShowsImage) << pages[i].image.file << " against the negative: " << negative.measure;
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, VariantTest, ::testing::ValuesIn(ALL_READERS), ReaderParamName);

} // namespace
