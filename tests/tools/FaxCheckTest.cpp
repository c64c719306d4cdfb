// FaxCheckTest.cpp - the host's reading of the fax rules: for each file the
// library's verdict and the host's must agree, and a refusal must name what
// the rules object to.
#include <cstdint>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TiffBuilder.h"
#include "tools/FaxCheck.h"

namespace {

// Fixture that runs one TIFF through two independent readings, the library's conversion and the
// host's DescribeFaxRefusal, and ties both to a single expected text. Each test only builds bytes
// and calls Check, so a case that makes the two verdicts differ fails even when the wording is
// right.
class FaxCheckTest : public TempDirTest {
protected:
    // Puts the file through the library (1: accepted) and through the host's
    // reading; both verdicts are checked against the expected message ("" for
    // an accepted file).
    void Check(const std::string &why, const std::string &bytes, const std::string &expected)
    {
        // The same TIFF name is overwritten by each case, while the PDF name changes with the
        // counter. The library reads the bytes from disk and the host gets them from memory, so
        // both judge identical content.
        std::string tiff = Path("case.tif");
        WriteBytes(tiff, bytes);
        std::string pdf = Path("case" + std::to_string(m_cCases++) + ".pdf");
        const IMGFILE_INFO info = ImageInfo(IMGFILE_TYPE_TIFF, 1728, 120, 204, 98);
        // A failed ASSERT returns from Check only, not from the calling loop, so the remaining
        // cases still run. The counter has already moved on by then.
        ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
        // The result is kept in a variable so that the PDF is closed before any verdict is
        // compared.
        int bLibrary = OrvImgPdfFileWrite(tiff.c_str(), &info);
        OrvImgPdfClose();

        std::vector<uint8_t> data(bytes.begin(), bytes.end());
        std::string refusal = DescribeFaxRefusal(data.data(), data.size());
        // An empty refusal means the host accepts. With "compression is LZW" returned, for
        // example, the library must have answered 0.
        EXPECT_EQ(bLibrary, refusal.empty() ? 1 : 0) << why << ": the host says '" << refusal << "'";
        // Acceptance needs its own branch: find("") succeeds at position 0 in any string, so the
        // substring check below would pass for every refusal.
        if (expected.empty()) {
            EXPECT_EQ(refusal, "") << why;
        } else {
            // Only a part of the message has to match, which lets the tables give just the telling
            // words.
            EXPECT_NE(refusal.find(expected), std::string::npos) << why << ": '" << refusal << "'";
        }
    }

    // Googletest builds a new fixture object for each TEST_F, so numbering restarts at 0 in each
    // test.
    int m_cCases = 0;
};

// A good file with one entry changed, and a tag outside the rules (Software)
// as its last entry: a rejected last entry would not refuse the file.
TiffFile With(TIFF_ENTRY entry)
{
    TiffFile file = GoodFax(std::string(64, '\x55'));
    SetEntry(&file.entries, entry);
    file.entries.push_back({305, 2, 4, 0});
    return file;
}

// Unlike With, this appends no Software entry; the file simply has one entry fewer.
TiffFile Without(uint16_t wTag)
{
    TiffFile file = GoodFax(std::string(64, '\x55'));
    RemoveEntry(&file.entries, wTag);
    return file;
}

TEST_F(FaxCheckTest, MadeUpFiles)
{
    // The value field packs two little-endian SHORTs: 0x00010000 has 0 in the low half and 1 in
    // the high half, hence page 0 of 1. This file and the next skip With, because its trailing
    // Software entry would take the last place.
    TiffFile pageNumberLast = GoodFax(std::string(64, '\x55'));
    SetEntry(&pageNumberLast.entries, {297, TIFF_TYPE_SHORT, 2, 0x00010000});
    TiffFile centimetreLast = GoodFax(std::string(64, '\x55'));
    SetEntry(&centimetreLast.entries, {296, TIFF_TYPE_SHORT, 1, 3});
    TiffFile twoImages = GoodFax(std::string(64, '\x55'));
    // A next-directory offset of zero ends the chain in TIFF; a non-zero one announces another
    // image.
    twoImages.dwNextIfd = 8;
    TiffFile cutAfterEntries = GoodFax(std::string(64, '\x55'));
    cutAfterEntries.bWriteNextIfd = false;
    TiffFile stripPastEnd = With({279, TIFF_TYPE_LONG, 1, 100000});
    TiffFile emptyDirectory;
    // 0x7FFFFFFF is 2^31 - 1. The expected text differs from that for a directory merely past the
    // end of the file, so the two refusals must stay distinct.
    TiffFile farDirectory = GoodFax("");
    farDirectory.bSetIfdOffset = true;
    farDirectory.dwIfdOffset = 0x7FFFFFFF;

    struct Case {
        const char *pszWhy;
        TiffFile file;
        const char *pszExpected;
    };
    // Some values are chosen by their bits. 0x00010003 as a SHORT reads 3, the accepted
    // compression, but leaves a 1 in the unused upper half. T4Options 4 alone is accepted, while 5
    // is 4 + 1 and must be refused for the 2-D bit.
    const std::vector<Case> cases = {
        {"the nine required tags", GoodFax(std::string(64, '\x55')), ""},
        {"FillOrder 2, T4Options 4, NewSubfileType 2", [] {
             // The lambda is called on the spot, so a case needing several changes still fits in
             // one table row.
             TiffFile file = GoodFax(std::string(64, '\x55'), 2);
             SetEntry(&file.entries, {292, TIFF_TYPE_LONG, 1, 4});
             SetEntry(&file.entries, {254, TIFF_TYPE_LONG, 1, 2});
             return file;
         }(), ""},
        {"a tag outside the rules", With({305, 2, 7, 0x12345678}), ""},
        {"PageNumber 0 of 1 as the last entry", pageNumberLast, ""},
        {"ResolutionUnit 3 as the last entry", centimetreLast, ""},
        {"PageNumber 0 of 1 before another entry", With({297, TIFF_TYPE_SHORT, 2, 0x00010000}),
         "PageNumber is 0 of 1; only 0 of 0"},
        {"Group 4", With({259, TIFF_TYPE_SHORT, 1, 4}), "compression is Group 4; only CCITT Group 3 1-D with one strip"},
        {"modified Huffman", With({259, TIFF_TYPE_SHORT, 1, 2}), "compression is CCITT modified Huffman (RLE)"},
        {"LZW", With({259, TIFF_TYPE_SHORT, 1, 5}), "compression is LZW"},
        {"Compression 3 with stray bytes", With({259, TIFF_TYPE_SHORT, 1, 0x00010003}), "Compression has stray bytes"},
        {"two strips", With({273, TIFF_TYPE_LONG, 2, 200}), "2 strips; one strip is required"},
        {"two strip byte counts", With({279, TIFF_TYPE_LONG, 2, 200}), "2 strips; one strip is required"},
        {"black is zero", With({262, TIFF_TYPE_SHORT, 1, 1}), "PhotometricInterpretation is 1 (black is zero)"},
        {"8 bits per sample", With({258, TIFF_TYPE_SHORT, 1, 8}), "8 bits per sample"},
        {"RGB samples", With({277, TIFF_TYPE_SHORT, 1, 3}), "3 samples per pixel"},
        {"Orientation 2", With({274, TIFF_TYPE_SHORT, 1, 2}), "Orientation is 2; only 1"},
        {"separate planes", With({284, TIFF_TYPE_SHORT, 1, 2}), "PlanarConfiguration is 2"},
        {"FillOrder 3", With({266, TIFF_TYPE_SHORT, 1, 3}), "FillOrder is 3; only 1 or 2"},
        {"2-D coding", With({292, TIFF_TYPE_LONG, 1, 1}), "Group 3 2-D coded (T4Options 1)"},
        {"uncompressed mode", With({292, TIFF_TYPE_LONG, 1, 2}), "uncompressed mode (T4Options 2)"},
        {"T4Options 5", With({292, TIFF_TYPE_LONG, 1, 5}), "2-D coded (T4Options 5)"},
        {"centimetre", With({296, TIFF_TYPE_SHORT, 1, 3}), "resolution unit is the centimetre; only inch"},
        {"reduced resolution", With({254, TIFF_TYPE_LONG, 1, 1}), "not a full-resolution page (NewSubfileType 1)"},
        {"XResolution as SHORT", With({282, TIFF_TYPE_SHORT, 1, 204}), "XResolution is of type SHORT; only RATIONAL"},
        {"ImageWidth as RATIONAL", With({256, TIFF_TYPE_RATIONAL, 1, 0}),
         "ImageWidth is of type RATIONAL; only SHORT or LONG"},
        {"no RowsPerStrip", Without(278), "required tag missing: RowsPerStrip"},
        {"no resolutions", [] {
             // Both resolution tags go, which checks that the message lists each missing tag and
             // uses the plural.
             TiffFile file = Without(282);
             RemoveEntry(&file.entries, 283);
             return file;
         }(), "required tags missing: XResolution, YResolution"},
        {"a second image", twoImages, "more than one image"},
        {"no next-directory offset", cutAfterEntries, "ends inside its image directory"},
        {"strip past the end", stripPastEnd, "strip runs past the end of the file"},
        {"empty directory", emptyDirectory, "image directory is empty"},
        {"directory at 2^31 - 1", farDirectory, "directory lies beyond 2 GiB"},
    };
    for (const Case &c : cases)
        Check(c.pszWhy, c.file.Build(), c.pszExpected);

    // Directories past the end of the file, and files cut inside the header.
    TiffFile good = GoodFax(std::string(64, '\x55'));
    std::string bytes = good.Build();
    // The first 8 bytes are the header alone, so its directory offset points at bytes that no
    // longer exist.
    Check("directory past the end", bytes.substr(0, 8), "directory lies past the end of the file");
    // An entry takes 12 bytes and the next-directory offset 4, so the cut of 30 must land within
    // the directory. The case depends on Build placing the directory near the end of the file.
    Check("cut inside the entries", bytes.substr(0, bytes.size() - 30), "ends inside its image directory");
    // The explicit length 4 keeps the zero byte; without it the string would stop after "MM" and
    // shift everything behind it. The remaining bytes stay little-endian, so only the header's
    // mark changes.
    Check("big-endian", std::string("MM\0*", 4) + bytes.substr(4), "big-endian TIFF is not accepted");
}

TEST_F(FaxCheckTest, FilesOfOtherTools)
{
    struct Case {
        std::string path;
        const char *pszExpected;
    };
    const std::string data = ORVIMGPDF_TOOLS_DATA, samples = ORVIMGPDF_SAMPLES;
    // Case is spelled out in each element because a range-for over a bare braced list cannot
    // deduce the type from nested braces. The path doubles as the reason shown on failure.
    for (const Case &c : {Case{samples + "/fax.tif", ""}, Case{samples + "/fax_fill_lsb.tif", ""},
                          Case{DataPath("fax_g3.tif"), ""}, Case{DataPath("fax_g3_fill.tif"), ""},
                          Case{data + "/g4.tif", "compression is Group 4"},
                          Case{data + "/two_strips.tif", "2 strips; one strip is required"},
                          Case{data + "/big_endian.tif", "big-endian TIFF is not accepted"},
                          Case{data + "/g3_2d.tif", "Group 3 2-D coded"},
                          Case{data + "/cm.tif", "resolution unit is the centimetre"}})
        Check(c.path, ReadBytes(c.path), c.pszExpected);
}

} // namespace
