// CliHeaderFuzzer.cpp - the command-line host's JPEG header reader on
// arbitrary bytes, its EXIF block read by the host's TIFF reader, and its
// walk to the end marker.
//
// The reader must stay inside the buffer (the sanitizers see to that) and
// keep its promises: a header read as OK has a size of at least one pixel
// and no problem text, a refused one says why.  The walk ends on any bytes,
// says why when it refuses them, and reaches an end only where the bytes
// hold an end marker.  (The TIFF reader on whole files is fuzz_fax's.)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/input/ImageHeader.h"
#include "tools/input/JpegEnd.h"
#include "tools/input/JpegHeader.h"

namespace {

void Fail(const char *pszWhat)
{
    std::fprintf(stderr, "finding: %s\n", pszWhat);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cb)
{
    // Any bytes after an SOI marker, so that every input reaches the
    // segment walk.
    std::string jpeg = std::string("\xFF\xD8\xFF", 3) + std::string(reinterpret_cast<const char *>(pData), cb);
    std::vector<uint8_t> bytes(jpeg.begin(), jpeg.end());
    IMAGE_HEADER header = {};
    HEADER_STATUS status = ReadJpegHeader(bytes.data(), bytes.size(), &header);
    switch (status) {
    case HEADER_OK:
        if (header.dwWidth == 0 || header.dwHeight == 0 || header.pszProblem != nullptr)
            Fail("an OK header without a size, or with a problem");
        if (header.kind != IMAGE_JPEG)
            Fail("an OK header of another kind");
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

    BYTE_SOURCE source;
    OpenMemorySource(bytes.data(), bytes.size(), &source);
    std::string problem;
    if (FindJpegEnd(&source, &problem)) {
        if (!problem.empty() || jpeg.find("\xFF\xD9") == std::string::npos)
            Fail("an end found where the bytes hold none, or with a problem");
    } else if (problem.empty()) {
        Fail("a refused walk without a reason");
    }

    return 0;
}
