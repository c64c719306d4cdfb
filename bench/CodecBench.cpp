// CodecBench.cpp - in-process benchmarks of the command-line host's fax
// codec and page preparation: decoding Group 3 one- and two-dimensional
// and Group 4 data, encoding Group 3 one-dimensional and Group 4 data,
// checking coded data, and preparing pages of a multi-page fax file by
// joining their strips and by re-encoding them.
//
// The pages are fine-mode A4 fax pages, 1728 x 2292 pixels at 204 x 196
// dpi, of lines of glyph-like strokes (made here, the same on every run);
// libtiff codes them two-dimensionally (K = 4) and as Group 4, and the
// codec's own encoder one-dimensionally.  The check runs on a page of
// typed text as well, as bench/run's received-fax cases have them
// (1728 x 2200, set by Ghostscript; the glyph page stands in where gs is
// missing, and the label says so), coded by libtiff as a received fax is
// stored, FillOrder 2; beside it, the reading of the same bytes alone.
// Rates are rows a second (items) and bytes of coded data a second; a page
// is 2,292 rows (2,200 typed).  Files are real files in a folder of its
// own under $TMPDIR (or /tmp), removed at the end.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <tiffio.h>
#include <unistd.h>

#include "tools/codec/fax/FaxCheck.h"
#include "tools/codec/fax/FaxDecode.h"
#include "tools/codec/fax/FaxEncode.h"
#include "tools/codec/fax/FaxG4Encode.h"
#include "tools/prepare/TiffPrepare.h"

namespace {

constexpr uint32_t WIDTH = 1728;
constexpr uint32_t HEIGHT = 2292;
constexpr uint32_t TYPED_HEIGHT = 2200;
constexpr uint32_t PAGES = 30;

std::string g_benchDir;

// One page as packed rows, 1 for black: text lines of 28 rows every 46
// rows between margins, each a run of glyphs of two or three strokes and a
// bar, the way letters look to a fax coder (changes that line up from row
// to row).
std::vector<uint8_t> MakePage(uint32_t dwSeed)
{
    const uint32_t cbRow = WIDTH / 8;
    std::vector<uint8_t> abPixels(size_t{cbRow} * HEIGHT, 0);
    auto set = [&](uint32_t x, uint32_t y) { abPixels[y * cbRow + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); };
    uint32_t dwState = dwSeed;
    auto next = [&dwState](uint32_t n) {
        dwState = dwState * 1664525u + 1013904223u;
        return (dwState >> 8) % n;
    };
    for (uint32_t yLine = 160; yLine + 28 < HEIGHT - 160; yLine += 46) {
        uint32_t x = 120;
        while (x < WIDTH - 160) {
            if (next(6) == 0) { // a space between words
                x += 18;
                continue;
            }
            uint32_t cxGlyph = 10 + next(8);
            uint32_t yTop = yLine + (next(3) == 0 ? 0 : 8), yBottom = yLine + 20 + (next(4) == 0 ? 8 : 0);
            for (uint32_t cStroke = 2 + next(2), i = 0; i < cStroke; i++) {
                uint32_t xStroke = x + i * (cxGlyph - 3) / (cStroke - 1);
                for (uint32_t y = yTop; y < yBottom; y++)
                    for (uint32_t dx = 0; dx < 3; dx++)
                        set(xStroke + dx, y);
            }
            uint32_t yBar = yTop + next(yBottom - yTop - 2);
            for (uint32_t y = yBar; y < yBar + 3; y++)
                for (uint32_t dx = 0; dx < cxGlyph; dx++)
                    set(x + dx, y);
            x += cxGlyph + 4;
        }
    }
    return abPixels;
}

std::vector<FAX_ROW> GetRows(const std::vector<uint8_t> &abPixels)
{
    std::vector<FAX_ROW> rows(HEIGHT);
    for (uint32_t y = 0; y < HEIGHT; y++)
        SetFaxRowFromBits(abPixels.data() + size_t{y} * (WIDTH / 8), WIDTH, &rows[y]);
    return rows;
}

// A page of typed text: sixty lines of random words in 11-point Courier,
// set by Ghostscript, as bench/run's received faxes are made.  Empty when
// gs cannot make it.
std::vector<uint8_t> MakeTypedPage(const std::string &dir)
{
    std::string ps = dir + "/typed.ps", pbm = dir + "/typed.pbm";
    std::FILE *pFile = std::fopen(ps.c_str(), "w");
    if (pFile == nullptr)
        return {};
    uint32_t dwState = 11;
    auto next = [&dwState](uint32_t n) {
        dwState = dwState * 1664525u + 1013904223u;
        return (dwState >> 8) % n;
    };
    std::fprintf(pFile, "%%!PS\n/Courier findfont 11 scalefont setfont\n");
    for (int iLine = 0; iLine < 60; iLine++) {
        std::string line;
        while (line.size() < 88) {
            for (uint32_t c = 2 + next(9); c > 0; c--)
                line.push_back(static_cast<char>('a' + next(26)));
            line.push_back(' ');
        }
        std::fprintf(pFile, "40 %d moveto (%s) show\n", 760 - 12 * iLine, line.substr(0, 88).c_str());
    }
    std::fprintf(pFile, "showpage\n");
    std::fclose(pFile);
    std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r204x196 -g1728x2200 -sOutputFile=" +
                          pbm + " " + ps + " >/dev/null 2>&1";
    std::vector<uint8_t> abPixels;
    if (std::system(command.c_str()) == 0 && (pFile = std::fopen(pbm.c_str(), "rb")) != nullptr) {
        // "P4", the width and the height, with comment lines among them,
        // then one whitespace byte and the rows.
        auto number = [pFile]() {
            int ch = std::fgetc(pFile);
            for (; ch == '#' || std::isspace(ch); ch = std::fgetc(pFile))
                while (ch == '#' && ch != '\n' && ch != EOF)
                    for (ch = std::fgetc(pFile); ch != '\n' && ch != EOF; ch = std::fgetc(pFile)) {
                    }
            uint32_t dw = 0;
            for (; std::isdigit(ch); ch = std::fgetc(pFile))
                dw = dw * 10 + static_cast<uint32_t>(ch - '0');
            return dw;
        };
        abPixels.resize(size_t{WIDTH / 8} * TYPED_HEIGHT);
        bool bP4 = std::fgetc(pFile) == 'P' && std::fgetc(pFile) == '4';
        if (!bP4 || number() != WIDTH || number() != TYPED_HEIGHT ||
            std::fread(abPixels.data(), 1, abPixels.size(), pFile) != abPixels.size())
            abPixels.clear();
        std::fclose(pFile);
    }
    std::remove(ps.c_str());
    std::remove(pbm.c_str());
    return abPixels;
}

// Writes pages as a TIFF file with libtiff: Group 3 (T4Options given) or
// Group 4, one strip a page.
bool WriteFaxFile(const std::string &path, const std::vector<std::vector<uint8_t>> &pages, uint16_t wCompression,
                  uint32_t dwT4Options, uint16_t wFillOrder, uint32_t dwHeight = HEIGHT)
{
    TIFF *pTiff = TIFFOpen(path.c_str(), "wl");
    if (pTiff == nullptr)
        return false;
    bool bOk = true;
    for (const std::vector<uint8_t> &page : pages) {
        TIFFSetField(pTiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(pTiff, TIFFTAG_IMAGEWIDTH, WIDTH);
        TIFFSetField(pTiff, TIFFTAG_IMAGELENGTH, dwHeight);
        TIFFSetField(pTiff, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(pTiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(pTiff, TIFFTAG_COMPRESSION, wCompression);
        TIFFSetField(pTiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(pTiff, TIFFTAG_FILLORDER, wFillOrder);
        TIFFSetField(pTiff, TIFFTAG_ROWSPERSTRIP, dwHeight);
        TIFFSetField(pTiff, TIFFTAG_XRESOLUTION, 204.0f);
        TIFFSetField(pTiff, TIFFTAG_YRESOLUTION, 196.0f);
        TIFFSetField(pTiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        if (wCompression == COMPRESSION_CCITTFAX3)
            TIFFSetField(pTiff, TIFFTAG_GROUP3OPTIONS, dwT4Options);
        std::vector<uint8_t> row(WIDTH / 8);
        for (uint32_t y = 0; y < dwHeight && bOk; y++) {
            std::copy(page.begin() + y * (WIDTH / 8), page.begin() + (y + 1) * (WIDTH / 8), row.begin());
            bOk = TIFFWriteScanline(pTiff, row.data(), y, 0) == 1;
        }
        bOk = bOk && TIFFWriteDirectory(pTiff) == 1;
    }
    TIFFClose(pTiff);
    return bOk;
}

// The coded data of the first page of a file, read back with libtiff.
std::string ReadStrip(const std::string &path)
{
    TIFF *pTiff = TIFFOpen(path.c_str(), "r");
    if (pTiff == nullptr)
        return "";
    std::string strip(static_cast<size_t>(TIFFRawStripSize(pTiff, 0)), '\0');
    TIFFReadRawStrip(pTiff, 0, &strip[0], static_cast<tmsize_t>(strip.size()));
    TIFFClose(pTiff);
    return strip;
}

struct FIXTURE {
    std::vector<std::vector<uint8_t>> pages;
    std::vector<FAX_ROW> rows; // of the first page
    std::string g3OneD, g3TwoD, g4;
    std::string oneDFile, twoDFile; // PAGES pages each
    // The page the check runs on, as a received fax stores it: FillOrder 2,
    // Group 3 with fill bits.
    bool bTyped = false; // typed text, else the first glyph page
    uint32_t dwCheckHeight = HEIGHT;
    std::string checkOneD, checkTwoD, checkG4;
    bool bReady = false;
};

FIXTURE &GetFixture()
{
    static FIXTURE s_fixture;
    if (s_fixture.bReady)
        return s_fixture;
    for (uint32_t i = 0; i < PAGES; i++)
        s_fixture.pages.push_back(MakePage(i + 1));
    s_fixture.rows = GetRows(s_fixture.pages[0]);
    FAX_ENCODER encoder;
    StartFaxEncoder(&encoder, false);
    for (const FAX_ROW &row : s_fixture.rows)
        EncodeFaxRow(&encoder, row);
    FinishFaxEncoder(&encoder);
    s_fixture.g3OneD.assign(encoder.abOut.begin(), encoder.abOut.end());

    // A received fax as it is stored: FillOrder 2, one strip a page, 1-D
    // for the join and 2-D for the re-encoding.
    s_fixture.oneDFile = g_benchDir + "/fax-1d.tif";
    s_fixture.twoDFile = g_benchDir + "/fax-2d.tif";
    std::string g4File = g_benchDir + "/fax-g4.tif";
    std::string twoDMsb = g_benchDir + "/fax-2d-msb.tif";
    std::vector<std::vector<uint8_t>> first(1, s_fixture.pages[0]);
    if (!WriteFaxFile(s_fixture.oneDFile, s_fixture.pages, COMPRESSION_CCITTFAX3, 0, FILLORDER_LSB2MSB) ||
        !WriteFaxFile(s_fixture.twoDFile, s_fixture.pages, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING,
                      FILLORDER_LSB2MSB) ||
        !WriteFaxFile(twoDMsb, first, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, FILLORDER_MSB2LSB) ||
        !WriteFaxFile(g4File, first, COMPRESSION_CCITTFAX4, 0, FILLORDER_MSB2LSB)) {
        std::fprintf(stderr, "cannot write the benchmark's fax files in %s\n", g_benchDir.c_str());
        std::exit(1);
    }
    s_fixture.g3TwoD = ReadStrip(twoDMsb);
    s_fixture.g4 = ReadStrip(g4File);

    std::vector<std::vector<uint8_t>> check(1, MakeTypedPage(g_benchDir));
    s_fixture.bTyped = !check[0].empty();
    if (s_fixture.bTyped)
        s_fixture.dwCheckHeight = TYPED_HEIGHT;
    else
        check[0] = s_fixture.pages[0];
    std::string checkFile = g_benchDir + "/check.tif";
    struct {
        uint16_t wCompression;
        uint32_t dwT4Options;
        std::string *pStrip;
    } codings[] = {{COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS, &s_fixture.checkOneD},
                   {COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS, &s_fixture.checkTwoD},
                   {COMPRESSION_CCITTFAX4, 0, &s_fixture.checkG4}};
    for (const auto &coding : codings) {
        if (!WriteFaxFile(checkFile, check, coding.wCompression, coding.dwT4Options, FILLORDER_LSB2MSB,
                          s_fixture.dwCheckHeight)) {
            std::fprintf(stderr, "cannot write the benchmark's fax files in %s\n", g_benchDir.c_str());
            std::exit(1);
        }
        *coding.pStrip = ReadStrip(checkFile);
    }
    std::remove(checkFile.c_str());
    s_fixture.bReady = true;
    return s_fixture;
}

void DecodePage(benchmark::State &state, const std::string &data, FAX_CODING coding)
{
    BYTE_SOURCE source;
    OpenMemorySource(reinterpret_cast<const uint8_t *>(data.data()), data.size(), &source);
    FAX_DECODER decoder;
    FAX_ROW row;
    for (auto _ : state) {
        if (!StartFaxStrip(&decoder, &source, 0, data.size(), FAX_STRIP{coding, WIDTH, HEIGHT, 0, true}))
            state.SkipWithError(decoder.reason.c_str());
        for (uint32_t y = 0; y < HEIGHT; y++)
            if (!DecodeFaxRow(&decoder, &row)) {
                state.SkipWithError(decoder.reason.c_str());
                break;
            }
        benchmark::DoNotOptimize(row.adwRuns.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * HEIGHT);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

void BM_DecodeG3OneD(benchmark::State &state)
{
    DecodePage(state, GetFixture().g3OneD, FAX_CODING_T4_1D);
}
BENCHMARK(BM_DecodeG3OneD)->Unit(benchmark::kMillisecond);

void BM_DecodeG3TwoD(benchmark::State &state)
{
    DecodePage(state, GetFixture().g3TwoD, FAX_CODING_T4_2D);
}
BENCHMARK(BM_DecodeG3TwoD)->Unit(benchmark::kMillisecond);

void BM_DecodeG4(benchmark::State &state)
{
    DecodePage(state, GetFixture().g4, FAX_CODING_T6);
}
BENCHMARK(BM_DecodeG4)->Unit(benchmark::kMillisecond);

void BM_EncodeG3OneD(benchmark::State &state)
{
    const std::vector<FAX_ROW> &rows = GetFixture().rows;
    FAX_ENCODER encoder;
    size_t cbOut = 0;
    for (auto _ : state) {
        StartFaxEncoder(&encoder, true);
        for (const FAX_ROW &row : rows)
            EncodeFaxRow(&encoder, row);
        FinishFaxEncoder(&encoder);
        cbOut = encoder.abOut.size();
        benchmark::DoNotOptimize(encoder.abOut.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * HEIGHT);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cbOut));
}
BENCHMARK(BM_EncodeG3OneD)->Unit(benchmark::kMillisecond);

void BM_EncodeG4(benchmark::State &state)
{
    const std::vector<FAX_ROW> &rows = GetFixture().rows;
    FAX_G4_ENCODER encoder;
    size_t cbOut = 0;
    for (auto _ : state) {
        StartFaxG4Encoder(&encoder, WIDTH);
        for (const FAX_ROW &row : rows)
            EncodeFaxG4Row(&encoder, row);
        FinishFaxG4Encoder(&encoder);
        cbOut = encoder.abOut.size();
        benchmark::DoNotOptimize(encoder.abOut.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * HEIGHT);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * cbOut));
}
BENCHMARK(BM_EncodeG4)->Unit(benchmark::kMillisecond);

// The check of one page's strip, or (bReadOnly) the reading of the same
// bytes alone, through a buffer of the check's size: what checking costs
// beyond having the data.
void CheckPage(benchmark::State &state, const std::string &data, FAX_CODING coding, bool bReadOnly)
{
    const FIXTURE &fixture = GetFixture();
    BYTE_SOURCE source;
    OpenMemorySource(reinterpret_cast<const uint8_t *>(data.data()), data.size(), &source);
    FAX_CHECKER checker;
    std::vector<uint8_t> abBuffer(FAX_INPUT_BUFFER);
    const FAX_STRIP strip = {coding, WIDTH, fixture.dwCheckHeight, 0, false};
    for (auto _ : state) {
        if (bReadOnly) {
            for (uint64_t ib = 0; ib < data.size();) {
                size_t cbRead = 0;
                ReadSourceSome(&source, ib, abBuffer.data(), abBuffer.size(), &cbRead);
                benchmark::DoNotOptimize(abBuffer.data());
                ib += cbRead;
            }
        } else if (!CheckFaxStrip(&checker, &source, 0, data.size(), strip)) {
            state.SkipWithError(checker.reason.c_str());
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * fixture.dwCheckHeight);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
    state.SetLabel((fixture.bTyped ? "typed page, " : "glyph page (no gs), ") + std::to_string(data.size()) +
                   " bytes");
}

void BM_CheckG3OneD(benchmark::State &state)
{
    CheckPage(state, GetFixture().checkOneD, FAX_CODING_T4_1D, false);
}
BENCHMARK(BM_CheckG3OneD)->Unit(benchmark::kMicrosecond);

void BM_CheckG3TwoD(benchmark::State &state)
{
    CheckPage(state, GetFixture().checkTwoD, FAX_CODING_T4_2D, false);
}
BENCHMARK(BM_CheckG3TwoD)->Unit(benchmark::kMicrosecond);

void BM_CheckG4(benchmark::State &state)
{
    CheckPage(state, GetFixture().checkG4, FAX_CODING_T6, false);
}
BENCHMARK(BM_CheckG4)->Unit(benchmark::kMicrosecond);

void BM_ReadG3OneD(benchmark::State &state)
{
    CheckPage(state, GetFixture().checkOneD, FAX_CODING_T4_1D, true);
}
BENCHMARK(BM_ReadG3OneD)->Unit(benchmark::kMicrosecond);

void BM_ReadG4(benchmark::State &state)
{
    CheckPage(state, GetFixture().checkG4, FAX_CODING_T6, true);
}
BENCHMARK(BM_ReadG4)->Unit(benchmark::kMicrosecond);

// Every page of the 30-page file prepared in turn, as the host would: the
// walk of the directories, and one prepared file a page.
void PrepareFile(benchmark::State &state, const std::string &path, PREPARED_METHOD method)
{
    std::string prepared = g_benchDir + "/prepared.tif";
    for (auto _ : state) {
        BYTE_SOURCE source;
        std::string problem;
        TIFF_FILE file;
        if (!OpenFileSource(path.c_str(), &source, &problem) || !OpenTiffFile(&source, &file, &problem)) {
            state.SkipWithError(problem.c_str());
            break;
        }
        TIFF_PAGE page;
        while (ReadTiffPage(&file, &page)) {
            PREPARED_PAGE result;
            if (!PrepareTiffPage(&file, page, 204, 196, prepared.c_str(), &result) || result.method != method) {
                state.SkipWithError(result.reason.c_str());
                break;
            }
        }
        std::remove(prepared.c_str());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * PAGES);
    state.SetLabel("items: pages");
}

void BM_PrepareJoined(benchmark::State &state)
{
    PrepareFile(state, GetFixture().oneDFile, PREPARED_JOINED);
}
BENCHMARK(BM_PrepareJoined)->Unit(benchmark::kMillisecond);

void BM_PrepareReencoded(benchmark::State &state)
{
    PrepareFile(state, GetFixture().twoDFile, PREPARED_REENCODED);
}
BENCHMARK(BM_PrepareReencoded)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    TIFFSetWarningHandler(nullptr);
    const char *pszTmp = std::getenv("TMPDIR");
    std::string pattern = std::string(pszTmp != nullptr ? pszTmp : "/tmp") + "/orvimgpdf-codec-bench-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    g_benchDir = buffer.data();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (const char *pszName : {"fax-1d.tif", "fax-2d.tif", "fax-g4.tif", "fax-2d-msb.tif"})
        std::remove((g_benchDir + "/" + pszName).c_str());
    rmdir(g_benchDir.c_str());
    return 0;
}
