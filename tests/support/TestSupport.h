// TestSupport.h - files, fixtures and checks shared by the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OrvImgPDF.h"

// A new empty folder for one test, removed by the fixture's TearDown.
std::string MakeTempDir();
void RemoveTree(const std::string &path);

std::string ReadBytes(const std::string &path);
void WriteBytes(const std::string &path, const std::string &bytes);
bool PathExists(const std::string &path);

// A private copy of the file at path, made on first use in this process.
// The library holds every image it reads exclusively, so test processes
// that run side by side must not hand it the same file.
std::string PrivateCopy(const std::string &path);

// A private copy of a file of the test corpus in tests/data.
std::string DataPath(const std::string &name);

// qpdf --check reports neither errors nor warnings.  It decodes every
// stream it can, the JPEG images included.
::testing::AssertionResult QpdfCheckClean(const std::string &path);

// The file's structure alone (header, objects, cross-reference table,
// trailer, page tree) is sound to qpdf, which rewrites it without decoding
// any stream: for documents whose "JPEG" files are made-up bytes.
::testing::AssertionResult QpdfCheckStructure(const std::string &path);

// Runs a shell command; its exit status, its standard output in *pOutput.
int RunCommand(const std::string &command, std::string *pOutput = nullptr);

inline IMGFILE_INFO ImageInfo(uint32_t dwType, uint32_t dwWidth, uint32_t dwHeight,
                              uint32_t dwXRes, uint32_t dwYRes)
{
    return IMGFILE_INFO{dwType, dwWidth, dwHeight, dwXRes, dwYRes};
}

// Number of non-overlapping occurrences of needle in hay.
size_t CountOf(const std::string &hay, const std::string &needle);

// Fixture giving each test a folder of its own and making sure no document
// stays open after it.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override { m_dir = MakeTempDir(); }
    void TearDown() override
    {
        OrvImgPdfClose();
        RemoveTree(m_dir);
    }
    std::string Path(const std::string &name) const { return m_dir + "/" + name; }

    std::string m_dir;
};

// Documents of one page each, made anew in the test's folder.
class OnePageTest : public TempDirTest {
protected:
    // A one-page document of the image; its bytes, "" when the page call
    // failed (and then the document is checked to hold nothing of it).
    std::string MakeOnePage(const std::string &image, const IMGFILE_INFO &info);

    // The image of page 1 of the last document as qpdf decodes it: the
    // rows of samples, any predictor undone.
    std::string DecodedImage();

    int m_cDocuments = 0;
    std::string m_lastPdf;
};
