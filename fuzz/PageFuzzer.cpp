// PageFuzzer.cpp - a whole page call on arbitrary bytes, as a JPEG or as a
// fax TIFF, with an arbitrary image description and, if the input asks,
// one call of the file layer or the heap failing; then one more page and
// the close.
//
// Input: six little-endian 32-bit numbers, then the image file.
//  1. the file type: bit 8 set, the number itself (a kind with an
//     orientation, say); else 1 (JPEG) or 2 (TIFF) by its lowest bit;
//  2.-5. the width, the height and the two resolutions, as they come;
//  6. the failure: bits 0-2 the kind of call (FAULT_KIND; 7: none), bit 3
//     a short write, bits 8-13 which call of that kind, less one.
// Fax inputs whose directory claims many entries past the end of the file
// are skipped (TiffBytes.h).
//
// Whatever the calls give, each must give 1 or 0, 0 where the failure
// struck (the open, or the close), and 1 where nothing struck (the second
// page); no handle may stay open; and the document must close complete
// (CheckPdfStructure) with exactly the pages whose calls returned 1: a JPEG
// embedded byte for byte, a fax with the strip the inspection finds,
// bit-reversed for FillOrder 2.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "MemoryFiles.h"
#include "PdfStructure.h"
#include "TiffBytes.h"
#include "api/OrvImgPDF.h"
#include "pdf/ImageCopy.h"
#include "platform/FaultInjection.h"
#include "tiff/TiffG3.h"

namespace {

const uint8_t GOOD_JPEG[] = {0xFF, 0xD8, 0xFF, 0xD9};
const IMGFILE_INFO GOOD_INFO = {IMGFILE_TYPE_JPEG, 1728, 2200, 200, 200};

uint32_t GetNumber(const uint8_t *pData)
{
    return uint32_t{pData[0]} | uint32_t{pData[1]} << 8 | uint32_t{pData[2]} << 16 | uint32_t{pData[3]} << 24;
}

[[noreturn]] void Fail(const char *pszWhat, const std::string &detail = "")
{
    std::fprintf(stderr, "%s%s%s\n", pszWhat, detail.empty() ? "" : ": ", detail.c_str());
    abort();
}

// The stream data an accepted fax must have, from an inspection without
// failures.
std::string ExpectedStrip(const std::string &image)
{
    ResetFaults();
    PutMemoryFile("scan.tif", reinterpret_cast<const uint8_t *>(image.data()), image.size());
    HANDLE hFile = FileOpenRead("scan.tif");
    TIFFG3_INFO info = {0, 0, 1};
    int bAccepted = ScanTiffG3(hFile, &info);
    FileClose(hFile);
    if (!bAccepted || info.dwStripOffset > image.size() || info.dwStripByteCount > image.size() - info.dwStripOffset)
        Fail("a fax page succeeded that the inspection refuses or whose strip is not in the file");
    std::string strip = image.substr(info.dwStripOffset, info.dwStripByteCount);
    if (!info.bMsbFirst)
        ReverseBitOrder(reinterpret_cast<uint8_t *>(&strip[0]), static_cast<uint32_t>(strip.size()));
    return strip;
}
// Makes the document and checks it; aborts on the first rule broken.
void CheckDocument(const IMGFILE_INFO &info, const std::string &image)
{
    const int nOpen = OrvImgPdfOpen("out.pdf");
    const bool bOpenStruck = HasFaultFired();
    if (nOpen != (bOpenStruck ? 0 : 1))
        Fail("the open gave the wrong result");
    if (nOpen == 0) {
        if (OrvImgPdfFileWrite("image", &info) != 0 || OrvImgPdfClose() != 0)
            Fail("calls without an open document did not fail");
        return;
    }

    const int nPage = OrvImgPdfFileWrite("image", &info);
    const bool bPageStruck = HasFaultFired();
    const int nGood = OrvImgPdfFileWrite("good.jpg", &GOOD_INFO);
    const bool bGoodStruck = HasFaultFired() && !bPageStruck;
    const int nClose = OrvImgPdfClose();
    const bool bCloseStruck = HasFaultFired() && !bPageStruck && !bGoodStruck;
    if ((nPage != 0 && nPage != 1) || (nGood != 0 && nGood != 1))
        Fail("a page call gave neither 1 nor 0");
    if (nGood != 1 && !bGoodStruck)
        Fail("the page after it failed");
    if (CountOpenMemoryHandles() != 0)
        Fail("a handle was left open");
    const int nPages = nPage + nGood;
    if (bCloseStruck || nPages == 0) {
        if (nClose != 0)
            Fail("the close succeeded though it failed or had no page");
        return;
    }
    if (nClose != 1)
        Fail("the close failed");

    const std::string pdf = GetMemoryFile("out.pdf");
    const std::string why = CheckPdfStructure(pdf, nPages);
    if (!why.empty())
        Fail("the document is broken", why);
    if (nGood == 1 && GetImageData(pdf, nPages, nPages) != std::string(GOOD_JPEG, GOOD_JPEG + sizeof(GOOD_JPEG)))
        Fail("the last page's image is not its JPEG");
    // The kind is the type's low byte (an orientation may stand above it);
    // the kinds that take their numbers from the file have targets of their
    // own (fuzz_tiff_page, fuzz_png, fuzz_jpeg_file).
    const uint32_t dwKind = info.dwFileType & IMGFILE_TYPE_MASK;
    if (nPage == 1 && (dwKind == IMGFILE_TYPE_JPEG || dwKind == IMGFILE_TYPE_TIFF)) {
        const std::string size = "  /Width " + std::to_string(static_cast<int>(info.dwWidth)) + "\r\n  /Height " +
                                 std::to_string(static_cast<int>(info.dwHeight)) + "\r\n";
        if (pdf.find(size) == std::string::npos)
            Fail("the image does not have the host's size");
        // A failed read may end the fax inspection early and still let the
        // file pass, with the strip it had found by then.
        const std::string data = GetImageData(pdf, nPages, 1);
        if (dwKind == IMGFILE_TYPE_JPEG ? data != image : !bPageStruck && data != ExpectedStrip(image))
            Fail("the image's data is not the file's");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cb)
{
    if (cb < 24)
        return 0;
    const uint32_t dwType = GetNumber(pData), dwFault = GetNumber(pData + 20);
    const IMGFILE_INFO info = {(dwType & 0x100) ? dwType : 1 + (dwType & 1), GetNumber(pData + 4),
                               GetNumber(pData + 8), GetNumber(pData + 12), GetNumber(pData + 16)};
    if ((info.dwFileType & IMGFILE_TYPE_MASK) == IMGFILE_TYPE_TIFF && ClaimsManyEntriesPastTheEnd(pData + 24, cb - 24))
        return 0;

    ResetMemoryFiles();
    PutMemoryFile("image", pData + 24, cb - 24);
    PutMemoryFile("good.jpg", GOOD_JPEG, sizeof(GOOD_JPEG));
    ResetFaults();
    if ((dwFault & 7) < FAULT_KIND_COUNT)
        ArmFault(static_cast<FAULT_KIND>(dwFault & 7), ((dwFault >> 8) & 0x3F) + 1,
                 (dwFault & 8) ? FAULT_MODE_SHORT : FAULT_MODE_FAIL);
    CheckDocument(info, std::string(reinterpret_cast<const char *>(pData) + 24, cb - 24));

    // Whatever happened, the next document can be opened.
    ResetFaults();
    if (OrvImgPdfOpen("next.pdf") != 1 || OrvImgPdfClose() != 0)
        Fail("the next document could not be opened");
    return 0;
}
