// LosslessProducerTest.cpp - every page of the lossless producers' corpus
// (tests/data/producers-lossless: grey, colour and black-and-white pages
// as scanner front ends and imaging programs write them, as TIFF and PNG)
// through the command-line host, held to the corpus's table of what the
// host does with each page (expectations.tsv, its "now" column), and every
// page that goes in shown by the four readers as libtiff or libpng decodes
// the image.
//
// The host is run once per process on every file of the corpus, with
// --verbose (which says which page of which file became which page of the
// PDF, and how, or why it did not) and with --dpi 100: each page is then
// its pixel size at 100 dpi, so that rendering at 100 dpi maps one image
// pixel to one device pixel.
//
// Local functions: IsPng, ReadExpectations, CountFilePages, ReadReadmeRows,
// ReadHostLines, FindImagesWith, DecodeAddedPage, MakeLosslessFiles,
// LosslessFiles, CheckAddedPage, ShowPages.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "InteropFiles.h"
#include "PageCheck.h"
#include "Raster.h"
#include "References.h"
#include "TestSupport.h"
#include "ToolRun.h"

namespace {

constexpr uint32_t RENDER_DPI = 100;

// One row of expectations.tsv: a page and what becomes of it.
struct EXPECTATION {
    std::string file;
    int nPage = 0;        // 1 for the file's first page
    std::string compare;  // "exact", "jpeg", "cmyk" or "-"
    std::string final;    // "as it is", "prepared", "as a JPEG" or "refused: WHY"
    std::string now;      // what the host says today: how it went in, or "refused: REASON"
};

using PAGE_KEY = std::pair<std::string, int>; // file, page

// A page the host added, with what it must show.
struct ADDED_PAGE {
    PAGE_KEY key;
    int nPdfPage = 0;
    std::string how;
    std::string compare;
    PAGE_REFERENCE reference;
    bool bInexactColorMap = false;
    bool bFax = false; // held to the fax pages' bounds: its image is CCITT data (the host's fax path)
};

struct LOSSLESS_FILES {
    std::string dir;
    std::string error;
    std::string pdf;
    std::vector<EXPECTATION> rows;
    std::map<PAGE_KEY, std::string> outcomes; // what the host said of each page
    std::vector<std::string> strays;          // its lines that name no page, or a page twice
    std::vector<ADDED_PAGE> pages;            // in the PDF's order
    ~LOSSLESS_FILES()
    {
        if (!dir.empty())
            RemoveTree(dir);
    }
};

std::string CorpusDir()
{
    return ORVIMGPDF_LOSSLESS_PRODUCERS;
}

bool IsPng(const std::string &name)
{
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
}

// The rows of expectations.tsv: five fields separated by tabs; blank lines
// and lines starting with "#" are not rows.
bool ReadExpectations(const std::string &path, std::vector<EXPECTATION> *pRows, std::string *pError)
{
    std::ifstream in(path);
    if (!in) {
        *pError = path + ": cannot be read";
        return false;
    }
    std::string line;
    int nLine = 0;
    while (std::getline(in, line)) {
        nLine++;
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        char *pEnd = nullptr;
        long nPage = fields.size() == 5 ? std::strtol(fields[1].c_str(), &pEnd, 10) : 0;
        if (fields.size() != 5 || pEnd == nullptr || *pEnd != '\0' || nPage < 1) {
            *pError = path + ":" + std::to_string(nLine) + ": not FILE, PAGE, COMPARE, FINAL and NOW";
            return false;
        }
        pRows->push_back({fields[0], int(nPage), fields[2], fields[3], fields[4]});
    }
    return true;
}

// Pages of a corpus file: one for a PNG, the directories libtiff lists
// for a TIFF.
int CountFilePages(const std::string &path)
{
    if (IsPng(path))
        return 1;
    std::string out, err;
    RunTool("tiffinfo " + ShellQuote(path) + " 2>/dev/null | grep -c '^TIFF Directory at'", &out, &err);
    return std::atoi(out.c_str());
}

// The last cell of each row of README.md's tables that starts with a file
// name in backquotes: what the host does with that file.
std::map<std::string, std::string> ReadReadmeRows(const std::string &path)
{
    std::map<std::string, std::string> rows;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| `", 0) != 0 || line.size() < 6 || line.compare(line.size() - 2, 2, " |") != 0)
            continue;
        size_t atName = 3, atEnd = line.find('`', atName);
        size_t atLast = line.rfind(" | ", line.size() - 3);
        if (atEnd == std::string::npos || atLast == std::string::npos || atLast < atEnd)
            continue;
        rows[line.substr(atName, atEnd - atName)] = line.substr(atLast + 3, line.size() - 2 - atLast - 3);
    }
    return rows;
}

// Reads the host's lines for files in folder: "orvimgpdf: PATH page N:
// page M of PDF, HOW" for a page that went in, "orvimgpdf: PATH page N:
// REASON" for one that did not, and "orvimgpdf: PATH: ..." for a file the
// host read as a whole (page 1: the corpus's files of one image).  Lines
// that say "warning: ..." are printed, and decide nothing.
void ReadHostLines(const std::string &err, const std::string &folder, LOSSLESS_FILES *pFiles)
{
    std::istringstream lines(err);
    std::string line;
    const std::string start = "orvimgpdf: " + folder + "/";
    const std::string added = "page ", of = " of " + pFiles->pdf + ", ";
    while (std::getline(lines, line)) {
        if (line.rfind(start, 0) != 0)
            continue;
        std::string rest = line.substr(start.size());
        size_t atColon = rest.find(": ");
        if (atColon == std::string::npos) {
            pFiles->strays.push_back(line);
            continue;
        }
        std::string head = rest.substr(0, atColon), what = rest.substr(atColon + 2);
        size_t atPage = head.find(" page ");
        PAGE_KEY key{head.substr(0, atPage), 1};
        if (atPage != std::string::npos)
            key.second = std::atoi(head.c_str() + atPage + 6);
        if (what.rfind("warning: ", 0) == 0) {
            std::cout << "[ warning  ] " << rest << "\n";
            continue;
        }
        size_t atOf = what.find(of);
        std::string outcome = "refused: " + what;
        if (what.rfind(added, 0) == 0 && atOf != std::string::npos) {
            outcome = what.substr(atOf + of.size());
            ADDED_PAGE page;
            page.key = key;
            page.nPdfPage = std::atoi(what.c_str() + added.size());
            page.how = outcome;
            pFiles->pages.push_back(page);
        }
        if (!pFiles->outcomes.emplace(key, outcome).second)
            pFiles->strays.push_back(line + " (a second line for the page)");
    }
}

// For each image of a document of one image a page, in the file's order
// (the pages' order, for this library's documents and img2pdf's), whether
// its object's dictionary, from " obj" to "stream", holds every one of
// the words.
std::vector<bool> FindImagesWith(const std::string &pdf, const std::vector<std::string> &words)
{
    std::vector<bool> found;
    for (size_t at = pdf.find("/Subtype /Image"); at != std::string::npos; at = pdf.find("/Subtype /Image", at + 1)) {
        size_t atObj = pdf.rfind(" obj", at), atStream = pdf.find("stream", at);
        if (atObj == std::string::npos || atStream == std::string::npos)
            break;
        std::string dictionary = pdf.substr(atObj, atStream - atObj);
        found.push_back(std::all_of(words.begin(), words.end(), [&](const std::string &word) {
            return dictionary.find(word) != std::string::npos;
        }));
    }
    return found;
}

// The page as libtiff or libpng decodes it; for a JPEG page also djpeg's
// -nosmooth decode of its JPEG data, pdf.js's reference, after checking
// that djpeg's default decode of that data is libtiff's image.
bool DecodeAddedPage(const std::string &folder, const std::string &workDir, ADDED_PAGE *pPage, std::string *pError)
{
    const std::string path = folder + "/" + pPage->key.first;
    RASTER &smooth = pPage->reference.smooth;
    bool bDecoded = IsPng(path) ? DecodePngWithNetpbm(path, workDir, &smooth, pError)
                                : DecodeTiffPageReference(path, pPage->key.second - 1, workDir, &smooth,
                                                          &pPage->bInexactColorMap, pError);
    if (!bDecoded)
        return false;
    pPage->reference.repeat = smooth;
    // Where the image's last row is shown, for the fax pages' bounds
    // (PageCheck.h).
    RASTER &lastRow = pPage->reference.lastRow;
    lastRow.dwWidth = smooth.dwWidth;
    lastRow.dwHeight = smooth.dwHeight;
    lastRow.abRgb.assign(smooth.abRgb.size(), 255);
    if (smooth.dwHeight != 0)
        std::fill(lastRow.abRgb.end() - long(smooth.dwWidth) * 3, lastRow.abRgb.end(), 0);
    if (pPage->compare != "jpeg")
        return true;
    std::string jpeg = workDir + "/strip.jpg";
    RASTER djpeg;
    if (pPage->key.second != 1 || !WriteTiffStripJpeg(path, jpeg, pError) ||
        !DecodeJpegReference(jpeg, JPEG_UPSAMPLING::Smooth, workDir, &djpeg, pError) ||
        !DecodeJpegReference(jpeg, JPEG_UPSAMPLING::Repeat, workDir, &pPage->reference.repeat, pError)) {
        *pError = path + ": no JPEG data of its own to decode: " + *pError;
        return false;
    }
    RASTER_DIFF diff = CompareRasters(djpeg, smooth);
    if (!diff.bSameSize || diff.cDiffering != 0) {
        *pError = path + ": djpeg does not decode its JPEG data as libtiff decodes the page: " + DescribeDiff(diff);
        return false;
    }
    return true;
}

void MakeLosslessFiles(LOSSLESS_FILES *pFiles)
{
    if (!ReadExpectations(CorpusDir() + "/expectations.tsv", &pFiles->rows, &pFiles->error))
        return;
    pFiles->dir = MakeTempDir();
    // Copies: the library holds an image exclusively while it reads it, and
    // the readers' processes run side by side.
    std::string folder = pFiles->dir + "/corpus";
    std::filesystem::create_directory(folder);
    std::set<std::string> names;
    for (const EXPECTATION &row : pFiles->rows)
        names.insert(row.file);
    std::string args;
    for (const std::string &name : names) {
        if (!PathExists(CorpusDir() + "/" + name)) {
            pFiles->error = "expectations.tsv names " + name + ", which is not in the corpus";
            return;
        }
        WriteBytes(folder + "/" + name, ReadBytes(CorpusDir() + "/" + name));
        args += " " + ShellQuote(folder + "/" + name);
    }

    pFiles->pdf = pFiles->dir + "/lossless.pdf";
    std::string out, err;
    int nExit = RunTool("TMPDIR=" + ShellQuote(pFiles->dir) + " " + ShellQuote(ORVIMGPDF_CLI) +
                            " --verbose --dpi " + std::to_string(RENDER_DPI) + " -o " + ShellQuote(pFiles->pdf) + args,
                        &out, &err);
    ReadHostLines(err, folder, pFiles);
    // 0 when every page went in, 1 when one did not; a document exactly
    // when one did.
    if ((nExit != 0 && nExit != 1) || PathExists(pFiles->pdf) != !pFiles->pages.empty()) {
        pFiles->error = "orvimgpdf exited " + std::to_string(nExit) + ": " + err;
        return;
    }
    std::map<PAGE_KEY, std::string> compares;
    for (const EXPECTATION &row : pFiles->rows)
        compares[{row.file, row.nPage}] = row.compare;
    std::vector<bool> fax =
        FindImagesWith(pFiles->pages.empty() ? "" : ReadBytes(pFiles->pdf), {"/CCITTFaxDecode"});
    for (ADDED_PAGE &page : pFiles->pages) {
        page.compare = compares[page.key];
        page.bFax = size_t(page.nPdfPage) <= fax.size() && fax[size_t(page.nPdfPage) - 1];
        if (page.compare != "exact" && page.compare != "jpeg" && page.compare != "cmyk")
            continue; // the table test names it
        if (!DecodeAddedPage(folder, pFiles->dir, &page, &pFiles->error))
            return;
    }
}

const LOSSLESS_FILES &LosslessFiles()
{
    static LOSSLESS_FILES s_files;
    if (s_files.dir.empty() && s_files.error.empty())
        MakeLosslessFiles(&s_files);
    return s_files;
}

// The table has one row for every page of every file of the corpus, in
// its words, and README.md says of each file what the table's rows say.
TEST(LosslessCorpus, TheTableHasEveryPage)
{
    std::vector<EXPECTATION> rows;
    std::string error;
    ASSERT_TRUE(ReadExpectations(CorpusDir() + "/expectations.tsv", &rows, &error)) << error;
    std::map<std::string, std::vector<int>> pagesOf;
    std::map<std::string, std::set<std::string>> finalsOf;
    for (const EXPECTATION &row : rows) {
        pagesOf[row.file].push_back(row.nPage);
        finalsOf[row.file].insert(row.final);
        bool bRefused = row.final.rfind("refused: ", 0) == 0 && row.final.size() > 9;
        EXPECT_TRUE(bRefused || row.final == "as it is" || row.final == "prepared" || row.final == "as a JPEG")
            << row.file << " page " << row.nPage << ": final \"" << row.final << "\"";
        // A refused page shows nothing; every other page is compared.
        if (bRefused) {
            EXPECT_EQ(row.compare, "-") << row.file << " page " << row.nPage;
        } else {
            EXPECT_TRUE(row.compare == "exact" || row.compare == "jpeg" || row.compare == "cmyk")
                << row.file << " page " << row.nPage << ": compare \"" << row.compare << "\"";
        }
        EXPECT_FALSE(row.now.empty()) << row.file << " page " << row.nPage;
    }

    std::set<std::string> images;
    for (const auto &entry : std::filesystem::directory_iterator(CorpusDir()))
        if (entry.path().extension() == ".tif" || entry.path().extension() == ".png")
            images.insert(entry.path().filename().string());
    std::set<std::string> tabled;
    for (const auto &[file, pages] : pagesOf)
        tabled.insert(file);
    EXPECT_EQ(tabled, images) << "the corpus's images and the table's files";

    std::map<std::string, std::string> readme = ReadReadmeRows(CorpusDir() + "/README.md");
    for (const auto &[file, pages] : pagesOf) {
        std::vector<int> expected(pages.size());
        for (size_t i = 0; i < expected.size(); i++)
            expected[i] = int(i) + 1;
        EXPECT_EQ(pages, expected) << file << ": its rows' pages";
        if (images.count(file) != 0) {
            EXPECT_EQ(int(pages.size()), CountFilePages(CorpusDir() + "/" + file)) << file << ": pages";
        }
        std::string says;
        for (const std::string &final : finalsOf[file])
            says += (says.empty() ? "" : "; ") + final;
        EXPECT_EQ(readme[file], says) << file << ": README.md's row and the table";
    }
}

// Every page goes in, or is refused, as the table's "now" column says;
// qpdf finds nothing wrong with the document.
TEST(LosslessCorpus, TheHostDoesWhatTheTableSays)
{
    const LOSSLESS_FILES &files = LosslessFiles();
    ASSERT_EQ(files.error, "");
    for (const EXPECTATION &row : files.rows) {
        auto found = files.outcomes.find({row.file, row.nPage});
        EXPECT_EQ(found == files.outcomes.end() ? "(nothing)" : found->second, row.now)
            << row.file << " page " << row.nPage;
    }
    std::set<PAGE_KEY> tabled;
    for (const EXPECTATION &row : files.rows)
        tabled.insert({row.file, row.nPage});
    for (const auto &[key, outcome] : files.outcomes)
        EXPECT_EQ(tabled.count(key), 1u) << key.first << " page " << key.second << ": " << outcome;
    EXPECT_EQ(files.strays, std::vector<std::string>{});
    for (size_t i = 0; i < files.pages.size(); i++) {
        EXPECT_EQ(files.pages[i].nPdfPage, int(i) + 1) << files.pages[i].key.first;
        const std::string &compare = files.pages[i].compare;
        EXPECT_TRUE(compare == "exact" || compare == "jpeg" || compare == "cmyk")
            << files.pages[i].key.first << " page " << files.pages[i].key.second
            << " went in, and the table gives no way to compare it: \"" << compare << "\"";
    }
    if (!files.pages.empty()) {
        EXPECT_TRUE(QpdfCheckClean(files.pdf));
    }
}

// How a rendered page compares with its image:
//  - a page the host codes as a fax page: the fax pages' bounds of
//    PageCheck.cpp, every row identical but the last in pdf.js, which
//    drops it or paints it short (sane-lineart.tif's ends in a black run
//    of 34 pixels, of which pdf.js shows 27, with or without an RTC after
//    the data; poppler, MuPDF and Ghostscript show all);
//  - "exact": identical, but for a colour map entry that has no exact 8-bit
//    value (References.h), which may show one away;
//  - "jpeg": the JPEG pages' bounds of PageCheck.cpp: libjpeg's readers
//    identical to libtiff's decode, pdf.js within 3 of djpeg -nosmooth;
//  - "cmyk": each reader turns CMYK into RGB its own way, none as
//    libtiff's plain 255 - C - K does: held, as CMYK JPEG pages are, to the
//    RMSE bound of PageCheck.cpp, which swapped or inverted inks exceed.
PAGE_VERDICT CheckAddedPage(READER reader, const ADDED_PAGE &page, const RASTER &rendered)
{
    if (page.bFax)
        return CheckPage(reader, PAGE_KIND::Fax, rendered, page.reference);
    if (page.compare == "jpeg")
        return CheckPage(reader, PAGE_KIND::JpegRgb, rendered, page.reference);
    if (page.compare == "cmyk")
        return CheckPage(reader, PAGE_KIND::JpegCmyk, rendered, page.reference);
    PAGE_VERDICT verdict;
    RASTER_DIFF diff = CompareRasters(rendered, page.reference.smooth);
    verdict.measure = diff.bSameSize && diff.cDiffering == 0 ? "identical" : DescribeDiff(diff);
    verdict.bShowsImage = diff.bSameSize && (diff.cDiffering == 0 || (page.bInexactColorMap && diff.nMaxDelta <= 1));
    if (page.bInexactColorMap && diff.cDiffering != 0)
        verdict.measure += " (a colour map of no exact 8-bit values)";
    return verdict;
}

// Renders the pages of the document (those with a reference) in the
// reader and holds each to CheckAddedPage, printing what it measured.
void ShowPages(READER reader, const std::string &pdf, const std::vector<ADDED_PAGE> &pages,
               const std::string &workDir, const std::string &document)
{
    std::vector<const ADDED_PAGE *> shown;
    std::vector<PAGE_REQUEST> requests;
    for (const ADDED_PAGE &page : pages) {
        if (page.reference.smooth.dwWidth == 0)
            continue; // the table gives no way to compare it: the host's test fails
        shown.push_back(&page);
        requests.push_back(PAGE_REQUEST{page.nPdfPage, page.reference.smooth.dwWidth,
                                        page.reference.smooth.dwHeight, RENDER_DPI, RENDER_DPI});
    }
    std::filesystem::create_directories(workDir);
    READER_RUN run;
    std::string error;
    ASSERT_TRUE(RenderPages(reader, pdf, requests, workDir, &run, &error)) << error;
    EXPECT_EQ(run.complaints, "");
    ASSERT_EQ(run.pages.size(), shown.size());
    for (size_t i = 0; i < shown.size(); i++) {
        const ADDED_PAGE &page = *shown[i];
        PAGE_VERDICT verdict = CheckAddedPage(reader, page, run.pages[i]);
        std::cout << "[ measure  ] | " << document << " | " << page.nPdfPage << " | " << page.key.first << " page "
                  << page.key.second << ", " << page.how << " | " << ReaderName(reader) << " | " << verdict.measure
                  << " |\n";
        EXPECT_TRUE(verdict.bShowsImage) << page.key.first << " page " << page.key.second << " (" << page.how
                                         << "): " << verdict.measure;
    }
}

class LosslessProducerTest : public ::testing::TestWithParam<READER> {};

TEST_P(LosslessProducerTest, EveryPageShowsAsDecoded)
{
    const LOSSLESS_FILES &files = LosslessFiles();
    ASSERT_EQ(files.error, "");
    if (files.pages.empty())
        GTEST_SKIP() << "no page of the corpus goes in";
    ShowPages(GetParam(), files.pdf, files.pages, files.dir + "/" + ReaderName(GetParam()), "lossless");
}

INSTANTIATE_TEST_SUITE_P(Readers, LosslessProducerTest, ::testing::ValuesIn(ALL_READERS), ReaderParamName);

} // namespace
