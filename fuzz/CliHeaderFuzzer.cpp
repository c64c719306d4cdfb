// CliHeaderFuzzer.cpp - the command-line host's header readers on
// arbitrary bytes.
//
// The readers must stay inside the buffer (the sanitizers see to that) and
// keep their promises: a header read as OK has a size of at least one pixel
// and no problem text, a refused one says why.  The host's own reading of
// the fax rules must reach the verdict of the library's page call on the
// same bytes (the inspection's, then the strip's: beyond 2 GiB, or past the
// end of the file), since its messages explain why a page failed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "MemoryFiles.h"
#include "TiffBytes.h"
#include "tiff/TiffG3.h"
#include "tools/FaxCheck.h"
#include "tools/ImageHeader.h"

namespace {

void Fail(const char *pszWhat)
{
    std::fprintf(stderr, "finding: %s\n", pszWhat);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cb)
{
    IMAGE_HEADER header = {};
    HEADER_STATUS status = ReadImageHeader(pData, cb, &header);
    switch (status) {
    case HEADER_OK:
        if (header.dwWidth == 0 || header.dwHeight == 0 || header.pszProblem != nullptr)
            Fail("an OK header without a size, or with a problem");
        if (header.kind != IMAGE_JPEG && header.kind != IMAGE_TIFF)
            Fail("an OK header of no kind");
        break;
    case HEADER_SHORT:
    case HEADER_BAD:
        if (header.pszProblem == nullptr)
            Fail("a refused header without a reason");
        break;
    case HEADER_NOT_IMAGE:
        break;
    default:
        Fail("an unknown status");
    }

    // The fax rules, read by the host and by the library.
    if (ClaimsManyEntriesPastTheEnd(pData, cb))
        return 0;
    FAX_STRIP strip = {};
    std::string refusal = DescribeFaxRefusal(pData, cb, &strip);

    ResetMemoryFiles();
    PutMemoryFile("fax.tif", pData, cb);
    HANDLE hFile = FileOpenRead("fax.tif");
    TIFFG3_INFO info = {0, 0, 1};
    int nLibrary = ScanTiffG3(hFile, &info);
    FileClose(hFile);
    // The page then fails on a strip the fax image object cannot print or
    // reach, or that the copy finds running past the end of the file.
    if (info.dwStripOffset > 0x7FFFFFFF || info.dwStripByteCount > 0x7FFFFFFF ||
        (info.dwStripByteCount > 0 && uint64_t{info.dwStripOffset} + info.dwStripByteCount > cb))
        nLibrary = 0;

    if (nLibrary != (refusal.empty() ? 1 : 0))
        Fail(nLibrary ? "the host refuses a file the library accepts"
                      : "the host accepts a file the library refuses");
    if (nLibrary && (strip.dwOffset != info.dwStripOffset || strip.dwByteCount != info.dwStripByteCount))
        Fail("the host and the library disagree on the strip");
    return 0;
}
