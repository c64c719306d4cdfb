// HeaderReaderTest.cpp - the host's header readers: size and density from
// JPEG and TIFF headers made byte by byte (a JPEG's EXIF block and a TIFF
// file's first directory are read by the same TIFF reader), from the sample
// files, and from JPEG files cut short at every length; and the walk to a
// JPEG's end marker, on made-up files and on every real one of the tree.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "TiffBuilder.h"
#include "tools/input/ImageFile.h"
#include "tools/input/ImageHeader.h"
#include "tools/input/JpegEnd.h"
#include "tools/input/JpegHeader.h"
#include "tools/input/TiffFile.h"

namespace {

using namespace std::string_literals;

// JPEG stores its numbers with the high byte first: 300 is 0x012C and gives the bytes 01 2C. Bits
// above the low 16 are dropped.
std::string Big16(uint32_t dwValue)
{
    return {static_cast<char>(dwValue >> 8 & 0xFF), static_cast<char>(dwValue & 0xFF)};
}

// --- JPEG pieces ---------------------------------------------------------

std::string Segment(uint8_t bMarker, const std::string &payload)
{
    // The length field counts its own two bytes but not the marker, so a payload of 65 bytes is
    // written with length 67. A payload above 65533 bytes would wrap in Big16.
    return std::string("\xFF") + static_cast<char>(bMarker) +
           Big16(static_cast<uint32_t>(payload.size() + 2)) + payload;
}

// Units 1 means dots per inch, 2 dots per centimetre and 0 a pixel ratio without a density. The
// explicit string lengths keep the NUL bytes, which a plain literal would end at; the last two
// bytes say that there is no thumbnail.
std::string Jfif(uint8_t bUnits, uint32_t dwX, uint32_t dwY)
{
    return Segment(0xE0, std::string("JFIF\0\x01\x02", 7) + static_cast<char>(bUnits) + Big16(dwX) +
                             Big16(dwY) + std::string("\0\0", 2));
}

std::string Frame(uint8_t bMarker, uint32_t dwWidth, uint32_t dwHeight, uint8_t bPrecision = 8)
{
    // The frame header holds the height before the width, the reverse of this function's
    // parameters. The last four bytes describe a single component.
    return Segment(bMarker, std::string(1, static_cast<char>(bPrecision)) + Big16(dwHeight) + Big16(dwWidth) +
                                std::string("\x01\x01\x11\x00", 4));
}

// The contents of this table and the next are filler; the cases depend on their markers and
// lengths, as nothing here is decoded.
const std::string DQT = Segment(0xDB, std::string(65, '\x01'));
const std::string DHT = Segment(0xC4, std::string(20, '\x00'));
// A scan header, two bytes of scan data and the end marker FF D9, so a file that finishes with
// SCAN is complete.
const std::string SCAN = Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6)) + "\x12\x34\xFF\xD9";

// Adds the start marker and nothing else. Whether the file has an end depends on the segments
// given, which is how the cut cases are made.
std::string Jpeg(const std::string &segments)
{
    return "\xFF\xD8" + segments;
}

// --- TIFF pieces ---------------------------------------------------------

struct TAG {
    uint16_t wTag;
    uint16_t wType;
    std::vector<uint32_t> values; // a TIFF_TYPE_RATIONAL takes two: numerator, denominator
};

// A TIFF structure with its directory at byte 8 and the values that do not
// fit in an entry after it.
std::string Tiff(bool bBig, const std::vector<TAG> &tags, uint32_t dwIfdOffset = 8)
{
    // The builder lays out the bytes; this function turns the short TAG form into its entries,
    // with byte order and offsets left to Build().
    TiffFile file;
    file.byteOrder = bBig ? "MM" : "II";
    file.bBigEndian = bBig;
    // The builder's own offset is overridden only when another is asked for, as with 4000, which
    // points past the end of the file.
    file.bSetIfdOffset = dwIfdOffset != file.IfdOffset();
    file.dwIfdOffset = dwIfdOffset;
    for (const TAG &tag : tags) {
        // The count in an entry is of values of its type, and a rational is a pair: XRes(204, 1)
        // holds two numbers but counts 1, while a SHORT with {6, 6} counts 2.
        uint32_t dwCount = static_cast<uint32_t>(tag.wType == TIFF_TYPE_RATIONAL ? tag.values.size() / 2 : tag.values.size());
        file.entries.push_back({tag.wTag, tag.wType, dwCount, 0, tag.values});
    }
    return file.Build();
}

// Width is a SHORT and Length a LONG unless told otherwise, so ordinary cases read both types. A
// width of 70000 needs TIFF_TYPE_LONG, as a SHORT ends at 65535.
TAG Width(uint32_t dw, uint16_t wType = TIFF_TYPE_SHORT) { return {TIFF_TAG_IMAGE_WIDTH, wType, {dw}}; }
TAG Length(uint32_t dw, uint16_t wType = TIFF_TYPE_LONG) { return {TIFF_TAG_IMAGE_LENGTH, wType, {dw}}; }
TAG XRes(uint32_t dwNum, uint32_t dwDen) { return {TIFF_TAG_X_RESOLUTION, TIFF_TYPE_RATIONAL, {dwNum, dwDen}}; }
TAG YRes(uint32_t dwNum, uint32_t dwDen) { return {TIFF_TAG_Y_RESOLUTION, TIFF_TYPE_RATIONAL, {dwNum, dwDen}}; }
// 1 is no unit, 2 the inch and 3 the centimetre.
TAG Unit(uint32_t dwUnit) { return {TIFF_TAG_RESOLUTION_UNIT, TIFF_TYPE_SHORT, {dwUnit}}; }

std::string Exif(bool bBig, const std::vector<TAG> &tags)
{
    // Offsets in the block count from the TIFF header after the six bytes of the signature, not
    // from the start of the segment, so Tiff() can be used unchanged.
    return Segment(0xE1, std::string("Exif\0\0", 6) + Tiff(bBig, tags));
}

// The sizes and densities are compared only for HEADER_OK, so rows that fail hold zeros there. A
// density of 0 means that the file gives none.
struct HEADER_CASE {
    const char *pszWhy;
    std::string bytes;
    HEADER_STATUS status;
    uint32_t dwWidth, dwHeight, dwXDensity, dwYDensity;
};

// What the host reads of a buffer: a JPEG's headers; anything else is no
// JPEG.
HEADER_STATUS ReadHeader(const std::vector<uint8_t> &bytes, IMAGE_HEADER *pHeader)
{
    *pHeader = IMAGE_HEADER{};
    // The kind is settled first, so that foreign bytes give HEADER_NOT_IMAGE and not a damaged
    // JPEG. The two bytes of SOI alone are not enough to be taken for a JPEG; with a third byte,
    // FF, they are.
    if (GetImageKind(bytes.data(), bytes.size()) != IMAGE_JPEG)
        return HEADER_NOT_IMAGE;
    return ReadJpegHeader(bytes.data(), bytes.size(), pHeader);
}

// What is checked depends on the expected status: nothing more for HEADER_NOT_IMAGE, kind and
// numbers for HEADER_OK, and kind and the presence of a message for HEADER_SHORT and HEADER_BAD.
void CheckCases(const std::vector<HEADER_CASE> &cases, IMAGE_KIND kind)
{
    for (const HEADER_CASE &c : cases) {
        // An exact copy on the heap, so that a read past the end is a read
        // outside the allocation.
        std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        IMAGE_HEADER header{};
        HEADER_STATUS status = ReadHeader(bytes, &header);
        EXPECT_EQ(status, c.status) << c.pszWhy << ": " << (header.pszProblem ? header.pszProblem : "");
        if (c.status == HEADER_NOT_IMAGE)
            continue;
        EXPECT_EQ(header.kind, kind) << c.pszWhy;
        if (c.status == HEADER_OK) {
            EXPECT_EQ(header.dwWidth, c.dwWidth) << c.pszWhy;
            EXPECT_EQ(header.dwHeight, c.dwHeight) << c.pszWhy;
            EXPECT_EQ(header.dwXDensity, c.dwXDensity) << c.pszWhy;
            EXPECT_EQ(header.dwYDensity, c.dwYDensity) << c.pszWhy;
        } else {
            EXPECT_NE(header.pszProblem, nullptr) << c.pszWhy;
        }
    }
}

TEST(HeaderReaderTest, JpegSizeAndDensity)
{
    const std::string sof0 = DQT + Frame(0xC0, 640, 480) + DHT + SCAN;
    // Dots per centimetre are multiplied by 2.54 and rounded: 118 gives 299.72, so 300, and 59
    // gives 149.86, so 150. The EXIF block cut to 26 bytes keeps its header (8), entry count (2),
    // one entry (12) and next offset (4) but loses the fraction they point to, which costs the
    // density and not the size. In the case with fill bytes, substr(1) drops the frame's own FF
    // because the string before it already ends in one.
    const std::vector<HEADER_CASE> cases = {
        {"JFIF in dpi", Jpeg(Jfif(1, 300, 150) + sof0), HEADER_OK, 640, 480, 300, 150},
        {"JFIF in dots per cm, rounded", Jpeg(Jfif(2, 118, 59) + sof0), HEADER_OK, 640, 480, 300, 150},
        {"JFIF pixel ratio only", Jpeg(Jfif(0, 1, 1) + sof0), HEADER_OK, 640, 480, 0, 0},
        {"JFIF density 0", Jpeg(Jfif(1, 0, 0) + sof0), HEADER_OK, 640, 480, 0, 0},
        {"no JFIF, no EXIF", Jpeg(sof0), HEADER_OK, 640, 480, 0, 0},
        {"EXIF little-endian in inch", Jpeg(Exif(false, {XRes(72, 1), YRes(72, 1), Unit(2)}) + sof0),
         HEADER_OK, 640, 480, 72, 72},
        {"EXIF big-endian in cm", Jpeg(Exif(true, {XRes(100, 1), YRes(50, 1), Unit(3)}) + sof0),
         HEADER_OK, 640, 480, 254, 127},
        {"EXIF without a unit: inch", Jpeg(Exif(true, {XRes(3000, 10), YRes(3000, 10)}) + sof0),
         HEADER_OK, 640, 480, 300, 300},
        {"EXIF with unit none", Jpeg(Exif(false, {XRes(72, 1), YRes(72, 1), Unit(1)}) + sof0),
         HEADER_OK, 640, 480, 0, 0},
        {"EXIF with one axis", Jpeg(Exif(false, {XRes(96, 1)}) + sof0), HEADER_OK, 640, 480, 96, 96},
        {"JFIF pixel ratio, then EXIF", Jpeg(Jfif(0, 1, 1) + Exif(false, {XRes(200, 1), YRes(100, 1)}) + sof0),
         HEADER_OK, 640, 480, 200, 100},
        {"JFIF density wins over EXIF", Jpeg(Jfif(1, 150, 150) + Exif(true, {XRes(300, 1), YRes(300, 1)}) + sof0),
         HEADER_OK, 640, 480, 150, 150},
        {"EXIF fraction outside its segment",
         Jpeg(Segment(0xE1, std::string("Exif\0\0", 6) + Tiff(false, {XRes(72, 1)}).substr(0, 26)) + sof0),
         HEADER_OK, 640, 480, 0, 0},
        {"SOF2, progressive", Jpeg(Jfif(1, 96, 96) + DQT + Frame(0xC2, 1024, 768) + DHT + SCAN), HEADER_OK,
         1024, 768, 96, 96},
        {"SOF1 after fill bytes and a stray byte",
         Jpeg(DQT + std::string("\x00\xFF\xFF", 3) + Frame(0xC1, 33, 7).substr(1) + SCAN),
         HEADER_OK, 33, 7, 0, 0},
        {"SOF15, lossless arithmetic", Jpeg(Frame(0xCF, 5, 6) + SCAN), HEADER_OK, 5, 6, 0, 0},
        {"DHT, JPG and DAC are no frames",
         Jpeg(DHT + Segment(0xC8, "x") + Segment(0xCC, "xy") + Frame(0xC0, 9, 8) + SCAN),
         HEADER_OK, 9, 8, 0, 0},
        {"frame, then cut before the scan", Jpeg(Jfif(1, 200, 200) + DQT + Frame(0xC0, 640, 480)),
         HEADER_OK, 640, 480, 200, 200},
        {"cut inside APP0", Jpeg(Jfif(1, 300, 300).substr(0, 9)), HEADER_SHORT, 0, 0, 0, 0},
        {"cut after SOI", Jpeg("\xFF"), HEADER_SHORT, 0, 0, 0, 0},
        {"cut inside the frame header", Jpeg(DQT + Frame(0xC0, 640, 480).substr(0, 6)), HEADER_SHORT, 0, 0, 0, 0},
        {"scan before any frame", Jpeg(DQT + SCAN), HEADER_BAD, 0, 0, 0, 0},
        {"height left to a DNL segment", Jpeg(Frame(0xC0, 640, 0) + SCAN), HEADER_BAD, 0, 0, 0, 0},
        {"width 0", Jpeg(Frame(0xC0, 0, 480) + SCAN), HEADER_BAD, 0, 0, 0, 0},
        {"segment length 1", Jpeg(std::string("\xFF\xE0\x00\x01", 4) + sof0), HEADER_BAD, 0, 0, 0, 0},
        {"frame header too short", Jpeg(Segment(0xC0, "\x08\x01") + SCAN), HEADER_BAD, 0, 0, 0, 0},
        {"GIF", "GIF89a\x01\x00\x01\x00", HEADER_NOT_IMAGE, 0, 0, 0, 0},
        {"SOI alone", "\xFF\xD8", HEADER_NOT_IMAGE, 0, 0, 0, 0},
    };
    // The last rows keep two failures apart: HEADER_SHORT where more bytes could still give the
    // size, HEADER_BAD where the bytes present already rule it out, such as a scan before any
    // frame.
    CheckCases(cases, IMAGE_JPEG);
}

// The frame's marker and precision, and the EXIF Orientation as PageCheck
// needs it: one SHORT, whatever its value; any other type or count, or an
// EXIF block that cannot be read, is unreadable, unless an EXIF segment
// before it gave the orientation.
TEST(HeaderReaderTest, JpegKindAndOrientation)
{
    struct Case {
        const char *pszWhy;
        std::string bytes;
        uint8_t bMarker, bPrecision;
        ORIENTATION_STATUS status;
        uint16_t wOrientation;
    };
    const std::string scan = DHT + SCAN;
    // The directory offset is 0x40, or 64, but the TIFF block is only 8 bytes long, so the
    // directory lies outside it.
    const std::string damagedExif = Segment(0xE1, std::string("Exif\0\0MM\0\x2A\0\0\0\x40", 14));
    // XMP uses the same marker E1 as EXIF and is told apart by its signature; it must not count as
    // an unreadable EXIF block.
    const std::string xmp = Segment(0xE1, "http://ns.adobe.com/xap/1.0/");
    const ORIENTATION_STATUS NONE = ORIENTATION_NONE, GIVEN = ORIENTATION_GIVEN, UNREADABLE = ORIENTATION_UNREADABLE;
    // Tag 274 is Orientation. Two frames with different markers and precisions show which one is
    // kept, and the last row shows that a damaged block does not undo an orientation already read.
    const Case cases[] = {
        {"baseline, no EXIF", Jpeg(Frame(0xC0, 8, 8) + scan), 0xC0, 8, NONE, 0},
        {"12-bit extended", Jpeg(Frame(0xC1, 8, 8, 12) + scan), 0xC1, 12, NONE, 0},
        {"arithmetic", Jpeg(Frame(0xC9, 8, 8) + scan), 0xC9, 8, NONE, 0},
        {"the first frame counts", Jpeg(Frame(0xC3, 8, 8, 16) + Frame(0xC0, 9, 9) + scan), 0xC3, 16, NONE, 0},
        {"EXIF without Orientation, and XMP", Jpeg(Exif(false, {XRes(72, 1)}) + xmp + Frame(0xC0, 8, 8) + scan), 0xC0,
         8, NONE, 0},
        {"Orientation 6, little-endian", Jpeg(Exif(false, {{274, TIFF_TYPE_SHORT, {6}}}) + Frame(0xC0, 8, 8) + scan),
         0xC0, 8, GIVEN, 6},
        {"Orientation 8, big-endian, with a density",
         Jpeg(Exif(true, {{274, TIFF_TYPE_SHORT, {8}}, XRes(300, 1), YRes(300, 1)}) + Frame(0xC2, 8, 8) + scan), 0xC2, 8,
         GIVEN, 8},
        {"Orientation 0, as some cameras write it", Jpeg(Exif(true, {{274, TIFF_TYPE_SHORT, {0}}}) + Frame(0xC0, 8, 8) + scan),
         0xC0, 8, GIVEN, 0},
        {"Orientation as TIFF_TYPE_LONG", Jpeg(Exif(false, {{274, TIFF_TYPE_LONG, {6}}}) + Frame(0xC0, 8, 8) + scan), 0xC0,
         8, UNREADABLE, 0},
        {"two Orientation values", Jpeg(Exif(false, {{274, TIFF_TYPE_SHORT, {6, 6}}}) + Frame(0xC0, 8, 8) + scan), 0xC0, 8,
         UNREADABLE, 0},
        {"a damaged EXIF block", Jpeg(damagedExif + Frame(0xC0, 8, 8) + scan), 0xC0, 8, UNREADABLE, 0},
        {"a damaged EXIF block after one with Orientation 3",
         Jpeg(Exif(false, {{274, TIFF_TYPE_SHORT, {3}}}) + damagedExif + Frame(0xC0, 8, 8) + scan), 0xC0, 8, GIVEN, 3},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        IMAGE_HEADER header{};
        // An unreadable orientation must not fail the header: those rows expect HEADER_OK as well.
        ASSERT_EQ(ReadHeader(bytes, &header), HEADER_OK) << c.pszWhy;
        EXPECT_EQ(header.bFrameMarker, c.bMarker) << c.pszWhy;
        EXPECT_EQ(header.bPrecision, c.bPrecision) << c.pszWhy;
        EXPECT_EQ(header.orientation.status, c.status) << c.pszWhy;
        // The value is 0 for an absent and for an unreadable orientation, and also for one given
        // as 0, so it means something only together with the status.
        EXPECT_EQ(header.orientation.wValue, c.wOrientation) << c.pszWhy;
    }
}

// A TIFF page of these tags and an empty strip.
std::string Page(bool bBig, std::vector<TAG> tags, uint32_t dwIfdOffset = 8)
{
    // The vector is taken by value, so the two strip tags are added to a copy. The strip has a
    // byte count of 0 because these cases read no image data.
    tags.push_back({TIFF_TAG_STRIP_OFFSETS, TIFF_TYPE_LONG, {8}});
    tags.push_back({TIFF_TAG_STRIP_BYTE_COUNTS, TIFF_TYPE_LONG, {0}});
    return Tiff(bBig, tags, dwIfdOffset);
}

// A TIFF file's first page read from memory: its size and density, or
// HEADER_BAD when the file or its page cannot be read (the reason is the
// reader's, tested with it).
TEST(HeaderReaderTest, TiffSizeAndDensity)
{
    // Centimetres are converted and rounded: 80 gives 203.2, so 203, and 40 gives 101.6, so 102.
    // 1995/10 is 199.5 and goes up to 200, 1994/10 is 199.4 and goes down to 199. In the case cut
    // past the directory, 8 + 2 + 60 + 4 bytes are the header, the entry count, five entries of 12
    // bytes (three given, two added by Page) and the next offset, so just the fraction is missing.
    const std::vector<HEADER_CASE> cases = {
        {"inch", Page(false, {Width(1728), Length(1143), XRes(204, 1), YRes(98, 1), Unit(2)}), HEADER_OK,
         1728, 1143, 204, 98},
        {"big-endian, inch", Page(true, {Width(1728), Length(2286), XRes(204, 1), YRes(196, 1), Unit(2)}),
         HEADER_OK, 1728, 2286, 204, 196},
        {"no ResolutionUnit: inch", Page(false, {Width(100), Length(200), XRes(300, 1), YRes(300, 1)}),
         HEADER_OK, 100, 200, 300, 300},
        {"centimetre, rounded", Page(false, {Width(100), Length(200), XRes(80, 1), YRes(40, 1), Unit(3)}),
         HEADER_OK, 100, 200, 203, 102},
        {"big-endian centimetre", Page(true, {Width(100), Length(200), XRes(1181, 10), YRes(1181, 10), Unit(3)}),
         HEADER_OK, 100, 200, 300, 300},
        {"unit none", Page(false, {Width(100), Length(200), XRes(1, 1), YRes(2, 1), Unit(1)}), HEADER_OK,
         100, 200, 0, 0},
        {"fractions round half up", Page(false, {Width(100), Length(200), XRes(1995, 10), YRes(1994, 10)}),
         HEADER_OK, 100, 200, 200, 199},
        {"zero denominator", Page(false, {Width(100), Length(200), XRes(200, 0), YRes(200, 0)}), HEADER_OK,
         100, 200, 0, 0},
        {"XResolution only", Page(false, {Width(100), Length(200), XRes(204, 1)}), HEADER_OK, 100, 200, 204, 204},
        {"resolutions as TIFF_TYPE_SHORT", Page(false, {Width(100), Length(200), {282, TIFF_TYPE_SHORT, {150}}, {283, TIFF_TYPE_SHORT, {75}}}),
         HEADER_OK, 100, 200, 150, 75},
        {"no resolution tags", Page(false, {Width(1728), Length(1100)}), HEADER_OK, 1728, 1100, 0, 0},
        {"TIFF_TYPE_LONG width, TIFF_TYPE_SHORT length", Page(true, {Width(70000, TIFF_TYPE_LONG), Length(9, TIFF_TYPE_SHORT)}), HEADER_OK, 70000, 9, 0, 0},
        {"fraction past the end: no density", Page(false, {Width(1), Length(1), XRes(204, 1)}).substr(0, 8 + 2 + 60 + 4),
         HEADER_OK, 1, 1, 0, 0},
        {"no ImageWidth", Page(false, {Length(1100), XRes(204, 1), YRes(98, 1)}), HEADER_BAD, 0, 0, 0, 0},
        {"no ImageLength", Page(false, {Width(1728), XRes(204, 1), YRes(98, 1)}), HEADER_BAD, 0, 0, 0, 0},
        {"ImageWidth 0", Page(false, {Width(0), Length(10)}), HEADER_BAD, 0, 0, 0, 0},
        {"ImageWidth as TIFF_TYPE_RATIONAL", Page(false, {{256, TIFF_TYPE_RATIONAL, {10, 1}}, Length(10)}), HEADER_BAD, 0, 0, 0, 0},
        {"directory past the end", Page(false, {Width(1), Length(1)}, 4000), HEADER_BAD, 0, 0, 0, 0},
        {"BigTIFF of no pages", std::string("II+\0\x08\0\0\0\0\0\0\0\0\0\0\0", 16), HEADER_BAD, 0, 0, 0, 0},
        {"TIFF header cut", std::string("II*\0\x08", 5), HEADER_BAD, 0, 0, 0, 0},
        {"II with another version", std::string("II\x2B\x01\x08\0\0\0", 8), HEADER_BAD, 0, 0, 0, 0},
    };
    for (const HEADER_CASE &c : cases) {
        std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        BYTE_SOURCE source;
        // The source is opened on the vector's own memory, which stays in scope until the page has
        // been read.
        OpenMemorySource(bytes.data(), bytes.size(), &source);
        TIFF_FILE file;
        TIFF_PAGE page{};
        std::string reason;
        bool bOpened = OpenTiffFile(&source, &file, &reason) != 0;
        bool bRead = bOpened && ReadTiffPage(&file, &page) != 0;
        // A page can be read and still be unusable: ReadTiffPage may succeed and leave the reason
        // in damage, so all three conditions together stand for HEADER_OK.
        bool bSized = bRead && page.damage.empty();
        EXPECT_EQ(bSized, c.status == HEADER_OK) << c.pszWhy << ": " << reason << page.damage;
        if (c.status != HEADER_OK)
            continue;
        EXPECT_EQ(page.image.dwWidth, c.dwWidth) << c.pszWhy;
        EXPECT_EQ(page.image.dwLength, c.dwHeight) << c.pszWhy;
        EXPECT_EQ(page.dwXDpi, c.dwXDensity) << c.pszWhy;
        EXPECT_EQ(page.dwYDpi, c.dwYDensity) << c.pszWhy;
    }
}

TEST(HeaderReaderTest, SampleFiles)
{
    struct Case {
        const char *pszName;
        IMAGE_KIND kind;
        uint32_t dwWidth, dwHeight, dwXDensity, dwYDensity;
    };
    // gray.jpg's JFIF says 59 dots per cm: 149.86 dpi.
    for (const Case &c : {Case{"colour.jpg", IMAGE_JPEG, 850, 1100, 100, 100},
                          Case{"gray.jpg", IMAGE_JPEG, 600, 450, 150, 150},
                          Case{"fax.tif", IMAGE_TIFF, 1728, 2200, 204, 196},
                          Case{"fax_fill_lsb.tif", IMAGE_TIFF, 1728, 1100, 204, 98}}) {
        // Here the bytes come from files on disk, through OpenImageFile, and not from memory as in
        // the tests above.
        IMAGE_FILE image;
        std::string problem;
        ASSERT_EQ(OpenImageFile(std::string(ORVIMGPDF_SAMPLES) + "/" + c.pszName, &image, &problem), 1)
            << c.pszName << ": " << problem;
        ASSERT_EQ(image.kind, c.kind) << c.pszName;
        uint32_t dwWidth = 0, dwHeight = 0, dwX = 0, dwY = 0;
        // A JPEG is read through its file header and a TIFF through its first page; both end in
        // the same four variables, so that the comparisons below serve either kind.
        if (c.kind == IMAGE_JPEG) {
            IMAGE_HEADER header{};
            ASSERT_EQ(ReadJpegFileHeader(&image, &header, &problem), 1) << c.pszName << ": " << problem;
            dwWidth = header.dwWidth, dwHeight = header.dwHeight, dwX = header.dwXDensity, dwY = header.dwYDensity;
        } else {
            TIFF_FILE file;
            TIFF_PAGE page{};
            ASSERT_TRUE(OpenTiffFile(&image.source, &file, &problem) && ReadTiffPage(&file, &page)) << problem;
            EXPECT_EQ(page.damage, "") << c.pszName;
            dwWidth = page.image.dwWidth, dwHeight = page.image.dwLength, dwX = page.dwXDpi, dwY = page.dwYDpi;
        }
        EXPECT_EQ(dwWidth, c.dwWidth) << c.pszName;
        EXPECT_EQ(dwHeight, c.dwHeight) << c.pszName;
        EXPECT_EQ(dwX, c.dwXDensity) << c.pszName;
        EXPECT_EQ(dwY, c.dwYDensity) << c.pszName;
    }
}

// A JPEG file cut anywhere is either read (the size came before the cut) or
// asks for more of the file; it is never taken for a broken or foreign file,
// or the host would not read on when only the beginning was read.
TEST(HeaderReaderTest, EveryCutOfASampleAsksForMore)
{
    for (const char *pszName : {"colour.jpg", "gray.jpg"}) {
        std::string whole = ReadBytes(std::string(ORVIMGPDF_SAMPLES) + "/" + pszName);
        size_t cbSizeKnown = 0; // the shortest cut that gives the size
        // The cuts start at 4 bytes because SOI alone counts as no image, and they run up to the
        // whole file.
        for (size_t cb = 4; cb <= whole.size(); cb++) {
            std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cb));
            IMAGE_HEADER header{};
            HEADER_STATUS status = ReadHeader(bytes, &header);
            ASSERT_TRUE(status == HEADER_OK || status == HEADER_SHORT) << pszName << " cut at " << cb;
            // Only the first success is kept, and cuts after it are still checked for their
            // status.
            if (status == HEADER_OK && cbSizeKnown == 0)
                cbSizeKnown = cb;
        }
        // Without this a reader that answered HEADER_SHORT to each cut, the whole file included,
        // would pass.
        EXPECT_NE(cbSizeKnown, 0u) << pszName;
    }
}

// FindJpegEnd on bytes in memory: 1, or 0 with its message.
int WalkToEnd(const std::string &bytes, std::string *pProblem)
{
    BYTE_SOURCE source;
    OpenMemorySource(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &source);
    // Callers use one string for several walks, so a message from an earlier one must not be taken
    // for this one's.
    pProblem->clear();
    return FindJpegEnd(&source, pProblem);
}

// The full message, compared word for word, so a change to the wording in the walk has to be made
// here too.
const char CUT_SHORT[] = "JPEG file: cut short: the file ends before its end-of-image marker (EOI), so its image "
                         "would show only in part";

// The walk passes over segments by their lengths and scan data byte by
// byte, and only an EOI after a scan ends it.
TEST(JpegEndTest, MadeUpFiles)
{
    // What comes between the start marker and the first scan; Jpeg() adds the start marker.
    const std::string HEAD = DQT + Frame(0xC0, 8, 8) + DHT;
    // The scan header by itself, unlike SCAN, so that each case can choose its own scan data and
    // ending.
    const std::string SOS = Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
    // An EXIF block holding a thumbnail, with an end marker of its own.
    const std::string THUMBNAIL = Segment(0xE1, std::string("Exif\0\0\xFF\xD8\xFF\xDB\x00\x02\xFF\xD9", 14));
    struct Case {
        const char *pszWhy;
        std::string bytes;
        const char *pszProblem; // nullptr: the walk reaches the end
    };
    // Literals with a NUL byte carry the s suffix, as they would otherwise stop at it. In scan
    // data FF 00 is a stuffed FF, FF D0 a restart marker, and FF FF D9 a fill byte before the end
    // marker, so of these only the last ends the walk. The FF DA in the trailing bytes comes after
    // the end and must not start another scan.
    const Case cases[] = {
        {"one scan", Jpeg(HEAD + SCAN), nullptr},
        {"stuffed bytes, restarts and fill bytes", Jpeg(HEAD + SOS + "\x12\xFF\x00\x34\xFF\xD0\x56\xFF\xFF\xD9"s),
         nullptr},
        {"bytes after the end marker", Jpeg(HEAD + SCAN + "trailing bytes \xFF\xDA"), nullptr},
        {"progressive: scans with tables between", Jpeg(HEAD + SOS + "\x11\x22" + DHT + SOS + "\x33\xFF\xD9"),
         nullptr},
        {"a thumbnail's end marker before the image's", Jpeg(THUMBNAIL + HEAD + SCAN), nullptr},
        {"a thumbnail's end marker alone", Jpeg(THUMBNAIL + HEAD + SOS + "\x12\x34"), CUT_SHORT},
        {"cut in the scan", Jpeg(HEAD + SOS + "\x12\x34"), CUT_SHORT},
        {"cut after a 0xFF of the scan", Jpeg(HEAD + SOS + "\x12\xFF"), CUT_SHORT},
        {"cut in a segment", Jpeg(HEAD + SOS.substr(0, 5)), CUT_SHORT},
        {"cut in a length", Jpeg(HEAD + "\xFF\xDA\x00"s), CUT_SHORT},
        {"no scan before the end marker", Jpeg(HEAD + "\xFF\xD9"),
         "JPEG file: it has no image data: its end-of-image marker comes before any scan"},
        {"a length below 2", Jpeg(HEAD + "\xFF\xDA\x00\x01"s),
         "JPEG file: the image data is damaged: a marker segment with a length below 2"},
    };
    for (const Case &c : cases) {
        std::string problem;
        EXPECT_EQ(WalkToEnd(c.bytes, &problem), c.pszProblem == nullptr ? 1 : 0) << c.pszWhy;
        // A walk that reaches the end must also leave the message empty.
        EXPECT_EQ(problem, c.pszProblem == nullptr ? "" : c.pszProblem) << c.pszWhy;
    }
}

// The walk reads the file in blocks: a stuffed byte or a marker split
// between two of them, and a segment longer than a block, are read as in
// one piece.
TEST(JpegEndTest, PiecesAcrossItsBlocks)
{
    // This has to match the block size of the walk; with another value the pieces below would no
    // longer fall on a block's edge.
    const size_t CB_BLOCK = 64 * 1024;
    const std::string SOS = Segment(0xDA, std::string("\x01\x01\x00\x00\x3F\x00", 6));
    std::string head = Jpeg(DQT + Frame(0xC0, 8, 8) + DHT + SOS);
    // The scan data is sized so that cbBefore bytes lie between SOI and the next FF. With CB_BLOCK
    // - 1 that FF is the last byte of the first block and its partner the first of the second;
    // with CB_BLOCK the pair opens the second block, and with CB_BLOCK + 1 it starts one byte
    // later.
    for (size_t cbBefore : {CB_BLOCK - 1, CB_BLOCK, CB_BLOCK + 1}) {
        // The blocks start after the SOI marker.
        std::string data(cbBefore + 2 - head.size(), '\x5A');
        // If the walk forgot the FF at the block's edge or misread the 00 after it, it would stop
        // early or fail; it must go on to the real end marker 101 bytes later.
        std::string stuffed = head + data + "\xFF\x00\x77"s + std::string(100, '\x5A') + "\xFF\xD9";
        std::string problem;
        EXPECT_EQ(WalkToEnd(stuffed, &problem), 1) << cbBefore << ": " << problem;
        std::string end = head + data + "\xFF\xD9";
        EXPECT_EQ(WalkToEnd(end, &problem), 1) << cbBefore << ": " << problem;
        // Without its last byte the file ends in a lone FF, which must not pass for an end marker,
        // not even at the edge of a block.
        EXPECT_EQ(WalkToEnd(end.substr(0, end.size() - 1), &problem), 0) << cbBefore;
    }
    // A comment of nearly 64 KiB, twice, before the scan.
    std::string comments = Segment(0xFE, std::string(65000, '\xFF')) + Segment(0xFE, std::string(65000, 'c'));
    std::string problem;
    EXPECT_EQ(WalkToEnd(Jpeg(comments + DQT + Frame(0xC0, 8, 8) + DHT + SCAN), &problem), 1) << problem;
    // Each comment takes 65004 bytes with its marker and length, so a cut at 70000 falls inside
    // the second one: the length promises more than the file holds. The first is full of FF bytes,
    // which must be passed over and not searched for markers.
    EXPECT_EQ(WalkToEnd(Jpeg(comments.substr(0, 70000)), &problem), 0);
    EXPECT_EQ(problem, CUT_SHORT);
}

// Every JPEG of the tree, as cameras, scanners and encoders wrote it
// (baseline, progressive, restart markers, CMYK, EXIF), reaches its end
// marker; the same file cut before it does not.
TEST(JpegEndTest, EveryRealJpegReachesItsEnd)
{
    // Counted so that the check at the end can tell a full run from one that found no files.
    size_t cFiles = 0;
    for (const char *pszFolder : {"samples", "tests/data", "tests/interop/data", "tests/tools/data/jpeg"}) {
        for (const auto &entry : std::filesystem::directory_iterator(std::string(ORVIMGPDF_PROJECT_DIR) + "/" + pszFolder)) {
            // The comparison is exact and the folders are not searched in depth, so a file named
            // .JPG or .jpeg, or one in a subfolder, is left out.
            if (entry.path().extension() != ".jpg")
                continue;
            cFiles++;
            std::string bytes = ReadBytes(entry.path().string()), problem;
            EXPECT_EQ(WalkToEnd(bytes, &problem), 1) << entry.path() << ": " << problem;
            // The last FF D9 is looked for because a thumbnail may have one of its own earlier,
            // and because bytes may follow the image's end marker.
            size_t ibEnd = bytes.rfind("\xFF\xD9");
            ASSERT_NE(ibEnd, std::string::npos) << entry.path();
            // The cuts are at half the file, between the two bytes of the end marker, and just
            // before it. Each must give the message for a short file and not one for damage.
            for (size_t cb : {bytes.size() / 2, ibEnd + 1, ibEnd}) {
                EXPECT_EQ(WalkToEnd(bytes.substr(0, cb), &problem), 0) << entry.path() << " cut at " << cb;
                EXPECT_EQ(problem, CUT_SHORT) << entry.path() << " cut at " << cb;
            }
        }
    }
    // An empty folder would make the loop pass without a check; this lower limit makes that a
    // failure.
    EXPECT_GE(cFiles, 15u);
}

} // namespace
