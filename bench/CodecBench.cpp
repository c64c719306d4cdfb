// CodecBench.cpp - in-process benchmarks of the command-line host's codecs:
// the fax codec and page preparation (decoding Group 3 one- and
// two-dimensional and Group 4 data, encoding Group 3 one-dimensional and
// Group 4 data, checking coded data, preparing pages of a multi-page fax
// file by joining their strips and by re-encoding them), and the lossless
// codecs of grey and colour pages (LZW and Deflate strips read, Deflate at
// each level, PNG and TIFF written, PNG read plain and interlaced, Deflate
// strips joined).
//
// The fax pages are fine-mode A4 fax pages, 1728 x 2292 pixels at 204 x 196
// dpi, of lines of glyph-like strokes (made here, the same on every run);
// libtiff codes them two-dimensionally (K = 4) and as Group 4, and the
// codec's own encoder one-dimensionally.  The check runs on a page of
// typed text as well, as bench/run's received-fax cases have them
// (1728 x 2200, set by Ghostscript; the glyph page stands in where gs is
// missing, and the label says so), coded by libtiff as a received fax is
// stored, FillOrder 2; beside it, the reading of the same bytes alone.
// Rates are rows a second (items) and bytes of coded data a second; a page
// is 2,292 rows (2,200 typed).  The colour page is an A4 scan at 150 dpi,
// 1240 x 1754 RGB (6.5 MB of samples) of smooth shading with sensor-like
// noise, in strips of 16 rows as scanners write them; its rates are bytes
// of samples a second.  Files are real files in a folder of its own under
// $TMPDIR (or /tmp), removed at the end.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <tiffio.h>
#include <unistd.h>

#include "tools/codec/DeflateJoin.h"
#include "tools/codec/PngRead.h"
#include "tools/codec/PngWrite.h"
#include "tools/codec/Predictor.h"
#include "tools/codec/StripRead.h"
#include "tools/codec/TiffWrite.h"
#include "tools/codec/fax/FaxCheck.h"
#include "tools/codec/fax/FaxDecode.h"
#include "tools/codec/fax/FaxEncode.h"
#include "tools/codec/fax/FaxG4Encode.h"
#include "tools/prepare/TiffPrepare.h"
#if defined(ORVIMGPDF_BENCH_LIBPNG)
#include <png.h>
#endif

namespace {

// Every row buffer is sized as WIDTH / 8 with no rounding up, so the width must stay a multiple of
// 8: 1728 pixels are exactly 216 bytes, and no row has padding bits.
constexpr uint32_t WIDTH = 1728;
constexpr uint32_t HEIGHT = 2292;
// The Ghostscript command in MakeTypedPage spells this height and WIDTH out as 1728x2200. If one
// is changed without the other, the size check there rejects the page and the glyph page is used
// instead.
constexpr uint32_t TYPED_HEIGHT = 2200;
// Both multi-page fax files get this many pages, and PrepareFile multiplies its iterations by it
// for the pages-a-second rate, so it has to match what the files hold.
constexpr uint32_t PAGES = 30;

// Set by main before a benchmark runs. The fixtures and the writing benchmarks build their paths
// from it, so nothing that calls them may run earlier.
std::string g_benchDir;

// One page as packed rows, 1 for black: text lines of 28 rows every 46
// rows between margins, each a run of glyphs of two or three strokes and a
// bar, the way letters look to a fax coder (changes that line up from row
// to row).
std::vector<uint8_t> MakePage(uint32_t dwSeed)
{
    // 216 bytes a row, so a page is 216 * 2292 = 495,072 bytes, starting all white.
    const uint32_t cbRow = WIDTH / 8;
    std::vector<uint8_t> abPixels(size_t{cbRow} * HEIGHT, 0);
    // The leftmost pixel is the byte's highest bit: x = 10 sets 0x20 in byte 1. There is no bounds
    // check, so the glyph geometry below has to keep strokes inside the page. The widest glyph
    // starts at 1567 at the latest and ends at column 1583.
    auto set = [&](uint32_t x, uint32_t y) { abPixels[y * cbRow + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); };
    uint32_t dwState = dwSeed;
    auto next = [&dwState](uint32_t n) {
        // A linear congruential generator modulo 2^32. Its low bits repeat after short periods, so
        // the lowest 8 are dropped before the remainder is taken. The page depends on the seed and
        // on the order of the draws, so adding or moving a call to next changes the whole rest of
        // the page.
        dwState = dwState * 1664525u + 1013904223u;
        return (dwState >> 8) % n;
    };
    // Lines start at 160, 206 and so on up to 2092, which makes 43 of them. The condition leaves
    // room for the full 28 rows of a line above the bottom margin.
    for (uint32_t yLine = 160; yLine + 28 < HEIGHT - 160; yLine += 46) {
        uint32_t x = 120;
        while (x < WIDTH - 160) {
            if (next(6) == 0) { // a space between words
                x += 18;
                continue;
            }
            // Glyphs are 10 to 17 pixels wide.
            uint32_t cxGlyph = 10 + next(8);
            // One glyph in three, on average, rises to the top of the line and one in four reaches
            // 8 rows below the baseline, as ascenders and descenders do. The height is thus 12, 20
            // or 28 rows and never less than 12, which the placing of the bar relies on.
            uint32_t yTop = yLine + (next(3) == 0 ? 0 : 8), yBottom = yLine + 20 + (next(4) == 0 ? 8 : 0);
            for (uint32_t cStroke = 2 + next(2), i = 0; i < cStroke; i++) {
                // Spreads the strokes evenly, the first at the glyph's left edge and the last
                // ending on its last column. With a width of 12 and three strokes the offsets are
                // 0, 9 / 2 = 4 and 9, and the last covers columns 9 to 11. There are at least two
                // strokes, so the divisor is never 0.
                uint32_t xStroke = x + i * (cxGlyph - 3) / (cStroke - 1);
                for (uint32_t y = yTop; y < yBottom; y++)
                    for (uint32_t dx = 0; dx < 3; dx++)
                        set(xStroke + dx, y);
            }
            // The bar is 3 rows high, so its top is drawn from 0 to height - 3. For a glyph of 12
            // rows the last possible start is row 9, and the bar then ends on row 11, still inside
            // the glyph.
            uint32_t yBar = yTop + next(yBottom - yTop - 2);
            for (uint32_t y = yBar; y < yBar + 3; y++)
                for (uint32_t dx = 0; dx < cxGlyph; dx++)
                    set(x + dx, y);
            x += cxGlyph + 4;
        }
    }
    return abPixels;
}

// Turns packed pixels into the row form the encoders take. It reads HEIGHT rows whatever the
// vector's size, so it suits the glyph pages but not the shorter typed page.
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
    // A fixed seed of its own, so the text is the same on each run and does not depend on the
    // glyph pages.
    uint32_t dwState = 11;
    auto next = [&dwState](uint32_t n) {
        dwState = dwState * 1664525u + 1013904223u;
        return (dwState >> 8) % n;
    };
    // The doubled percent sign is printf's escape: the file starts with "%!PS".
    std::fprintf(pFile, "%%!PS\n/Courier findfont 11 scalefont setfont\n");
    for (int iLine = 0; iLine < 60; iLine++) {
        std::string line;
        // Words of 2 to 10 letters are added until the line has at least 88 characters, and the
        // print below cuts it to exactly 88. Only lower-case letters and spaces occur, so nothing
        // needs escaping inside the PostScript string's parentheses.
        while (line.size() < 88) {
            for (uint32_t c = 2 + next(9); c > 0; c--)
                line.push_back(static_cast<char>('a' + next(26)));
            line.push_back(' ');
        }
        // Baselines run from 760 points down to 760 - 12 * 59 = 52 points, so the sixty lines fit
        // on the page, which is about 808 points high (2200 rows at 196 dpi).
        std::fprintf(pFile, "40 %d moveto (%s) show\n", 760 - 12 * iLine, line.substr(0, 88).c_str());
    }
    std::fprintf(pFile, "showpage\n");
    // Closing flushes the text to disk, which must happen before gs is started on the file.
    std::fclose(pFile);
    // The output of gs is discarded so that it does not mix with the benchmark report. A missing
    // gs shows up only as a non-zero status from the shell.
    std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r204x196 -g1728x2200 -sOutputFile=" +
                          pbm + " " + ps + " >/dev/null 2>&1";
    std::vector<uint8_t> abPixels;
    // The bitmap is opened only after gs has succeeded. The handle variable is reused here, and
    // the lambda below copies it, so the lambda has to be created after this assignment.
    if (std::system(command.c_str()) == 0 && (pFile = std::fopen(pbm.c_str(), "rb")) != nullptr) {
        // "P4", the width and the height, with comment lines among them,
        // then one whitespace byte and the rows.
        auto number = [pFile]() {
            // Skips whitespace and comments before a number. On '#' the inner loop reads to the
            // line's end, and the outer loop then goes on with the next character. At the end of
            // the file no digit follows, the result is 0, and the size check fails.
            int ch = std::fgetc(pFile);
            for (; ch == '#' || std::isspace(ch); ch = std::fgetc(pFile))
                while (ch == '#' && ch != '\n' && ch != EOF)
                    for (ch = std::fgetc(pFile); ch != '\n' && ch != EOF; ch = std::fgetc(pFile)) {
                    }
            uint32_t dw = 0;
            // The loop stops after consuming one character beyond the last digit. After the height
            // that is the single whitespace byte of the header, so the next read starts exactly at
            // the first row.
            for (; std::isdigit(ch); ch = std::fgetc(pFile))
                dw = dw * 10 + static_cast<uint32_t>(ch - '0');
            return dw;
        };
        // Raw PBM packs pixels as MakePage does, highest bit first and 1 for black, and pads rows
        // to whole bytes. At this width there is no padding, so the data can be read in one piece.
        abPixels.resize(size_t{WIDTH / 8} * TYPED_HEIGHT);
        bool bP4 = std::fgetc(pFile) == 'P' && std::fgetc(pFile) == '4';
        // The order matters: each call to number moves the file position, so the width has to be
        // read before the height and both before the rows. A wrong size or a short read leaves the
        // vector empty, which is how the caller sees failure.
        if (!bP4 || number() != WIDTH || number() != TYPED_HEIGHT ||
            std::fread(abPixels.data(), 1, abPixels.size(), pFile) != abPixels.size())
            abPixels.clear();
        std::fclose(pFile);
    }
    // Both files go whether or not gs succeeded. The final clean-up in main does not name them,
    // and the folder can only be removed once it is empty.
    std::remove(ps.c_str());
    std::remove(pbm.c_str());
    return abPixels;
}

// Writes pages as a TIFF file with libtiff: Group 3 (T4Options given) or
// Group 4, one strip a page.
bool WriteFaxFile(const std::string &path, const std::vector<std::vector<uint8_t>> &pages, uint16_t wCompression,
                  uint32_t dwT4Options, uint16_t wFillOrder, uint32_t dwHeight = HEIGHT)
{
    // The "l" asks libtiff for a little-endian file whatever the machine's byte order.
    TIFF *pTiff = TIFFOpen(path.c_str(), "wl");
    if (pTiff == nullptr)
        return false;
    bool bOk = true;
    for (const std::vector<uint8_t> &page : pages) {
        // The tags are set again for each page, because writing a directory starts the next one
        // empty.
        TIFFSetField(pTiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(pTiff, TIFFTAG_IMAGEWIDTH, WIDTH);
        TIFFSetField(pTiff, TIFFTAG_IMAGELENGTH, dwHeight);
        TIFFSetField(pTiff, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(pTiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(pTiff, TIFFTAG_COMPRESSION, wCompression);
        TIFFSetField(pTiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        // The scanlines passed in are always highest bit first. The fill order affects only how
        // libtiff stores the coded bytes, reversing the bits of each for FILLORDER_LSB2MSB.
        TIFFSetField(pTiff, TIFFTAG_FILLORDER, wFillOrder);
        // A strip as tall as the page makes the whole page strip 0, which is the only strip
        // ReadStrip fetches.
        TIFFSetField(pTiff, TIFFTAG_ROWSPERSTRIP, dwHeight);
        TIFFSetField(pTiff, TIFFTAG_XRESOLUTION, 204.0f);
        TIFFSetField(pTiff, TIFFTAG_YRESOLUTION, 196.0f);
        TIFFSetField(pTiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        // The options tag belongs to libtiff's Group 3 codec, so it can be set only for that
        // compression and after the compression tag.
        if (wCompression == COMPRESSION_CCITTFAX3)
            TIFFSetField(pTiff, TIFFTAG_GROUP3OPTIONS, dwT4Options);
        // TIFFWriteScanline takes a buffer it may write to, so each row goes through a copy and
        // the page stays as it was. The page must hold at least dwHeight rows.
        std::vector<uint8_t> row(WIDTH / 8);
        for (uint32_t y = 0; y < dwHeight && bOk; y++) {
            std::copy(page.begin() + y * (WIDTH / 8), page.begin() + (y + 1) * (WIDTH / 8), row.begin());
            bOk = TIFFWriteScanline(pTiff, row.data(), y, 0) == 1;
        }
        // Writes out the strip and the page's directory. After a failed row it is skipped, and the
        // file is still closed below.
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
    // A raw read neither decodes the data nor reverses its bits, so the bytes come back in the
    // fill order they were stored in. The strips' users must therefore pass the matching bit
    // order. A file that cannot be opened gives an empty string.
    std::string strip(static_cast<size_t>(TIFFRawStripSize(pTiff, 0)), '\0');
    TIFFReadRawStrip(pTiff, 0, &strip[0], static_cast<tmsize_t>(strip.size()));
    TIFFClose(pTiff);
    return strip;
}

// The inputs of the fax benchmarks. The decode and encode benchmarks use the first glyph page, the
// preparing ones the two multi-page files, and the checks their own page, whose height may differ.
struct FIXTURE {
    std::vector<std::vector<uint8_t>> pages;
    std::vector<FAX_ROW> rows; // of the first page
    std::string g3OneD, g3TwoD, g4;
    std::string oneDFile, twoDFile; // PAGES pages each
    // The page the check runs on, as a received fax stores it: FillOrder 2,
    // Group 3 with fill bits.
    bool bTyped = false; // typed text, else the first glyph page
    // Must describe the page behind the three check strips. It is used to write them, to check
    // them and to count their rows.
    uint32_t dwCheckHeight = HEIGHT;
    std::string checkOneD, checkTwoD, checkG4;
    bool bReady = false;
};

// Builds the fixture on the first call and returns the same one afterwards, so repeated runs of a
// benchmark do not pay for it again. The benchmarks call it before their timed loop, which keeps
// the building out of the measurement. On failure it ends the process, so a caller never sees a
// half-filled fixture.
FIXTURE &GetFixture()
{
    static FIXTURE s_fixture;
    if (s_fixture.bReady)
        return s_fixture;
    // Seeds 1 to 30 make the pages differ from one another yet stay the same from run to run.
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
    // The decode benchmarks need one strip each, so their files hold the first page alone.
    std::vector<std::vector<uint8_t>> first(1, s_fixture.pages[0]);
    if (!WriteFaxFile(s_fixture.oneDFile, s_fixture.pages, COMPRESSION_CCITTFAX3, 0, FILLORDER_LSB2MSB) ||
        !WriteFaxFile(s_fixture.twoDFile, s_fixture.pages, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING,
                      FILLORDER_LSB2MSB) ||
        !WriteFaxFile(twoDMsb, first, COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, FILLORDER_MSB2LSB) ||
        !WriteFaxFile(g4File, first, COMPRESSION_CCITTFAX4, 0, FILLORDER_MSB2LSB)) {
        std::fprintf(stderr, "cannot write the benchmark's fax files in %s\n", g_benchDir.c_str());
        std::exit(1);
    }
    // Both strips come from files written highest bit first, which is what DecodePage tells the
    // decoder.
    s_fixture.g3TwoD = ReadStrip(twoDMsb);
    s_fixture.g4 = ReadStrip(g4File);

    std::vector<std::vector<uint8_t>> check(1, MakeTypedPage(g_benchDir));
    s_fixture.bTyped = !check[0].empty();
    // The height has to change together with the page: with HEIGHT, the writer would read 92 rows
    // past the end of a typed page.
    if (s_fixture.bTyped)
        s_fixture.dwCheckHeight = TYPED_HEIGHT;
    else
        check[0] = s_fixture.pages[0];
    std::string checkFile = g_benchDir + "/check.tif";
    // The three codings the checks run on. Fill bits pad the data before each end-of-line code so
    // that the code ends on a byte boundary. Group 4 has no such codes and takes no options.
    struct {
        uint16_t wCompression;
        uint32_t dwT4Options;
        std::string *pStrip;
    } codings[] = {{COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS, &s_fixture.checkOneD},
                   {COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING | GROUP3OPT_FILLBITS, &s_fixture.checkTwoD},
                   {COMPRESSION_CCITTFAX4, 0, &s_fixture.checkG4}};
    // One file serves the three codings in turn. Each write replaces the one before, so the strip
    // must be read back before the next round.
    for (const auto &coding : codings) {
        if (!WriteFaxFile(checkFile, check, coding.wCompression, coding.dwT4Options, FILLORDER_LSB2MSB,
                          s_fixture.dwCheckHeight)) {
            std::fprintf(stderr, "cannot write the benchmark's fax files in %s\n", g_benchDir.c_str());
            std::exit(1);
        }
        *coding.pStrip = ReadStrip(checkFile);
    }
    // Removed here because the list in main does not name it.
    std::remove(checkFile.c_str());
    s_fixture.bReady = true;
    return s_fixture;
}

// Decodes the first glyph page's coded data once per iteration. The data must be highest bit first
// and hold HEIGHT rows of WIDTH pixels, since the strip description below is fixed to that.
void DecodePage(benchmark::State &state, const std::string &data, FAX_CODING coding)
{
    BYTE_SOURCE source;
    OpenMemorySource(reinterpret_cast<const uint8_t *>(data.data()), data.size(), &source);
    FAX_DECODER decoder;
    FAX_ROW row;
    for (auto _ : state) {
        // Each iteration starts the strip afresh at offset 0, because decoding carries a position
        // from row to row, and in the two-dimensional codings the previous row as well.
        if (!StartFaxStrip(&decoder, &source, 0, data.size(), FAX_STRIP{coding, WIDTH, HEIGHT, 0, true}))
            state.SkipWithError(decoder.reason.c_str());
        for (uint32_t y = 0; y < HEIGHT; y++)
            if (!DecodeFaxRow(&decoder, &row)) {
                state.SkipWithError(decoder.reason.c_str());
                break;
            }
        // The decoded runs are not used otherwise. This stops the compiler from dropping work
        // whose result nobody reads.
        benchmark::DoNotOptimize(row.adwRuns.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * HEIGHT);
    // Counts coded bytes, so the byte rates of the three codings compare different amounts of data
    // for the same page. The row rates compare directly.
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

// Encodes rows that are already in run form, so turning pixels into runs is not part of the time.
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
        // The same rows are coded in each iteration, so the size from the last one stands for them
        // all in the byte rate, which counts coded output.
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
        // Group 4 codes each row against the one above and the first against an imaginary white
        // row. The encoder is therefore restarted for each page, and the rows must be given in
        // order.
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
    // Allocated before the timed loop, so that the read-only runs measure reading and not
    // allocation.
    std::vector<uint8_t> abBuffer(FAX_INPUT_BUFFER);
    // The last value is false here and true in DecodePage: these strips are stored lowest bit
    // first, those highest bit first.
    const FAX_STRIP strip = {coding, WIDTH, fixture.dwCheckHeight, 0, false};
    for (auto _ : state) {
        if (bReadOnly) {
            for (uint64_t ib = 0; ib < data.size();) {
                size_t cbRead = 0;
                // A read may return less than the buffer holds, at the latest at the end of the
                // data, so the loop advances by the count actually returned.
                ReadSourceSome(&source, ib, abBuffer.data(), abBuffer.size(), &cbRead);
                benchmark::DoNotOptimize(abBuffer.data());
                ib += cbRead;
            }
        } else if (!CheckFaxStrip(&checker, &source, 0, data.size(), strip)) {
            state.SkipWithError(checker.reason.c_str());
            break;
        }
        // Makes the compiler treat memory as observed, so what the check or the read stored is not
        // optimized away.
        benchmark::ClobberMemory();
    }
    // Uses the height of the page actually checked: 2200 rows for typed text, 2292 for the glyph
    // page that stands in for it.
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

// The baseline for BM_CheckG3OneD on the same strip. The coding passed along has no effect in a
// read-only run.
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

// Every page of the 30-page file coded as Group 4 in turn, as the host
// does for --compact: the walk of the directories, the plan, and one
// prepared file a page.
void PrepareFile(benchmark::State &state, const std::string &path)
{
    std::string prepared = g_benchDir + "/prepared.tif";
    for (auto _ : state) {
        // The source and the TIFF file are opened anew in each iteration: reading the pages moves
        // through the file, and opening it is part of the work being timed.
        BYTE_SOURCE source;
        std::string problem;
        TIFF_FILE file;
        if (!OpenFileSource(path.c_str(), &source, &problem) || !OpenTiffFile(&source, &file, &problem)) {
            state.SkipWithError(problem.c_str());
            break;
        }
        TIFF_PAGE page;
        // Runs until no further page is read. The item count below assumes that this is PAGES
        // pages, as both input files hold.
        while (ReadTiffPage(&file, &page)) {
            TIFF_PLAN plan;
            PREPARED_PAGE result;
            if (!PlanTiffPage(page, TIFF_PLAN_OPTIONS{204, 196, false, true}, &plan) ||
                !PrepareTiffPage(&file, page, plan, 0x7FFFFFFF, false, prepared.c_str(), &result)) {
                state.SkipWithError(result.reason.c_str());
                break;
            }
            // The same path serves each page, so the prepared file is removed before the next one
            // is written. This also leaves nothing behind for the final clean-up.
            std::remove(prepared.c_str());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * PAGES);
    state.SetLabel("items: pages");
}

void BM_PrepareGroup4FromOneD(benchmark::State &state)
{
    PrepareFile(state, GetFixture().oneDFile);
}
BENCHMARK(BM_PrepareGroup4FromOneD)->Unit(benchmark::kMillisecond);

void BM_PrepareGroup4FromTwoD(benchmark::State &state)
{
    PrepareFile(state, GetFixture().twoDFile);
}
BENCHMARK(BM_PrepareGroup4FromTwoD)->Unit(benchmark::kMillisecond);

// --- grey and colour pages ------------------------------------------------

constexpr uint32_t COLOUR_WIDTH = 1240;
constexpr uint32_t COLOUR_HEIGHT = 1754;
// 1754 rows make 109 full strips and a last one of 10 rows, so code that walks the strips has to
// cut the last one short.
constexpr uint32_t COLOUR_ROWS_PER_STRIP = 16;
// 3,720 bytes: three samples of one byte for each pixel, with no padding.
constexpr size_t COLOUR_ROW = size_t{COLOUR_WIDTH} * 3;

// The samples and the files made from them. The interlaced file is named in any case but written
// only in builds with libpng, as is the benchmark that reads it.
struct COLOUR_FIXTURE {
    std::vector<uint8_t> abRows;
    std::string lzwFile, deflateFile, pngFile, interlacedFile;
    bool bReady = false;
};

// Shading that wanders over the page, each sample with a little noise, as
// a scanner's sensor gives it.
std::vector<uint8_t> MakeScan()
{
    std::vector<uint8_t> abRows(COLOUR_ROW * COLOUR_HEIGHT);
    uint32_t dwState = 7;
    for (uint32_t y = 0; y < COLOUR_HEIGHT; y++)
        for (uint32_t x = 0; x < COLOUR_WIDTH; x++)
            for (uint32_t s = 0; s < 3; s++) {
                dwState = dwState * 1664525u + 1013904223u;
                // Each of the three samples gets its own slopes across and down, so the channels
                // do not move together. The x / 97 and y / 83 terms add a step of 13 at patch
                // borders. The remainder keeps the value below 400.
                uint32_t dwShade = (x * (s + 1) / 5 + y * (3 - s) / 7 + (x / 97 + y / 83) * 13) % 400;
                // Brings values too large for a byte back into range by counting downwards: 256
                // becomes 199, 300 becomes 155 and 399 becomes 56.
                if (dwShade > 255)
                    dwShade = 455 - dwShade;
                uint32_t dwNoise = (dwState >> 24) % 7;
                // The noise adds 0 to 6, so a shade near the top could pass 255. Without the
                // limit, 255 + 6 = 261 would wrap to 5 and leave dark specks in bright areas.
                abRows[COLOUR_ROW * y + size_t{x} * 3 + s] = static_cast<uint8_t>(std::min(255u, dwShade + dwNoise));
            }
    return abRows;
}

bool WriteColourTiff(const std::string &path, const std::vector<uint8_t> &abRows, uint16_t wCompression,
                     uint16_t wPredictor)
{
    TIFF *pTiff = TIFFOpen(path.c_str(), "w");
    if (pTiff == nullptr)
        return false;
    TIFFSetField(pTiff, TIFFTAG_IMAGEWIDTH, COLOUR_WIDTH);
    TIFFSetField(pTiff, TIFFTAG_IMAGELENGTH, COLOUR_HEIGHT);
    TIFFSetField(pTiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(pTiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(pTiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(pTiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(pTiff, TIFFTAG_COMPRESSION, wCompression);
    // The predictor tag belongs to the LZW and Deflate codecs, so it has to follow the compression
    // tag.
    TIFFSetField(pTiff, TIFFTAG_PREDICTOR, wPredictor);
    TIFFSetField(pTiff, TIFFTAG_ROWSPERSTRIP, COLOUR_ROWS_PER_STRIP);
    std::vector<uint8_t> abRow(COLOUR_ROW);
    bool bOk = true;
    for (uint32_t y = 0; y < COLOUR_HEIGHT && bOk; y++) {
        // With the horizontal predictor libtiff takes the differences in the buffer it is given.
        // Passing the fixture's own rows would spoil them for the files and benchmarks that come
        // after.
        std::copy(abRows.begin() + static_cast<std::ptrdiff_t>(COLOUR_ROW * y),
                  abRows.begin() + static_cast<std::ptrdiff_t>(COLOUR_ROW * (y + 1)), abRow.begin());
        bOk = TIFFWriteScanline(pTiff, abRow.data(), y, 0) == 1;
    }
    bOk = bOk && TIFFWriteDirectory(pTiff) == 1;
    TIFFClose(pTiff);
    return bOk;
}

bool WritePlainPng(const std::string &path, const std::vector<uint8_t> &abRows)
{
    PNG_WRITER writer;
    // The last two numbers are the page's 150 dpi across and down.
    PNG_WRITE_FORMAT format = {COLOUR_WIDTH, COLOUR_HEIGHT, 8, PNG_RGB, {}, {}, 150, 150};
    if (!StartPngWriter(&writer, path.c_str(), format, PNG_FILTERS_BEST, PREPARED_DEFLATE_LEVEL,
                        PREPARED_DEFLATE_STRATEGY))
        return false;
    for (uint32_t y = 0; y < COLOUR_HEIGHT; y++)
        if (!WritePngRow(&writer, abRows.data() + COLOUR_ROW * y))
            return false;
    return FinishPngWriter(&writer) == 1;
}

#if defined(ORVIMGPDF_BENCH_LIBPNG)
// Takes the samples by value because libpng wants row pointers that are not const. The pointers
// collected below refer to this copy, which lives until the function returns.
bool WriteInterlacedPng(const std::string &path, std::vector<uint8_t> abRows)
{
    FILE *pFile = std::fopen(path.c_str(), "wb");
    if (pFile == nullptr)
        return false;
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = png_create_info_struct(pPng);
    std::vector<png_bytep> rows;
    for (uint32_t y = 0; y < COLOUR_HEIGHT; y++)
        rows.push_back(abRows.data() + COLOUR_ROW * y);
    bool bOk = false;
    // libpng reports an error by jumping back to this point with a non-zero value, which skips the
    // block. The flag is set only after the last writing call, so after a jump it is still false,
    // and the clean-up below runs on both paths.
    if (setjmp(png_jmpbuf(pPng)) == 0) {
        png_init_io(pPng, pFile);
        png_set_IHDR(pPng, pInfo, COLOUR_WIDTH, COLOUR_HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(pPng, pInfo);
        // Hands over the whole image at once; libpng goes through the seven Adam7 passes itself.
        png_write_image(pPng, rows.data());
        png_write_end(pPng, pInfo);
        bOk = true;
    }
    png_destroy_write_struct(&pPng, &pInfo);
    std::fclose(pFile);
    return bOk;
}
#endif

// Works as GetFixture does: built once, before the timed loop of the first benchmark that asks for
// it, and the process ends if a file cannot be written. The fax and colour fixtures are separate,
// so a filtered run builds only what it uses.
COLOUR_FIXTURE &GetColourFixture()
{
    static COLOUR_FIXTURE s_fixture;
    if (s_fixture.bReady)
        return s_fixture;
    s_fixture.abRows = MakeScan();
    s_fixture.lzwFile = g_benchDir + "/colour-lzw.tif";
    s_fixture.deflateFile = g_benchDir + "/colour-deflate.tif";
    s_fixture.pngFile = g_benchDir + "/colour.png";
    s_fixture.interlacedFile = g_benchDir + "/colour-interlaced.png";
    // Both TIFF files are differenced horizontally. BM_JoinDeflateStrips depends on that when it
    // describes its output.
    bool bOk = WriteColourTiff(s_fixture.lzwFile, s_fixture.abRows, COMPRESSION_LZW, PREDICTOR_HORIZONTAL) &&
               WriteColourTiff(s_fixture.deflateFile, s_fixture.abRows, COMPRESSION_ADOBE_DEFLATE,
                               PREDICTOR_HORIZONTAL) &&
               WritePlainPng(s_fixture.pngFile, s_fixture.abRows);
#if defined(ORVIMGPDF_BENCH_LIBPNG)
    bOk = bOk && WriteInterlacedPng(s_fixture.interlacedFile, s_fixture.abRows);
#endif
    if (!bOk) {
        std::fprintf(stderr, "cannot write the benchmark's colour files in %s\n", g_benchDir.c_str());
        std::exit(1);
    }
    s_fixture.bReady = true;
    return s_fixture;
}

// Every strip of a colour file read row by row.
void ReadColourStrips(benchmark::State &state, const std::string &path, STRIP_CODING coding)
{
    // libtiff serves only to find where the strips lie and how long they are. It is closed before
    // the timing starts, and the timed reading goes through the codec's own source. If the file
    // cannot be opened the lists stay empty.
    TIFF *pTiff = TIFFOpen(path.c_str(), "r");
    std::vector<uint64_t> aibStrips, acbStrips;
    for (uint32_t i = 0; pTiff != nullptr && i < TIFFNumberOfStrips(pTiff); i++) {
        aibStrips.push_back(TIFFGetStrileOffset(pTiff, i));
        acbStrips.push_back(TIFFGetStrileByteCount(pTiff, i));
    }
    if (pTiff != nullptr)
        TIFFClose(pTiff);
    BYTE_SOURCE source;
    std::string problem;
    if (!OpenFileSource(path.c_str(), &source, &problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    STRIP_READER reader;
    std::vector<uint8_t> abRow(COLOUR_ROW);
    const STRIP_FORMAT format = {coding, COLOUR_WIDTH, 8, 3, true, true};
    for (auto _ : state) {
        for (uint32_t i = 0, y = 0; i < aibStrips.size(); i++, y += COLOUR_ROWS_PER_STRIP) {
            // 16 rows, except for the last strip: it starts at row 1744 and has min(16, 10) = 10.
            uint32_t cRows = std::min(COLOUR_ROWS_PER_STRIP, COLOUR_HEIGHT - y);
            if (!StartStripReader(&reader, &source, aibStrips[i], acbStrips[i], format, cRows, y))
                state.SkipWithError(reader.reason.c_str());
            for (uint32_t r = 0; r < cRows; r++)
                if (!ReadStripRow(&reader, abRow.data()))
                    state.SkipWithError(reader.reason.c_str());
        }
        benchmark::DoNotOptimize(abRow.data());
    }
    // Counts decoded samples, not stored bytes, so the LZW and Deflate rates compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * COLOUR_ROW * COLOUR_HEIGHT));
}

void BM_ReadLzwStrips(benchmark::State &state)
{
    ReadColourStrips(state, GetColourFixture().lzwFile, STRIP_LZW);
}
BENCHMARK(BM_ReadLzwStrips)->Unit(benchmark::kMillisecond);

void BM_ReadDeflateStrips(benchmark::State &state)
{
    ReadColourStrips(state, GetColourFixture().deflateFile, STRIP_DEFLATE);
}
BENCHMARK(BM_ReadDeflateStrips)->Unit(benchmark::kMillisecond);

// A benchmark's deflate settings in one number: a level of zlib's, 1 to
// 9, looking for strings (DEFLATE_MATCHES), or 0 for runs alone
// (DEFLATE_RUNS, level 6: the level makes no difference to runs).
int Level(int64_t nArg)
{
    return nArg == 0 ? 6 : static_cast<int>(nArg);
}

DEFLATE_STRATEGY Strategy(int64_t nArg)
{
    return nArg == 0 ? DEFLATE_RUNS : DEFLATE_MATCHES;
}

// The page's rows, differenced, deflated with the settings state.range(0)
// (Level, Strategy); the label gives the stream's size as a share of the
// samples'.
void BM_Deflate(benchmark::State &state)
{
    const std::vector<uint8_t> &abRows = GetColourFixture().abRows;
    // The output buffer is far smaller than the stream can be. It is filled again and again, and
    // its contents are thrown away once counted.
    std::vector<uint8_t> abDifferenced(abRows.size()), abOut(size_t{64} * 1024);
    // Done once before the timing, so the loop measures deflating alone.
    for (uint32_t y = 0; y < COLOUR_HEIGHT; y++)
        ApplyHorizontalDifferencing(abRows.data() + COLOUR_ROW * y, COLOUR_ROW, 3,
                                    abDifferenced.data() + COLOUR_ROW * y);
    size_t cbStream = 0;
    for (auto _ : state) {
        DEFLATER deflater;
        StartDeflater(&deflater, Level(state.range(0)), Strategy(state.range(0)));
        cbStream = 0;
        // The whole input is offered at once and keeps its place in this structure from call to
        // call. Only the output side is reset in the loop below.
        CODEC_IO io = {abDifferenced.data(), abDifferenced.size(), nullptr, 0};
        // Runs until the deflater reports something other than CODEC_GO_ON.
        for (CODEC_RESULT result = CODEC_GO_ON; result == CODEC_GO_ON;) {
            io.pbOut = abOut.data();
            io.cbOut = abOut.size();
            result = RunDeflater(&deflater, &io, true);
            // What a call produced is the room offered less the room left: 65,536 offered and
            // 1,536 left make 64,000 bytes.
            cbStream += abOut.size() - io.cbOut;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * abRows.size()));
    // The integer division gives tenths of a percent, and four characters of the result are kept.
    // A stream of 4,000,000 bytes from 6,524,880 samples gives 613, then 61.3, printed as "61.3".
    state.SetLabel(std::to_string(cbStream * 1000 / abRows.size() / 10.0).substr(0, 4) + "% of the samples");
}
BENCHMARK(BM_Deflate)->Arg(0)->Arg(1)->Arg(3)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

// The page written as a prepared PNG (range(0): 1 filtered rows, 0 none)
// and as a prepared TIFF (range(0): 1 differenced, 0 not), with the
// deflate settings range(1) (Level, Strategy).
void BM_WritePng(benchmark::State &state)
{
    const std::vector<uint8_t> &abRows = GetColourFixture().abRows;
    std::string path = g_benchDir + "/written.png";
    PNG_WRITE_FORMAT format = {COLOUR_WIDTH, COLOUR_HEIGHT, 8, PNG_RGB, {}, {}, 150, 150};
    uint64_t cbFile = 0;
    for (auto _ : state) {
        PNG_WRITER writer;
        if (!StartPngWriter(&writer, path.c_str(), format, state.range(0) ? PNG_FILTERS_BEST : PNG_FILTERS_NONE,
                            Level(state.range(1)), Strategy(state.range(1))))
            state.SkipWithError(writer.out.reason.c_str());
        for (uint32_t y = 0; y < COLOUR_HEIGHT; y++)
            WritePngRow(&writer, abRows.data() + COLOUR_ROW * y);
        cbFile = writer.out.cbWritten;
        if (!FinishPngWriter(&writer))
            state.SkipWithError(writer.out.reason.c_str());
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * abRows.size()));
    state.SetLabel(std::to_string(cbFile / 1024) + " KiB");
}
// The first three pairs keep the row filters and vary the deflate settings: runs alone, level 1
// and level 6. The last turns the filters off with runs alone, so it compares with the first.
BENCHMARK(BM_WritePng)->Args({1, 0})->Args({1, 1})->Args({1, 6})->Args({0, 0})->Unit(benchmark::kMillisecond);

void BM_WriteTiff(benchmark::State &state)
{
    const std::vector<uint8_t> &abRows = GetColourFixture().abRows;
    std::string path = g_benchDir + "/written.tif";
    // The fifth value is the photometric interpretation, 2 for RGB; the flag after it turns
    // differencing on.
    TIFF_WRITE_FORMAT format = {COLOUR_WIDTH, COLOUR_HEIGHT, 8, 3, 2, state.range(0) != 0, {}, 150, 150};
    uint64_t cbFile = 0;
    for (auto _ : state) {
        TIFF_WRITER writer;
        if (!StartTiffWriter(&writer, path.c_str(), format, Level(state.range(1)), Strategy(state.range(1))))
            state.SkipWithError(writer.out.reason.c_str());
        for (uint32_t y = 0; y < COLOUR_HEIGHT; y++)
            WriteTiffRow(&writer, abRows.data() + COLOUR_ROW * y);
        if (!FinishTiffWriter(&writer))
            state.SkipWithError(writer.out.reason.c_str());
        // The size is taken from the finished file by seeking to its end.
        FILE *pFile = std::fopen(path.c_str(), "rb");
        if (pFile != nullptr) {
            std::fseek(pFile, 0, SEEK_END);
            cbFile = static_cast<uint64_t>(std::ftell(pFile));
            std::fclose(pFile);
        }
    }
    // Each benchmark that writes a file removes it itself; main clears away only the fixtures'
    // files.
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * abRows.size()));
    state.SetLabel(std::to_string(cbFile / 1024) + " KiB");
}
BENCHMARK(BM_WriteTiff)->Args({1, 0})->Args({1, 1})->Args({1, 6})->Args({0, 0})->Unit(benchmark::kMillisecond);

void ReadPng(benchmark::State &state, const std::string &path)
{
    // The source is opened once, while the PNG reader is started anew in each iteration, so
    // reading the image's headers is part of the time but opening the file is not.
    BYTE_SOURCE source;
    std::string problem;
    if (!OpenFileSource(path.c_str(), &source, &problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    std::vector<uint8_t> abRow(COLOUR_ROW);
    for (auto _ : state) {
        PNG_READER reader;
        if (!OpenPngImage(&reader, &source))
            state.SkipWithError(reader.reason.c_str());
        for (uint32_t y = 0; y < COLOUR_HEIGHT; y++)
            if (!ReadPngRow(&reader, abRow.data()))
                state.SkipWithError(reader.reason.c_str());
        benchmark::DoNotOptimize(abRow.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * COLOUR_ROW * COLOUR_HEIGHT));
}

void BM_ReadPng(benchmark::State &state)
{
    ReadPng(state, GetColourFixture().pngFile);
}
BENCHMARK(BM_ReadPng)->Unit(benchmark::kMillisecond);

#if defined(ORVIMGPDF_BENCH_LIBPNG)
// Reads through the same calls as BM_ReadPng and from the same samples, so the difference between
// the two is the cost of interlacing.
void BM_ReadInterlacedPng(benchmark::State &state)
{
    ReadPng(state, GetColourFixture().interlacedFile);
}
BENCHMARK(BM_ReadInterlacedPng)->Unit(benchmark::kMillisecond);
#endif

// The Deflate file's 110 strips joined into a prepared TIFF.
void BM_JoinDeflateStrips(benchmark::State &state)
{
    const std::string &path = GetColourFixture().deflateFile;
    TIFF *pTiff = TIFFOpen(path.c_str(), "r");
    std::vector<uint64_t> aibStrips, acbStrips;
    for (uint32_t i = 0; pTiff != nullptr && i < TIFFNumberOfStrips(pTiff); i++) {
        aibStrips.push_back(TIFFGetStrileOffset(pTiff, i));
        acbStrips.push_back(TIFFGetStrileByteCount(pTiff, i));
    }
    if (pTiff != nullptr)
        TIFFClose(pTiff);
    BYTE_SOURCE source;
    std::string problem;
    if (!OpenFileSource(path.c_str(), &source, &problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    std::string joined = g_benchDir + "/joined.tif";
    // The strips hold differenced rows, so the format says that the output is differenced too.
    TIFF_WRITE_FORMAT format = {COLOUR_WIDTH, COLOUR_HEIGHT, 8, 3, 2, true, {}, 150, 150};
    for (auto _ : state) {
        TIFF_WRITER writer;
        DEFLATE_JOIN join;
        // The join writes through the TIFF writer's output, so the writer has to be started first.
        if (!StartTiffWriter(&writer, joined.c_str(), format, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY) ||
            !StartDeflateJoin(&join, &writer.out))
            state.SkipWithError("cannot start");
        for (uint32_t i = 0, y = 0; i < aibStrips.size(); i++, y += COLOUR_ROWS_PER_STRIP) {
            // The number of bytes the strip must decode to: 16 * 3720 = 59,520, and 37,200 for the
            // last strip of 10 rows.
            uint64_t cbDecoded = COLOUR_ROW * std::min(COLOUR_ROWS_PER_STRIP, COLOUR_HEIGHT - y);
            if (JoinDeflateStrip(&join, &writer.out, &source, aibStrips[i], acbStrips[i], cbDecoded, COLOUR_ROW, y,
                                 true) != JOIN_DONE)
                state.SkipWithError(join.reason.c_str());
        }
        // The join ends its stream before the writer completes the file around it. The reverse
        // order would complete the file with the stream still open.
        if (!FinishDeflateJoin(&join, &writer.out) || !FinishTiffWriter(&writer))
            state.SkipWithError(writer.out.reason.c_str());
    }
    std::remove(joined.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * COLOUR_ROW * COLOUR_HEIGHT));
}
BENCHMARK(BM_JoinDeflateStrips)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Keeps libtiff's warnings out of the benchmark's output; its error messages still appear.
    TIFFSetWarningHandler(nullptr);
    const char *pszTmp = std::getenv("TMPDIR");
    std::string pattern = std::string(pszTmp != nullptr ? pszTmp : "/tmp") + "/orvimgpdf-codec-bench-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable buffer with a NUL at its
    // end rather than the string's constant data.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    g_benchDir = buffer.data();

    // Takes the benchmark library's own options out of argv, so that what is left over can be
    // reported as unknown.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // A filtered run or a build without libpng has not made all of these, and removing a missing
    // file merely fails. A file added to a fixture has to be added here too, since rmdir below
    // removes only an empty folder.
    for (const char *pszName : {"fax-1d.tif", "fax-2d.tif", "fax-g4.tif", "fax-2d-msb.tif", "colour-lzw.tif",
                                "colour-deflate.tif", "colour.png", "colour-interlaced.png"})
        std::remove((g_benchDir + "/" + pszName).c_str());
    rmdir(g_benchDir.c_str());
    return 0;
}
