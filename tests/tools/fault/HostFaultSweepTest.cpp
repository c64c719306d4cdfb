// HostFaultSweepTest.cpp - every call of the host's own file layer on the
// publishing and preparation paths, and the library's create and writes,
// failed in turn in orvimgpdf_fault (tools/platform/HostFault.h).
//
// A clean run of a document of a JPEG, two modified Huffman pages coded as
// Group 4 in the temporary folder, a fax file that goes in as it is, an
// interlaced PNG prepared there too, a TIFF of two fax pages around a grey
// page in strips written again as a PNG there, and a JPEG-compressed TIFF
// page written there as a JPEG file counts the calls of each kind; then the
// run is made again once for every one of them,
// with that call failing.  Three ways to publish: the rename that never
// replaces, the hard link where a file system has no such rename, and
// standard output.  Each run must end with its kind's exit status and, when
// that is 1, with messages; a PDF published only whole (qpdf), or the very
// PDF of the clean run when the status is 0; a complete PDF left under its
// temporary name only where a message names it; and nothing else left in
// the output's folder or in TMPDIR.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CliSupport.h"
#include "PngBuilder.h"

namespace {

struct KIND_CASE {
    const char *pszKind;
    int nStatus;
};

// A failed removal is tried again; everything else costs a page or the PDF.
const KIND_CASE KIND_CASES[] = {
    {"create", 1}, {"write", 1}, {"close", 1}, {"rename", 1},         {"link", 1},
    {"unlink", 0}, {"mkdir", 1}, {"rmdir", 0}, {"library-create", 1}, {"library-write", 1},
};

struct FAMILY {
    const char *pszName;
    const char *pszBase; // faults of every run of the family
    bool bToStdout;
};

const FAMILY FAMILIES[] = {
    {"rename", "", false},
    {"link", "rename:*:EINVAL", false}, // a file system without RENAME_NOREPLACE
    {"stdout", "", true},
};

class HostFaultSweepTest : public CliTestBase {
protected:
    void SetUp() override
    {
        CliTestBase::SetUp();
        m_out = Path("out");
        m_tmp = Path("tmp");
        std::filesystem::create_directory(m_out);
        std::filesystem::create_directory(m_tmp);
        WriteBytes(Path("interlaced.png"), MakeInterlacedPng(MakeSamples(61, 37, 8, 3), 2, "", 1000));
        m_images = Sample("colour.jpg") + " " + Producer("gs-tiffcrle.tif") + " " + Sample("fax.tif") + " " +
                   Path("interlaced.png") + " " + Producer("tiffcp-mixed.tif") + " " + Producer("im-jpeg.tif");
    }

    RUN RunFaulty(const FAMILY &family, const std::string &faults)
    {
        std::string env = "TMPDIR='" + m_tmp + "' ORVIMGPDF_FAULTS='" + faults + "' ORVIMGPDF_FAULT_COUNTS='" +
                          Path("counts") + "' ";
        std::string output = family.bToStdout ? "-" : m_out + "/out.pdf";
        return RunProgram(ORVIMGPDF_CLI_FAULT, "-q -o " + output + " " + m_images, env);
    }

    std::map<std::string, uint32_t> ReadCounts()
    {
        std::map<std::string, uint32_t> counts;
        std::istringstream lines(ReadBytes(Path("counts")));
        std::string kind;
        uint32_t c = 0;
        while (lines >> kind >> c)
            counts[kind] = c;
        return counts;
    }

    // What one run left, checked; the output folder and TMPDIR emptied for
    // the next.
    void CheckRun(const FAMILY &family, const RUN &run, int nStatus, const std::string &clean,
                  const std::string &where)
    {
        EXPECT_EQ(run.nStatus, nStatus) << where << ": " << run.err;
        std::string pdf = family.bToStdout ? run.out : (PathExists(m_out + "/out.pdf") ? ReadBytes(m_out + "/out.pdf") : "");
        if (run.nStatus == 0) {
            EXPECT_EQ(run.err, "") << where;
            EXPECT_TRUE(pdf == clean) << where << ": not the clean run's PDF";
        } else {
            EXPECT_NE(run.err, "") << where << ": no message";
            std::istringstream lines(run.err);
            for (std::string line; std::getline(lines, line);)
                EXPECT_EQ(line.rfind("orvimgpdf: ", 0), 0u) << where << ": " << line;
            if (!family.bToStdout && !pdf.empty()) {
                EXPECT_TRUE(QpdfCheckClean(m_out + "/out.pdf")) << where;
            }
        }
        for (const std::string &name : FolderEntries(m_out)) {
            std::string path = m_out + "/" + name;
            if (name != "out.pdf") {
                // Kept on purpose: a whole PDF, named.
                EXPECT_NE(run.err.find("the new PDF is kept as " + path), std::string::npos) << where << ": " << name;
                EXPECT_TRUE(QpdfCheckClean(path)) << where << ": " << name;
            }
            std::filesystem::remove(path);
        }
        EXPECT_EQ(FolderEntries(m_tmp), std::set<std::string>{}) << where;
        std::filesystem::remove_all(m_tmp);
        std::filesystem::create_directory(m_tmp);
    }

    std::string m_out, m_tmp, m_images;
};

TEST_F(HostFaultSweepTest, EveryCallFailsInTurn)
{
    for (const FAMILY &family : FAMILIES) {
        RUN run = RunFaulty(family, family.pszBase);
        ASSERT_EQ(run.nStatus, 0) << family.pszName << ": " << run.err;
        std::map<std::string, uint32_t> counts = ReadCounts();
        std::string clean = family.bToStdout ? run.out : ReadBytes(m_out + "/out.pdf");
        ASSERT_EQ(clean.rfind("%PDF-1.3", 0), 0u) << family.pszName;
        CheckRun(family, run, 0, clean, std::string(family.pszName) + ", clean");
        // The paths the family takes are all there.
        // For -o -, the output's private folder and the prepared pages'.
        EXPECT_EQ(counts["mkdir"], family.bToStdout ? 2u : 1u) << family.pszName;
        EXPECT_EQ(counts["create"], 5u) << family.pszName;
        EXPECT_EQ(counts["library-create"], 1u) << family.pszName;
        EXPECT_EQ(counts["link"], family.pszBase[0] != '\0' ? 1u : 0u) << family.pszName;

        for (const KIND_CASE &c : KIND_CASES) {
            // A kind the family sets for every call is not swept.
            if (std::string(family.pszBase).rfind(c.pszKind, 0) == 0)
                continue;
            for (uint32_t n = 1; n <= counts[c.pszKind]; n++) {
                std::string fault = std::string(c.pszKind) + ":" + std::to_string(n);
                std::string faults = family.pszBase[0] != '\0' ? std::string(family.pszBase) + "," + fault : fault;
                CheckRun(family, RunFaulty(family, faults), c.nStatus, clean,
                         std::string(family.pszName) + ", " + fault);
            }
        }
    }
}

// Where the file system has no rename that never replaces, the PDF is
// published by a hard link and its temporary name removed.  A second name
// that cannot be removed, even at the end, is not left in silence.
TEST_F(HostFaultSweepTest, LinkFallbackNamesASecondNameItCannotRemove)
{
    const FAMILY &family = FAMILIES[1];
    m_images = Sample("colour.jpg");
    RUN run = RunFaulty(family, "rename:*:EINVAL,unlink:*:EBUSY");
    EXPECT_EQ(run.nStatus, 1) << run.err;
    EXPECT_TRUE(QpdfCheckClean(m_out + "/out.pdf"));
    std::set<std::string> left = FolderEntries(m_out);
    ASSERT_EQ(left.size(), 2u);
    std::string second = *left.rbegin();
    EXPECT_EQ(ReadBytes(m_out + "/" + second), ReadBytes(m_out + "/out.pdf"));
    EXPECT_NE(run.err.find("orvimgpdf: " + m_out + "/" + second + ": could not be removed (Device or resource busy); "
                           "it is left behind\n"),
              std::string::npos)
        << run.err;
}

} // namespace
