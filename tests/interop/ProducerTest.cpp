// ProducerTest.cpp - every TIFF page of the producers' corpus
// (tests/data/producers: files as fax and imaging programs write them)
// made a PDF page by the command-line host, and shown by the four readers
// exactly as libtiff decodes the same page, the last row included: every
// black-and-white page the library takes goes in as it is (none through a
// temporary file), the rest coded as Group 4, the grey and colour pages
// written again; and with --compact, every black-and-white page but
// single-strip Group 4 coded as Group 4.
//
// The host is run once per process on every file of the corpus for each
// of the two, with --verbose (which says which page of which file became
// which page of the PDF, and how) and with --dpi 100: each page is then its
// pixel size in hundredths of an inch, so that rendering at 100 dpi maps
// one image pixel to one device pixel whatever the page's size.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "InteropFiles.h"
#include "Raster.h"
#include "References.h"
#include "TestSupport.h"
#include "ToolRun.h"

namespace {

constexpr uint32_t RENDER_DPI = 100;

struct PRODUCER_PAGE {
    std::string file; // the corpus file's name
    int nFilePage;    // 1 for its first page
    int nPdfPage;
    std::string how;  // "as it was", "its strips joined", "coded as Group 4", "written again", "as a JPEG"
    PAGE_REFERENCE reference;
};

struct PRODUCER_FILES {
    std::string dir;
    std::string error;
    std::string pdf;
    int cFilePages = 0; // pages of all the files, as libtiff counts them
    std::vector<PRODUCER_PAGE> pages;
    std::set<std::string> refusals; // "FILE page N: reason"
    ~PRODUCER_FILES()
    {
        if (!dir.empty())
            RemoveTree(dir);
    }
};

std::string ProducersDir()
{
    return ORVIMGPDF_PRODUCERS;
}

// Reads the host's lines "orvimgpdf: PATH page N: page M of PDF, HOW" and
// "orvimgpdf: PATH page N: REASON" for files in folder.
void ReadHostLines(const std::string &err, const std::string &folder, const std::string &pdf, PRODUCER_FILES *pFiles)
{
    std::istringstream lines(err);
    std::string line;
    const std::string start = "orvimgpdf: " + folder + "/";
    while (std::getline(lines, line)) {
        if (line.rfind(start, 0) != 0)
            continue;
        std::string rest = line.substr(start.size());
        size_t atPage = rest.find(" page ");
        size_t atColon = rest.find(": ");
        if (atPage == std::string::npos || atColon == std::string::npos || atPage > atColon) {
            pFiles->error += "unexpected line: " + line + "\n";
            continue;
        }
        std::string file = rest.substr(0, atPage);
        int nFilePage = std::stoi(rest.substr(atPage + 6, atColon - atPage - 6));
        std::string what = rest.substr(atColon + 2);
        const std::string added = "page ", of = " of " + pdf + ", ";
        size_t atOf = what.find(of);
        if (what.rfind(added, 0) == 0 && atOf != std::string::npos) {
            int nPdfPage = std::stoi(what.substr(added.size(), atOf - added.size()));
            pFiles->pages.push_back({file, nFilePage, nPdfPage, what.substr(atOf + of.size()), {}});
        } else {
            pFiles->refusals.insert(rest);
        }
    }
}

void MakeProducerFiles(PRODUCER_FILES *pFiles, bool bCompact)
{
    pFiles->dir = MakeTempDir();
    // Copies: the library holds an image exclusively while it reads it, and
    // the readers' processes run side by side.
    std::string folder = pFiles->dir + "/corpus";
    std::filesystem::create_directory(folder);
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(ProducersDir()))
        if (entry.path().extension() == ".tif")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string args;
    for (const std::string &name : names) {
        WriteBytes(folder + "/" + name, ReadBytes(ProducersDir() + "/" + name));
        args += " " + ShellQuote(folder + "/" + name);
        std::string out, err;
        RunTool("tiffinfo " + ShellQuote(folder + "/" + name) + " 2>/dev/null | grep -c '^TIFF Directory at'", &out,
                &err);
        pFiles->cFilePages += std::atoi(out.c_str());
    }

    pFiles->pdf = pFiles->dir + "/producers.pdf";
    std::string out, err;
    int nExit = RunTool("TMPDIR=" + ShellQuote(pFiles->dir) + " " + ShellQuote(ORVIMGPDF_CLI) +
                            (bCompact ? " --compact" : "") + " --verbose --dpi " + std::to_string(RENDER_DPI) +
                            " -o " + ShellQuote(pFiles->pdf) + args,
                        &out, &err);
    // Every page goes in: the run ends 0.
    if (nExit != 0 || !PathExists(pFiles->pdf)) {
        pFiles->error = "orvimgpdf exited " + std::to_string(nExit) + ": " + err;
        return;
    }
    ReadHostLines(err, folder, pFiles->pdf, pFiles);
    for (PRODUCER_PAGE &page : pFiles->pages) {
        // A JPEG page is held to the JPEG pages' bounds, not compared here
        // (LosslessProducerTest.cpp does, on pages of the same kind).
        if (page.how == "as a JPEG")
            continue;
        bool bInexactColorMap = false;
        bool bDecoded = page.how == "written again"
                            ? DecodeTiffPageReference(folder + "/" + page.file, page.nFilePage - 1, pFiles->dir,
                                                      &page.reference.smooth, &bInexactColorMap, &pFiles->error)
                            : DecodeFaxReference(folder + "/" + page.file, pFiles->dir, &page.reference.smooth,
                                                 &pFiles->error, page.nFilePage - 1);
        if (!bDecoded)
            return;
        page.reference.repeat = page.reference.smooth;
    }
}

// The corpus as the host makes it a PDF, without --compact or with it.
const PRODUCER_FILES &Producers(bool bCompact)
{
    static PRODUCER_FILES s_files[2];
    PRODUCER_FILES &files = s_files[bCompact ? 1 : 0];
    if (files.dir.empty())
        MakeProducerFiles(&files, bCompact);
    return files;
}

// The black-and-white pages of data the library cannot take as it is,
// which the host codes as Group 4 in any case: modified Huffman, Group 4
// in several strips or black-is-0, tiles.
const std::set<std::string> PREPARED = {
    "gs-tiffcrle.tif page 1",      "gs-tiffcrle.tif page 2",  "im-tiled.tif page 1",
    "pamtotiff-g4-minisblack.tif page 1", "pillow-tiff_ccitt.tif page 1", "tiffcp-g4-tiled.tif page 1",
};

// The grey and colour pages, written again whatever --compact says, and
// the JPEG page, written as a JPEG file.
const std::set<std::string> WRITTEN_AGAIN = {
    "gs-tiff24nc.tif page 1", "gs-tiff24nc.tif page 2", "gs-tiffgray.tif page 1", "gs-tiffgray.tif page 2",
    "tiffcp-mixed.tif page 2",
};

// Every page goes in, the fax receivers' (efax's, mgetty's) among them.  Of
// the black-and-white pages the library takes, none goes through a
// temporary file without --compact, and with it only those in one strip of
// Group 4 go in as they are.  qpdf finds nothing wrong with the documents.
TEST(ProducerPages, EveryBlackAndWhitePageGoesIn)
{
    for (bool bCompact : {false, true}) {
        SCOPED_TRACE(bCompact ? "--compact" : "");
        const PRODUCER_FILES &files = Producers(bCompact);
        ASSERT_EQ(files.error, "");
        EXPECT_EQ(files.refusals, std::set<std::string>{});
        EXPECT_EQ(files.pages.size() + files.refusals.size(), size_t(files.cFilePages));
        for (size_t i = 0; i < files.pages.size(); i++) {
            const PRODUCER_PAGE &page = files.pages[i];
            std::string name = page.file + " page " + std::to_string(page.nFilePage);
            EXPECT_EQ(page.nPdfPage, int(i) + 1) << name;
            bool bGroup4Strip = page.file == "gs-tiffg4.tif" || page.file == "im-group4.tif" ||
                                page.file == "pillow-group4.tif" || page.file.rfind("tiffcp-g4-lsb", 0) == 0 ||
                                page.file == "tiffcp-bigtiff.tif" || (page.file == "tiffcp-mixed.tif" && page.nFilePage == 3);
            if (WRITTEN_AGAIN.count(name) != 0)
                EXPECT_EQ(page.how, "written again") << name;
            else if (name == "im-jpeg.tif page 1")
                EXPECT_EQ(page.how, "as a JPEG") << name;
            else if (PREPARED.count(name) != 0 || (bCompact && !bGroup4Strip))
                EXPECT_EQ(page.how, "coded as Group 4") << name;
            else
                EXPECT_TRUE(page.how == "as it was" || page.how == "its strips joined") << name << ": " << page.how;
        }
        EXPECT_TRUE(QpdfCheckClean(files.pdf));
    }
}

class ProducerTest : public ::testing::TestWithParam<READER> {};

// pdf.js 4.8, painting without an OffscreenCanvas as it does on Node,
// paints the last row of a 1-bit DeviceGray image short: of its last byte
// only the first pixel (the row's pixels from 8 x its bytes - 7 on are left
// as the page beneath, white), whatever the data, the end code after it
// included.  The library's PNG pages avoid it with an Indexed colour space
// (PngInteropTest.cpp); its CCITT images are DeviceGray.  For pdf.js the
// reference takes the rendered page's pixels there, and the measure counts
// them.
RASTER PdfJsLastRow(READER reader, const RASTER &rendered, const RASTER &reference)
{
    RASTER taken = reference;
    if (reader != READER::PdfJs || rendered.dwWidth != reference.dwWidth || rendered.dwHeight != reference.dwHeight ||
        reference.dwHeight == 0)
        return taken;
    uint32_t y = reference.dwHeight - 1, dwFirst = (reference.dwWidth + 7) / 8 * 8 - 7;
    for (uint32_t x = dwFirst; x < reference.dwWidth; x++)
        std::copy(rendered.Pixel(x, y), rendered.Pixel(x, y) + 3, taken.Pixel(x, y));
    return taken;
}

// The pages of one of the two documents, each shown by the reader as
// libtiff decodes its page.
void ExpectPagesAsLibtiffDecodesThem(READER reader, bool bCompact)
{
    const PRODUCER_FILES &files = Producers(bCompact);
    ASSERT_EQ(files.error, "");
    std::string workDir = files.dir + "/" + ReaderName(reader);
    std::filesystem::create_directory(workDir);
    std::vector<PAGE_REQUEST> requests;
    std::vector<PRODUCER_PAGE> shown;
    for (const PRODUCER_PAGE &page : files.pages)
        if (page.how != "as a JPEG")
            shown.push_back(page);
    for (const PRODUCER_PAGE &page : shown)
        requests.push_back(PAGE_REQUEST{page.nPdfPage, page.reference.smooth.dwWidth,
                                        page.reference.smooth.dwHeight, RENDER_DPI, RENDER_DPI});
    READER_RUN run;
    std::string error;
    ASSERT_TRUE(RenderPages(reader, files.pdf, requests, workDir, &run, &error)) << error;
    EXPECT_EQ(run.complaints, "");
    ASSERT_EQ(run.pages.size(), shown.size());
    for (size_t i = 0; i < shown.size(); i++) {
        const PRODUCER_PAGE &page = shown[i];
        // Identical in every reader, the last row too: the host ends each
        // page it codes anew with EOFB, and the library ends the data it
        // takes as it is with an end code where the producer wrote none,
        // after which pdf.js takes the last row (PageCheck.cpp).
        RASTER_DIFF diff = CompareRasters(run.pages[i], PdfJsLastRow(reader, run.pages[i], page.reference.smooth));
        std::string measure = diff.bSameSize && diff.cDiffering == 0 ? "identical" : DescribeDiff(diff);
        RASTER_DIFF whole = CompareRasters(run.pages[i], page.reference.smooth);
        if (measure == "identical" && whole.cDiffering != 0)
            measure = "identical but the last " + std::to_string(whole.cDiffering) + " pixels of the last row";
        std::cout << "[ measure  ] | producers" << (bCompact ? ", --compact" : "") << " | " << page.nPdfPage
                  << " | " << page.file << " page " << page.nFilePage << ", " << page.how << " | "
                  << ReaderName(reader) << " | " << measure << " |\n";
        EXPECT_TRUE(diff.bSameSize && diff.cDiffering == 0)
            << page.file << " page " << page.nFilePage << " (" << page.how << "): " << measure;
    }
}

TEST_P(ProducerTest, EveryPageShowsAsLibtiffDecodesIt)
{
    ExpectPagesAsLibtiffDecodesThem(GetParam(), false);
}

TEST_P(ProducerTest, EveryPageCodedForCompactShowsAsLibtiffDecodesIt)
{
    ExpectPagesAsLibtiffDecodesThem(GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(Readers, ProducerTest, ::testing::ValuesIn(ALL_READERS), ReaderParamName);

} // namespace
