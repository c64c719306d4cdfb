// DocumentBytesTest.cpp - documents of JPEG and fax TIFF pages (kinds 1
// and 2) keep their bytes: each document below is made from the samples,
// the test corpus and files built here, and its SHA-256 compared with the
// one the library has always given.
//
// The documents take in what the reading and copy paths treat differently:
// files read whole and in blocks, strips before and after the directory,
// bit reversal, a JPEG whose frame header lies far from its start, pages
// refused before anything is written, and a page whose strip runs past the
// end of its file, whose whole 4,096-byte chunks stay in the file (the
// pages after it are placed behind them).  A hash that changes means every
// stored document of that sort would come out different now.
#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TiffBuilder.h"

namespace {

struct PAGE {
    std::string name; // in the test's folder
    IMGFILE_INFO info;
};

struct DOCUMENT {
    const char *pszName;
    const char *pszFile;
    std::vector<PAGE> pages;
    std::vector<int> expected; // of each page call
    const char *pszSha256;
};

constexpr uint32_t JPEG = IMGFILE_TYPE_JPEG;
constexpr uint32_t TIFF = IMGFILE_TYPE_TIFF;
constexpr uint32_t AS_STORED = IMGFILE_ORIENTATION(1);

// Bytes that repeat nothing within a copy block, the same in every run.
std::string Pattern(size_t cb, uint32_t dwSeed)
{
    std::string bytes(cb, '\0');
    for (char &c : bytes) {
        dwSeed = dwSeed * 1103515245u + 12345u;
        c = static_cast<char>(dwSeed >> 23);
    }
    return bytes;
}

// A fax whose directory comes first and its strip after it, holding
// cbPresent bytes of a strip that the directory says is cbStrip long.
std::string DirectoryFirstFax(const std::string &strip, uint32_t cbStrip, int nFillOrder)
{
    TiffFile file;
    file.bSetIfdOffset = true;
    file.dwIfdOffset = 8;
    file.entries = RequiredEntries(cbStrip, nFillOrder);
    uint32_t cEntries = static_cast<uint32_t>(file.entries.size());
    SetEntry(&file.entries, {TIFF_TAG_STRIP_OFFSETS, TIFF_TYPE_LONG, 1, 8 + 2 + cEntries * 12 + 4});
    file.trailing = strip;
    return file.Build();
}

// gray.jpg with five APP1 segments of 65,533 bytes after its SOI: the
// frame header lies beyond the first 320 KiB.
std::string JpegWithFarFrameHeader(const std::string &gray)
{
    std::string bytes = gray.substr(0, 2);
    for (uint32_t i = 0; i < 5; i++)
        bytes += std::string("\xFF\xE1\xFF\xFF", 4) + Pattern(65533, 40 + i);
    return bytes + gray.substr(2);
}

// cmyk_adobe.jpg with a comment of 1,000 bytes after its SOI: the Adobe
// segment and the frame header lie beyond a 512-byte read.
std::string JpegWithComment(const std::string &cmyk)
{
    return cmyk.substr(0, 2) + std::string("\xFF\xFE\x03\xEA", 4) + Pattern(1000, 7) + cmyk.substr(2);
}

// The corpus of tests/data/producers as it stands (only efix's file is
// taken as it is), named here so that files added there later change
// nothing.
const char *const PRODUCERS[] = {
    "efix.tif", "gs-faxg3.tif", "gs-tiff24nc.tif", "gs-tiffcrle.tif", "gs-tiffg3.tif", "gs-tiffg32d.tif",
    "gs-tiffg4.tif", "gs-tiffgray.tif", "im-fax.tif", "im-group4.tif", "im-jpeg.tif", "im-tiled.tif",
    "mgetty-fax2tiff.tif", "mgetty-g3cat.tif", "netpbm-pbmtog3.tif", "pamtotiff-g3-lsb-fill.tif",
    "pamtotiff-g3-strips-cm.tif", "pamtotiff-g4-minisblack.tif", "pamtotiff-packbits.tif", "pillow-group3.tif",
    "pillow-group4.tif", "pillow-packbits.tif", "pillow-raw.tif", "pillow-tiff_ccitt.tif",
    "tiffcp-g3-2d-fill-strips.tif", "tiffcp-g3-2d-k2.tif", "tiffcp-g4-lsb.tif", "tiffcp-mixed.tif",
};

class DocumentBytesTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        for (const char *pszName : {"colour.jpg", "gray.jpg", "fax.tif", "fax_fill_lsb.tif"})
            WriteBytes(Path(std::string("sample-") + pszName),
                       ReadBytes(std::string(ORVIMGPDF_TEST_DATA) + "/../../samples/" + pszName));
        for (const char *pszName : {"rgb.jpg", "gray.jpg", "cmyk_adobe.jpg", "fax_g3.tif", "fax_g3_lsb.tif",
                                    "fax_g3_fill.tif", "fax_g3_fill_lsb.tif", "fax_g4.tif"})
            WriteBytes(Path(pszName), ReadBytes(std::string(ORVIMGPDF_TEST_DATA) + "/" + pszName));
        for (const char *pszName : PRODUCERS)
            WriteBytes(Path(pszName), ReadBytes(std::string(ORVIMGPDF_TEST_DATA) + "/producers/" + pszName));

        const std::string rgb = ReadBytes(DataPath("rgb.jpg"));
        WriteBytes(Path("big.jpg"), rgb + Pattern(700001, 1));
        WriteBytes(Path("empty.jpg"), "");
        WriteBytes(Path("far-frame.jpg"), JpegWithFarFrameHeader(ReadBytes(DataPath("gray.jpg"))));
        WriteBytes(Path("comment.jpg"), JpegWithComment(ReadBytes(DataPath("cmyk_adobe.jpg"))));

        const std::string strip = Pattern(300001, 2);
        WriteBytes(Path("big-lsb.tif"), DirectoryFirstFax(strip, 300001, 2));
        WriteBytes(Path("big-strip-first.tif"), GoodFax(strip.substr(0, 299000), 1).Build());
        WriteBytes(Path("mid-lsb.tif"), GoodFax(strip.substr(0, 100000), 2).Build());
        WriteBytes(Path("cut.tif"), DirectoryFirstFax(strip.substr(0, 10000), 20000, 0));
        WriteBytes(Path("cut-lsb.tif"), DirectoryFirstFax(strip.substr(0, 300000), 300100, 2));
    }

    std::string Sha256(const std::string &path)
    {
        std::string out;
        EXPECT_EQ(RunCommand("sha256sum '" + path + "'", &out), 0);
        return out.substr(0, 64);
    }
};

TEST_F(DocumentBytesTest, KindsOneAndTwoKeepTheirBytes)
{
    const IMGFILE_INFO fax = ImageInfo(TIFF, 1728, 1143, 204, 98);
    std::vector<PAGE> producerPages;
    std::vector<int> producerResults;
    for (const char *pszName : PRODUCERS) {
        producerPages.push_back({pszName, fax});
        producerResults.push_back(std::string(pszName) == "efix.tif" ? 1 : 0);
    }

    std::vector<DOCUMENT> documents = {
        {"the samples, as stored and with orientation 1", "samples.pdf",
         {{"sample-colour.jpg", ImageInfo(JPEG, 850, 1100, 100, 100)},
          {"sample-gray.jpg", ImageInfo(JPEG, 600, 450, 150, 150)},
          {"sample-fax.tif", ImageInfo(TIFF, 1728, 2200, 204, 196)},
          {"sample-fax_fill_lsb.tif", ImageInfo(TIFF, 1728, 1100, 204, 98)},
          {"sample-colour.jpg", ImageInfo(JPEG | AS_STORED, 850, 1100, 100, 100)},
          {"sample-fax.tif", ImageInfo(TIFF | AS_STORED, 1728, 2200, 204, 196)}},
         {1, 1, 1, 1, 1, 1},
         "3b09183c1fe9c8f91652622ce0880338fc8d3dd889c3f889446213ea3bd0dab7"},
        {"the test corpus", "corpus.pdf",
         {{"rgb.jpg", ImageInfo(JPEG, 64, 48, 72, 72)},
          {"gray.jpg", ImageInfo(JPEG, 64, 48, 300, 200)},
          {"cmyk_adobe.jpg", ImageInfo(JPEG, 16, 16, 72, 72)},
          {"fax_g3.tif", fax},
          {"fax_g3_lsb.tif", fax},
          {"fax_g4.tif", fax},
          {"fax_g3_fill.tif", fax},
          {"fax_g3_fill_lsb.tif", ImageInfo(TIFF | AS_STORED, 1728, 120, 204, 196)}},
         {1, 1, 1, 1, 1, 0, 1, 1},
         "16a68388b0aaaf147dcba70a26600b6fa453cdadb6f75c6edab74ceafe4d5ec4"},
        {"the producers' files", "producers.pdf", producerPages, producerResults,
         "659e534948ee8307e980021986ecdef96a6f833ffd0557f23e4860849b6ef061"},
        {"large files, far frame headers, cut strips", "large.pdf",
         {{"big.jpg", ImageInfo(JPEG, 64, 48, 72, 72)},
          {"empty.jpg", ImageInfo(JPEG, 64, 48, 72, 72)},
          {"far-frame.jpg", ImageInfo(JPEG, 64, 48, 72, 72)},
          {"comment.jpg", ImageInfo(JPEG | AS_STORED, 16, 16, 72, 72)},
          {"big-lsb.tif", fax},
          {"cut.tif", fax},
          {"big-strip-first.tif", fax},
          {"cut-lsb.tif", fax},
          {"mid-lsb.tif", fax},
          {"rgb.jpg", ImageInfo(JPEG, 64, 48, 72, 72)}},
         {1, 1, 1, 1, 1, 0, 1, 0, 1, 1},
         "ef98757dadead51a0ea331a50ddeb7092f0d59b69e366ba8f44065ad5fe53338"},
    };

    for (const DOCUMENT &doc : documents) {
        SCOPED_TRACE(doc.pszName);
        std::string pdf = Path(doc.pszFile);
        ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
        std::vector<int> results;
        for (const PAGE &page : doc.pages)
            results.push_back(OrvImgPdfFileWrite(Path(page.name).c_str(), &page.info));
        ASSERT_EQ(OrvImgPdfClose(), 1);
        EXPECT_EQ(results, doc.expected);
        EXPECT_TRUE(QpdfCheckStructure(pdf));
        EXPECT_EQ(Sha256(pdf), doc.pszSha256);
    }
}

} // namespace
