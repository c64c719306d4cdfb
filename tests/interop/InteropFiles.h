// InteropFiles.h - the documents the interop tests show in the readers,
// made through the library's exported calls, and the fixture that gives
// each test its reader, its folder and the shared files.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Corpus.h"
#include "PageCheck.h"
#include "Readers.h"

// One page of a document: which corpus page it shows, and its number.
struct DOC_PAGE {
    int nPage;
    CORPUS_PAGE image;
    const PAGE_REFERENCE *pReference;
};

// Made once per process, in a folder removed at exit.
struct INTEROP_FILES {
    std::string dir;
    std::string error; // set when something could not be made
    std::vector<PAGE_REFERENCE> references; // one per MixedPages()
    // Every corpus image, one page each, in the order of MixedPages().
    std::string mixedPdf;
    std::vector<DOC_PAGE> mixedPages;
    // Good pages with refused and failed page calls before, between and
    // after them; only the good pages are in it.
    std::string failuresPdf;
    std::vector<DOC_PAGE> failuresPages;
};
const INTEROP_FILES &SharedFiles();

// Pages of a document that one image pixel can map to one device pixel on
// (the page size rule's cut loses nothing).
std::vector<DOC_PAGE> ComparablePages(const std::vector<DOC_PAGE> &pages);

class ReaderTest : public ::testing::TestWithParam<READER> {
protected:
    void SetUp() override;
    READER Reader() const { return GetParam(); }
    // A folder of this test's own for the reader's output.
    const std::string &WorkDir() const { return m_workDir; }
    const INTEROP_FILES &Files() const { return SharedFiles(); }

    // Renders the pages; fails the test when the reader gives no image.
    bool Render(const std::string &pdf, const std::vector<DOC_PAGE> &pages, READER_RUN *pRun);
    // Prints one line of the record of measurements.
    void Record(const std::string &document, const DOC_PAGE &page, const std::string &measure) const;

private:
    std::string m_workDir;
};

std::string ReaderParamName(const ::testing::TestParamInfo<READER> &info);
