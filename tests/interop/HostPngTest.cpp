// HostPngTest.cpp - orvimgpdf on PNG files as the programs that write them
// make them: ImageMagick and netpbm's pnmtopng interlaced (RGB, grey at 8
// and 2 bits, a grey colour key, a palette), Pillow (RGB at 300 dpi, a
// palette of 2 bits whose transparent entry is not entry 0), optipng (a
// palette reduced to 4 bits and interlaced, one reduced to 2 bits with a
// transparent entry) and pngcrush (grey reduced to 2 bits), all made here
// from one picture.  The host gives the library each file as it is or
// prepares it, as its --verbose line says; every page, in the four readers,
// must show its file exactly as libpng decodes it, on a page of its size at
// its density.
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "InteropFiles.h"
#include "References.h"
#include "TestSupport.h"
#include "ToolRun.h"

namespace {

struct HOST_PNG {
    const char *pszFile;
    const char *pszHow; // the --verbose line's word: "as it was" or "written again"
    uint32_t dwDpi;
};

const HOST_PNG HOST_PNGS[] = {
    {"im_rgb_interlaced.png", "written again", 150},
    {"im_grey_interlaced.png", "written again", 72},
    {"im_palette_interlaced.png", "written again", 72},
    {"pnm_rgb_interlaced.png", "written again", 72},
    {"pnm_grey2_interlaced.png", "written again", 72},
    {"pnm_grey_key_interlaced.png", "written again", 72},
    {"pil_rgb.png", "as it was", 300},
    {"pil_palette2_key.png", "written again", 72},
    {"opt_palette4_interlaced.png", "written again", 72},
    {"opt_palette2_key.png", "as it was", 72},
    {"crush_grey2.png", "as it was", 72},
};

// The commands that make them from photo.ppm, 120 x 80 pixels, in the
// folder; $PY is Python 3 with Pillow.
const char MAKE_FILES[] = R"SH(set -e
convert -size 120x80 -seed 3 plasma:fractal -depth 8 photo.ppm
convert photo.ppm -density 150 -units PixelsPerInch -interlace PNG im_rgb_interlaced.png
convert photo.ppm -colorspace gray -interlace PNG im_grey_interlaced.png
convert photo.ppm -colors 16 -interlace PNG png8:im_palette_interlaced.png
pnmtopng -interlace photo.ppm >pnm_rgb_interlaced.png
ppmtopgm photo.ppm | pnmdepth 3 | pnmtopng -interlace >pnm_grey2_interlaced.png
ppmtopgm photo.ppm | pnmtopng -interlace -transparent =black >pnm_grey_key_interlaced.png
"$PY" - <<'EOF'
from PIL import Image
im = Image.open('photo.ppm')
im.save('pil_rgb.png', dpi=(300, 300))
p = im.convert('P', palette=Image.ADAPTIVE, colors=4)
p.save('pil_palette2_key.png', bits=2, transparency=p.getpixel((60, 40)) or 1)
EOF
convert photo.ppm -colors 16 png8:palette16.png
optipng -quiet -o2 -i1 -out opt_palette4_interlaced.png palette16.png
convert photo.ppm -colors 4 -transparent "$(convert photo.ppm -colors 4 -format '%[pixel:p{60,40}]' info:)" png8:palette4_key.png
optipng -quiet -o2 -out opt_palette2_key.png palette4_key.png
ppmtopgm photo.ppm | pnmdepth 3 | pnmdepth 255 | pnmtopng >grey4levels.png
pngcrush -q -reduce grey4levels.png crush_grey2.png >/dev/null
)SH";

struct HOST_PNG_FILES {
    std::string dir;
    std::string error;
    std::string pdf;
    std::string verbose; // the host's standard error
    std::vector<PAGE_REQUEST> requests;
    std::vector<RASTER> references;
    ~HOST_PNG_FILES()
    {
        if (!dir.empty())
            RemoveTree(dir);
    }
};

void MakeHostPngFiles(HOST_PNG_FILES *pFiles)
{
    pFiles->dir = MakeTempDir();
    std::string out, err;
    std::string python = PathExists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    int nExit = RunTool("cd " + ShellQuote(pFiles->dir) + " && PY=" + python + " sh -c " + ShellQuote(MAKE_FILES), &out,
                        &err);
    if (nExit != 0) {
        pFiles->error = "making the files exited " + std::to_string(nExit) + ": " + err;
        return;
    }
    std::string args;
    for (const HOST_PNG &png : HOST_PNGS) {
        std::string path = pFiles->dir + "/" + png.pszFile;
        RASTER reference;
        if (!DecodePngReference(path, &reference, &pFiles->error))
            return;
        pFiles->requests.push_back(
            {int(pFiles->requests.size()) + 1, reference.dwWidth, reference.dwHeight, png.dwDpi, png.dwDpi, false});
        pFiles->references.push_back(reference);
        args += " " + ShellQuote(path);
    }
    std::string tmp = pFiles->dir + "/tmp";
    pFiles->pdf = pFiles->dir + "/host.pdf";
    nExit = RunTool("mkdir " + ShellQuote(tmp) + " && TMPDIR=" + ShellQuote(tmp) + " " + ShellQuote(ORVIMGPDF_CLI) +
                        " --verbose -o " + ShellQuote(pFiles->pdf) + args + " && rmdir " + ShellQuote(tmp),
                    &out, &pFiles->verbose);
    if (nExit != 0)
        pFiles->error = "orvimgpdf exited " + std::to_string(nExit) + " (or left files behind): " + pFiles->verbose;
}

const HOST_PNG_FILES &HostPngFiles()
{
    static HOST_PNG_FILES s_files;
    if (s_files.dir.empty())
        MakeHostPngFiles(&s_files);
    return s_files;
}

// Each file went in as its line says, and the document is sound.
TEST(HostPng, EveryFileGoesInAsItIsOrPrepared)
{
    const HOST_PNG_FILES &files = HostPngFiles();
    ASSERT_EQ(files.error, "");
    std::string expected;
    for (size_t i = 0; i < std::size(HOST_PNGS); i++)
        expected += "orvimgpdf: " + files.dir + "/" + HOST_PNGS[i].pszFile + ": page " + std::to_string(i + 1) +
                    " of " + files.pdf + ", " + HOST_PNGS[i].pszHow + "\n";
    EXPECT_EQ(files.verbose, expected);
    EXPECT_TRUE(QpdfCheckClean(files.pdf));
}

class HostPngTest : public ReaderTest {
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        ASSERT_EQ(HostPngFiles().error, "");
    }
};

TEST_P(HostPngTest, EveryPageIsItsFileAsLibpngDecodesIt)
{
    const HOST_PNG_FILES &files = HostPngFiles();
    READER_RUN run;
    std::string error;
    ASSERT_TRUE(RenderPages(Reader(), files.pdf, files.requests, WorkDir(), &run, &error)) << error;
    EXPECT_EQ(run.complaints, "");
    for (size_t i = 0; i < files.requests.size(); i++) {
        RASTER_DIFF diff = CompareRasters(run.pages[i], files.references[i]);
        bool bSame = diff.bSameSize && diff.cDiffering == 0;
        std::cout << "[ measure  ] | host png | " << i + 1 << " | " << HOST_PNGS[i].pszFile << " | "
                  << ReaderName(Reader()) << " | " << (bSame ? "identical" : DescribeDiff(diff)) << " |\n";
        EXPECT_TRUE(bSame) << HOST_PNGS[i].pszFile << ": " << DescribeDiff(diff);
    }
}

TEST_P(HostPngTest, EveryPageHasItsSizeAtItsDensity)
{
    const HOST_PNG_FILES &files = HostPngFiles();
    std::vector<PAGE_BOX> boxes;
    std::string complaints, error;
    ASSERT_TRUE(ReadPageBoxes(Reader(), files.pdf, WorkDir(), &boxes, &complaints, &error)) << error;
    EXPECT_EQ(complaints, "");
    ASSERT_EQ(boxes.size(), files.requests.size());
    for (size_t i = 0; i < boxes.size(); i++) {
        const PAGE_REQUEST &request = files.requests[i];
        PAGE_BOX expected{0, 0, int64_t(request.dwWidth) * 7200 / request.dwXDpi,
                          int64_t(request.dwHeight) * 7200 / request.dwYDpi};
        EXPECT_EQ(DescribeBox(boxes[i]), DescribeBox(expected)) << HOST_PNGS[i].pszFile;
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, HostPngTest, ::testing::ValuesIn(ALL_READERS), ReaderParamName);

} // namespace
