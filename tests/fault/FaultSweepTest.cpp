// FaultSweepTest.cpp - every call of the file layer and every heap
// allocation that a mixed document makes, failed in turn.
//
// A clean run of the document counts the calls of each kind; then the
// whole document is made again once for every one of them, with that call
// failing.  Each run must leave: the earlier calls' results and bytes as in
// the clean run, 0 from the call that met the failure, the later calls as
// the library's rules say, a file that only ever grew by appending, no
// descriptor open and no block leaked, a complete document whenever the
// close returned 1, and the library ready for the next document.
//
// What a failed call leaves is not fixed byte for byte, only that it is
// never referred to: a page's content stream and page object go out in
// one write, and the close in one write per 64 KiB, so a failed write there
// leaves none of the text it carried (or, cut short, its first part).  A
// write that fails makes the library take the file's size as its count
// again, so the pages after it are still accepted, as the sweep checks.
//
// Where the points lie.  Every page reads its image by position, and a
// small file in one read that serves the copy as well: seven reads in all,
// the large JPEG's three blocks and one for each other image (before, the
// JPEG colour walk read each JPEG's start once more, and a fax whose strip
// lay outside the inspection's window was read again).  The document makes
// no seek at all (before, the inspection, the colour walk and the copy
// each sought first), so the Seek sweep has nothing to fail and says so.
// The image's size comes from its open, and the fax pages now ask for it
// too (to choose their window), without a system call: three size points
// more.  A JPEG page takes its buffer before anything is written, where
// the copy took it after the opening text.  The grey PackBits page, its
// strip larger than the TIFF window, makes two reads (its directory
// through the window, its strip into a buffer of its own for the walk of
// its run headers, from which the copy then takes it) and one allocation,
// that buffer.  The system calls themselves, each interrupted in turn, are
// InterruptSweepTest.cpp's.
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "DocumentChecks.h"
#include "PngBuilder.h"
#include "TestSupport.h"
#include "TiffBuilder.h"
#include "pdf/DocFrame.h"
#include "pdf/ImageCopy.h"
#include "platform/FaultInjection.h"

namespace {

enum STEP_KIND { STEP_OPEN, STEP_PAGE, STEP_CLOSE };

struct STEP {
    STEP_KIND kind;
    std::string path;
    IMGFILE_INFO info;
};

const IMGFILE_INFO JPEG = ImageInfo(IMGFILE_TYPE_JPEG, 64, 48, 72, 72);
const IMGFILE_INFO FAX = ImageInfo(IMGFILE_TYPE_TIFF, 1728, 120, 204, 98);
// The kinds that read what describes the image from the file.
const IMGFILE_INFO PNG = ImageInfo(IMGFILE_TYPE_PNG, 0, 0, 0, 0);
const IMGFILE_INFO JPEG_FILE = ImageInfo(IMGFILE_TYPE_JPEG_FILE, 0, 0, 0, 0);
// The second page of a multi-page G4 file, and a grey page, described by
// the file.
const IMGFILE_INFO TIFF_PAGE_2 = ImageInfo(IMGFILE_TYPE_TIFF_PAGE | IMGFILE_PAGE_INDEX(1), 0, 0, 0, 0);
const IMGFILE_INFO TIFF_PAGE = ImageInfo(IMGFILE_TYPE_TIFF_PAGE, 0, 0, 0, 0);

// An 8-bit grey page of dwWidth (a multiple of 128) x dwHeight pixels in
// one PackBits strip of literal runs of 128 bytes.
std::string PackBitsPage(uint32_t dwWidth, uint32_t dwHeight)
{
    TiffFile file;
    for (uint32_t i = 0; i < dwWidth / 128 * dwHeight; i++) {
        file.strip += '\x7F';
        for (uint32_t b = 0; b < 128; b++)
            file.strip += static_cast<char>((b + i) * 7);
    }
    file.entries = {
        {TIFF_TAG_IMAGE_WIDTH, TIFF_TYPE_SHORT, 1, dwWidth},
        {TIFF_TAG_IMAGE_LENGTH, TIFF_TYPE_SHORT, 1, dwHeight},
        {TIFF_TAG_BITS_PER_SAMPLE, TIFF_TYPE_SHORT, 1, 8},
        {TIFF_TAG_COMPRESSION, TIFF_TYPE_SHORT, 1, TIFF_COMPRESSION_PACK_BITS},
        {TIFF_TAG_PHOTOMETRIC, TIFF_TYPE_SHORT, 1, TIFF_PHOTOMETRIC_BLACK_IS_ZERO},
        {TIFF_TAG_STRIP_OFFSETS, TIFF_TYPE_LONG, 1, 8},
        {TIFF_TAG_ROWS_PER_STRIP, TIFF_TYPE_SHORT, 1, dwHeight},
        {TIFF_TAG_STRIP_BYTE_COUNTS, TIFF_TYPE_LONG, 1, static_cast<uint32_t>(file.strip.size())},
    };
    return file.Build();
}

// What one run of the document gave.
struct RUN {
    std::vector<int> results;      // per step
    std::vector<std::string> files; // the output after each step; "" while it does not exist
    size_t iFaultStep = 0;         // the step during which the fault fired
    bool bFired = false;
};

struct SWEEP_CASE {
    const char *pszName;
    FAULT_KIND kind;
    FAULT_MODE mode;
};

const SWEEP_CASE SWEEP_CASES[] = {
    {"Create", FAULT_CREATE, FAULT_MODE_FAIL}, {"Open", FAULT_OPEN, FAULT_MODE_FAIL},
    {"Read", FAULT_READ, FAULT_MODE_FAIL},     {"Seek", FAULT_SEEK, FAULT_MODE_FAIL},
    {"Size", FAULT_SIZE, FAULT_MODE_FAIL},     {"Write", FAULT_WRITE, FAULT_MODE_FAIL},
    {"ShortWrite", FAULT_WRITE, FAULT_MODE_SHORT}, {"Alloc", FAULT_ALLOC, FAULT_MODE_FAIL},
};

void PrintTo(const SWEEP_CASE &c, std::ostream *pOut)
{
    *pOut << c.pszName;
}

class FaultSweepTest : public TempDirTest, public ::testing::WithParamInterface<SWEEP_CASE> {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // A JPEG of three copy blocks: the real file, then padding after
        // its end marker, which readers never look at.
        WriteBytes(Path("big.jpg"), ReadBytes(DataPath("rgb.jpg")) + std::string(600000, '\0'));
        // A PNG of 8 KiB IDAT chunks, larger than the chunk walk's window:
        // the copy reads it again.
        WriteBytes(Path("chunks.png"), MakePng(MakeSamples(200, 60, 8, 3), 2, "", 8192));
        // A grey TIFF page of one PackBits strip larger than the TIFF
        // window, each row two literal runs: its walk reads it through a
        // buffer of its own.
        WriteBytes(Path("packbits.tif"), PackBitsPage(256, 100));
        m_steps = {
            {STEP_OPEN, "", {}},
            {STEP_PAGE, Path("big.jpg"), JPEG},
            {STEP_PAGE, DataPath("fax_g3.tif"), FAX},     // FillOrder 1
            {STEP_PAGE, DataPath("fax_g4.tif"), FAX},     // refused: Group 4
            {STEP_PAGE, DataPath("fax_g4_pages.tif"), TIFF_PAGE_2},
            {STEP_PAGE, DataPath("fax_g3_lsb.tif"), FAX}, // FillOrder 2
            {STEP_PAGE, DataPath("gray.jpg"), JPEG},
            {STEP_PAGE, Path("chunks.png"), PNG},
            {STEP_PAGE, DataPath("interlaced_im.png"), PNG}, // refused: interlaced
            {STEP_PAGE, DataPath("palette8_pil.png"), PNG},  // one chunk, from the walk's window
            {STEP_PAGE, DataPath("cmyk_adobe.jpg"), JPEG_FILE},
            {STEP_PAGE, Path("packbits.tif"), TIFF_PAGE},
            {STEP_CLOSE, "", {}},
        };
        for (const STEP &step : m_steps)
            if (step.kind == STEP_PAGE)
                m_inputs[step.path] = ReadBytes(step.path);
    }

    // Makes the document in folder, with whatever fault is armed.
    RUN RunDocument(const std::string &folder)
    {
        std::string pdf = folder + "/out.pdf";
        RUN run;
        for (const STEP &step : m_steps) {
            int nResult = 0;
            switch (step.kind) {
            case STEP_OPEN:
                nResult = OrvImgPdfOpen(pdf.c_str());
                break;
            case STEP_PAGE:
                nResult = OrvImgPdfFileWrite(step.path.c_str(), &step.info);
                break;
            case STEP_CLOSE:
                nResult = OrvImgPdfClose();
                break;
            }
            run.results.push_back(nResult);
            run.files.push_back(PathExists(pdf) ? ReadBytes(pdf) : "");
            if (HasFaultFired() && !run.bFired) {
                run.bFired = true;
                run.iFaultStep = run.results.size() - 1;
            }
        }
        return run;
    }

    // The bytes that step i appended.
    static std::string Appended(const RUN &run, size_t i)
    {
        return run.files[i].substr(i == 0 ? 0 : run.files[i - 1].size());
    }

    // A finished document, checked by qpdf and poppler once per distinct
    // file: most runs end in one of a few documents.
    ::testing::AssertionResult IsCompleteDocument(const std::string &path, int nPages)
    {
        std::string bytes = ReadBytes(path);
        auto it = m_verdicts.find(bytes);
        if (it == m_verdicts.end())
            it = m_verdicts.emplace(bytes, CheckDocument(path, bytes, nPages)).first;
        if (it->second.empty())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << it->second;
    }

    // What is wrong with the finished document, or "".
    std::string CheckDocument(const std::string &path, const std::string &bytes, int nPages)
    {
        ::testing::AssertionResult qpdf = QpdfCheckClean(path);
        if (!qpdf)
            return qpdf.message();
        RENDERING rendering = RenderPages(path);
        if (rendering.nStatus != 0 || rendering.nPages != nPages)
            return "pdftoppm exited " + std::to_string(rendering.nStatus) + " with " +
                   std::to_string(rendering.nPages) + " of " + std::to_string(nPages) +
                   " pages:\n" + rendering.messages;
        if (!rendering.messages.empty() && !StartsWithACutDictionary(bytes)) {
            return "pdftoppm:\n" + rendering.messages;
        }
        if (!rendering.messages.empty())
            m_cReaderComplaints++;
        return "";
    }

    // The first page failed while writing its image object's dictionary and
    // left part of it right after the header, where readers look for a
    // linearization dictionary: they parse it and complain, though nothing
    // refers to it and every page renders.
    static bool StartsWithACutDictionary(const std::string &bytes)
    {
        size_t at = bytes.rfind("startxref\r\n");
        if (at == std::string::npos)
            return false;
        size_t xref = std::stoul(bytes.substr(at + 11));
        size_t entries = bytes.find("\r\n", bytes.find("\r\n", xref) + 2) + 2;
        size_t object3 = std::stoul(bytes.substr(entries + 3 * 20, 10));
        return object3 > 10 && bytes.substr(10, object3 - 10).find("stream\r\n") == std::string::npos;
    }

    // A page that met a read or seek failure and still returned 1.  One
    // rule of the library allows it, the fax inspection's: a failed read
    // ends the loop over the directory's entries, and when every required
    // tag has passed by then and the four bytes at the position reached are
    // 0, the file is accepted as it would have been.  The page must then be
    // the clean run's page.
    ::testing::AssertionResult IsTolerated(const RUN &run, size_t i, FAULT_KIND kind)
    {
        if (kind != FAULT_READ && kind != FAULT_SEEK)
            return ::testing::AssertionFailure() << "only a read or a seek may fail unnoticed";
        std::string clean = Appended(m_clean, i), page = Appended(run, i);
        if (page == clean)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the page differs from the clean run's";
    }

    // Every check of one run with the nCall-th call of kind failing.
    void CheckFaultRun(const SWEEP_CASE &c, uint32_t nCall, int *pcTolerated)
    {
        SCOPED_TRACE(std::string(c.pszName) + " call " + std::to_string(nCall));
        std::string folder = Path(std::string(c.pszName) + std::to_string(nCall));
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        std::set<std::string> fdsBefore = GetOpenFds();

        ResetFaults();
        ArmFault(c.kind, nCall, c.mode);
        RUN run = RunDocument(folder);
        ResetFaults();
        ASSERT_TRUE(run.bFired);
        const size_t s = run.iFaultStep;

        for (size_t i = 0; i < m_steps.size(); i++) {
            SCOPED_TRACE("step " + std::to_string(i));
            if (i > 0) {
                EXPECT_TRUE(GrewByAppending(run.files[i - 1], run.files[i]));
            }
            if (i < s) {
                EXPECT_EQ(run.results[i], m_clean.results[i]);
                EXPECT_EQ(run.files[i], m_clean.files[i]);
            } else if (i == s) {
                if (run.results[i] != 0) {
                    EXPECT_TRUE(IsTolerated(run, i, c.kind));
                    std::printf("%s call %u: step %zu still succeeded\n", c.pszName, nCall, i);
                    ++*pcTolerated;
                }
            } else if (s == 0) {
                // No document was opened: nothing else can succeed.
                EXPECT_EQ(run.results[i], 0);
                EXPECT_EQ(run.files[i], run.files[0]);
            } else {
                EXPECT_EQ(run.results[i], m_clean.results[i]);
            }
        }
        if (c.kind == FAULT_CREATE) {
            EXPECT_FALSE(PathExists(folder + "/out.pdf"));
        }

        // A failed page leaves no page: the document holds those that
        // returned 1.
        int nPages = 0;
        for (size_t i = 0; i < m_steps.size(); i++)
            nPages += m_steps[i].kind == STEP_PAGE && run.results[i] == 1;
        if (run.results.back() == 1) {
            EXPECT_TRUE(IsCompleteDocument(folder + "/out.pdf", nPages));
        }

        // Whatever the close gave, no document is open, and the next one can
        // be made.
        std::string next = folder + "/next.pdf";
        EXPECT_EQ(OrvImgPdfFileWrite(DataPath("rgb.jpg").c_str(), &JPEG), 0);
        EXPECT_EQ(OrvImgPdfOpen(next.c_str()), 1);
        EXPECT_EQ(OrvImgPdfFileWrite(DataPath("rgb.jpg").c_str(), &JPEG), 1);
        EXPECT_EQ(OrvImgPdfClose(), 1);

        EXPECT_EQ(GetOpenFds(), fdsBefore);
        EXPECT_TRUE(HasNoNewLeaks());
        RemoveTree(folder);
    }

    std::vector<STEP> m_steps;
    std::map<std::string, std::string> m_inputs;
    RUN m_clean;
    std::map<std::string, std::string> m_verdicts;
    int m_cReaderComplaints = 0; // documents that readers complained of, as above
};

TEST_P(FaultSweepTest, EveryCallFailsInTurn)
{
    const SWEEP_CASE &c = GetParam();

    // The clean run: what each step gives, and how many calls of the kind
    // the document makes.
    std::string folder = Path("clean");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ResetFaults();
    m_clean = RunDocument(folder);
    const uint32_t cCalls = GetFaultCallCount(c.kind);
    ASSERT_EQ(m_clean.results, (std::vector<int>{1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 1}));
    ASSERT_TRUE(IsCompleteDocument(folder + "/out.pdf", 9));
    if (cCalls == 0) {
        GTEST_SKIP() << c.pszName << ": the document makes no such call";
    }

    int cTolerated = 0;
    for (uint32_t nCall = 1; nCall <= cCalls; nCall++) {
        CheckFaultRun(c, nCall, &cTolerated);
        if (HasFatalFailure())
            return;
    }

    // The image files were only ever read.
    for (const auto &input : m_inputs)
        EXPECT_EQ(ReadBytes(input.first), input.second) << input.first;

    std::printf("%s: %u failure points swept, %d met by a page that still succeeded, "
                "%d documents with a cut dictionary first\n",
                c.pszName, cCalls, cTolerated, m_cReaderComplaints);
    RecordProperty("failure_points", static_cast<int>(cCalls));
    RecordProperty("tolerated", cTolerated);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, FaultSweepTest, ::testing::ValuesIn(SWEEP_CASES),
                         [](const ::testing::TestParamInfo<SWEEP_CASE> &info) {
                             return std::string(info.param.pszName);
                         });

class CloseFaultTest : public TempDirTest {};

// One write of the close failing, every other write going through: what
// follows the pages' objects, and that the close fails.  The close gathers
// its text in 64 KiB writes, so a small document's close is one write; a
// failed write among the kid lines of a larger one does not end the page
// tree: its closing part still goes out, and no catalog follows.
TEST_F(CloseFaultTest, PageTreeWriteFails)
{
    struct Case {
        const char *pszWhich;
        int nPages;
        uint32_t nWrite; // of the close's writes, from 1
        std::string tail;
    };
    const Case cases[] = {
        {"the whole close of three pages", 3, 1, ""},
        {"the first of 7,000 pages' kid lines", 7000, 1, "\t]\r\n\t/Count 7000\r\n\t>>\r\nendobj\r\n"},
    };
    std::string jpeg = Path("page.jpg");
    WriteBytes(jpeg, std::string(100, '\x42'));
    const IMGFILE_INFO info = ImageInfo(IMGFILE_TYPE_JPEG, 1728, 2200, 200, 200);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszWhich);
        std::string pdf = Path(std::to_string(c.nPages) + ".pdf");
        ResetFaults();
        ASSERT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
        for (int i = 0; i < c.nPages; i++)
            ASSERT_EQ(OrvImgPdfFileWrite(jpeg.c_str(), &info), 1);
        size_t cbPages = ReadBytes(pdf).size();
        ArmFault(FAULT_WRITE, c.nWrite, FAULT_MODE_FAIL);
        EXPECT_EQ(OrvImgPdfClose(), 0);
        EXPECT_TRUE(HasFaultFired());
        ResetFaults();
        EXPECT_EQ(ReadBytes(pdf).substr(cbPages), c.tail);
    }
}

// Another holder of the new output's lock, taken between its create and
// the library's lock, as another process could: a second open file of its
// own, released after a while by a thread.
struct RACER {
    int fd = -1;
    long nsHold = 0;
    std::thread release;
};
RACER s_Racer;

void LockAsAnotherProcess(const char *pszPath)
{
    s_Racer.fd = open(pszPath, O_RDONLY);
    ASSERT_GE(s_Racer.fd, 0);
    ASSERT_EQ(flock(s_Racer.fd, LOCK_EX | LOCK_NB), 0);
    s_Racer.release = std::thread([] {
        timespec hold = {s_Racer.nsHold / 1000000000L, s_Racer.nsHold % 1000000000L};
        nanosleep(&hold, nullptr);
        close(s_Racer.fd);
    });
}

class CreateRaceTest : public TempDirTest {};

// The library waits up to about 100 ms for a lock that another holder took
// right after the create; held longer, the open fails and leaves the empty
// file it created.
TEST_F(CreateRaceTest, OpenWaitsForTheLockAWhile)
{
    struct Case {
        long nsHold;
        int nOpen;
    };
    for (const Case &c : {Case{20L * 1000 * 1000, 1}, Case{400L * 1000 * 1000, 0}}) {
        SCOPED_TRACE(c.nsHold);
        std::string pdf = Path("out" + std::to_string(c.nsHold) + ".pdf");
        ResetFaults();
        s_Racer.nsHold = c.nsHold;
        SetCreateHook(LockAsAnotherProcess);
        EXPECT_EQ(OrvImgPdfOpen(pdf.c_str()), c.nOpen);
        SetCreateHook(nullptr);
        if (s_Racer.release.joinable())
            s_Racer.release.join();
        if (c.nOpen == 1) {
            EXPECT_EQ(ReadBytes(pdf), "%PDF-1.3\r\n");
            EXPECT_EQ(OrvImgPdfClose(), 0);
        } else {
            EXPECT_TRUE(PathExists(pdf));
            EXPECT_EQ(ReadBytes(pdf), "");
            EXPECT_EQ(OrvImgPdfClose(), 0);
        }
    }
}

class ImageCopyFaultTest : public TempDirTest {};

// A write that reports success with fewer bytes than asked cannot happen on
// a disk file, but no write to the output takes a reported success on
// trust: the image data copy and a text alike fail.
TEST_F(ImageCopyFaultTest, WriteReportedShortFails)
{
    std::string image = Path("image.bin");
    WriteBytes(image, std::string(5000, '\x5A'));
    struct Case {
        const char *pszWhat;
        int (*pfnWrite)(HANDLE hPdfFile, HANDLE hImageFile);
        std::string expected; // what reached the file
    };
    const Case cases[] = {
        {"the image data copy", [](HANDLE hPdf, HANDLE hImage) { return CopyImageData(hPdf, hImage, 0, 5000, 1); },
         std::string(2500, '\x5A')},
        {"a text", [](HANDLE hPdf, HANDLE) { return WritePdfHeader(hPdf); }, "%PDF-"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::string out = Path(std::string("out-") + c.pszWhat);
        ScopedFile pdf(FileCreateNew(out.c_str()));
        ScopedFile in(FileOpenRead(image.c_str()));
        ASSERT_TRUE(pdf.IsValid() && in.IsValid());

        ResetFaults();
        ArmFault(FAULT_WRITE, 1, FAULT_MODE_SHORT_OK);
        EXPECT_EQ(c.pfnWrite(pdf.Get(), in.Get()), 0);
        EXPECT_TRUE(HasFaultFired());
        ResetFaults();
        EXPECT_EQ(ReadBytes(out), c.expected);
    }
}

} // namespace
