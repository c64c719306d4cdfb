// PngPlanFuzzer.cpp - the command-line host's plan for a PNG page
// (tools/decide/PngPlan.h) on arbitrary bytes, against the library's own
// walk of the same file (png/PngImage.h), and the host's preparation of
// the pages it does not give as they are.  The first byte says whether the
// chunks' CRCs are to be set right first (bit 0 set), so that the fuzzer
// reaches past them; the rest is the file.
//
// A finding: a file the host gives as it is that the library's walk
// refuses, or whose size and densities the walk reads otherwise than the
// host's record gives them; a file the host prepares that the walk takes;
// a file the walk takes that the host refuses for anything but damage or
// a page size the library would refuse too; a refusal without a reason;
// a prepared file (of an image of at most 4 MiB of rows, to keep runs
// short) that the walk refuses, or whose rows are not the file's rows, a
// palette image's indices mapped as the plan says (a plain reading of
// both); a preparation that fails without a reason or leaves its file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "MemoryFiles.h"
#include "platform/FileApi.h"
#include "platform/FileWindow.h"
#include "png/PngImage.h"
#include "tools/codec/PngFormat.h"
#include "tools/decide/PngPlan.h"
#include "tools/input/PngFile.h"
#include "tools/prepare/PngPrepare.h"

namespace {

constexpr uint64_t MAX_IMAGE = uint64_t{4} << 20;

void Fail(const std::string &what)
{
    std::fprintf(stderr, "finding: %s\n", what.c_str());
    std::abort();
}

uint32_t Be32(const uint8_t *p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

uint32_t Crc(const uint8_t *p, size_t cb)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < cb; i++) {
        c ^= p[i];
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// Each chunk's CRC, from its length on, made to fit its type and data.
void SetCrcsRight(std::vector<uint8_t> *pFile)
{
    std::vector<uint8_t> &file = *pFile;
    for (size_t i = 8; i + 12 <= file.size();) {
        size_t cbData = Be32(file.data() + i);
        if (cbData > file.size() - i - 12)
            return;
        uint32_t dwCrc = Crc(file.data() + i + 4, cbData + 4);
        for (size_t n = 0; n < 4; n++)
            file[i + 8 + cbData + n] = static_cast<uint8_t>(dwCrc >> (24 - 8 * n));
        i += 12 + cbData;
    }
}

// The library's walk of the bytes, as its page call makes it.
int LibraryScan(const std::vector<uint8_t> &abFile, PNG_INFO *pInfo)
{
    ResetMemoryFiles();
    PutMemoryFile("page.png", abFile.data(), abFile.size());
    HANDLE hFile = FileOpenRead("page.png");
    uint8_t abWindow[512];
    FILE_WINDOW window;
    InitFileWindow(&window, hFile, abWindow, sizeof abWindow);
    int nResult = ScanPng(&window, pInfo);
    FileClose(hFile);
    return nResult;
}

// A sample of dwBits bits at pixel i of a packed row.
uint32_t SampleAt(const uint8_t *pbRow, uint32_t dwBits, size_t i)
{
    if (dwBits >= 8)
        return pbRow[i];
    size_t ibit = i * dwBits;
    return (uint32_t{pbRow[ibit / 8]} >> (8 - dwBits - ibit % 8)) & ((1u << dwBits) - 1);
}

// The prepared file, written to disk by the host, against the file.
void CheckPrepared(const std::vector<uint8_t> &abFile, PNG_FILE *pFile, const PNG_PLAN &plan)
{
    static const std::string s_path = [] {
        const char *pszDir = std::getenv("TMPDIR");
        return std::string(pszDir != nullptr ? pszDir : "/tmp") + "/orvimgpdf-fuzz-plan-" + std::to_string(getpid()) +
               ".png";
    }();
    std::remove(s_path.c_str());
    PNG_PREPARED result;
    if (!PreparePngPage(pFile, plan, s_path.c_str(), &result)) {
        if (result.reason.empty())
            Fail("a preparation failed without a reason");
        if (std::ifstream(s_path).good())
            Fail("a failed preparation left its file");
        return;
    }
    std::ifstream in(s_path, std::ios::binary);
    std::vector<uint8_t> abPrepared((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::remove(s_path.c_str());

    PNG_INFO info{};
    if (!LibraryScan(abPrepared, &info))
        Fail("the library's walk refuses a prepared file");
    const PNG_READ_INFO &from = pFile->reader.info;
    if (info.facts.dwWidth != from.dwWidth || info.facts.dwHeight != from.dwHeight ||
        info.bBitDepth != plan.rewrite.bBitDepth || info.bColorType != from.bColourType)
        Fail("the prepared file is of another size or form");

    BYTE_SOURCE source, preparedSource;
    OpenMemorySource(abFile.data(), abFile.size(), &source);
    OpenMemorySource(abPrepared.data(), abPrepared.size(), &preparedSource);
    PNG_READER reader, prepared;
    if (!OpenPngImage(&reader, &source) || !OpenPngImage(&prepared, &preparedSource))
        Fail("a file that was prepared cannot be read again");
    std::vector<uint8_t> abRow(reader.info.cbRow), abPreparedRow(prepared.info.cbRow);
    const uint32_t cSamples = from.dwWidth * from.cChannels;
    const bool bPalette = from.bColourType == PNG_PALETTE;
    for (uint32_t y = 0; y < from.dwHeight; y++) {
        if (!ReadPngRow(&reader, abRow.data()) || !ReadPngRow(&prepared, abPreparedRow.data()))
            Fail("a row of a prepared page cannot be read again");
        for (size_t i = 0; i < cSamples; i++) {
            uint32_t dwSample = SampleAt(abRow.data(), from.bBitDepth, i);
            uint32_t dwExpected = bPalette ? plan.rewrite.abIndex[dwSample] : dwSample;
            if (SampleAt(abPreparedRow.data(), plan.rewrite.bBitDepth, i) != dwExpected)
                Fail("a prepared row holds other samples than the file's, mapped");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cb)
{
    if (cb < 1)
        return 0;
    std::vector<uint8_t> abFile(pData + 1, pData + cb);
    if ((pData[0] & 1) != 0)
        SetCrcsRight(&abFile);

    BYTE_SOURCE source;
    OpenMemorySource(abFile.data(), abFile.size(), &source);
    PNG_FILE file;
    PNG_PLAN plan{};
    std::string reason;
    bool bRead = ReadPngFile(&source, &file, &reason) == 1;
    bool bPlanned = bRead && PlanPngPage(file, 0, 0, false, &plan, &reason) == 1;
    if (!bPlanned && reason.empty())
        Fail("a PNG refused without a reason");

    PNG_INFO info{};
    const int nScanned = LibraryScan(abFile, &info);
    if (bPlanned && !plan.bPrepare) {
        if (!nScanned)
            Fail("the host gives as it is a file the library's walk refuses");
        PDFPAGE_INFO page{};
        if (!ApplyImageFacts(&page, info.facts, IMGFILE_DEFAULT_DPI) || page.dwWidth != plan.page.info.dwWidth ||
            page.dwHeight != plan.page.info.dwHeight || page.dwXResolution != plan.page.info.dwXResolution ||
            page.dwYResolution != plan.page.info.dwYResolution)
            Fail("the host's record is not the file's as the library reads it");
    } else if (bPlanned) {
        if (nScanned)
            Fail("the host prepares a file the library's walk takes");
        if (uint64_t{file.reader.info.cbRow} * file.reader.info.dwHeight <= MAX_IMAGE)
            CheckPrepared(abFile, &file, plan);
    } else if (nScanned && reason.rfind("the PNG file is damaged", 0) != 0 &&
               reason.rfind("the page would be", 0) != 0 && reason.find("too long to read") == std::string::npos) {
        Fail("the host refuses a file the library's walk takes: " + reason);
    }
    return 0;
}
