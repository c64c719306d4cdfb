// ProducerTest.cpp - every TIFF page of the producers' corpus
// (tests/data/producers: files as fax and imaging programs write them)
// made a PDF page by the command-line host, and shown by the four readers
// exactly as libtiff decodes the same page.
//
// The host is run once per process on every file of the corpus, with
// --verbose (which says which page of which file became which page of the
// PDF, and how) and with --dpi 100: each page is then its pixel size in
// hundredths of an inch, so that rendering at 100 dpi maps one image pixel
// to one device pixel whatever the page's size.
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
    std::string how;  // "as it was", "its strips joined", "re-encoded"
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

void MakeProducerFiles(PRODUCER_FILES *pFiles)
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
                            " --verbose --dpi " + std::to_string(RENDER_DPI) + " -o " + ShellQuote(pFiles->pdf) + args,
                        &out, &err);
    // The corpus holds pages that cannot be black and white: the run ends 1.
    if (nExit != 1 || !PathExists(pFiles->pdf)) {
        pFiles->error = "orvimgpdf exited " + std::to_string(nExit) + ": " + err;
        return;
    }
    ReadHostLines(err, folder, pFiles->pdf, pFiles);
    for (PRODUCER_PAGE &page : pFiles->pages) {
        if (!DecodeFaxReference(folder + "/" + page.file, pFiles->dir, &page.reference.smooth, &pFiles->error,
                                page.nFilePage - 1))
            return;
        page.reference.repeat = page.reference.smooth;
    }
}

const PRODUCER_FILES &Producers()
{
    static PRODUCER_FILES s_files;
    if (s_files.dir.empty())
        MakeProducerFiles(&s_files);
    return s_files;
}

// Every page that is black and white goes in; the others are refused, each
// with its reason.  qpdf finds nothing wrong with the document.
TEST(ProducerPages, EveryBlackAndWhitePageGoesIn)
{
    const PRODUCER_FILES &files = Producers();
    ASSERT_EQ(files.error, "");
    const std::string ONLY = "; only black-and-white pages can be added";
    EXPECT_EQ(files.refusals, (std::set<std::string>{
                                  "gs-tiff24nc.tif page 1: colour" + ONLY,
                                  "gs-tiff24nc.tif page 2: colour" + ONLY,
                                  "gs-tiffgray.tif page 1: 8-bit grey" + ONLY,
                                  "gs-tiffgray.tif page 2: 8-bit grey" + ONLY,
                                  "im-jpeg.tif page 1: JPEG-compressed" + ONLY,
                                  "im-tiled.tif page 1: tiled; only black-and-white pages in strips can be added",
                                  "tiffcp-mixed.tif page 2: 8-bit grey" + ONLY,
                              }));
    EXPECT_EQ(files.pages.size() + files.refusals.size(), size_t(files.cFilePages));
    for (size_t i = 0; i < files.pages.size(); i++)
        EXPECT_EQ(files.pages[i].nPdfPage, int(i) + 1) << files.pages[i].file;
    EXPECT_TRUE(QpdfCheckClean(files.pdf));
}

class ProducerTest : public ::testing::TestWithParam<READER> {};

TEST_P(ProducerTest, EveryPageShowsAsLibtiffDecodesIt)
{
    const PRODUCER_FILES &files = Producers();
    ASSERT_EQ(files.error, "");
    std::string workDir = files.dir + "/" + ReaderName(GetParam());
    std::filesystem::create_directory(workDir);
    std::vector<PAGE_REQUEST> requests;
    for (const PRODUCER_PAGE &page : files.pages)
        requests.push_back(PAGE_REQUEST{page.nPdfPage, page.reference.smooth.dwWidth,
                                        page.reference.smooth.dwHeight, RENDER_DPI, RENDER_DPI});
    READER_RUN run;
    std::string error;
    ASSERT_TRUE(RenderPages(GetParam(), files.pdf, requests, workDir, &run, &error)) << error;
    EXPECT_EQ(run.complaints, "");
    ASSERT_EQ(run.pages.size(), files.pages.size());
    for (size_t i = 0; i < files.pages.size(); i++) {
        const PRODUCER_PAGE &page = files.pages[i];
        // Identical in every reader, the last row too: the host ends each
        // page it codes anew with an EOL, after which pdf.js takes the last
        // row (PageCheck.cpp), and these producers end theirs so or with a
        // white row.
        RASTER_DIFF diff = CompareRasters(run.pages[i], page.reference.smooth);
        std::string measure = diff.bSameSize && diff.cDiffering == 0 ? "identical" : DescribeDiff(diff);
        std::cout << "[ measure  ] | producers | " << page.nPdfPage << " | " << page.file << " page "
                  << page.nFilePage << ", " << page.how << " | " << ReaderName(GetParam()) << " | " << measure
                  << " |\n";
        EXPECT_EQ(measure, "identical") << page.file << " page " << page.nFilePage << " (" << page.how << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, ProducerTest, ::testing::ValuesIn(ALL_READERS), ReaderParamName);

} // namespace
