// PageRefusal.cpp - telling the user why the library refused a page.
//
// The library's result is 1 or 0 and nothing else.  After a 0 the host
// goes through what it can tell on its own: the numbers it gave, and the
// 2 GiB limits of a PDF whose offsets are signed 32-bit numbers.  A TIFF
// page reaches the library only in a form it takes, as the host has
// decided from the library's own rules (TiffPlan.h), or as a file it takes
// by construction; a PNG only as a file whose form the host has judged by
// the library's own rules (decide/PngPlan.h); so the library's rules for
// either are never what is left to explain.  What is left is a failed read or write, which the
// caller looks into.
#include "tools/pages/PageRefusal.h"

#include "pdf/PageSize.h"

namespace {

// A page's objects around its image data: a few hundred bytes.
constexpr uint64_t PAGE_OBJECTS_SIZE = 1024;

} // namespace

std::string ExplainPageRefusal(const IMGFILE_INFO &info, uint64_t cbImage, uint64_t cbOutput, uint64_t *pcbNeeded)
{
    // The page size the library prints (the plans have refused the pages
    // it would make smaller than 1/100 inch, so a size it cannot print is
    // one too large): cut to hundredths of an inch for kinds 1 and 2,
    // exact for the kinds that read the file.
    uint32_t dwSize = 0;
    uint32_t dwKind = info.dwFileType & IMGFILE_TYPE_MASK;
    auto *pfnGetSize = dwKind == IMGFILE_TYPE_JPEG || dwKind == IMGFILE_TYPE_TIFF ? GetPageSize : GetExactPageSize;
    if (!pfnGetSize(info.dwWidth, info.dwXResolution, &dwSize) ||
        !pfnGetSize(info.dwHeight, info.dwYResolution, &dwSize))
        return "the page would be too large: " + std::to_string(info.dwWidth) + " x " +
               std::to_string(info.dwHeight) + " pixels at " + std::to_string(info.dwXResolution) + " x " +
               std::to_string(info.dwYResolution) + " dpi (give a higher --dpi)";

    if (dwKind == IMGFILE_TYPE_JPEG && cbImage > MAX_PDF_OFFSET)
        return "JPEG files of 2 GiB or more are not accepted";
    if (cbOutput + cbImage + PAGE_OVERHEAD > MAX_PDF_OFFSET)
        return "the PDF would grow past 2 GiB with this page; put the rest in another PDF";
    *pcbNeeded = cbImage + PAGE_OBJECTS_SIZE;
    return "";
}
