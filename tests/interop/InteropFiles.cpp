// InteropFiles.cpp - making the documents through the exported calls.
#include "InteropFiles.h"

#include <cstdio>
#include <iostream>

#include "TestSupport.h"
#include "TiffBuilder.h"

namespace {

// Held as a static by SharedFiles(), so the destructor runs when the process exits normally and
// takes the test work folders with it, since they lie inside dir. An empty dir means nothing was
// made.
struct FILES_HOLDER {
    INTEROP_FILES files;
    ~FILES_HOLDER()
    {
        if (!files.dir.empty())
            RemoveTree(files.dir);
    }
};

// What a page call must do.
enum class CALL_OUTCOME {
    Page,    // returns 1
    Refused, // returns 0 and writes nothing
    Failed,  // returns 0 after writing some of the page: the readers meet
             // these bytes between the objects
};

// The info is given separately from the path, so a sound file can be sent with values that must be
// refused.
struct PAGE_CALL {
    std::string path;
    IMGFILE_INFO info;
    CALL_OUTCOME outcome;
    const char *pszWhat;
};

// Makes the calls in order in one open document and goes on after a mismatch, so that one run
// reports them all. *pError must be empty on entry: the result is just whether it is still empty
// at the end.
bool WriteDocument(const std::string &pdf, const std::vector<PAGE_CALL> &calls, std::string *pError)
{
    if (OrvImgPdfOpen(pdf.c_str()) != 1) {
        *pError = "cannot open " + pdf;
        return false;
    }
    for (const PAGE_CALL &call : calls) {
        // The file's size before and after the call shows whether the call wrote to it.
        size_t cbBefore = ReadBytes(pdf).size();
        int nResult = OrvImgPdfFileWrite(call.path.c_str(), &call.info);
        bool bWrote = ReadBytes(pdf).size() != cbBefore;
        // A wrong return value is reported alone. The size matters only when a 0 was expected and
        // came: Refused must leave it unchanged, Failed must change it.
        if (nResult != (call.outcome == CALL_OUTCOME::Page ? 1 : 0))
            *pError += std::string(call.pszWhat) + ": the page call returned " + std::to_string(nResult) + "\n";
        else if (call.outcome != CALL_OUTCOME::Page && bWrote != (call.outcome == CALL_OUTCOME::Failed))
            *pError += std::string(call.pszWhat) + (bWrote ? ": wrote bytes\n" : ": wrote nothing\n");
    }
    if (OrvImgPdfClose() != 1)
        *pError += "the close returned 0\n";
    return pError->empty();
}

// A name that is not in the corpus gives an empty page, static so that the reference stays valid
// after the return.
const CORPUS_PAGE &MixedPage(const std::string &file)
{
    for (const CORPUS_PAGE &page : MixedPages())
        if (page.file == file)
            return page;
    static CORPUS_PAGE s_none;
    return s_none;
}

// The library holds every image it reads exclusively, as its share mode
// says, so test processes running side by side would refuse each other's
// pages: each adds its own copies of the corpus files.
std::string OwnCopy(const INTEROP_FILES &files, const std::string &name)
{
    std::string path = files.dir + "/" + name;
    if (!PathExists(path))
        WriteBytes(path, ReadBytes(CorpusPath(name)));
    return path;
}

// Works in stages and stops at the first that fails, leaving the reason in error. The folder comes
// first because SharedFiles() takes a non-empty dir to mean that this has already run.
void MakeFiles(INTEROP_FILES *pFiles)
{
    pFiles->dir = MakeTempDir();
    const std::vector<CORPUS_PAGE> &corpus = MixedPages();
    // Sized once, before any pointer is taken: the pages of both documents point into this vector,
    // so growing it later would leave them dangling.
    pFiles->references.resize(corpus.size());
    for (size_t i = 0; i < corpus.size(); i++) {
        if (!DecodePageReference(corpus[i], pFiles->dir, &pFiles->references[i], &pFiles->error))
            return;
    }
    // Looks up by file name alone, so a page whose density was changed still finds the picture of
    // its file.
    auto reference = [&](const std::string &file) -> const PAGE_REFERENCE * {
        for (size_t i = 0; i < corpus.size(); i++)
            if (corpus[i].file == file)
                return &pFiles->references[i];
        return nullptr;
    };

    // Every image once.
    pFiles->mixedPdf = pFiles->dir + "/mixed.pdf";
    std::vector<PAGE_CALL> calls;
    for (size_t i = 0; i < corpus.size(); i++) {
        calls.push_back({OwnCopy(*pFiles, corpus[i].file), corpus[i].Info(), CALL_OUTCOME::Page, "a corpus page"});
        pFiles->mixedPages.push_back({int(i) + 1, corpus[i], &pFiles->references[i]});
    }
    if (!WriteDocument(pFiles->mixedPdf, calls, &pFiles->error))
        return;

    // A copy of a real fax file whose strip runs 10,000 bytes past the end
    // of the file: the call writes the object's text and the whole chunks
    // it could read, then fails.
    std::string broken = ReadBytes(OwnCopy(*pFiles, "g3fill_1728x98.tif"));
    std::vector<TIFF_ENTRY> fields;
    const TIFF_ENTRY *pCount = ReadTiffEntries(broken, &fields) ? FindTiffEntry(fields, 279) : nullptr;
    // Only the string in memory is patched. It goes to a file of its own below, as the unpatched
    // copy has already served the mixed document.
    if (pCount == nullptr || !SetTiffEntryValue(&broken, 279, pCount->dwValue + 10000)) {
        pFiles->error = "cannot patch the strip length of g3fill_1728x98.tif";
        return;
    }
    std::string brokenPath = pFiles->dir + "/strip_past_end.tif";
    WriteBytes(brokenPath, broken);

    const IMGFILE_INFO fax98 = MixedPage("g3fill_1728x98.tif").Info();
    // Only the horizontal resolution is spoiled, so the refusal must come from that 0 and not from
    // the file.
    IMGFILE_INFO noResolution = MixedPage("cmyk_adobe.jpg").Info();
    noResolution.dwXResolution = 0;
    // A real fax's 204 dpi across: the page's width is cut to 8.47 inches.
    CORPUS_PAGE fax204 = MixedPage("g3_1728x98.tif");
    fax204.dwXDpi = 204;

    std::vector<CORPUS_PAGE> good = {MixedPage("rgb_progressive.jpg"), MixedPage("g3_2048x196.tif"),
                                      MixedPage("gray.jpg"),           MixedPage("g3filllsb_1728x196.tif"),
                                      fax204,                          MixedPage("rgb_3001x7.jpg")};
    const CALL_OUTCOME PAGE = CALL_OUTCOME::Page, REFUSED = CALL_OUTCOME::Refused, FAILED = CALL_OUTCOME::Failed;
    // Bad calls come before the first page and between later ones, two in a row before page 5, so
    // anything they left behind would show in the good pages that follow.
    calls = {
        {brokenPath, fax98, FAILED, "strip past the end of the file"},
        {OwnCopy(*pFiles, good[0].file), good[0].Info(), PAGE, "page 1"},
        {OwnCopy(*pFiles, "refused_g4.tif"), fax98, REFUSED, "Group 4 fax"},
        {OwnCopy(*pFiles, good[1].file), good[1].Info(), PAGE, "page 2"},
        {pFiles->dir + "/no_such_file.jpg", good[0].Info(), REFUSED, "no such file"},
        {OwnCopy(*pFiles, good[2].file), good[2].Info(), PAGE, "page 3"},
        {OwnCopy(*pFiles, "refused_big_endian.tif"), fax98, REFUSED, "big-endian fax"},
        {OwnCopy(*pFiles, good[3].file), good[3].Info(), PAGE, "page 4"},
        {OwnCopy(*pFiles, "cmyk_adobe.jpg"), noResolution, REFUSED, "resolution 0"},
        {brokenPath, fax98, FAILED, "strip past the end of the file, again"},
        {OwnCopy(*pFiles, good[4].file), good[4].Info(), PAGE, "page 5"},
        {OwnCopy(*pFiles, good[5].file), good[5].Info(), PAGE, "page 6"},
    };
    // Numbers count good pages, not calls: good[4] is the eleventh call but page 5.
    for (size_t i = 0; i < good.size(); i++)
        pFiles->failuresPages.push_back({int(i) + 1, good[i], reference(good[i].file)});
    pFiles->failuresPdf = pFiles->dir + "/failures.pdf";
    // The result is not needed, since any mismatch stays in error, which the tests check.
    WriteDocument(pFiles->failuresPdf, calls, &pFiles->error);
}

} // namespace

const INTEROP_FILES &SharedFiles()
{
    static FILES_HOLDER s_holder;
    if (s_holder.files.dir.empty())
        MakeFiles(&s_holder.files);
    return s_holder.files;
}

// Keeps a page when both sides are whole hundredths of an inch. A width of 1728 at 200 dpi gives
// 172800 / 200 = 864 exactly and stays; at 204 dpi it gives 847 with 12 left over, so the page is
// dropped. The 64-bit product cannot overflow, but a density of 0 would divide by zero.
std::vector<DOC_PAGE> ComparablePages(const std::vector<DOC_PAGE> &pages)
{
    std::vector<DOC_PAGE> comparable;
    for (const DOC_PAGE &page : pages)
        if (uint64_t(page.image.dwWidth) * 100 % page.image.dwXDpi == 0 &&
            uint64_t(page.image.dwHeight) * 100 % page.image.dwYDpi == 0)
            comparable.push_back(page);
    return comparable;
}

void ReaderTest::SetUp()
{
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on half-made
    // files.
    ASSERT_EQ(SharedFiles().error, "");
    const ::testing::TestInfo *pInfo = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(pInfo->test_suite_name()) + "." + pInfo->name();
    // Names of parameterized tests contain slashes, which would nest folders. With underscores
    // each test and reader pair gets one flat folder.
    for (char &c : name)
        if (c == '/')
            c = '_';
    m_workDir = SharedFiles().dir + "/" + name;
    ASSERT_EQ(RunCommand("mkdir -p '" + m_workDir + "'"), 0);
}

// Requests keep the order of pages. The failure is recorded without leaving the function, so the
// caller must check the result before using *pRun.
bool ReaderTest::Render(const std::string &pdf, const std::vector<DOC_PAGE> &pages, READER_RUN *pRun)
{
    std::vector<PAGE_REQUEST> requests;
    for (const DOC_PAGE &page : pages)
        requests.push_back(page.image.Request(page.nPage));
    std::string error;
    bool bOk = RenderPages(Reader(), pdf, requests, m_workDir, pRun, &error);
    EXPECT_TRUE(bOk) << ReaderName(Reader()) << ": " << error;
    return bOk;
}

void ReaderTest::Record(const std::string &document, const DOC_PAGE &page, const std::string &measure) const
{
    std::cout << "[ measure  ] | " << document << " | " << page.nPage << " | " << page.image.Name() << " | "
              << ReaderName(Reader()) << " | " << measure << " |\n";
}

// GoogleTest accepts only letters, digits and underscores in these names, and they must differ
// from each other, as they become part of the test's name and so of its work folder.
std::string ReaderParamName(const ::testing::TestParamInfo<READER> &info)
{
    switch (info.param) {
    case READER::Poppler:
        return "poppler";
    case READER::MuPdf:
        return "MuPDF";
    case READER::Ghostscript:
        return "Ghostscript";
    case READER::PdfJs:
        return "pdfjs";
    }
    return "unknown";
}
