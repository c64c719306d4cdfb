// Readers.cpp - how each reader is run, and the one list of what a reader
// may print without it counting as a complaint.
#include "Readers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "ToolRun.h"

namespace {

// Lines a reader prints for every document of this library, and why they
// are harmless; they are not complaints.  Each is dropped once per page
// rendered, so a second one on the same page stays a complaint.
//  - MuPDF, "PDF stream Length incorrect": every content stream ends its
//    data "Q", then CR LF, a tab and "endstream".  MuPDF looks for
//    "endstream" after /Length bytes and takes only an end-of-line
//    straight before the keyword as the end of the data, so the tab makes
//    it warn and add the three white-space bytes to the content, where
//    they change nothing.  The image streams end "\r\nendstream" and draw
//    no warning; a wrong image /Length shows as a second warning and in
//    the pixels.
//  - poppler, "Syntax Error (OFFSET): Bad RTC code in CCITTFax stream":
//    efax's efix ends a page with an RTC whose last EOL has one zero bit
//    too many for data without fill bits; poppler reads every row all the
//    same, and the page shows exactly as libtiff decodes it (the fax pages
//    of the producers' corpus, tests/data/producers/efix.tif).
// A line is known by its start and its end, so that an offset between
// them may vary.
struct KNOWN_LINE {
    READER reader;
    const char *pszStart;
    const char *pszEnd;
};
const KNOWN_LINE KNOWN_LINES[] = {
    {READER::MuPdf, "warning: PDF stream Length incorrect", ""},
    {READER::Poppler, "Syntax Error (", "): Bad RTC code in CCITTFax stream"},
};

// stderr less the first of each known line of this reader.
std::string DropKnownLines(READER reader, const std::string &text)
{
    std::string rest = text;
    for (const KNOWN_LINE &known : KNOWN_LINES) {
        if (known.reader != reader)
            continue;
        std::string start = known.pszStart, end = std::string(known.pszEnd) + "\n";
        for (size_t at = rest.find(start); at != std::string::npos; at = rest.find(start, at + 1)) {
            size_t eol = rest.find('\n', at);
            if ((at != 0 && rest[at - 1] != '\n') || eol == std::string::npos)
                continue;
            size_t cbLine = eol + 1 - at;
            if (cbLine >= start.size() + end.size() - 1 && rest.compare(eol + 1 - end.size(), end.size(), end) == 0) {
                rest.erase(at, cbLine);
                break;
            }
        }
    }
    return rest;
}

std::string Complaint(const std::string &what, int nExit, const std::string &err)
{
    std::string text;
    if (nExit != 0)
        text += what + " exited " + std::to_string(nExit) + "\n";
    if (!err.empty())
        text += what + ": " + err + (err.back() == '\n' ? "" : "\n");
    return text;
}

std::string Num(uint32_t dw) { return std::to_string(dw); }

std::string InteropDir() { return ORVIMGPDF_INTEROP_DIR; }

// poppler's Splash smooths every image it draws at less than four times
// its size (bilinear, even at exactly one to one), so poppler renders at
// four times the resolution, where it repeats each image pixel as a 4 x 4
// block, and each block, which must be of one colour, is read as one
// pixel.  pdftoppm rounds the page's pixel size up, and 622.08 points at
// 800 dpi come to a hair over 6912 pixels, so the picture is cut to the
// image's size, which leaves nothing of the image out.
//
// An image drawn turned or mirrored goes through another of Splash's
// scalers, which repeats each pixel just as well but lets the edges between
// them fall up to one device pixel off the grid of 4 (measured: on 0 or 1
// modulo 4, or 3 or 0, within one page).  Of those pages only the inner
// 2 x 2 of each block, which every such edge leaves alone, must be of one
// colour.
bool RenderPoppler(const std::string &pdf, const PAGE_REQUEST &request, const std::string &workDir,
                   RASTER *pRaster, std::string *pComplaints, std::string *pError)
{
    const uint32_t k = 4;
    std::string prefix = workDir + "/poppler";
    std::string command = "rm -f " + ShellQuote(prefix + ".ppm") + " && pdftoppm -f " +
                          std::to_string(request.nPage) + " -l " + std::to_string(request.nPage) +
                          " -rx " + Num(k * request.dwXDpi) + " -ry " + Num(k * request.dwYDpi) +
                          " -x 0 -y 0 -W " + Num(k * request.dwWidth) + " -H " + Num(k * request.dwHeight) +
                          " -singlefile " + ShellQuote(pdf) + " " + ShellQuote(prefix);
    std::string out, err;
    int nExit = RunTool(command, &out, &err);
    *pComplaints += Complaint("pdftoppm page " + std::to_string(request.nPage), nExit,
                              DropKnownLines(READER::Poppler, out + err));
    RASTER big;
    if (!ReadPnmFile(prefix + ".ppm", &big, pError))
        return false;

    pRaster->dwWidth = big.dwWidth / k;
    pRaster->dwHeight = big.dwHeight / k;
    pRaster->abRgb.assign(size_t(pRaster->dwWidth) * pRaster->dwHeight * 3, 0);
    const uint32_t dFirst = request.bTurned ? 1 : 0, dEnd = request.bTurned ? k - 1 : k;
    for (uint32_t y = 0; y < pRaster->dwHeight; y++) {
        for (uint32_t x = 0; x < pRaster->dwWidth; x++) {
            const uint8_t *pCorner = big.Pixel(k * x + dFirst, k * y + dFirst);
            for (uint32_t dy = dFirst; dy < dEnd; dy++)
                for (uint32_t dx = dFirst; dx < dEnd; dx++)
                    if (std::memcmp(big.Pixel(k * x + dx, k * y + dy), pCorner, 3) != 0) {
                        *pError = "poppler page " + std::to_string(request.nPage) + ": the " +
                                  (request.bTurned ? "inner 2 x 2 of the " : "") + "4 x 4 block of pixel " +
                                  Num(x) + "," + Num(y) + " is not of one colour";
                        return false;
                    }
            std::memcpy(pRaster->Pixel(x, y), pCorner, 3);
        }
    }
    return true;
}

// mutool fits the page exactly to the image's pixel size (-w, -h, -f),
// which also gives the two resolutions of a fax page.  -N: this MuPDF is
// built without ICC colour management and says so on every run unless it
// is told to do without; its output is the same either way.
bool RenderMuPdf(const std::string &pdf, const PAGE_REQUEST &request, const std::string &workDir,
                 RASTER *pRaster, std::string *pComplaints, std::string *pError)
{
    std::string out = workDir + "/mupdf.pnm";
    std::string command = "rm -f " + ShellQuote(out) + " && mutool draw -q -N -c rgb -o " + ShellQuote(out) +
                          " -w " + Num(request.dwWidth) + " -h " + Num(request.dwHeight) + " -f " +
                          ShellQuote(pdf) + " " + std::to_string(request.nPage);
    std::string stdoutText, err;
    int nExit = RunTool(command, &stdoutText, &err);
    *pComplaints += Complaint("mutool draw page " + std::to_string(request.nPage), nExit,
                              stdoutText + DropKnownLines(READER::MuPdf, err));
    return ReadPnmFile(out, pRaster, pError);
}

bool RenderGhostscript(const std::string &pdf, const PAGE_REQUEST &request, const std::string &workDir,
                       RASTER *pRaster, std::string *pComplaints, std::string *pError)
{
    std::string out = workDir + "/gs.ppm";
    std::string page = std::to_string(request.nPage);
    std::string command = "rm -f " + ShellQuote(out) +
                          " && gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" + Num(request.dwXDpi) + "x" +
                          Num(request.dwYDpi) + " -dFirstPage=" + page + " -dLastPage=" + page +
                          " -sOutputFile=" + ShellQuote(out) + " " + ShellQuote(pdf);
    std::string stdoutText, err;
    int nExit = RunTool(command, &stdoutText, &err);
    *pComplaints += Complaint("gs page " + page, nExit, stdoutText + err);
    return ReadPnmFile(out, pRaster, pError);
}

// One Node process renders all requested pages; it writes info.json and
// page-N.ppm into its own folder.
bool RunPdfJs(const std::string &pdf, const std::vector<PAGE_REQUEST> &requests, const std::string &workDir,
              std::string *pComplaints, std::string *pError)
{
    std::string folder = workDir + "/pdfjs";
    std::string command = "rm -rf " + ShellQuote(folder) + " && mkdir " + ShellQuote(folder) + " && node " +
                          ShellQuote(InteropDir() + "/render-pdfjs.mjs") + " " + ShellQuote(pdf) + " " +
                          ShellQuote(folder);
    for (const PAGE_REQUEST &request : requests)
        command += " " + std::to_string(request.nPage) + ":" + Num(request.dwXDpi) + ":" + Num(request.dwYDpi);
    std::string out, err;
    int nExit = RunTool(command, &out, &err);
    *pComplaints += Complaint("pdf.js", nExit, out + err);
    if (nExit != 0 && err.find("pdfjs-dist") != std::string::npos)
        *pError = "pdf.js is not installed: run sh tests/interop/npm_ci.sh tests/interop\n" + err;
    else if (nExit != 0)
        *pError = "pdf.js exited " + std::to_string(nExit) + ": " + err;
    return nExit == 0;
}

std::string ReadText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int64_t Hundredths(double dValue) { return std::llround(dValue * 100.0); }

// The numbers that follow each occurrence of key in text, four at a time:
// the boxes in the readers' various listings.
bool ParseBoxes(const std::string &text, const std::string &key, const char *pszFormat,
                std::vector<PAGE_BOX> *pBoxes)
{
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + key.size())) {
        double a = 0, b = 0, c = 0, d = 0;
        if (std::sscanf(text.c_str() + at + key.size(), pszFormat, &a, &b, &c, &d) != 4)
            return false;
        pBoxes->push_back(PAGE_BOX{Hundredths(a), Hundredths(b), Hundredths(c), Hundredths(d)});
    }
    return true;
}

} // namespace

const char *ReaderName(READER reader)
{
    switch (reader) {
    case READER::Poppler:
        return "poppler";
    case READER::MuPdf:
        return "MuPDF";
    case READER::Ghostscript:
        return "Ghostscript";
    case READER::PdfJs:
        return "pdf.js";
    }
    return "?";
}

void PrintTo(READER reader, std::ostream *pStream)
{
    *pStream << ReaderName(reader);
}

bool RenderPages(READER reader, const std::string &pdfPath, const std::vector<PAGE_REQUEST> &requests,
                 const std::string &workDir, READER_RUN *pRun, std::string *pError)
{
    pRun->pages.assign(requests.size(), RASTER());
    pRun->complaints.clear();
    if (reader == READER::PdfJs) {
        if (!RunPdfJs(pdfPath, requests, workDir, &pRun->complaints, pError))
            return false;
        for (size_t i = 0; i < requests.size(); i++)
            if (!ReadPnmFile(workDir + "/pdfjs/page-" + std::to_string(requests[i].nPage) + ".ppm",
                             &pRun->pages[i], pError))
                return false;
        return true;
    }
    for (size_t i = 0; i < requests.size(); i++) {
        bool bOk = reader == READER::Poppler
                       ? RenderPoppler(pdfPath, requests[i], workDir, &pRun->pages[i], &pRun->complaints, pError)
                   : reader == READER::MuPdf
                       ? RenderMuPdf(pdfPath, requests[i], workDir, &pRun->pages[i], &pRun->complaints, pError)
                       : RenderGhostscript(pdfPath, requests[i], workDir, &pRun->pages[i], &pRun->complaints,
                                           pError);
        if (!bOk)
            return false;
    }
    return true;
}

std::string DescribeBox(const PAGE_BOX &box)
{
    auto text = [](int64_t n) {
        char sz[32];
        std::snprintf(sz, sizeof(sz), "%s%lld.%02lld", n < 0 ? "-" : "", static_cast<long long>(std::llabs(n) / 100),
                      static_cast<long long>(std::llabs(n) % 100));
        return std::string(sz);
    };
    return "[" + text(box.nLeft) + " " + text(box.nBottom) + " " + text(box.nRight) + " " + text(box.nTop) + "]";
}

bool ReadPageBoxes(READER reader, const std::string &pdfPath, const std::string &workDir,
                   std::vector<PAGE_BOX> *pBoxes, std::string *pComplaints, std::string *pError)
{
    pBoxes->clear();
    pComplaints->clear();
    std::string out, err, command;
    int nExit = 0;
    bool bParsed = false;
    switch (reader) {
    case READER::Poppler: {
        command = "pdfinfo -f 1 -l 1000000 -box " + ShellQuote(pdfPath);
        nExit = RunTool(command, &out, &err);
        int cPages = -1;
        size_t at = out.find("\nPages:");
        if (at != std::string::npos)
            cPages = std::atoi(out.c_str() + at + 7);
        // "Page    1 MediaBox:     0.00     0.00    86.40    57.60"
        bParsed = ParseBoxes(out, "MediaBox:", "%lf %lf %lf %lf", pBoxes) && cPages == int(pBoxes->size());
        break;
    }
    case READER::MuPdf:
        command = "mutool pages " + ShellQuote(pdfPath);
        nExit = RunTool(command, &out, &err);
        // <MediaBox l="0" b="0" r="86.4" t="57.6" />
        bParsed = ParseBoxes(out, "<MediaBox", " l=\"%lf\" b=\"%lf\" r=\"%lf\" t=\"%lf\"", pBoxes);
        break;
    case READER::Ghostscript: {
        // Ghostscript's own PDF procedures, one box per line after the count.
        std::string quoted = ShellQuote(pdfPath);
        command = "gs -q -dNODISPLAY -dSAFER -dBATCH -dNOPAUSE --permit-file-read=" + quoted + " -c " +
                  ShellQuote("(" + pdfPath + ") (r) file runpdfbegin pdfpagecount = 1 1 pdfpagecount "
                             "{ pdfgetpage /MediaBox pget pop (MediaBox ) print == } for quit");
        nExit = RunTool(command, &out, &err);
        int cPages = std::atoi(out.c_str());
        bParsed = ParseBoxes(out, "MediaBox ", "[%lf %lf %lf %lf]", pBoxes) && cPages == int(pBoxes->size());
        break;
    }
    case READER::PdfJs: {
        if (!RunPdfJs(pdfPath, {}, workDir, pComplaints, pError))
            return false;
        out = ReadText(workDir + "/pdfjs/info.json");
        // {"numPages":2,"pages":[{"mediaBox":[0,0,86.4,57.6]},...]}
        int cPages = -1;
        size_t at = out.find("\"numPages\":");
        if (at != std::string::npos)
            cPages = std::atoi(out.c_str() + at + 11);
        bParsed = ParseBoxes(out, "\"mediaBox\":", "[%lf,%lf,%lf,%lf]", pBoxes) && cPages == int(pBoxes->size());
        if (!bParsed)
            *pError = "pdf.js: cannot read the page boxes from info.json:\n" + out;
        return bParsed;
    }
    }
    *pComplaints += Complaint(command, nExit, err);
    if (!bParsed)
        *pError = command + ": cannot read the page boxes from\n" + out;
    return bParsed;
}
