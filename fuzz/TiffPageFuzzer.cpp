// TiffPageFuzzer.cpp - TIFF pages (IMGFILE_TYPE_TIFF_PAGE) of arbitrary
// bytes: two pages of the file by index in one document, with one call of
// the file layer or the heap failing if the input asks, then the second
// page alone in a document of its own, without failures.
//
// Input: four bytes, then the TIFF file.
//  1. the first page's index (its low three bits);
//  2. the second page's index (the same);
//  3. the record: bit 0 a width of 1728 (else 0), bit 1 resolutions of
//     204 x 196 (else 0);
//  4. the failure: bits 0-2 the kind of call (FAULT_KIND; 7: none), bits
//     3-7 which call of that kind, less one.
//
// Whatever the calls give, each gives 1 or 0, and 0 only where the failure
// struck or the page is refused; no handle stays open; both documents
// close complete (CheckPdfStructure) with the pages whose calls returned 1.
// The second page, found along the chain the first call left, is the page
// a call without that chain finds: the same result, the same object.  And
// an image the kind took holds the page's strips, as a plain reading of
// the file (a walk of its own, over the bytes in memory) finds them, in
// order, bit-reversed for FillOrder 2: CCITT data then at most the
// end-of-page code of its coding; LZW and Deflate data exactly; PackBits
// data then RunLengthDecode's end of data; uncompressed data each strip's
// rows from its start.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "MemoryFiles.h"
#include "PdfStructure.h"
#include "api/OrvImgPDF.h"
#include "pdf/ImageCopy.h"
#include "platform/FaultInjection.h"

// The plain reading's source: the input's bytes.
struct FUZZ_SOURCE {
    std::string bytes;
};

int ReadTiffSource(FUZZ_SOURCE *pSource, uint64_t qwOffset, uint8_t *pb, uint32_t cb)
{
    if (qwOffset > pSource->bytes.size() || cb > pSource->bytes.size() - qwOffset)
        return 0;
    pSource->bytes.copy(reinterpret_cast<char *>(pb), cb, qwOffset);
    return 1;
}

uint64_t GetTiffSourceSize(const FUZZ_SOURCE *pSource)
{
    return pSource->bytes.size();
}

#include "tiff/TiffDirectory.h"

namespace {

const char *const RTC_1D = "\x00\x10\x01\x00\x10\x01\x00\x10\x01";
const char *const RTC_2D = "\x00\x18\x00\xC0\x06\x00\x30\x01\x80\x0C";
const char *const EOFB = "\x00\x10\x01";

[[noreturn]] void Fail(const char *pszWhat)
{
    std::fprintf(stderr, "%s\n", pszWhat);
    abort();
}

// The strips of page dwIndex joined as the PDF must hold them, and the
// page's Compression, or false when the plain reading finds no such page.
bool ReadPageStrips(const std::string &tiff, uint32_t dwIndex, std::string *pStrips, uint32_t *pdwCompression)
{
    FUZZ_SOURCE source{tiff};
    TIFF_HEADER header{};
    if (ReadTiffHeader(&source, &header) != TIFF_OK)
        return false;
    uint64_t qwDirectory = header.qwFirstDirectory;
    std::set<uint64_t> passed = {qwDirectory};
    for (uint32_t i = 0; i < dwIndex; i++) {
        if (ReadTiffNextOffset(&source, header, qwDirectory, &qwDirectory) != TIFF_OK || qwDirectory == 0 ||
            !passed.insert(qwDirectory).second)
            return false;
    }
    TIFF_DIRECTORY directory{};
    TIFF_IMAGE image{};
    if (ReadTiffDirectory(&source, header, qwDirectory, &directory) != TIFF_OK ||
        GetTiffImage(&source, header, directory, &image) != TIFF_OK)
        return false;
    pStrips->clear();
    *pdwCompression = image.dwCompression;
    // Uncompressed, a strip's rows: a page of samples the kind takes has at
    // most four of at most 8 bits.
    const uint64_t cbRow = image.cSamples <= 4 && image.dwBitsPerSample <= 8
                               ? (uint64_t{image.dwWidth} * image.cSamples * image.dwBitsPerSample + 7) / 8
                               : 0;
    uint64_t aqwOffsets[TIFF_CHUNK_BATCH], aqwCounts[TIFF_CHUNK_BATCH];
    for (uint64_t iFirst = 0; iFirst < image.cChunks; iFirst += TIFF_CHUNK_BATCH) {
        uint32_t cBatch = static_cast<uint32_t>(image.cChunks - iFirst < TIFF_CHUNK_BATCH ? image.cChunks - iFirst
                                                                                          : TIFF_CHUNK_BATCH);
        if (ReadTiffChunks(&source, header, image, iFirst, cBatch, aqwOffsets, aqwCounts) != TIFF_OK)
            return false;
        for (uint32_t i = 0; i < cBatch; i++) {
            uint64_t cb = aqwCounts[i];
            if (image.dwCompression == 1) {
                uint64_t qwRow = (iFirst + i) * image.dwRowsPerStrip;
                uint64_t cRows = image.dwLength - qwRow < image.dwRowsPerStrip ? image.dwLength - qwRow
                                                                               : image.dwRowsPerStrip;
                cb = cRows * cbRow < cb ? cRows * cbRow : cb;
            }
            *pStrips += tiff.substr(aqwOffsets[i], cb);
        }
    }
    if (image.dwFillOrder == 2)
        ReverseBitOrder(reinterpret_cast<uint8_t *>(&(*pStrips)[0]), static_cast<uint32_t>(pStrips->size()));
    if (image.dwCompression == 32773)
        *pStrips += '\x80';
    return true;
}

// The image data of a page the kind took: the strips, then for CCITT data
// nothing or the end-of-page code.
void CheckImageData(const std::string &tiff, uint32_t dwIndex, const std::string &data)
{
    std::string strips;
    uint32_t dwCompression = 0;
    if (!ReadPageStrips(tiff, dwIndex, &strips, &dwCompression))
        Fail("a page was taken that a plain reading does not find");
    if (dwCompression != 3 && dwCompression != 4) {
        if (data != strips)
            Fail("the image's data is not the page's strips as its filter reads them");
        return;
    }
    if (data.compare(0, strips.size(), strips) != 0)
        Fail("the image's data is not the page's strips");
    std::string rest = data.substr(strips.size());
    if (!rest.empty() && rest != std::string(RTC_1D, 9) && rest != std::string(RTC_2D, 10) &&
        rest != std::string(EOFB, 3))
        Fail("the strips are followed by something other than an end-of-page code");
}

// Makes a document of the pages; their results and the document's bytes
// (empty when the open or the close did not succeed).
std::string MakeDocument(const char *pszPdf, const IMGFILE_INFO *pInfos, int cPages, int *pnResults)
{
    if (OrvImgPdfOpen(pszPdf) != 1)
        return "";
    int cTaken = 0;
    for (int i = 0; i < cPages; i++) {
        pnResults[i] = OrvImgPdfFileWrite("page.tif", &pInfos[i]);
        if (pnResults[i] != 0 && pnResults[i] != 1)
            Fail("a page call gave neither 1 nor 0");
        cTaken += pnResults[i];
    }
    int nClose = OrvImgPdfClose();
    if (CountOpenMemoryHandles() != 0)
        Fail("a handle was left open");
    if (nClose != 1)
        return "";
    std::string pdf = GetMemoryFile(pszPdf);
    if (!CheckPdfStructure(pdf, cTaken).empty())
        Fail("the document is broken");
    return pdf;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cb)
{
    if (cb < 4)
        return 0;
    const uint32_t dwWidth = (pData[2] & 1) ? 1728 : 0, dwRes = (pData[2] & 2) ? 204 : 0;
    const IMGFILE_INFO infos[2] = {
        {IMGFILE_TYPE_TIFF_PAGE | IMGFILE_PAGE_INDEX(pData[0] & 7u), dwWidth, 0, dwRes, dwRes ? 196u : 0u},
        {IMGFILE_TYPE_TIFF_PAGE | IMGFILE_PAGE_INDEX(pData[1] & 7u), dwWidth, 0, dwRes, dwRes ? 196u : 0u},
    };
    const std::string tiff(reinterpret_cast<const char *>(pData) + 4, cb - 4);

    ResetMemoryFiles();
    PutMemoryFile("page.tif", pData + 4, cb - 4);
    ResetFaults();
    if ((pData[3] & 7) < FAULT_KIND_COUNT)
        ArmFault(static_cast<FAULT_KIND>(pData[3] & 7), (pData[3] >> 3) + 1u, FAULT_MODE_FAIL);
    int anWarm[2] = {0, 0};
    std::string warm = MakeDocument("warm.pdf", infos, 2, anWarm);
    const bool bStruck = HasFaultFired() != 0;
    ResetFaults();
    if (warm.empty() && !bStruck && anWarm[0] + anWarm[1] > 0)
        Fail("a document with a page and no failure did not close");

    int nCold = 0;
    std::string cold = MakeDocument("cold.pdf", &infos[1], 1, &nCold);
    if (cold.empty() && nCold == 1)
        Fail("a document with a page did not close");
    if (!bStruck && nCold != anWarm[1])
        Fail("the page after another of the file is not the page found on its own");
    if (nCold == 1) {
        const std::string data = GetImageData(cold, 1, 1);
        CheckImageData(tiff, pData[1] & 7u, data);
        if (!bStruck && GetImageData(warm, anWarm[0] + 1, anWarm[0] + 1) != data)
            Fail("the page after another of the file has another image");
    }
    if (!bStruck && anWarm[0] == 1)
        CheckImageData(tiff, pData[0] & 7u, GetImageData(warm, anWarm[0] + anWarm[1], 1));
    return 0;
}
