// DocumentCases.h - documents made through the three calls, as a table of
// call sequences with the results and bytes they must give.  The Linux
// tests and the Windows host under Wine run the same table, each with its
// own way of reaching the calls and the files.  Plain C++, no test
// framework.
#pragma once

#include <string>
#include <vector>

#include "OrvImgPDF.h"
#include "WorkedExample.h"

enum DOC_CALL {
    DOC_OPEN,   // OrvImgPdfOpen(name)
    DOC_PAGE,   // OrvImgPdfFileWrite(name, LETTER_JPEG)
    DOC_CLOSE,  // OrvImgPdfClose()
    DOC_EXISTS, // 1 if a file of that name exists, else 0
    DOC_SIZE,   // the file's size (-1 if there is none), even while the library holds it
};

struct DOC_STEP {
    DOC_CALL call;
    const char *pszName; // a file in the case's folder; "" for none
    long long nExpected;
};

struct DOC_CASE {
    const char *pszName;
    std::vector<DOC_STEP> steps;
    const char *pszDocument;                    // the file checked after the steps
    bool (*pfnIsExpected)(const std::string &); // its bytes are right
    bool bComplete;                             // it is a complete PDF
};

// The page every case shows: the 100-byte "JPEG" of the worked example,
// written as page.jpg, at 1728 x 2200 pixels and 200 dpi.
constexpr IMGFILE_INFO LETTER_JPEG = {IMGFILE_TYPE_JPEG, 1728, 2200, 200, 200};

// Files each case finds in its folder before its first step.
inline std::vector<std::pair<std::string, std::string>> DocumentCaseFiles()
{
    return {{"page.jpg", HundredBytes()}, {"existing.pdf", "precious bytes"}};
}

inline const std::vector<DOC_CASE> &DocumentCases()
{
    static const std::vector<DOC_CASE> s_cases = {
        {"OnePageIsTheWorkedExample",
         {{DOC_OPEN, "one.pdf", 1}, {DOC_PAGE, "page.jpg", 1}, {DOC_CLOSE, "", 1}},
         "one.pdf",
         [](const std::string &bytes) { return bytes.size() == 941 && bytes == OnePageDocument(); },
         true},
        // The second page's objects begin at 598, 898 and 998, the close at
        // 1,186.
        {"TwoPagesHaveTheWorkedExampleOffsets",
         {{DOC_OPEN, "two.pdf", 1}, {DOC_PAGE, "page.jpg", 1}, {DOC_PAGE, "page.jpg", 1}, {DOC_CLOSE, "", 1}},
         "two.pdf",
         [](const std::string &bytes) {
             return bytes.size() == 1599 && bytes.compare(0, 598, OnePageDocument(), 0, 598) == 0 &&
                    bytes.compare(598, 9, "6 0 obj\r\n") == 0 && bytes.compare(898, 9, "7 0 obj\r\n") == 0 &&
                    bytes.compare(998, 9, "8 0 obj\r\n") == 0 &&
                    bytes.find("/XObject <</Im2 6 0 R>>") != std::string::npos &&
                    bytes.substr(1186) == TwoPageFrame();
         },
         true},
        // Before any open, a page call (whose image is never opened, so a
        // missing one makes no difference) and a close fail; after a close
        // they fail again.
        {"CallsWithoutAnOpenDocumentFail",
         {{DOC_PAGE, "missing.jpg", 0},
          {DOC_CLOSE, "", 0},
          {DOC_OPEN, "out.pdf", 1},
          {DOC_PAGE, "page.jpg", 1},
          {DOC_CLOSE, "", 1},
          {DOC_CLOSE, "", 0},
          {DOC_PAGE, "page.jpg", 0}},
         "out.pdf",
         [](const std::string &bytes) { return bytes == OnePageDocument(); },
         true},
        // A second open fails whatever its path, and the first document goes
        // on as if it had not been tried.
        {"SecondOpenLeavesTheFirstDocumentAlone",
         {{DOC_OPEN, "out.pdf", 1},
          {DOC_OPEN, "other.pdf", 0},
          {DOC_EXISTS, "other.pdf", 0},
          {DOC_OPEN, "out.pdf", 0},
          {DOC_PAGE, "page.jpg", 1},
          {DOC_CLOSE, "", 1}},
         "out.pdf",
         [](const std::string &bytes) { return bytes == OnePageDocument(); },
         true},
        // A document without pages keeps the header line alone and its close
        // fails; the next document can be opened on another path only.
        {"DocumentWithoutPagesIsTheHeaderLine",
         {{DOC_OPEN, "empty.pdf", 1},
          {DOC_SIZE, "empty.pdf", 10},
          {DOC_CLOSE, "", 0},
          {DOC_OPEN, "empty.pdf", 0},
          {DOC_OPEN, "next.pdf", 1},
          {DOC_PAGE, "page.jpg", 1},
          {DOC_CLOSE, "", 1}},
         "empty.pdf",
         [](const std::string &bytes) { return bytes == "%PDF-1.3\r\n"; },
         false},
        // An existing file is neither opened for writing nor truncated.
        {"ExistingFileIsLeftAlone",
         {{DOC_OPEN, "existing.pdf", 0}, {DOC_CLOSE, "", 0}},
         "existing.pdf",
         [](const std::string &bytes) { return bytes == "precious bytes"; },
         false},
    };
    return s_cases;
}

// How a host reaches the library and its folder.
struct DOC_HOST {
    int (*pfnOpen)(const std::string &path);
    int (*pfnFileWrite)(const std::string &path, const IMGFILE_INFO &info);
    int (*pfnClose)();
    bool (*pfnExists)(const std::string &path);
    long long (*pfnFileSize)(const std::string &path);
    std::string (*pfnReadBytes)(const std::string &path);
    void (*pfnWriteBytes)(const std::string &path, const std::string &bytes);
};

// Runs the case with its files in folder (which must be empty; pfnPath
// joins it and a name); what went wrong, one line each, or nothing.
inline std::vector<std::string> RunDocumentCase(const DOC_CASE &c, const DOC_HOST &host,
                                                std::string (*pfnPath)(const std::string &name))
{
    std::vector<std::string> failures;
    for (const auto &file : DocumentCaseFiles())
        host.pfnWriteBytes(pfnPath(file.first), file.second);
    for (size_t i = 0; i < c.steps.size(); i++) {
        const DOC_STEP &step = c.steps[i];
        std::string path = pfnPath(step.pszName);
        long long nResult = 0;
        switch (step.call) {
        case DOC_OPEN:
            nResult = host.pfnOpen(path);
            break;
        case DOC_PAGE:
            nResult = host.pfnFileWrite(path, LETTER_JPEG);
            break;
        case DOC_CLOSE:
            nResult = host.pfnClose();
            break;
        case DOC_EXISTS:
            nResult = host.pfnExists(path) ? 1 : 0;
            break;
        case DOC_SIZE:
            nResult = host.pfnFileSize(path);
            break;
        }
        if (nResult != step.nExpected)
            failures.push_back("step " + std::to_string(i + 1) + " (" + step.pszName + ") gave " +
                               std::to_string(nResult) + ", not " + std::to_string(step.nExpected));
    }
    if (!c.pfnIsExpected(host.pfnReadBytes(pfnPath(c.pszDocument))))
        failures.push_back(std::string(c.pszDocument) + " does not hold the expected bytes");
    return failures;
}
