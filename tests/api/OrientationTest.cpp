// OrientationTest.cpp - pages turned and mirrored through the record's
// orientation: what the content stream's matrix and the media box say for
// each of the eight, that orientation 1 (or none) keeps the document's
// bytes, that the image object never changes, and what is refused.
#include <array>
#include <cstdio>
#include <string>

#include "TestSupport.h"
#include "TiffBuilder.h"
#include "WorkedExample.h"

namespace {

// Where a corner of the stored image lands on the page.
enum CORNER { TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT };

struct ORIENTATION_CASE {
    uint32_t dwOrientation;
    // Where the stored image's top-left, top-right and bottom-left corners
    // are shown, as TIFF and EXIF Orientation define the value (where the
    // image's first row and first column go).
    std::array<CORNER, 3> corners;
    const char *pszMatrix; // the content stream's cm line
    const char *pszMediaBox;
};

// 1,728 x 1,143 pixels at 204 x 98 dpi: 609.84 points across (cut from
// 609.88) and 839.52 down as stored.  Turned a quarter, the page's width
// is the image's height at the vertical resolution, and its height the
// width at the horizontal one.
const ORIENTATION_CASE CASES[] = {
    {1, {TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT}, "609.84 0 0 839.52 0 0 cm", "[0 0 609.84 839.52]"},
    {2, {TOP_RIGHT, TOP_LEFT, BOTTOM_RIGHT}, "-609.84 0 0 839.52 609.84 0 cm", "[0 0 609.84 839.52]"},
    {3, {BOTTOM_RIGHT, BOTTOM_LEFT, TOP_RIGHT}, "-609.84 0 0 -839.52 609.84 839.52 cm", "[0 0 609.84 839.52]"},
    {4, {BOTTOM_LEFT, BOTTOM_RIGHT, TOP_LEFT}, "609.84 0 0 -839.52 0 839.52 cm", "[0 0 609.84 839.52]"},
    {5, {TOP_LEFT, BOTTOM_LEFT, TOP_RIGHT}, "0 -609.84 -839.52 0 839.52 609.84 cm", "[0 0 839.52 609.84]"},
    {6, {TOP_RIGHT, BOTTOM_RIGHT, TOP_LEFT}, "0 -609.84 839.52 0 0 609.84 cm", "[0 0 839.52 609.84]"},
    {7, {BOTTOM_RIGHT, TOP_RIGHT, BOTTOM_LEFT}, "0 609.84 839.52 0 0 0 cm", "[0 0 839.52 609.84]"},
    {8, {BOTTOM_LEFT, TOP_LEFT, BOTTOM_RIGHT}, "0 609.84 -839.52 0 839.52 0 cm", "[0 0 839.52 609.84]"},
};

// The corner of a page of w x h that the point (x, y) is, if any.
bool IsCorner(double x, double y, double w, double h, CORNER corner)
{
    double cx = corner == TOP_RIGHT || corner == BOTTOM_RIGHT ? w : 0;
    double cy = corner == TOP_LEFT || corner == TOP_RIGHT ? h : 0;
    return x == cx && y == cy;
}

// The matrix maps the image's unit square (first row at v = 1, first
// column at u = 0) so that its corners land where c.corners says.
::testing::AssertionResult MapsCorners(const ORIENTATION_CASE &c, double w, double h)
{
    double m[6] = {};
    if (std::sscanf(c.pszMatrix, "%lf %lf %lf %lf %lf %lf cm", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]) != 6)
        return ::testing::AssertionFailure() << "cannot read " << c.pszMatrix;
    const double uv[3][2] = {{0, 1}, {1, 1}, {0, 0}};
    for (int i = 0; i < 3; i++) {
        double x = m[0] * uv[i][0] + m[2] * uv[i][1] + m[4];
        double y = m[1] * uv[i][0] + m[3] * uv[i][1] + m[5];
        if (!IsCorner(x, y, w, h, c.corners[i]))
            return ::testing::AssertionFailure() << "corner " << i << " lands at " << x << "," << y;
    }
    return ::testing::AssertionSuccess();
}

class OrientationTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        m_jpeg = Path("page.jpg");
        WriteBytes(m_jpeg, HundredBytes());
        m_fax = Path("fax.tif");
        WriteBytes(m_fax, GoodFax(std::string(300, '\x5A')).Build());
    }

    // A document of one page per record, all of the image at path.
    std::string MakeDocument(const std::string &name, const std::string &path,
                             std::initializer_list<IMGFILE_INFO> infos)
    {
        std::string pdf = Path(name);
        EXPECT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
        for (const IMGFILE_INFO &info : infos)
            EXPECT_EQ(OrvImgPdfFileWrite(path.c_str(), &info), 1) << name;
        EXPECT_EQ(OrvImgPdfClose(), 1);
        return ReadBytes(pdf);
    }

    std::string m_jpeg, m_fax;
};

TEST_F(OrientationTest, OrientationOneOrNoneKeepsTheDocumentsBytes)
{
    IMGFILE_INFO letter = ImageInfo(IMGFILE_TYPE_JPEG | IMGFILE_ORIENTATION(1), 1728, 2200, 200, 200);
    EXPECT_EQ(MakeDocument("jpeg1.pdf", m_jpeg, {letter}), OnePageDocument());

    // A fax page as it has always been written, content stream and page
    // object byte for byte.
    IMGFILE_INFO fax = ImageInfo(IMGFILE_TYPE_TIFF, 1728, 1143, 204, 98);
    std::string none = MakeDocument("fax0.pdf", m_fax, {fax, fax});
    fax.dwFileType |= IMGFILE_ORIENTATION(1);
    EXPECT_EQ(MakeDocument("fax1.pdf", m_fax, {fax, fax}), none);
    EXPECT_NE(none.find(">>\r\nstream\r\n" + std::string(300, '\x5A') +
                        "\r\nendstream\r\nendobj\r\n"
                        "4 0 obj\r\n\t<</Length 43>>\r\n\tstream\r\n\tq\r\n\t609.84 0 0 839.52 0 0 cm\r\n"
                        "\t/Im1 Do\r\n\tQ\r\n\tendstream\r\nendobj\r\n"
                        "5 0 obj\r\n\t<<\r\n\t/Type /Page\r\n\t/Parent 2 0 R\r\n\t/Resources\r\n\t\t<<\r\n"
                        "\t\t/XObject <</Im1 3 0 R>>\r\n\t\t/ProcSet [/PDF /ImageC]\r\n\t\t>>\r\n"
                        "\t/MediaBox [0 0 609.84 839.52]\r\n\t/Contents [4 0 R]\r\n\t>>\r\nendobj\r\n6 0 obj\r\n"),
              std::string::npos);
}

// Each orientation, for a JPEG and a fax page: the one cm line, whose
// matrix puts the stored image's corners where the orientation shows
// them; the turned media box; and the image object of the page as
// stored, byte for byte.
TEST_F(OrientationTest, EachOrientationTurnsTheMatrixAndTheMediaBox)
{
    struct Kind {
        uint32_t dwType;
        const std::string &path;
    };
    for (const Kind &kind : {Kind{IMGFILE_TYPE_JPEG, m_jpeg}, Kind{IMGFILE_TYPE_TIFF, m_fax}}) {
        const IMGFILE_INFO stored = ImageInfo(kind.dwType, 1728, 1143, 204, 98);
        const std::string asStored = MakeDocument("stored" + std::to_string(kind.dwType) + ".pdf", kind.path, {stored});
        const size_t cbImage = asStored.find("4 0 obj\r\n");
        ASSERT_NE(cbImage, std::string::npos);
        for (const ORIENTATION_CASE &c : CASES) {
            SCOPED_TRACE("kind " + std::to_string(kind.dwType) + ", orientation " + std::to_string(c.dwOrientation));
            bool bTurned = c.dwOrientation >= 5;
            EXPECT_TRUE(MapsCorners(c, bTurned ? 839.52 : 609.84, bTurned ? 609.84 : 839.52));

            IMGFILE_INFO info = stored;
            info.dwFileType |= IMGFILE_ORIENTATION(c.dwOrientation);
            std::string name = std::to_string(kind.dwType) + "o" + std::to_string(c.dwOrientation) + ".pdf";
            std::string bytes = MakeDocument(name, kind.path, {info});
            EXPECT_EQ(bytes.substr(0, cbImage), asStored.substr(0, cbImage));
            std::string data = std::string("\tq\r\n\t") + c.pszMatrix + "\r\n\t/Im1 Do\r\n\tQ";
            std::string contents = "4 0 obj\r\n\t<</Length " + std::to_string(data.size()) + ">>\r\n\tstream\r\n" +
                                   data + "\r\n\tendstream\r\nendobj\r\n";
            EXPECT_EQ(bytes.substr(cbImage, contents.size()), contents);
            EXPECT_NE(bytes.find(std::string("\t/MediaBox ") + c.pszMediaBox + "\r\n"), std::string::npos);
            EXPECT_TRUE(QpdfCheckStructure(Path(name)));
        }
    }
}

// Each side keeps its own axis's resolution, so a page turned a quarter
// has the same two sides as stored: every orientation refuses what the
// page as stored refuses and takes the largest page it takes.  (A turned
// page's content stream is longer, which only matters at the 2 GiB limit:
// tests/slow and the unit tests show that.)
TEST_F(OrientationTest, SizeLimitsHoldForEveryOrientation)
{
    const IMGFILE_INFO refused[] = {
        ImageInfo(IMGFILE_TYPE_JPEG, 1728, 298262, 200, 1), // height beyond 2^31 hundredths of a point
        ImageInfo(IMGFILE_TYPE_JPEG, 298262, 1728, 1, 200), // the same across
        ImageInfo(IMGFILE_TYPE_JPEG, 42949673, 2200, 200, 200), // width * 100 beyond 32 bits
        ImageInfo(IMGFILE_TYPE_TIFF, 1, 2200, 300, 200),     // narrower than 1/100 inch
        ImageInfo(IMGFILE_TYPE_TIFF, 1728, 1, 200, 300),     // lower than 1/100 inch
        ImageInfo(IMGFILE_TYPE_JPEG, 1728, 2200, 200, 0),   // no vertical resolution
    };
    std::string pdf = Path("out.pdf");
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    const std::string header = ReadBytes(pdf);
    for (uint32_t dwOrientation = 1; dwOrientation <= 8; dwOrientation++) {
        for (IMGFILE_INFO info : refused) {
            info.dwFileType |= IMGFILE_ORIENTATION(dwOrientation);
            const std::string &path = (info.dwFileType & IMGFILE_TYPE_MASK) == IMGFILE_TYPE_TIFF ? m_fax : m_jpeg;
            EXPECT_EQ(OrvImgPdfFileWrite(path.c_str(), &info), 0)
                << "orientation " << dwOrientation << ", " << info.dwWidth << " x " << info.dwHeight;
        }
    }
    EXPECT_EQ(ReadBytes(pdf), header);

    // 298,261 pixels at 1 dpi: 2,147,479,200 hundredths of a point, the
    // largest side there is, across as stored and down when turned.
    for (uint32_t dwOrientation = 1; dwOrientation <= 8; dwOrientation++) {
        IMGFILE_INFO big = ImageInfo(IMGFILE_TYPE_JPEG | IMGFILE_ORIENTATION(dwOrientation), 298261, 3, 1, 300);
        EXPECT_EQ(OrvImgPdfFileWrite(m_jpeg.c_str(), &big), 1) << dwOrientation;
    }
    ASSERT_EQ(OrvImgPdfClose(), 1);
    std::string bytes = ReadBytes(pdf);
    EXPECT_EQ(CountOf(bytes, "/MediaBox [0 0 21474792.00 0.72]"), 4u);
    EXPECT_EQ(CountOf(bytes, "/MediaBox [0 0 0.72 21474792.00]"), 4u);
    EXPECT_NE(bytes.find("\t0 -21474792.00 -0.72 0 0.72 21474792.00 cm\r\n"), std::string::npos);
    EXPECT_TRUE(QpdfCheckStructure(pdf));
}

// Orientations 9 to 15 and the four reserved bits, for either kind, are
// refused before anything is written; the pages around them are as if
// the calls had not been made.
TEST_F(OrientationTest, OrientationsAboveEightAndReservedBitsAreRefused)
{
    const IMGFILE_INFO jpeg = ImageInfo(IMGFILE_TYPE_JPEG, 1728, 1143, 204, 98);
    const IMGFILE_INFO fax = ImageInfo(IMGFILE_TYPE_TIFF, 1728, 1143, 204, 98);
    std::string reference = MakeDocument("reference.pdf", m_jpeg, {jpeg, jpeg});

    std::string pdf = Path("out.pdf");
    ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    ASSERT_EQ(OrvImgPdfFileWrite(m_jpeg.c_str(), &jpeg), 1);
    for (uint32_t dwBits : {IMGFILE_ORIENTATION(9), IMGFILE_ORIENTATION(10), IMGFILE_ORIENTATION(12),
                            IMGFILE_ORIENTATION(15), 0x1000u, 0x2000u, 0x4000u, 0x8000u,
                            IMGFILE_ORIENTATION(6) | 0x8000u}) {
        IMGFILE_INFO info = jpeg;
        info.dwFileType |= dwBits;
        EXPECT_EQ(OrvImgPdfFileWrite(m_jpeg.c_str(), &info), 0) << std::hex << info.dwFileType;
        info = fax;
        info.dwFileType |= dwBits;
        EXPECT_EQ(OrvImgPdfFileWrite(m_fax.c_str(), &info), 0) << std::hex << info.dwFileType;
    }
    ASSERT_EQ(OrvImgPdfFileWrite(m_jpeg.c_str(), &jpeg), 1);
    ASSERT_EQ(OrvImgPdfClose(), 1);
    EXPECT_EQ(ReadBytes(pdf), reference);
}

} // namespace
