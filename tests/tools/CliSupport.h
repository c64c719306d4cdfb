// CliSupport.h - running the orvimgpdf command as a user runs it, for the
// command's tests.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TiffBuilder.h"

struct RUN {
    int nStatus;
    std::string out;
    std::string err;
};

class CliTestBase : public TempDirTest {
protected:
    // The command under test: the built orvimgpdf, or the command line in
    // ORVIMGPDF_CLI_RUNNER, which runs another build of it (the Windows one
    // under Wine) with the arguments that follow.
    static std::string Cli();

    // orvimgpdf with these arguments (a shell line), without standard input;
    // prefix comes before the command (a "cd", variables, a wrapper).
    RUN Run(const std::string &args, const std::string &prefix = "");
    // The same with another program (a test build of orvimgpdf).
    RUN RunProgram(const std::string &program, const std::string &args, const std::string &prefix = "");

    // Where Run keeps the command's output.
    std::string StdoutPath() const;
    std::string StderrPath() const;

    // "WIDTH x HEIGHT" in points for each page, from pdfinfo.
    static std::vector<std::string> PageSizes(const std::string &pdf);

    // The names in the test's folder (but Run's own files): what a run left
    // behind.
    std::set<std::string> FolderEntries() const { return FolderEntries(m_dir); }
    std::set<std::string> FolderEntries(const std::string &folder) const;

    // Private copies of the samples, of the host's own fixtures, and of a
    // JPEG grown to about cbTotal bytes by comment segments (which every
    // reader skips).
    static std::string Sample(const std::string &name);
    static std::string Fixture(const std::string &name);
    // A private copy of a file of the producers' corpus (tests/data/producers).
    static std::string Producer(const std::string &name);
    static std::string BigJpeg(const std::string &path, size_t cbTotal);
};

// A little-endian TIFF of one strip rebuilt with its strip at byte 8 and
// its entries as they were but for those in changes (an entry of count 0
// removes its tag).
std::string RebuiltTiff(const std::string &path, const std::vector<TIFF_ENTRY> &changes);
