// HostOrientationTest.cpp - orvimgpdf on photos and scans that declare
// their orientation as the programs that write such files do: camera-style
// JPEG files (EXIF only, no JFIF) to which exiftool gave each of the eight
// Orientations, a fax page given each of the eight by tiffset (which the
// library takes as it is), a Group 4 page in strips, which the host codes
// as Group 4, and a PackBits page in strips, which the library takes as it
// is, both mirrored, a page that tiffcrop -R 90 turned (its pixels turned,
// its Orientation 1), a grey LZW page given each of the eight, in one
// strip (taken as it is) or, for the even ones, in several (written again
// by the host), and PNG photos to which exiftool gave an eXIf chunk with
// each of the eight.  The images are wider than high, at horizontal and
// vertical densities that differ.  Each page, in the four readers, must
// show its file as ImageMagick's -auto-orient turns it (the orientation as
// identify reads it from the file, or for a PNG as exiftool does, since
// ImageMagick 6 reads no eXIf chunk; JPEG pages after djpeg, within the
// bounds of PageCheck.cpp, bilevel, grey and PNG pages exactly), on a page
// of the turned size.
//
// The host runs once per process on every file, with --verbose, whose
// lines must say how each page went in and how it shows its image; and
// once more on the PNG files with --orientation=stored, whose pages must
// show them as stored.
//
// Local functions: Make, MakePhotoPngs, ReadExifOrientations, MakeFiles,
// MakeHostFiles, HostFiles.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "InteropFiles.h"
#include "PngBuilder.h"
#include "References.h"
#include "TestSupport.h"
#include "ToolRun.h"

namespace {

struct HOST_FILE {
    CORPUS_PAGE image;    // file: its name in the folder; the stored size and
                          // densities, and the orientation it is made with
    const char *pszHow;   // how the host's --verbose line says it went in
};

struct HOST_FILES {
    std::string dir;
    std::string error;
    std::string pdf;
    std::string verbose; // the host's standard error
    std::vector<HOST_FILE> files;
    std::vector<PAGE_REFERENCE> references;
    std::vector<DOC_PAGE> pages;
    // The PNG files again, with --orientation=stored.
    std::string storedPdf;
    std::string storedVerbose;
    std::vector<PAGE_REFERENCE> storedReferences;
    std::vector<DOC_PAGE> storedPages;
    ~HOST_FILES()
    {
        if (!dir.empty())
            RemoveTree(dir);
    }
};

const char PHOTO[] = "rgb_baseline.jpg";     // 120 x 80
const char FAX[] = "g3filllsb_1728x196.tif"; // 1728 x 196 at 200 x 196 dpi

// Runs one of the programs that make the files; a failure is the files'.
bool Make(const std::string &command, std::string *pError)
{
    std::string out, err;
    int nExit = RunTool(command, &out, &err);
    if (nExit != 0)
        *pError += command + " exited " + std::to_string(nExit) + ": " + err + "\n";
    return nExit == 0;
}

// Photos as PNG, 8-bit RGB of 23 x 14 pixels at 100 dpi across and 50
// down (pHYs), to which exiftool gives an eXIf chunk holding each
// Orientation, as it gives one to a PNG without EXIF.
bool MakePhotoPngs(const std::string &dir, std::vector<HOST_FILE> *pFiles, std::string *pError)
{
    auto perMetre = [](uint32_t dwDpi) { return BigEndian32((dwDpi * 10000 + 127) / 254); };
    std::string png = MakePng(MakeSamples(23, 14, 8, 3), 2, PngChunk("pHYs", perMetre(100) + perMetre(50) + "\1"));
    std::string exiftool = "exiftool";
    for (uint32_t n = 1; n <= 8; n++) {
        std::string name = "photo_" + std::to_string(n) + ".png";
        WriteBytes(dir + "/" + name, png);
        exiftool += " -Orientation#=" + std::to_string(n) + " " + ShellQuote(dir + "/" + name) + " -execute";
        pFiles->push_back({{name, PAGE_KIND::Png, 23, 14, 100, 50, n}, "as it was"});
    }
    return Make(exiftool + " -common_args -q -q -overwrite_original", pError);
}

// The EXIF Orientation exiftool reads from each file, 0 for none: one
// line of each file's, in order, from one run.
bool ReadExifOrientations(const std::vector<std::string> &paths, std::vector<uint32_t> *pdwOrientations,
                          std::string *pError)
{
    if (paths.empty())
        return true;
    std::string command = "exiftool -q -T -n -Orientation", out, err;
    for (const std::string &path : paths)
        command += " " + ShellQuote(path);
    if (RunTool(command, &out, &err) != 0) {
        *pError += command + " failed: " + err + "\n";
        return false;
    }
    for (size_t at = 0; at < out.size();) {
        pdwOrientations->push_back(uint32_t(std::strtoul(out.c_str() + at, nullptr, 10)));
        size_t eol = out.find('\n', at);
        at = eol == std::string::npos ? out.size() : eol + 1;
    }
    if (pdwOrientations->size() != paths.size()) {
        *pError += command + " gave " + std::to_string(pdwOrientations->size()) + " lines\n";
        return false;
    }
    return true;
}

// The files, each made from a copy of a corpus file in dir, or built.
bool MakeFiles(const std::string &dir, std::vector<HOST_FILE> *pFiles, std::string *pError)
{
    auto path = [&](const std::string &name) { return ShellQuote(dir + "/" + name); };
    auto copy = [&](const char *pszCorpusFile, const std::string &name) {
        WriteBytes(dir + "/" + name, ReadBytes(CorpusPath(pszCorpusFile)));
        return path(name);
    };
    // A camera writes EXIF alone, big-endian here: the densities come from
    // it, 100 dpi across and 50 down.
    std::string exiftool = "exiftool";
    for (uint32_t n = 1; n <= 8; n++) {
        std::string name = "photo_" + std::to_string(n) + ".jpg";
        exiftool += " -JFIF:all= -Orientation#=" + std::to_string(n) +
                    " -XResolution=100 -YResolution=50 -ResolutionUnit=inches " + copy(PHOTO, name) + " -execute";
        pFiles->push_back({{name, PAGE_KIND::JpegRgb, 120, 80, 100, 50, n}, "as it was"});
    }
    if (!Make(exiftool + " -common_args -q -q -overwrite_original", pError))
        return false;
    for (uint32_t n = 1; n <= 8; n++) {
        std::string name = "fax_" + std::to_string(n) + ".tif";
        if (!Make("tiffset -s 274 " + std::to_string(n) + " " + copy(FAX, name), pError))
            return false;
        pFiles->push_back({{name, PAGE_KIND::Fax, 1728, 196, 200, 196, n}, "as it was"});
    }
    std::string fax = copy(FAX, "fax.tif");
    if (!Make("tiffcp -c g4 -r 49 " + fax + " " + path("g4_strips_5.tif") + " && tiffset -s 274 5 " +
                  path("g4_strips_5.tif"), pError) ||
        !Make("tiffcp -c packbits -r 64 " + fax + " " + path("packbits_7.tif") + " && tiffset -s 274 7 " +
                  path("packbits_7.tif"), pError))
        return false;
    pFiles->push_back({{"g4_strips_5.tif", PAGE_KIND::Fax, 1728, 196, 200, 196, 5}, "coded as Group 4"});
    pFiles->push_back({{"packbits_7.tif", PAGE_KIND::Fax, 1728, 196, 200, 196, 7}, "its strips joined"});
    // tiffcrop keeps the densities of the axes as they were: at 200 x 200
    // dpi nothing is lost to the page size's cut either way round.
    if (!Make("tiffset -s 283 200 " + fax + " && tiffcrop -R 90 " + fax + " " + path("tiffcrop_90.tif"), pError))
        return false;
    pFiles->push_back({{"tiffcrop_90.tif", PAGE_KIND::Fax, 196, 1728, 200, 200, 1}, "its strips joined"});
    // Grey pages are held to the bilevel pages' bounds: exact (MakeHostFiles
    // gives them libtiff's decode for a reference).
    if (!Make("djpeg -grayscale " + ShellQuote(CorpusPath(PHOTO)) + " >" + path("grey.pgm"), pError))
        return false;
    for (uint32_t n = 1; n <= 8; n++) {
        std::string name = "grey_" + std::to_string(n) + ".tif";
        if (!Make("pamtotiff -lzw -rowsperstrip " + std::string(n % 2 == 0 ? "16" : "80") +
                      " -xresolution 100 -yresolution 50 " + path("grey.pgm") + " >" + path(name) +
                      " && tiffset -s 274 " + std::to_string(n) + " " + path(name), pError))
            return false;
        pFiles->push_back({{name, PAGE_KIND::Fax, 120, 80, 100, 50, n}, n % 2 == 0 ? "written again" : "as it was"});
    }
    if (!MakePhotoPngs(dir, pFiles, pError))
        return false;

    // ImageMagick (exiftool for a PNG) reads each file's orientation as it
    // was made.
    std::vector<std::string> pngs;
    std::vector<uint32_t> pngOrientations;
    for (const HOST_FILE &file : *pFiles)
        if (file.image.kind == PAGE_KIND::Png)
            pngs.push_back(dir + "/" + file.image.file);
    if (!ReadExifOrientations(pngs, &pngOrientations, pError))
        return false;
    size_t iPng = 0;
    for (const HOST_FILE &file : *pFiles) {
        uint32_t dwRead = 0;
        bool bPng = file.image.kind == PAGE_KIND::Png;
        if (bPng)
            dwRead = pngOrientations[iPng++];
        else if (!ReadImageOrientation(dir + "/" + file.image.file, &dwRead, pError))
            return false;
        if (dwRead != file.image.dwOrientation)
            *pError += file.image.file + (bPng ? ": exiftool" : ": identify") + " reads orientation " +
                       std::to_string(dwRead) + "\n";
    }
    return pError->empty();
}

void MakeHostFiles(HOST_FILES *pFiles)
{
    pFiles->dir = MakeTempDir();
    if (!MakeFiles(pFiles->dir, &pFiles->files, &pFiles->error))
        return;
    pFiles->references.resize(pFiles->files.size());
    std::string args;
    for (size_t i = 0; i < pFiles->files.size(); i++) {
        const CORPUS_PAGE &image = pFiles->files[i].image;
        std::string path = pFiles->dir + "/" + image.file;
        PAGE_REFERENCE &reference = pFiles->references[i];
        if (image.file.rfind("grey_", 0) == 0) {
            // libtiff's decode of the same pixels stored without a turn
            // (its RGBA reading follows some Orientations itself), turned;
            // its last row marked as the fax pages' is.
            bool bInexact = false;
            if (!DecodeTiffPageReference(pFiles->dir + "/grey_1.tif", 0, pFiles->dir, &reference.smooth, &bInexact,
                                         &pFiles->error) ||
                !TurnRaster(reference.smooth, image.dwOrientation, pFiles->dir, &reference.smooth, &pFiles->error))
                return;
            reference.repeat = reference.smooth;
            reference.lastRow = reference.smooth;
            for (uint32_t y = 0; y < reference.lastRow.dwHeight; y++)
                for (uint32_t x = 0; x < reference.lastRow.dwWidth; x++)
                    std::fill(reference.lastRow.Pixel(x, y), reference.lastRow.Pixel(x, y) + 3,
                              uint8_t(y + 1 == reference.lastRow.dwHeight ? 0 : 255));
        } else if (!DecodeFileReference(path, image, pFiles->dir, &reference, &pFiles->error)) {
            return;
        }
        pFiles->pages.push_back({int(i) + 1, image, &pFiles->references[i]});
        args += " " + ShellQuote(path);
    }
    pFiles->pdf = pFiles->dir + "/host.pdf";
    std::string out;
    int nExit = RunTool("TMPDIR=" + ShellQuote(pFiles->dir) + " " + ShellQuote(ORVIMGPDF_CLI) + " --verbose -o " +
                            ShellQuote(pFiles->pdf) + args,
                        &out, &pFiles->verbose);
    if (nExit != 0) {
        pFiles->error = "orvimgpdf exited " + std::to_string(nExit) + ": " + pFiles->verbose;
        return;
    }

    // The PNG files as stored: their pages, and what they must show.
    std::vector<CORPUS_PAGE> stored;
    for (const HOST_FILE &file : pFiles->files)
        if (file.image.kind == PAGE_KIND::Png) {
            stored.push_back(file.image);
            stored.back().dwOrientation = 1;
        }
    pFiles->storedReferences.resize(stored.size());
    args.clear();
    for (size_t i = 0; i < stored.size(); i++) {
        std::string path = pFiles->dir + "/" + stored[i].file;
        if (!DecodeFileReference(path, stored[i], pFiles->dir, &pFiles->storedReferences[i], &pFiles->error))
            return;
        pFiles->storedPages.push_back({int(i) + 1, stored[i], &pFiles->storedReferences[i]});
        args += " " + ShellQuote(path);
    }
    pFiles->storedPdf = pFiles->dir + "/stored.pdf";
    nExit = RunTool("TMPDIR=" + ShellQuote(pFiles->dir) + " " + ShellQuote(ORVIMGPDF_CLI) +
                        " --verbose --orientation=stored -o " + ShellQuote(pFiles->storedPdf) + args,
                    &out, &pFiles->storedVerbose);
    if (nExit != 0)
        pFiles->error = "orvimgpdf --orientation=stored exited " + std::to_string(nExit) + ": " + pFiles->storedVerbose;
}

const HOST_FILES &HostFiles()
{
    static HOST_FILES s_files;
    if (s_files.dir.empty())
        MakeHostFiles(&s_files);
    return s_files;
}

// Every file makes its page, as the line of each says, and qpdf finds
// nothing wrong with the document.
TEST(HostOrientation, EveryPageSaysHowItShowsItsImage)
{
    const HOST_FILES &files = HostFiles();
    ASSERT_EQ(files.error, "");
    static const char *const s_apszShown[] = {"",
                                              ", shown mirrored left to right",
                                              ", shown turned 180 degrees",
                                              ", shown mirrored top to bottom",
                                              ", shown mirrored along its top-left to bottom-right diagonal",
                                              ", shown turned 90 degrees clockwise",
                                              ", shown mirrored along its top-right to bottom-left diagonal",
                                              ", shown turned 90 degrees counter-clockwise"};
    std::string expected;
    for (size_t i = 0; i < files.files.size(); i++) {
        const CORPUS_PAGE &image = files.files[i].image;
        expected += "orvimgpdf: " + files.dir + "/" + image.file + (image.kind == PAGE_KIND::Fax ? " page 1" : "") +
                    ": page " + std::to_string(i + 1) + " of " + files.pdf + ", " + files.files[i].pszHow +
                    s_apszShown[image.dwOrientation - 1] + "\n";
    }
    EXPECT_EQ(files.verbose, expected);
    EXPECT_TRUE(QpdfCheckClean(files.pdf));
}

// With --orientation=stored every PNG goes in as it is and says nothing of
// its eXIf chunk's Orientation.
TEST(HostOrientation, StoredOrientationShowsEveryPngAsStored)
{
    const HOST_FILES &files = HostFiles();
    ASSERT_EQ(files.error, "");
    std::string expected;
    for (const DOC_PAGE &page : files.storedPages)
        expected += "orvimgpdf: " + files.dir + "/" + page.image.file + ": page " + std::to_string(page.nPage) +
                    " of " + files.storedPdf + ", as it was\n";
    EXPECT_EQ(files.storedVerbose, expected);
    EXPECT_TRUE(QpdfCheckClean(files.storedPdf));
}

class HostOrientationTest : public ReaderTest {
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        ASSERT_EQ(HostFiles().error, "");
    }
};

TEST_P(HostOrientationTest, EveryPageHasTheTurnedSize)
{
    const std::vector<DOC_PAGE> &pages = HostFiles().pages;
    std::vector<PAGE_BOX> boxes;
    std::string complaints, error;
    ASSERT_TRUE(ReadPageBoxes(Reader(), HostFiles().pdf, WorkDir(), &boxes, &complaints, &error)) << error;
    EXPECT_EQ(complaints, "");
    ASSERT_EQ(boxes.size(), pages.size());
    for (size_t i = 0; i < pages.size(); i++)
        EXPECT_EQ(DescribeBox(boxes[i]), DescribeBox(pages[i].image.Box()))
            << "page " << pages[i].nPage << ", " << pages[i].image.Name();
}

TEST_P(HostOrientationTest, EveryPageShowsItsFileAsAutoOrientTurnsIt)
{
    const std::vector<DOC_PAGE> &pages = HostFiles().pages;
    READER_RUN run;
    if (!Render(HostFiles().pdf, pages, &run))
        return;
    EXPECT_EQ(run.complaints, "");
    for (size_t i = 0; i < pages.size(); i++) {
        PAGE_VERDICT verdict = CheckPage(Reader(), pages[i].image.kind, run.pages[i], *pages[i].pReference);
        Record("host oriented", pages[i], verdict.measure);
        EXPECT_TRUE(verdict.bShowsImage)
            << "page " << pages[i].nPage << ", " << pages[i].image.Name() << ": " << verdict.measure;
    }
}

// The document of the PNG files as stored: every page the stored image, on
// a page of the stored size.
TEST_P(HostOrientationTest, WithStoredOrientationEveryPngShowsItsImageAsStored)
{
    const std::vector<DOC_PAGE> &pages = HostFiles().storedPages;
    std::vector<PAGE_BOX> boxes;
    std::string complaints, error;
    ASSERT_TRUE(ReadPageBoxes(Reader(), HostFiles().storedPdf, WorkDir(), &boxes, &complaints, &error)) << error;
    ASSERT_EQ(boxes.size(), pages.size());
    READER_RUN run;
    if (!Render(HostFiles().storedPdf, pages, &run))
        return;
    EXPECT_EQ(complaints + run.complaints, "");
    for (size_t i = 0; i < pages.size(); i++) {
        EXPECT_EQ(DescribeBox(boxes[i]), DescribeBox(pages[i].image.Box())) << pages[i].image.file;
        PAGE_VERDICT verdict = CheckPage(Reader(), pages[i].image.kind, run.pages[i], *pages[i].pReference);
        Record("host stored", pages[i], verdict.measure);
        EXPECT_TRUE(verdict.bShowsImage) << pages[i].image.file << ": " << verdict.measure;
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, HostOrientationTest, ::testing::ValuesIn(ALL_READERS), ReaderParamName);

} // namespace
