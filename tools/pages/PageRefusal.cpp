// PageRefusal.cpp - telling the user why the library refused a page.
//
// The library's result is 1 or 0 and nothing else.  After a 0 the host
// goes through what it can tell on its own: the numbers it gave, and the
// 2 GiB limits of a PDF whose offsets are signed 32-bit numbers.  A TIFF
// page reaches the library only as a file it takes by construction, or as
// a try of the file as it is, which the host follows with a prepared file
// when it fails; a PNG only as a file whose form the host has judged by
// the library's own rules (decide/PngPlan.h); so the library's rules for
// either are never what is left to explain.  What is left is a failed
// read or write, which the caller looks into.
#include "tools/pages/PageRefusal.h"

#include "pdf/PageSize.h"
#include "tools/io/ByteSource.h"

namespace {

constexpr uint64_t MAX_PDF_OFFSET = 0x7FFFFFFF;

// Room for a page's own objects and for the close's page tree and catalog
// next to an image's bytes: a rough figure (the page tree grows by a few
// bytes a page), enough to say what went wrong.
constexpr uint64_t PAGE_OVERHEAD = uint64_t{1024} * 1024;

// A page's objects around its image data: a few hundred bytes.
constexpr uint64_t PAGE_OBJECTS_SIZE = 1024;

} // namespace

std::string ExplainPageRefusal(const std::string &path, const IMGFILE_INFO *pInfo, uint64_t cbOutput,
                               uint64_t *pcbNeeded)
{
    // The page size the library prints (the plans have refused the pages
    // it would make smaller than 1/100 inch, so a size it cannot print is
    // one too large): cut to hundredths of an inch for kinds 1 and 2,
    // exact for the kinds that read the file.
    uint32_t dwSize = 0;
    uint32_t dwKind = pInfo->dwFileType & IMGFILE_TYPE_MASK;
    auto *pfnGetSize = dwKind == IMGFILE_TYPE_JPEG || dwKind == IMGFILE_TYPE_TIFF ? GetPageSize : GetExactPageSize;
    if (!pfnGetSize(pInfo->dwWidth, pInfo->dwXResolution, &dwSize) ||
        !pfnGetSize(pInfo->dwHeight, pInfo->dwYResolution, &dwSize))
        return "the page would be too large: " + std::to_string(pInfo->dwWidth) + " x " +
               std::to_string(pInfo->dwHeight) + " pixels at " + std::to_string(pInfo->dwXResolution) +
               " x " + std::to_string(pInfo->dwYResolution) + " dpi (give a higher --dpi)";

    // The image's bytes go into the PDF whole (a JPEG) or nearly (a fax
    // file's strip, a PNG's image data).
    BYTE_SOURCE source;
    std::string problem;
    if (!OpenFileSource(path.c_str(), &source, &problem))
        return problem;
    uint64_t cbImage = source.cbSize;
    if (pInfo->dwFileType == IMGFILE_TYPE_JPEG && cbImage > MAX_PDF_OFFSET)
        return "JPEG files of 2 GiB or more are not accepted";

    if (cbOutput + cbImage + PAGE_OVERHEAD > MAX_PDF_OFFSET)
        return "the PDF would grow past 2 GiB with this page; put the rest in another PDF";
    *pcbNeeded = cbImage + PAGE_OBJECTS_SIZE;
    return "";
}
