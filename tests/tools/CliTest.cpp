// CliTest.cpp - the orvimgpdf command run as a user runs it: its PDFs
// checked by qpdf and measured by pdfinfo, its messages and exit statuses.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

// The command under test: the built orvimgpdf, or the command line in
// ORVIMGPDF_CLI_RUNNER, which runs another build of it (the Windows one
// under Wine) with the arguments that follow.
std::string Cli()
{
    const char *pszRunner = std::getenv("ORVIMGPDF_CLI_RUNNER");
    return pszRunner != nullptr && *pszRunner != '\0' ? pszRunner : ORVIMGPDF_CLI;
}

struct RUN {
    int nStatus;
    std::string out;
    std::string err;
};

class CliTest : public TempDirTest {
protected:
    RUN Run(const std::string &args)
    {
        RUN run{};
        std::string out = Path("stdout.txt"), err = Path("stderr.txt");
        run.nStatus = RunCommand(Cli() + " " + args + " >'" + out + "' 2>'" + err + "' </dev/null");
        run.out = ReadBytes(out);
        run.err = ReadBytes(err);
        return run;
    }

    // "WIDTH x HEIGHT" in points for each page, from pdfinfo.
    std::vector<std::string> PageSizes(const std::string &pdf)
    {
        std::string output;
        RunCommand("pdfinfo -f 1 -l 100000 '" + pdf + "' 2>&1", &output);
        std::vector<std::string> sizes;
        std::istringstream lines(output);
        std::string line;
        while (std::getline(lines, line)) {
            size_t at = line.find(" size: ");
            size_t end = line.find(" pts");
            if (line.rfind("Page ", 0) != 0 || at == std::string::npos || end == std::string::npos)
                continue;
            at = line.find_first_not_of(' ', at + 7);
            sizes.push_back(line.substr(at, end - at));
        }
        return sizes;
    }

    static std::string Sample(const std::string &name)
    {
        return PrivateCopy(std::string(ORVIMGPDF_SAMPLES) + "/" + name);
    }
    static std::string Refused(const std::string &name)
    {
        return PrivateCopy(std::string(ORVIMGPDF_TOOLS_DATA) + "/" + name);
    }
};

TEST_F(CliTest, SamplesMakeOnePagePerImageAtTheirDensities)
{
    std::string pdf = Path("samples.pdf");
    RUN run = Run("-o " + pdf + " " + Sample("colour.jpg") + " " + Sample("gray.jpg") + " " +
                  Sample("fax.tif") + " " + Sample("fax_fill_lsb.tif"));
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, pdf + ": 4 pages\n");
    EXPECT_TRUE(QpdfCheckClean(pdf));
    // 850 x 1100 at 100 dpi; 600 x 450 at 59 dots/cm (150 dpi); 1728 x 2200
    // at 204 x 196 dpi; 1728 x 1100 at 204 x 98 dpi.  Each side is cut to
    // hundredths of an inch: 1728 / 204 = 8.47 in.
    EXPECT_EQ(PageSizes(pdf), (std::vector<std::string>{"612 x 792", "288 x 216", "609.84 x 807.84",
                                                        "609.84 x 807.84"}));
}

TEST_F(CliTest, FileTypeComesFromTheContent)
{
    std::string jpegAsTiff = Path("photo.tif"), tiffAsJpeg = Path("fax.jpg");
    WriteBytes(jpegAsTiff, ReadBytes(Sample("gray.jpg")));
    WriteBytes(tiffAsJpeg, ReadBytes(Sample("fax_fill_lsb.tif")));
    std::string pdf = Path("out.pdf");
    RUN run = Run("-o " + pdf + " " + jpegAsTiff + " " + tiffAsJpeg);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_TRUE(QpdfCheckClean(pdf));
    EXPECT_EQ(PageSizes(pdf), (std::vector<std::string>{"288 x 216", "609.84 x 807.84"}));
}

TEST_F(CliTest, DpiOverridesTheFilesAndDefaultsFillIn)
{
    struct Case {
        const char *pszWhy;
        std::string args;
        std::vector<std::string> sizes;
    };
    // A TIFF whose resolutions are fractions over 0, which declare nothing.
    std::string noDensityTiff = Path("nodensity.tif");
    {
        std::string fax = ReadBytes(Sample("fax_fill_lsb.tif"));
        size_t ibX = fax.size();
        fax += std::string("\x01\0\0\0\0\0\0\0", 8);
        // The XResolution and YResolution entries point at the new fraction.
        for (uint16_t wTag : {282, 283}) {
            std::string entry = {static_cast<char>(wTag & 0xFF), static_cast<char>(wTag >> 8), 5, 0, 1, 0, 0, 0};
            size_t at = fax.find(entry);
            ASSERT_NE(at, std::string::npos);
            for (int i = 0; i < 4; i++)
                fax[at + 8 + static_cast<size_t>(i)] = static_cast<char>(ibX >> (8 * i) & 0xFF);
        }
        WriteBytes(noDensityTiff, fax);
    }
    const std::vector<Case> cases = {
        {"--dpi N", "--dpi 300 " + Sample("colour.jpg"), {"203.76 x 263.52"}},
        {"--dpi=XxY", "--dpi=200x100 " + Sample("fax.tif"), {"622.08 x 1584"}},
        {"--dpi for every file", "--dpi 72 " + Sample("gray.jpg") + " " + Sample("fax.tif"),
         {"599.76 x 450", "1728 x 2199.6"}},
        {"JPEG without density: 72 dpi", DataPath("rgb.jpg"), {"63.36 x 47.52"}},
        {"TIFF without density: 200 dpi", noDensityTiff, {"622.08 x 396"}},
    };
    int nCase = 0;
    for (const Case &c : cases) {
        std::string pdf = Path("dpi" + std::to_string(nCase++) + ".pdf");
        RUN run = Run("-q -o " + pdf + " " + c.args);
        EXPECT_EQ(run.nStatus, 0) << c.pszWhy << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.pszWhy;
        EXPECT_EQ(PageSizes(pdf), c.sizes) << c.pszWhy;
    }
}

TEST_F(CliTest, ExistingOutputIsRefusedAndLeftAlone)
{
    std::string pdf = Path("taken.pdf");
    WriteBytes(pdf, "not to be touched");
    RUN run = Run("-o " + pdf + " " + Sample("colour.jpg"));
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.err,
              "orvimgpdf: " + pdf + ": already exists; it is left as it is (give a new name or remove it)\n");
    EXPECT_EQ(ReadBytes(pdf), "not to be touched");
}

TEST_F(CliTest, RefusedTiffIsExplainedAndTheOtherPagesKept)
{
    std::string pdf = Path("out.pdf");
    std::string g4 = Refused("g4.tif"), twoStrips = Refused("two_strips.tif"), big = Refused("big_endian.tif");
    RUN run = Run("-o " + pdf + " " + Sample("colour.jpg") + " " + g4 + " " + twoStrips + " " +
                  Sample("fax.tif") + " " + big);
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "orvimgpdf: " + g4 + ": compression is Group 4; only CCITT Group 3 1-D with one strip is accepted\n"
              "orvimgpdf: " + twoStrips + ": 2 strips; one strip is required\n"
              "orvimgpdf: " + big + ": big-endian TIFF is not accepted; only little-endian (II) files are\n"
              "orvimgpdf: " + pdf + " holds 2 pages; 3 of 5 images could not be added\n");
    EXPECT_TRUE(QpdfCheckClean(pdf));
    EXPECT_EQ(PageSizes(pdf), (std::vector<std::string>{"612 x 792", "609.84 x 807.84"}));
}

// Refusals that are not about the fax rules: an image another program
// holds locked, and a page too large for the PDF's numbers.
TEST_F(CliTest, OtherRefusalsAreExplained)
{
    std::string locked = Path("locked.jpg");
    WriteBytes(locked, ReadBytes(Sample("gray.jpg")));
    std::string pdf = Path("locked.pdf");
    std::string output;
    int nStatus = RunCommand("flock -x '" + locked + "' " + ORVIMGPDF_CLI + " -o " + pdf + " " + locked + " " +
                                 Sample("colour.jpg") + " 2>&1", &output);
    EXPECT_EQ(nStatus, 1);
    EXPECT_NE(output.find(locked + ": the library could not add the page: the file may be in use by another program"),
              std::string::npos) << output;
    EXPECT_TRUE(QpdfCheckClean(pdf));

    // 3,000,000 pixels at 1 dpi: 300,000,000 hundredths of an inch times 72
    // is beyond 2^31.
    std::string wide = Path("wide.tif");
    std::string fax = ReadBytes(Sample("fax.tif"));
    const std::string widthEntry("\x00\x01\x03\x00\x01\x00\x00\x00\xC0\x06\x00\x00", 12); // ImageWidth SHORT 1728
    size_t at = fax.find(widthEntry);
    ASSERT_NE(at, std::string::npos);
    fax.replace(at, 12, std::string("\x00\x01\x04\x00\x01\x00\x00\x00\xC0\xC6\x2D\x00", 12)); // LONG 3000000
    WriteBytes(wide, fax);
    RUN run = Run("--dpi 1 -o " + Path("wide.pdf") + " " + wide + " " + Sample("fax.tif"));
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_NE(run.err.find(wide + ": the page would be too large: 3000000 x 2200 pixels at 1 x 1 dpi"),
              std::string::npos) << run.err;
}

TEST_F(CliTest, InputsThatAreNoImages)
{
    std::string text = Path("notes.jpg"), empty = Path("empty.tif"), cut = Path("cut.jpg");
    WriteBytes(text, "plain text, whatever the name says\n");
    WriteBytes(empty, "");
    WriteBytes(cut, ReadBytes(Sample("colour.jpg")).substr(0, 20));
    std::string pdf = Path("out.pdf");
    RUN run = Run("-o " + pdf + " " + text + " " + empty + " " + cut + " " + Path("missing.jpg") + " " + m_dir);
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.err, "orvimgpdf: " + text + ": not a JPEG or TIFF file\n"
                       "orvimgpdf: " + empty + ": is empty; not a JPEG or TIFF file\n"
                       "orvimgpdf: " + cut + ": JPEG file: the file ends before its frame header\n"
                       "orvimgpdf: " + Path("missing.jpg") + ": not found\n"
                       "orvimgpdf: " + m_dir + ": is a folder, not an image file\n"
                       "orvimgpdf: " + pdf + ": not made: none of the images could be added\n");
    // A document without pages is no PDF, so none is left behind.
    EXPECT_FALSE(PathExists(pdf));

    // Among good pages, the same files cost only their own pages.
    run = Run("-o " + pdf + " " + text + " " + Sample("gray.jpg"));
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_NE(run.err.find(pdf + " holds 1 page; 1 of 2 images could not be added"), std::string::npos) << run.err;
    EXPECT_TRUE(QpdfCheckClean(pdf));
}

TEST_F(CliTest, UsageErrors)
{
    std::string pdf = Path("out.pdf"), image = Sample("gray.jpg");
    struct Case {
        std::string args;
        const char *pszMessage;
    };
    for (const Case &c : {Case{"", "no output file"}, Case{image, "no output file"},
                          Case{"-o " + pdf, "no image files"}, Case{"-o", "option -o needs a value"},
                          Case{"-o " + pdf + " -o " + pdf + "2 " + image, "given twice"},
                          Case{"--dpi 0 -o " + pdf + " " + image, "--dpi takes N or XxY"},
                          Case{"--dpi 300x -o " + pdf + " " + image, "--dpi takes N or XxY"},
                          Case{"--dpi abc -o " + pdf + " " + image, "--dpi takes N or XxY"},
                          Case{"--force -o " + pdf + " " + image, "unknown option --force"},
                          Case{"-o " + pdf + " -", "not from standard input"}}) {
        RUN run = Run(c.args);
        EXPECT_EQ(run.nStatus, 2) << c.args;
        EXPECT_NE(run.err.find(c.pszMessage), std::string::npos) << c.args << ": " << run.err;
        EXPECT_NE(run.err.find("orvimgpdf --help"), std::string::npos) << c.args;
        EXPECT_FALSE(PathExists(pdf)) << c.args;
    }

    RUN help = Run("--help");
    EXPECT_EQ(help.nStatus, 0);
    EXPECT_EQ(help.out.rfind("Usage: orvimgpdf [OPTIONS] -o OUT.pdf IMAGE...\n", 0), 0u) << help.out;
    RUN version = Run("--version");
    EXPECT_EQ(version.nStatus, 0);
    EXPECT_EQ(version.out, ORVIMGPDF_PROJECT_VERSION "\n");

    // A name after "--" may start with a dash.
    WriteBytes(Path("-dash.jpg"), ReadBytes(image));
    RUN dashed = Run("-q --output=" + pdf + " -- " + Path("-dash.jpg"));
    EXPECT_EQ(dashed.nStatus, 0) << dashed.err;
}

// The progress line needs a terminal: `script` gives the command one.
TEST_F(CliTest, ProgressOnATerminalForMoreThanTwentyPages)
{
    if (RunCommand("script -qec true /dev/null </dev/null >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no pseudo-terminal to be had here";
    std::string images;
    for (int i = 0; i < 20; i++)
        images += " " + Sample("gray.jpg");
    struct Case {
        const char *pszWhy;
        std::string args;
        bool bTerminal;
        bool bProgress;
    };
    const std::vector<Case> cases = {
        {"21 pages on a terminal", images + " " + Sample("gray.jpg"), true, true},
        {"20 pages on a terminal", images, true, false},
        {"21 pages, --quiet", "-q" + images + " " + Sample("gray.jpg"), true, false},
        {"21 pages into a file", images + " " + Sample("gray.jpg"), false, false},
    };
    int nCase = 0;
    for (const Case &c : cases) {
        std::string pdf = Path("progress" + std::to_string(nCase++) + ".pdf");
        std::string command = std::string(ORVIMGPDF_CLI) + " -o " + pdf + " " + c.args;
        std::string output;
        int nStatus = c.bTerminal
                          ? RunCommand("script -qec '" + command + " 2>&1 >/dev/null' /dev/null </dev/null", &output)
                          : RunCommand(command + " 2>&1 >/dev/null", &output);
        EXPECT_EQ(nStatus, 0) << c.pszWhy << ": " << output;
        bool bProgress = output.find("orvimgpdf: 21/21 pages") != std::string::npos;
        EXPECT_EQ(bProgress, c.bProgress) << c.pszWhy << ": " << output;
        if (c.bProgress) {
            EXPECT_NE(output.find("\rorvimgpdf: 1/21 pages"), std::string::npos) << output;
        }
    }
}

} // namespace
