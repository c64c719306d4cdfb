// WorkedExampleFiles.cpp - writes the worked example's image and document
// into the current folder, for the tests of hosts that cannot compare bytes
// themselves: worked.jpg (the 100-byte image) and worked-expected.pdf (the
// one-page document the library must make of it at 1728 x 2200 pixels,
// 200 dpi).  Exits 1 when a file cannot be written.
#include <cstdio>
#include <string>

#include "tests/support/WorkedExample.h"

namespace {

bool WriteFileBytes(const char *pszPath, const std::string &bytes)
{
    std::FILE *pFile = std::fopen(pszPath, "wb");
    if (pFile == nullptr)
        return false;
    bool bWritten = std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    return std::fclose(pFile) == 0 && bWritten;
}

} // namespace

int main()
{
    return WriteFileBytes("worked.jpg", HundredBytes()) &&
                   WriteFileBytes("worked-expected.pdf", OnePageDocument())
               ? 0
               : 1;
}
