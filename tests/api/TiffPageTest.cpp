// TiffPageTest.cpp - TIFF pages of CCITT fax data through the exported
// calls (IMGFILE_TYPE_TIFF_PAGE): every coding as libtiff writes it, pages
// by index, strips joined or not, the end-of-page code, the record's sizes
// and densities held against the file's, and refused pages that leave the
// document as it was.
#include <string>
#include <vector>

#include "FaxSamples.h"
#include "TestSupport.h"
#include "TiffBuilder.h"

namespace {

constexpr uint32_t PAGE = IMGFILE_TYPE_TIFF_PAGE;

// The image object of page n in a document: its dictionary from "<<" to
// "stream\r\n", and its /Length bytes of data.
struct IMAGE_OBJECT {
    std::string dictionary;
    std::string data;
};

bool FindImageObject(const std::string &pdf, int nPage, IMAGE_OBJECT *pObject)
{
    std::string start = "\n" + std::to_string(3 * nPage) + " 0 obj\r\n<<\r\n  /Type /XObject";
    size_t at = pdf.find(start);
    size_t atLength = pdf.find("/Length ", at);
    size_t atStream = pdf.find(">>\r\nstream\r\n", at);
    if (at == std::string::npos || atLength == std::string::npos || atStream == std::string::npos)
        return false;
    size_t cbData = std::stoul(pdf.substr(atLength + 8));
    size_t atData = atStream + 12, atDictionary = pdf.find("<<", at);
    pObject->dictionary = pdf.substr(atDictionary, atData - atDictionary);
    pObject->data = pdf.substr(atData, cbData);
    return pdf.compare(atData + cbData, 11, "\r\nendstream") == 0;
}

// The dictionary the library writes for a CCITT page.
std::string CcittDictionary(uint32_t dwWidth, uint32_t dwHeight, size_t cbLength, int nK, bool bBlackIs1)
{
    std::string w = std::to_string(dwWidth), h = std::to_string(dwHeight);
    return "<<\r\n  /Type /XObject\r\n  /Subtype /Image\r\n  /Filter /CCITTFaxDecode\r\n  /Width " + w +
           "\r\n  /Height " + h + "\r\n  /Length " + std::to_string(cbLength) +
           "\r\n  /BitsPerComponent 1\r\n  /ColorSpace /DeviceGray\r\n  /Decode [0 1]\r\n  /DecodeParms\r\n  <<\r\n"
           "    /K " + std::to_string(nK) + "\r\n    /Columns " + w + "\r\n    /Rows " + h + "\r\n" +
           (bBlackIs1 ? "    /BlackIs1 true\r\n" : "") + "  >>\r\n>>\r\nstream\r\n";
}

std::string MediaBox(const std::string &pdf, int nPage)
{
    size_t at = pdf.find("\n" + std::to_string(3 * nPage + 2) + " 0 obj\r\n");
    at = pdf.find("/MediaBox [", at);
    return at == std::string::npos ? "" : pdf.substr(at + 11, pdf.find(']', at) - at - 11);
}

// A hand-made page of CCITT data in the strips given, laid out in order
// from byte 8 (or in reverse order), 8 pixels wide, one row a strip.
TiffFile CcittFile(uint32_t dwCompression, const std::vector<std::string> &strips, uint32_t dwT4Options = 0,
                   bool bReverseLayout = false)
{
    TiffFile file;
    std::vector<uint32_t> offsets, counts;
    std::vector<std::string> layout = strips;
    if (bReverseLayout)
        layout.assign(strips.rbegin(), strips.rend());
    for (const std::string &strip : layout)
        file.strip += strip;
    uint32_t ib = 8;
    std::vector<uint32_t> starts;
    for (const std::string &strip : layout) {
        starts.push_back(ib);
        ib += static_cast<uint32_t>(strip.size());
    }
    for (size_t i = 0; i < strips.size(); i++) {
        size_t iLaid = bReverseLayout ? strips.size() - 1 - i : i;
        offsets.push_back(starts[iLaid]);
        counts.push_back(static_cast<uint32_t>(strips[i].size()));
    }
    uint32_t cStrips = static_cast<uint32_t>(strips.size());
    file.entries = {
        {TIFF_TAG_IMAGE_WIDTH, TIFF_TYPE_SHORT, 1, 8},
        {TIFF_TAG_IMAGE_LENGTH, TIFF_TYPE_SHORT, 1, cStrips},
        {TIFF_TAG_BITS_PER_SAMPLE, TIFF_TYPE_SHORT, 1, 1},
        {TIFF_TAG_COMPRESSION, TIFF_TYPE_SHORT, 1, dwCompression},
        {TIFF_TAG_PHOTOMETRIC, TIFF_TYPE_SHORT, 1, 0},
        {TIFF_TAG_STRIP_OFFSETS, TIFF_TYPE_LONG, cStrips, offsets[0], cStrips > 1 ? offsets : std::vector<uint32_t>{}},
        {TIFF_TAG_ROWS_PER_STRIP, TIFF_TYPE_SHORT, 1, 1},
        {TIFF_TAG_STRIP_BYTE_COUNTS, TIFF_TYPE_LONG, cStrips, counts[0], cStrips > 1 ? counts : std::vector<uint32_t>{}},
        {TIFF_TAG_X_RESOLUTION, TIFF_TYPE_RATIONAL, 1, 0, {200, 1}},
        {TIFF_TAG_Y_RESOLUTION, TIFF_TYPE_RATIONAL, 1, 0, {100, 1}},
    };
    if (dwCompression == TIFF_COMPRESSION_CCITT_T4)
        SetEntry(&file.entries, {TIFF_TAG_T4_OPTIONS, TIFF_TYPE_LONG, 1, dwT4Options});
    return file;
}

// Rows of the hand-made pages, 8 white pixels each: an EOL (with a tag bit
// in 2-D data) and the white run of 8.
const std::string EOL = "000000000001", WHITE_8 = "10011";

class TiffPageTest : public TempDirTest {
protected:
    std::string Write(const std::string &name, const std::string &bytes)
    {
        WriteBytes(Path(name), bytes);
        return Path(name);
    }

    // One page call in a document of its own; the document's bytes, "" when
    // the call returned 0 (the document then checked to hold nothing of it).
    std::string AddOnePage(const std::string &tiff, const IMGFILE_INFO &info, const std::string &name)
    {
        std::string pdf = Path(name + ".pdf");
        EXPECT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
        int nResult = OrvImgPdfFileWrite(tiff.c_str(), &info);
        if (nResult == 0) {
            EXPECT_EQ(ReadBytes(pdf), "%PDF-1.3\r\n") << name << ": a refused page wrote bytes";
        }
        EXPECT_EQ(OrvImgPdfClose(), nResult);
        if (nResult == 0)
            return "";
        EXPECT_TRUE(QpdfCheckClean(pdf)) << name;
        return ReadBytes(pdf);
    }
};

// Every coding, byte order, fill order and photometric as libtiff's tiffcp
// writes them, taken with a record of zeros: the object's dictionary, its
// data the file's strips as libtiff lists them (bit-reversed for FillOrder
// 2) joined, then the end-of-page code that libtiff's T.4 data lacks and
// its T.6 data has; the page the picture's size at its density.
TEST_F(TiffPageTest, EveryCodingGoesInAsItIs)
{
    for (const FAX_SAMPLE &sample : FaxSamples()) {
        SCOPED_TRACE(sample.pszName);
        std::string error;
        std::string tiff = MakeFaxSample(sample, m_dir, &error);
        ASSERT_NE(tiff, "") << error;
        std::string before = ReadBytes(tiff);
        std::string pdf = AddOnePage(tiff, ImageInfo(PAGE, 0, 0, 0, 0), sample.pszName);
        EXPECT_EQ(ReadBytes(tiff), before);
        ASSERT_EQ(!pdf.empty(), sample.bTaken);
        if (!sample.bTaken)
            continue;

        std::vector<std::string> strips;
        ASSERT_TRUE(ReadStripsWithLibtiff(tiff, 0, &strips, &error)) << error;
        ASSERT_EQ(strips.size(), sample.cStrips);
        std::string data;
        for (const std::string &strip : strips)
            data += std::string(sample.pszTiffcp).find("lsb2msb") != std::string::npos ? ReverseBits(strip) : strip;
        data += sample.nK == 0 ? RTC_ONE_D : sample.nK > 0 ? RTC_TWO_D : "";
        IMAGE_OBJECT object;
        ASSERT_TRUE(FindImageObject(pdf, 1, &object));
        EXPECT_EQ(object.dictionary, CcittDictionary(FAX_PICTURE_WIDTH, FAX_PICTURE_HEIGHT, data.size(), sample.nK,
                                                     sample.bBlackIsZero));
        EXPECT_TRUE(object.data == data);
        EXPECT_EQ(MediaBox(pdf, 1), "0 0 108.36 48.24");
    }
}

// A multi-page file addressed page by page, in any order, the index past
// its last page refused; the same path holding another file afterwards is
// read anew.
TEST_F(TiffPageTest, PagesOfAMultiPageFileByIndex)
{
    std::string error;
    std::vector<std::string> pages;
    for (const char *pszName : {"g4", "g3-2d", "g3-1d-strips"})
        for (const FAX_SAMPLE &sample : FaxSamples())
            if (std::string(sample.pszName) == pszName)
                pages.push_back(MakeFaxSample(sample, m_dir, &error));
    std::string multi = Path("multi.tif");
    ASSERT_EQ(RunCommand("tiffcp '" + pages[0] + "' '" + pages[1] + "' '" + pages[2] + "' '" + multi + "'"), 0);

    const int H = static_cast<int>(FAX_PICTURE_HEIGHT);
    struct Call {
        uint32_t dwIndex;
        int nResult;
        int nK; // tells the file's pages apart: G4, G3 2-D, G3 1-D
    };
    const Call calls[] = {{1, 1, H}, {2, 1, 0}, {0, 1, -1}, {3, 0, 0}, {65535, 0, 0}, {2, 1, 0}, {1, 1, H}};
    std::string pdf = Path("pages.pdf");
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    int nPage = 0;
    std::vector<int> kinds;
    for (const Call &call : calls) {
        IMGFILE_INFO info = ImageInfo(PAGE | IMGFILE_PAGE_INDEX(call.dwIndex), 0, 0, 0, 0);
        std::string before = ReadBytes(pdf);
        EXPECT_EQ(OrvImgPdfFileWrite(multi.c_str(), &info), call.nResult) << "index " << call.dwIndex;
        if (call.nResult == 0) {
            EXPECT_EQ(ReadBytes(pdf), before);
        } else {
            kinds.push_back(call.nK);
        }
    }
    // The same name, now holding the pages in another order.
    ASSERT_EQ(RunCommand("rm '" + multi + "' && tiffcp '" + pages[2] + "' '" + pages[0] + "' '" + multi + "'"), 0);
    for (uint32_t dwIndex : {1u, 0u}) {
        IMGFILE_INFO info = ImageInfo(PAGE | IMGFILE_PAGE_INDEX(dwIndex), 0, 0, 0, 0);
        EXPECT_EQ(OrvImgPdfFileWrite(multi.c_str(), &info), 1);
        kinds.push_back(dwIndex == 1 ? -1 : 0);
    }
    IMGFILE_INFO past = ImageInfo(PAGE | IMGFILE_PAGE_INDEX(2), 0, 0, 0, 0);
    EXPECT_EQ(OrvImgPdfFileWrite(multi.c_str(), &past), 0);
    ASSERT_EQ(OrvImgPdfClose(), 1);

    std::string bytes = ReadBytes(pdf);
    EXPECT_TRUE(QpdfCheckClean(pdf));
    EXPECT_NE(bytes.find("/Count " + std::to_string(kinds.size()) + "\r\n"), std::string::npos);
    for (int nK : kinds) {
        IMAGE_OBJECT object;
        ASSERT_TRUE(FindImageObject(bytes, ++nPage, &object));
        EXPECT_NE(object.dictionary.find("/K " + std::to_string(nK) + "\r\n"), std::string::npos) << "page " << nPage;
    }
}

// T.4 strips are joined when each begins with an EOL (2-D: with the tag bit
// 1) and none but the last ends with one, wherever they lie in the file;
// the data then ends with the one RTC, appended unless the last strip has
// it.  Anything else is refused, and T.6 is never joined.
TEST_F(TiffPageTest, StripsJoinOnlyWhereTheRowsStayTheSame)
{
    const std::string row1d = EOL + WHITE_8, row2d = EOL + "1" + WHITE_8, next2d = EOL + "0" + "1";
    std::string rtc1d, rtc2d;
    for (int i = 0; i < 6; i++) {
        rtc1d += EOL;
        rtc2d += EOL + "1";
    }
    struct Case {
        const char *pszWhy;
        uint32_t dwCompression, dwT4Options;
        std::vector<std::string> strips; // as bit strings
        bool bReverseLayout;
        const char *pszAppended; // null: refused
    };
    const char *ONE_D = RTC_ONE_D.c_str(), *TWO_D = RTC_TWO_D.c_str(), *NOTHING = "";
    const Case cases[] = {
        {"1-D strips", 3, 0, {row1d, row1d, row1d}, false, ONE_D},
        {"1-D strips laid out backwards", 3, 0, {row1d, "0000" + row1d, row1d}, true, ONE_D},
        {"1-D, the RTC in the last strip", 3, 4, {row1d, "0000" + row1d + rtc1d}, false, NOTHING},
        {"1-D, a strip without its EOL", 3, 0, {row1d, WHITE_8}, false, nullptr},
        {"1-D, an EOL ending a strip", 3, 0, {row1d + EOL, row1d}, false, nullptr},
        {"1-D, an RTC ending a strip", 3, 0, {row1d + rtc1d, row1d}, false, nullptr},
        {"2-D strips", 3, 1, {row2d + next2d, row2d}, false, TWO_D},
        {"2-D, the RTC in the last strip", 3, 1, {row2d, row2d + rtc2d}, false, NOTHING},
        {"2-D, a strip starting two-dimensionally", 3, 1, {row2d, next2d}, false, nullptr},
        {"2-D, an EOL and its tag ending a strip", 3, 1, {row2d + EOL + "1", row2d}, false, nullptr},
        {"T.6 in two strips", 4, 0, {"1", "1"}, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszWhy);
        std::vector<std::string> strips;
        std::string data;
        for (const std::string &bits : c.strips) {
            strips.push_back(BitsToBytes(bits));
            data += strips.back();
        }
        std::string name = "strips" + std::to_string(&c - cases);
        std::string tiff = Write(name + ".tif", CcittFile(c.dwCompression, strips, c.dwT4Options, c.bReverseLayout).Build());
        std::string pdf = AddOnePage(tiff, ImageInfo(PAGE, 0, 0, 0, 0), name);
        ASSERT_EQ(!pdf.empty(), c.pszAppended != nullptr);
        if (c.pszAppended == nullptr)
            continue;
        IMAGE_OBJECT object;
        ASSERT_TRUE(FindImageObject(pdf, 1, &object));
        std::string appended = c.pszAppended == ONE_D ? RTC_ONE_D : c.pszAppended == TWO_D ? RTC_TWO_D : "";
        EXPECT_TRUE(object.data == data + appended);
    }
}

// T.6 data gets its EOFB only where it has none, after its last byte; an
// EOFB followed by fill bits counts, an EOL alone does not.
TEST_F(TiffPageTest, EndOfBlockAppendedOnlyWhereMissing)
{
    const std::string eofb = EOL + EOL;
    struct Case {
        std::string bits;
        bool bAppended;
    };
    const Case cases[] = {{"1" + eofb, false}, {"1" + eofb + "0000", false}, {"1" + EOL, true}, {"111", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bits);
        std::string strip = BitsToBytes(c.bits);
        std::string name = "g4-" + std::to_string(&c - cases);
        std::string pdf = AddOnePage(Write(name + ".tif", CcittFile(4, {strip}).Build()), ImageInfo(PAGE, 0, 0, 0, 0), name);
        IMAGE_OBJECT object;
        ASSERT_TRUE(FindImageObject(pdf, 1, &object));
        EXPECT_TRUE(object.data == strip + (c.bAppended ? EOFB_CODE : ""));
    }
}

// Sizes given must be the file's; resolutions given are taken as they are;
// zeros take the file's size and density (inch, cm, one axis for both, the
// inch when ResolutionUnit is left out) or 200 dpi when it declares none.
// The page is the exact size, to 1/100 pt.
TEST_F(TiffPageTest, RecordSizesAndDensities)
{
    struct Case {
        const char *pszWhy;
        uint32_t dwWidth, dwHeight, dwXRes, dwYRes; // the file's; 0: no such entry
        int nUnit;                                  // -1: no ResolutionUnit
        IMGFILE_INFO info;
        const char *pszBox; // null: refused
    };
    const Case cases[] = {
        {"zeros", 1728, 2200, 204, 196, 2, ImageInfo(PAGE, 0, 0, 0, 0), "0 0 609.88 808.16"},
        {"the file's own size", 1728, 2200, 204, 196, 2, ImageInfo(PAGE, 1728, 2200, 0, 0), "0 0 609.88 808.16"},
        {"another width", 1728, 2200, 204, 196, 2, ImageInfo(PAGE, 1729, 0, 0, 0), nullptr},
        {"another height", 1728, 2200, 204, 196, 2, ImageInfo(PAGE, 0, 1100, 0, 0), nullptr},
        {"resolutions given", 1728, 2200, 204, 196, 2, ImageInfo(PAGE, 0, 0, 300, 0), "0 0 414.72 808.16"},
        {"no ResolutionUnit", 1728, 2200, 204, 196, -1, ImageInfo(PAGE, 0, 0, 0, 0), "0 0 609.88 808.16"},
        {"centimetres", 1728, 2200, 80, 77, 3, ImageInfo(PAGE, 0, 0, 0, 0), "0 0 612.89 808.16"},
        {"no unit", 1728, 2200, 204, 196, 1, ImageInfo(PAGE, 0, 0, 0, 0), "0 0 622.08 792.00"},
        {"no resolution", 1728, 2200, 0, 0, 2, ImageInfo(PAGE, 0, 0, 0, 0), "0 0 622.08 792.00"},
        {"one axis for both", 1728, 2200, 0, 196, 2, ImageInfo(PAGE, 0, 0, 0, 0), "0 0 634.78 808.16"},
        {"smaller than 1/100 inch", 1, 1, 204, 196, 2, ImageInfo(PAGE, 0, 0, 0, 0), nullptr},
        {"beyond a PDF number", 0x80000000u, 10, 204, 196, 2, ImageInfo(PAGE, 0, 0, 0x7FFFFFFF, 0), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszWhy);
        TiffFile file = CcittFile(4, {BitsToBytes("1" + EOL + EOL)});
        SetEntry(&file.entries, {TIFF_TAG_IMAGE_WIDTH, TIFF_TYPE_LONG, 1, c.dwWidth});
        SetEntry(&file.entries, {TIFF_TAG_IMAGE_LENGTH, TIFF_TYPE_LONG, 1, c.dwHeight});
        SetEntry(&file.entries, {TIFF_TAG_ROWS_PER_STRIP, TIFF_TYPE_LONG, 1, c.dwHeight});
        RemoveEntry(&file.entries, TIFF_TAG_X_RESOLUTION);
        RemoveEntry(&file.entries, TIFF_TAG_Y_RESOLUTION);
        if (c.dwXRes != 0)
            SetEntry(&file.entries, {TIFF_TAG_X_RESOLUTION, TIFF_TYPE_RATIONAL, 1, 0, {c.dwXRes, 1}});
        if (c.dwYRes != 0)
            SetEntry(&file.entries, {TIFF_TAG_Y_RESOLUTION, TIFF_TYPE_RATIONAL, 1, 0, {c.dwYRes, 1}});
        if (c.nUnit >= 0)
            SetEntry(&file.entries, {TIFF_TAG_RESOLUTION_UNIT, TIFF_TYPE_SHORT, 1, static_cast<uint32_t>(c.nUnit)});
        std::string name = "size" + std::to_string(&c - cases);
        std::string pdf = AddOnePage(Write(name + ".tif", file.Build()), c.info, name);
        ASSERT_EQ(!pdf.empty(), c.pszBox != nullptr);
        if (c.pszBox != nullptr) {
            EXPECT_EQ(MediaBox(pdf, 1), c.pszBox);
        }
    }
}

// What the kind takes besides libtiff's usual files, and what it refuses,
// each a change to one good page; refused pages write nothing, and the
// next page of the document takes the number.
TEST_F(TiffPageTest, WhatThePageMayHold)
{
    const std::string strip = BitsToBytes("1" + EOL + EOL);
    auto good = [&] { return CcittFile(4, {strip}); };
    auto with = [&](std::vector<TIFF_ENTRY> changes) {
        TiffFile file = good();
        for (const TIFF_ENTRY &entry : changes)
            SetEntry(&file.entries, entry);
        return file;
    };
    auto without = [&](uint16_t wTag) {
        TiffFile file = good();
        RemoveEntry(&file.entries, wTag);
        return file;
    };
    const uint16_t S = TIFF_TYPE_SHORT, L = TIFF_TYPE_LONG;
    const uint32_t BLACK_FIRST[] = {0, 0xFFFF, 0, 0xFFFF, 0, 0xFFFF}, WHITE_FIRST[] = {0xFFFF, 0, 0xFFFF, 0, 0xFFFF, 0};
    auto palette = [&](const uint32_t *pdwMap, uint32_t cValues) {
        return with({{TIFF_TAG_PHOTOMETRIC, S, 1, 3},
                     {TIFF_TAG_COLOR_MAP, S, cValues, 0, std::vector<uint32_t>(pdwMap, pdwMap + cValues)}});
    };
    struct Case {
        const char *pszWhy;
        TiffFile file;
        int nTaken;         // 1 taken, 0 refused
        bool bBlackIs1 = false;
        uint32_t dwIndex = 0;
    };
    // The builder lays out a SHORT in the byte order's first two bytes of
    // the value field only when it is given as a list.
    TiffFile bigEndian = good();
    bigEndian.byteOrder = "MM";
    bigEndian.bBigEndian = true;
    for (TIFF_ENTRY &entry : bigEndian.entries)
        if (entry.values.empty())
            entry.values = {entry.dwValue};
    TiffFile pastTheEnd = with({{TIFF_TAG_STRIP_BYTE_COUNTS, L, 1, 4000}});
    TiffFile loop = good();
    loop.dwNextIfd = 8 + static_cast<uint32_t>(strip.size()); // back to itself
    TiffFile next = good();
    next.dwNextIfd = 1000000;
    const uint32_t GREY[] = {0, 0x8000, 0, 0x8000, 0, 0x8000};
    const uint32_t FOUR_COLOURS[] = {0, 1, 2, 0xFFFF, 0, 1, 2, 0xFFFF, 0, 1, 2, 0xFFFF};
    const Case cases[] = {
        {"big-endian", bigEndian, 1},
        {"black is 0", with({{TIFF_TAG_PHOTOMETRIC, S, 1, 1}}), 1, true},
        {"no PhotometricInterpretation", without(TIFF_TAG_PHOTOMETRIC), 1},
        {"a palette of black, then white", palette(BLACK_FIRST, 6), 1, true},
        {"a palette of white, then black", palette(WHITE_FIRST, 6), 1},
        {"PageNumber 0 of 1", with({{TIFF_TAG_PAGE_NUMBER, S, 2, 0x00010000}}), 1},
        {"planes of one sample", with({{TIFF_TAG_PLANAR_CONFIG, S, 1, 2}}), 1},
        {"a grey palette", palette(GREY, 6), 0},
        {"a palette of four colours", with({{TIFF_TAG_BITS_PER_SAMPLE, S, 1, 2},
                                            {TIFF_TAG_PHOTOMETRIC, S, 1, 3},
                                            {TIFF_TAG_COLOR_MAP, S, 12, 0, std::vector<uint32_t>(FOUR_COLOURS, FOUR_COLOURS + 12)}}), 0},
        {"RGB", with({{TIFF_TAG_PHOTOMETRIC, S, 1, 2}}), 0},
        {"a transparency mask", with({{TIFF_TAG_PHOTOMETRIC, S, 1, 4}}), 0},
        {"modified Huffman RLE", with({{TIFF_TAG_COMPRESSION, S, 1, 2}}), 0},
        {"T.4 uncompressed mode", with({{TIFF_TAG_COMPRESSION, S, 1, 3}, {TIFF_TAG_T4_OPTIONS, L, 1, 2}}), 0},
        {"T.6 uncompressed mode", with({{TIFF_TAG_T6_OPTIONS, L, 1, 2}}), 0},
        {"8-bit samples", with({{TIFF_TAG_BITS_PER_SAMPLE, S, 1, 8}}), 0},
        {"two samples", with({{TIFF_TAG_SAMPLES_PER_PIXEL, S, 1, 2}, {TIFF_TAG_BITS_PER_SAMPLE, S, 2, 0, {1, 1}}}), 0},
        {"an extra sample", with({{TIFF_TAG_EXTRA_SAMPLES, S, 1, 2}}), 0},
        {"signed samples", with({{TIFF_TAG_SAMPLE_FORMAT, S, 1, 2}}), 0},
        {"FillOrder 3", with({{TIFF_TAG_FILL_ORDER, S, 1, 3}}), 0},
        {"tiles", with({{TIFF_TAG_TILE_WIDTH, S, 1, 16}, {TIFF_TAG_TILE_LENGTH, S, 1, 16},
                        {TIFF_TAG_TILE_OFFSETS, L, 1, 8}, {TIFF_TAG_TILE_BYTE_COUNTS, L, 1, 1}}), 0},
        {"a strip past the end of the file", pastTheEnd, 0},
        {"an empty strip", with({{TIFF_TAG_STRIP_BYTE_COUNTS, L, 1, 0}}), 0},
        {"no StripByteCounts", without(TIFF_TAG_STRIP_BYTE_COUNTS), 0},
        {"no ImageWidth", without(TIFF_TAG_IMAGE_WIDTH), 0},
        {"ImageWidth 0", with({{TIFF_TAG_IMAGE_WIDTH, S, 1, 0}}), 0},
        {"a page index past the only page", good(), 0, false, 1},
        {"a chain that loops: its first page", loop, 1},
        {"a chain that loops: the page after", loop, 0, false, 1},
        {"a next directory past the end of the file", next, 0, false, 1},
    };
    std::string pdf = Path("mixed.pdf");
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    int cPages = 0, cFiles = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszWhy);
        std::string tiff = Write("page" + std::to_string(++cFiles) + ".tif", c.file.Build());
        std::string before = ReadBytes(pdf);
        IMGFILE_INFO info = ImageInfo(PAGE | IMGFILE_PAGE_INDEX(c.dwIndex), 0, 0, 0, 0);
        ASSERT_EQ(OrvImgPdfFileWrite(tiff.c_str(), &info), c.nTaken);
        std::string after = ReadBytes(pdf);
        if (c.nTaken == 0) {
            EXPECT_EQ(after, before);
            continue;
        }
        IMAGE_OBJECT object;
        ASSERT_TRUE(FindImageObject(after, ++cPages, &object));
        EXPECT_EQ(object.dictionary, CcittDictionary(8, 1, strip.size(), -1, c.bBlackIs1));
    }
    ASSERT_EQ(OrvImgPdfClose(), 1);
    EXPECT_NE(ReadBytes(pdf).find("/Count " + std::to_string(cPages) + "\r\n"), std::string::npos);
    EXPECT_TRUE(QpdfCheckClean(pdf));
}

} // namespace
