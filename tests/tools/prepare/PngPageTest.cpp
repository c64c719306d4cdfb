// PngPageTest.cpp - the host's decision on a PNG page against the library
// itself: a file the host gives as it is must be one the library takes, and
// one the host prepares one the library refuses; every prepared file is
// taken by the library and shows, as libpng decodes it, what the original
// shows (every pixel's colour, transparent pixels transparent whatever their
// colour).  A table of files made chunk by chunk, each with the verdict it
// must get, and a sweep of files made from a few by moving, repeating,
// dropping and damaging their chunks.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "OrvImgPDF.h"
#include "PngBuilder.h"
#include "PngRgba.h"
#include "TestSupport.h"
#include "tools/decide/PngPlan.h"
#include "tools/input/PngFile.h"
#include "tools/prepare/PngPrepare.h"

namespace {

// The values index VERDICT_NAMES, so the two lists have to keep the same order.
enum VERDICT { AS_IS, PREPARED, REFUSED };

const char *const VERDICT_NAMES[] = {"as it is", "prepared", "refused"};

// A picture as libpng shows it: 8-bit RGBA, transparent pixels with their
// colour blanked, since a page shows none of it.
struct SHOWN {
    uint32_t dwWidth = 0, dwHeight = 0;
    std::vector<uint8_t> abRgba;
};

// Returns false where the file cannot be read, which the callers treat as an answer: after a
// failed preparation it is expected of the original, but it is not allowed for a prepared file.
bool Show(const std::string &path, SHOWN *pShown)
{
    if (!ReadPngRgba(path, &pShown->dwWidth, &pShown->dwHeight, &pShown->abRgba))
        return false;
    // Alpha is the fourth byte: 10 20 30 0 becomes 0 0 0 0, while 10 20 30 255 stays. Without
    // this, a prepared file that gives its transparent pixels another colour would count as
    // another picture.
    for (size_t i = 0; i < pShown->abRgba.size(); i += 4)
        if (pShown->abRgba[i + 3] == 0)
            pShown->abRgba[i] = pShown->abRgba[i + 1] = pShown->abRgba[i + 2] = 0;
    return true;
}

// Keeps a document open throughout each test, since the library's verdict on a file is the result
// of adding it as a page. Judge takes the host's verdict and holds it against the library's;
// CheckPrepared follows when the host would rewrite the file.
class PngPageTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_EQ(OrvImgPdfOpen(Path("out.pdf").c_str()), 1);
    }
    void TearDown() override
    {
        OrvImgPdfClose();
        TempDirTest::TearDown();
    }

    // The library's page call on the file, with the record the host would
    // give, or one that leaves everything to the file.
    static bool LibraryTakes(const std::string &path, const IMGFILE_INFO &info)
    {
        return OrvImgPdfFileWrite(path.c_str(), &info) == 1;
    }

    // The host's verdict on the file's bytes, checked against the library
    // (where marks where in the test); the reason of a refusal in *pReason.
    VERDICT Judge(const std::string &png, const std::string &where, std::string *pReason = nullptr)
    {
        // The same name each time, so a call overwrites the last file; the sweep below relies on
        // the file still being there after Judge returns.
        std::string path = Path("image.png");
        WriteBytes(path, png);
        // Has to outlast the whole call, since file is read through it and CheckPrepared goes on
        // working with file.
        BYTE_SOURCE source;
        std::string problem;
        EXPECT_TRUE(OpenFileSource(path.c_str(), &source, &problem)) << problem;
        PNG_FILE file;
        PNG_PLAN plan{};
        std::string reason;
        // The tests run in order and stop at the first that fails, so plan is looked at only when
        // both calls succeeded, and reason comes from the call that refused.
        VERDICT verdict = !ReadPngFile(&source, &file, &reason)                 ? REFUSED
                          : !PlanPngPage(file, 0, 0, false, &plan, &reason) ? REFUSED
                          : plan.bPrepare                                     ? PREPARED
                                                                              : AS_IS;
        if (pReason != nullptr)
            *pReason = reason;
        IMGFILE_INFO fromFile = {IMGFILE_TYPE_PNG, 0, 0, 0, 0};
        bool bTaken = LibraryTakes(path, verdict == REFUSED ? fromFile : plan.page.info);
        // A refusal is not held against the library here, because the host may refuse as damaged
        // what the library takes; the sweep makes that comparison itself.
        if (verdict == AS_IS) {
            EXPECT_TRUE(bTaken) << where << ": the host would give it as it is, and the library refuses it";
        } else if (verdict == PREPARED) {
            EXPECT_FALSE(bTaken) << where << ": the host would prepare what the library takes (" << plan.rewrite.pszWhy
                                 << ")";
            CheckPrepared(&file, plan, path, where);
        }
        return verdict;
    }

    // The prepared file: the library takes it, and it shows what the file
    // shows; or the preparation fails with a reason and leaves nothing.
    void CheckPrepared(PNG_FILE *pFile, const PNG_PLAN &plan, const std::string &original, const std::string &where)
    {
        std::string prepared = Path("prepared.png");
        PNG_PREPARED result;
        // PREPARED means that a rewrite was planned, not that it works: bad image data may show up
        // only here. Such a failure is accepted if it gives a reason, leaves no file and libpng
        // cannot read the original either.
        if (!PreparePngPage(pFile, plan, prepared.c_str(), &result)) {
            EXPECT_NE(result.reason, "") << where;
            EXPECT_FALSE(PathExists(prepared)) << where;
            SHOWN shown;
            EXPECT_FALSE(Show(original, &shown)) << where << ": libpng reads what could not be prepared ("
                                                 << result.reason << ")";
            return;
        }
        // The same record was offered with the original in Judge and refused, so what changes the
        // library's answer is the file alone.
        EXPECT_TRUE(LibraryTakes(prepared, plan.page.info)) << where << ": the library refuses the prepared file";
        SHOWN before, after;
        ASSERT_TRUE(Show(prepared, &after)) << where;
        if (Show(original, &before)) {
            EXPECT_EQ(after.dwWidth, before.dwWidth) << where;
            EXPECT_EQ(after.dwHeight, before.dwHeight) << where;
            EXPECT_TRUE(after.abRgba == before.abRgba) << where << ": the prepared page shows another picture";
        }
        // The next call uses the same name, and a file left here would fail its check that a
        // failed preparation leaves nothing.
        std::remove(prepared.c_str());
    }
};

// A file's chunks, the IHDR's given, then the rest, then IDAT, then more.
std::string Png(const PNG_SAMPLES &samples, uint8_t bColorType, const std::string &before, const std::string &after = "",
                size_t cbIdatChunk = 65536)
{
    std::string png = MakePng(samples, bColorType, before, cbIdatChunk);
    // MakePng's file ends in an IEND chunk of 12 bytes: length, type and CRC of 4 each, without
    // data. It is cut off so that after can follow the last IDAT, and a new IEND closes the file.
    return png.substr(0, png.size() - 12) + after + PngChunk("IEND", "");
}

// tRNS for a palette: alpha 0 at the given entries, 255 elsewhere, cEntries long.
std::string Alphas(uint32_t cEntries, std::vector<uint32_t> transparent, uint8_t bOther = 0)
{
    // Starts with every entry opaque. Alphas(3, {1, 2}) gives FF 00 00, and Alphas(2, {1}, 128)
    // gives FF 80, a partly transparent entry. Each index in transparent must be below cEntries.
    std::string alpha(cEntries, '\xFF');
    for (uint32_t i : transparent)
        alpha[i] = static_cast<char>(bOther);
    return alpha;
}

// Each row is checked twice: Judge holds the host's verdict against the library's answer, and the
// loop at the end holds it against the table.
TEST_F(PngPageTest, EachFormAsTheLibraryJudgesIt)
{
    // At 13 pixels a row of 1, 2 or 4 bits ends inside a byte: 13 bits leave 3 unused, 26 leave 6
    // and 52 leave 4. The fifth argument, where given, is the size of a palette below, such as 200
    // for plte200.
    const PNG_SAMPLES grey1 = MakeSamples(13, 7, 1, 1), grey4 = MakeSamples(13, 7, 4, 1),
                      grey8 = MakeSamples(13, 7, 8, 1), grey16 = MakeSamples(13, 7, 16, 1),
                      rgb = MakeSamples(13, 7, 8, 3), rgb16 = MakeSamples(13, 7, 16, 3),
                      greyAlpha = MakeSamples(13, 7, 8, 2), rgba = MakeSamples(13, 7, 8, 4),
                      pal1 = MakeSamples(13, 7, 1, 1), pal2 = MakeSamples(13, 7, 2, 1, 4),
                      pal4 = MakeSamples(13, 7, 4, 1, 16), pal8 = MakeSamples(13, 7, 8, 1, 200);
    const std::string plte2 = PngChunk("PLTE", PaletteData(2)), plte4 = PngChunk("PLTE", PaletteData(4)),
                      plte16 = PngChunk("PLTE", PaletteData(16)), plte200 = PngChunk("PLTE", PaletteData(200));
    // 11811 pixels a metre are 300 an inch (11811 x 0.0254 = 299.9994); the last byte, 1, makes
    // the metre the unit.
    const std::string phys = PngChunk("pHYs", BigEndian32(11811) + BigEndian32(11811) + "\1");
    const std::string text = PngChunk("tEXt", std::string("Comment\0made by hand", 20));
    std::string cutIdat = Png(rgb, 2, "");
    // The 40 bytes are the IEND chunk (12), the CRC of the last IDAT (4) and 24 bytes of its data,
    // so its length field promises more than the file holds.
    cutIdat.resize(cutIdat.size() - 40);
    std::string badIdatCrc = Png(grey8, 0, ""), badInterlacedCrc = MakeInterlacedPng(grey8, 0);
    for (std::string *pFile : {&badIdatCrc, &badInterlacedCrc})
        (*pFile)[pFile->size() - 13] ^= 1; // the last IDAT's CRC
    std::string splitIdat = MakePng(rgb, 2, "", 64);
    // The second search starts past the first type name and finds the next chunk's; going back 4
    // bytes over its length field lands on the boundary between the two chunks.
    size_t ibSecond = splitIdat.find("IDAT", splitIdat.find("IDAT") + 4) - 4;
    splitIdat.insert(ibSecond, text);
    std::string presetDictionary = Png(grey8, 0, "");
    // The type name is followed by the two header bytes of the zlib stream, and this sets the
    // second, its flags. With 0x78 first, 0x7820 is 30752, or 31 x 992, so the header check still
    // holds while the stream asks for a dictionary.
    presetDictionary[presetDictionary.find("IDAT") + 5] = 0x20; // FDICT, still a multiple of 31
    std::string badPlteCrc = Png(pal2, 3, plte4);
    // 8 bytes of signature, 25 of IHDR, 8 of the PLTE's length and type and 12 of its data (4
    // entries of 3) lead to offset 53, the first byte of its CRC.
    badPlteCrc[8 + 25 + 8 + 12] ^= 1;
    std::string badIendCrc = Png(grey8, 0, "");
    badIendCrc.back() ^= 1;
    std::string twoHeaders = Png(grey8, 0, PngChunk("IHDR", PngHeaderData(13, 7, 8, 0)));
    // eXIf: a big-endian TIFF structure with Orientation 6.
    std::string exif = PngChunk("eXIf", std::string("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 26));

    struct Case {
        const char *pszWhat;
        std::string png;
        VERDICT verdict;
        const char *pszReason; // of a refusal, in part
    };
    // Grouped by verdict. Similar rows show where the line runs: at 8 bits, transparent entries 1
    // and 2 go as they are, but 1 and 3 are prepared; at 2 bits, entry 0 goes as it is, but entry
    // 1 is prepared.
    const Case cases[] = {
        {"grey 1 bit", Png(grey1, 0, ""), AS_IS, ""},
        {"grey 4 bits, pHYs", Png(grey4, 0, phys), AS_IS, ""},
        {"grey 8 bits, ancillary chunks before and after", Png(grey8, 0, text + exif, text), AS_IS, ""},
        {"RGB in IDAT chunks of one byte", Png(rgb, 2, "", "", 1), AS_IS, ""},
        {"RGB with a suggested palette", Png(rgb, 2, plte16), AS_IS, ""},
        {"palette 1 bit", Png(pal1, 3, plte2), AS_IS, ""},
        {"palette 2 bits", Png(pal2, 3, plte4), AS_IS, ""},
        {"palette 8 bits", Png(pal8, 3, plte200), AS_IS, ""},
        {"bytes after IEND", Png(grey8, 0, "") + "trailing bytes", AS_IS, ""},
        {"grey key", Png(grey4, 0, PngChunk("tRNS", std::string("\0\x03", 2))), AS_IS, ""},
        {"grey key beyond the depth", Png(grey4, 0, PngChunk("tRNS", std::string("\0\x13", 2))), AS_IS, ""},
        {"RGB key", Png(rgb, 2, PngChunk("tRNS", std::string("\0\x07\0\x0e\0\x15", 6))), AS_IS, ""},
        {"palette 8 bits, entries 1 and 2 transparent", Png(pal8, 3, plte200 + PngChunk("tRNS", Alphas(3, {1, 2}))),
         AS_IS, ""},
        {"palette 2 bits, entry 0 transparent", Png(pal2, 3, plte4 + PngChunk("tRNS", Alphas(1, {0}))), AS_IS, ""},
        {"tRNS and pHYs after the image data", Png(grey8, 0, "", PngChunk("tRNS", "x") + phys + phys), AS_IS, ""},
        {"a wrong CRC in the image data, which the library does not check", badIdatCrc, AS_IS, ""},
        {"an EXIF Orientation", Png(rgb, 2, exif), AS_IS, ""},

        {"interlaced grey 1 bit", MakeInterlacedPng(grey1, 0), PREPARED, ""},
        {"interlaced RGB, a key", MakeInterlacedPng(rgb, 2, PngChunk("tRNS", std::string("\0\x07\0\x0e\0\x15", 6))),
         PREPARED, ""},
        {"interlaced palette 4 bits", MakeInterlacedPng(pal4, 3, plte16 + phys), PREPARED, ""},
        {"palette 2 bits, entry 1 transparent", Png(pal2, 3, plte4 + PngChunk("tRNS", Alphas(2, {1}))), PREPARED, ""},
        {"palette 2 bits, entries 0 and 1 transparent", Png(pal2, 3, plte4 + PngChunk("tRNS", Alphas(2, {0, 1}))),
         PREPARED, ""},
        {"palette 4 bits, entries 0 and 2 transparent", Png(pal4, 3, plte16 + PngChunk("tRNS", Alphas(3, {0, 2}))),
         PREPARED, ""},
        {"palette 8 bits, entries 1 and 3 transparent", Png(pal8, 3, plte200 + PngChunk("tRNS", Alphas(4, {1, 3}))),
         PREPARED, ""},
        {"palette 4 bits, entries 3, 5 and 6 transparent",
         Png(pal4, 3, plte16 + PngChunk("tRNS", Alphas(16, {3, 5, 6}))), PREPARED, ""},
        {"tRNS longer than the palette", Png(pal2, 3, plte4 + PngChunk("tRNS", Alphas(5, {0}))), PREPARED, ""},
        {"tRNS before PLTE", Png(pal2, 3, PngChunk("tRNS", Alphas(1, {0})) + plte4), PREPARED, ""},
        {"grey tRNS of 4 bytes", Png(grey8, 0, PngChunk("tRNS", std::string(4, '\0'))), PREPARED, ""},
        {"two tRNS", Png(grey8, 0, PngChunk("tRNS", std::string("\0\x05", 2)) + PngChunk("tRNS", std::string(2, '\0'))),
         PREPARED, ""},
        {"two pHYs", Png(grey8, 0, phys + phys), PREPARED, ""},
        {"a pHYs of 10 bytes", Png(grey8, 0, PngChunk("pHYs", std::string(10, '\1'))), PREPARED, ""},
        {"a palette longer than its depth reaches", Png(pal2, 3, plte16), PREPARED, ""},
        {"a PLTE after the image data", Png(rgb, 2, "", plte4), PREPARED, ""},
        {"a chunk between IDAT chunks", splitIdat, PREPARED, ""},
        {"an IEND with data", Png(grey8, 0, "").substr(0, Png(grey8, 0, "").size() - 12) + PngChunk("IEND", "x"),
         PREPARED, ""},
        {"a zlib stream with a preset dictionary", presetDictionary, PREPARED, ""},
        {"a wrong CRC in interlaced image data", badInterlacedCrc, PREPARED, ""},

        {"grey 16 bits", Png(grey16, 0, ""), REFUSED, "16-bit samples, which PDF 1.3 cannot hold"},
        {"RGB 16 bits", Png(rgb16, 2, ""), REFUSED, "16-bit samples, which PDF 1.3 cannot hold"},
        {"grey and alpha", Png(greyAlpha, 4, ""), REFUSED, "an alpha channel, which PDF 1.3 cannot hold"},
        {"RGBA", Png(rgba, 6, ""), REFUSED, "an alpha channel, which PDF 1.3 cannot hold"},
        {"palette partly transparent", Png(pal2, 3, plte4 + PngChunk("tRNS", Alphas(2, {1}, 128))), REFUSED,
         "partial transparency"},
        {"image data cut short", cutIdat, REFUSED, "damaged: its IDAT chunk runs past the end of the file"},
        {"no IEND", Png(grey8, 0, "").substr(0, Png(grey8, 0, "").size() - 12), REFUSED,
         "damaged: it ends before its IEND chunk"},
        {"a wrong CRC in PLTE", badPlteCrc, REFUSED, "damaged: the CRC of its PLTE chunk is wrong"},
        {"a wrong CRC in IEND", badIendCrc, REFUSED, "damaged: the CRC of its IEND chunk is wrong"},
        {"two IHDR", twoHeaders, REFUSED, "damaged: it has two IHDR chunks"},
        {"an unknown critical chunk before the data", Png(grey8, 0, PngChunk("ZZZZ", "")), REFUSED,
         "holds a chunk 'ZZZZ' that is not understood"},
        {"an unknown critical chunk after the data", Png(grey8, 0, "", PngChunk("ZZZZ", "")), REFUSED,
         "holds a chunk 'ZZZZ' that is not understood"},
    };
    for (const Case &c : cases) {
        std::string reason;
        VERDICT verdict = Judge(c.png, c.pszWhat, &reason);
        EXPECT_EQ(VERDICT_NAMES[verdict], std::string(VERDICT_NAMES[c.verdict])) << c.pszWhat << ": " << reason;
        if (c.verdict == REFUSED) {
            EXPECT_NE(reason.find(c.pszReason), std::string::npos) << c.pszWhat << ": " << reason;
        }
    }
}

// Files made from a few well-formed ones by moving, repeating and dropping
// chunks, damaging their heads and data (with the CRC made right again or
// not) and cutting them short: every verdict as the library's, and a file
// the library takes refused by the host only as damaged.
TEST_F(PngPageTest, ShuffledAndDamagedChunksAsTheLibraryJudgesThem)
{
    const std::string text = PngChunk("tEXt", std::string("Comment\0made by hand", 20));
    const std::string phys = PngChunk("pHYs", BigEndian32(7874) + BigEndian32(3937) + "\1");
    const std::string exif =
        PngChunk("eXIf", std::string("MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x03\0\0\0\0\0\0", 26));
    // Small IDAT chunks, 20 to 60 bytes, let the image data fall into several, so that mutations
    // can come between them.
    const std::string bases[] = {
        Png(MakeSamples(11, 5, 2, 1, 4), 3,
            PngChunk("PLTE", PaletteData(4)) + PngChunk("tRNS", Alphas(1, {0})) + phys + text + exif, text, 40),
        MakeInterlacedPng(MakeSamples(9, 6, 8, 3), 2,
                          PngChunk("gAMA", BigEndian32(45455)) + PngChunk("tRNS", std::string("\0\x07\0\x0e\0\x15", 6)) +
                              phys,
                          60),
        Png(MakeSamples(10, 4, 4, 1), 0, PngChunk("tRNS", std::string("\0\x02", 2)), phys, 20),
        Png(MakeSamples(12, 6, 8, 1, 200), 3, PngChunk("PLTE", PaletteData(200)) + PngChunk("tRNS", Alphas(3, {1, 2})),
            "", 30),
    };
    // The fixed seed repeats the same variants on every run with the same standard library;
    // another library's uniform_int_distribution may draw others.
    std::mt19937 random(20261226);
    // Gives 0 to c - 1. c must not be 0, since c - 1 would wrap round to the largest size_t.
    auto pick = [&random](size_t c) { return std::uniform_int_distribution<size_t>(0, c - 1)(random); };
    int cVariants = 0;
    for (const std::string &base : bases) {
        for (int n = 0; n < 300; n++) {
            std::vector<PNG_CHUNK> chunks = ReadPngChunks(base);
            std::string raw; // damage done after the chunks are put together
            size_t cMutations = 1 + pick(3);
            std::string how;
            for (size_t m = 0; m < cMutations; m++) {
                size_t i = pick(chunks.size()), j = pick(chunks.size());
                switch (pick(6)) {
                case 0:
                    how += " drop " + chunks[i].type;
                    chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                case 1:
                    how += " repeat " + chunks[i].type;
                    chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(i), chunks[i]);
                    break;
                case 2: {
                    how += " move " + chunks[i].type;
                    PNG_CHUNK chunk = chunks[i];
                    chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(i));
                    // j was drawn for the longer list: of five chunks it is 0 to 4, and with four
                    // left after the erase, 4 means the end.
                    chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(std::min(j, chunks.size())), chunk);
                    break;
                }
                case 3:
                    // The CRC is computed anew when the file is put together, so a changed byte
                    // reaches the reader under a matching CRC. IDAT and chunks without data take
                    // the other branch and are emptied; an IHDR is not.
                    if (!chunks[i].data.empty() && chunks[i].type != "IDAT") {
                        how += " change " + chunks[i].type;
                        chunks[i].data[pick(chunks[i].data.size())] = static_cast<char>(pick(256));
                    } else if (chunks[i].type != "IHDR") {
                        how += " empty " + chunks[i].type;
                        chunks[i].data.clear();
                    }
                    break;
                case 4:
                    how += " insert tEXt";
                    chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(i), PNG_CHUNK{"tEXt", "x"});
                    break;
                default:
                    // Only the last choice counts, and it is carried out once: the first and third
                    // mutations ask for a cut, the second for a changed byte.
                    raw = m % 2 == 0 ? "cut" : "byte";
                    break;
                }
                // pick needs at least one chunk, so a list that ran empty gets an IEND back before
                // the next round.
                if (chunks.empty())
                    chunks.push_back(PNG_CHUNK{"IEND", ""});
            }
            std::string png = PngSignature();
            for (const PNG_CHUNK &chunk : chunks)
                png += PngChunk(chunk.type, chunk.data);
            if (raw == "cut") {
                // 8 plus 0 to size - 9: the signature is kept, and at least the last byte goes.
                size_t cb = 8 + pick(png.size() - 8);
                how += " cut at " + std::to_string(cb);
                png.resize(cb);
            } else if (raw == "byte") {
                // This comes after the CRCs were computed, so it can hit a length, a type, data or
                // a CRC, and nothing is made right again.
                size_t ib = 8 + pick(png.size() - 8);
                how += " byte " + std::to_string(ib);
                png[ib] = static_cast<char>(pick(256));
            }
            std::string where = "variant " + std::to_string(cVariants++) + ":" + how, reason;
            if (Judge(png, where, &reason) == REFUSED) {
                IMGFILE_INFO fromFile = {IMGFILE_TYPE_PNG, 0, 0, 0, 0};
                if (LibraryTakes(Path("image.png"), fromFile)) {
                    // rfind from position 0 tests for the beginning of the reason: a refusal for
                    // any other cause, such as 16-bit samples, must not meet a file the library
                    // takes.
                    EXPECT_EQ(reason.rfind("the PNG file is damaged", 0), 0u) << where << ": " << reason;
                }
            }
        }
    }
}

} // namespace
