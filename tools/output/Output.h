// Output.h - the PDF orvimgpdf makes: written under a temporary name of its
// own, and published under the name asked for only once it is complete.
//
// The library writes the document as <OUT.pdf>.orvimgpdf-XXXXXX.part in the
// output's folder, a name made unique by the library's own create-new open.
// After a close that returned 1 it is renamed to OUT.pdf by a rename that
// never replaces a file.  For -o - it is orvimgpdf-XXXXXX.pdf.part in a
// private folder under the temporary folder (MakePrivateTempFolder), which
// the library writes and the host reads back through the folder it holds:
// in a TMPDIR where others may rename entries, no one can put another file
// in its place to be copied to standard output; it is removed once copied.
// Until then OUT.pdf does not exist, and the temporary file is on the
// cleanup list: a failed or interrupted run leaves neither.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct OUTPUT {
    std::string path;     // as asked for; "-" for standard output
    bool bToStdout;
    std::string tempPath; // where the library writes the document (for -o -,
                          // reached through HostGetHeldPath)
};

// Before any work: 1 when the output can be made; 0 with *pProblem (a whole
// message) when OUT.pdf exists, is one of the images, or standard output is
// a terminal.
int CheckOutput(const std::string &path, bool bToStdout, const std::vector<std::string> &imagePaths,
                std::string *pProblem);

// Opens the document under a new temporary name.  1 with *pOutput; 0 with
// *pProblem (a whole message) when it cannot be created, saying why.
int OpenOutput(const std::string &path, bool bToStdout, OUTPUT *pOutput, std::string *pProblem);

// The name of the output in messages: its path, or "standard output".
std::string GetOutputName(const OUTPUT &output);

// What the library has written so far.
uint64_t GetOutputSize(const OUTPUT &output);

// Why the output has no room for cbWanted more bytes: "the device is full",
// the disk quota, the file-size limit; "" when none of these is so.
std::string ExplainNoRoom(const OUTPUT &output, uint64_t cbWanted);

// After a close that returned 1: the document under its name, or copied to
// standard output.  0 with *pProblem (a whole message) when that failed;
// then the document stays under its temporary name if it is whole and
// only its name was taken, else it is removed.
int PublishOutput(const OUTPUT &output, std::string *pProblem);

// Removes the temporary file: the document is not to be published.
void DiscardOutput(const OUTPUT &output);
