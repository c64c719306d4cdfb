// PngCodecFuzzer.cpp - the command-line host's PNG reader (tools/codec/PngRead.h)
// on arbitrary bytes, and its PNG writer on what it reads.  The first byte
// says whether the chunks' CRCs are to be set right before the reading
// (bit 0 set), so that the fuzzer reaches past them; the rest is the
// file.  Every refusal
// must have a reason; an image whose every row reads (of at most 4 MiB, to
// keep runs short) is written again by the writer (tools/codec/PngWrite.h),
// without interlacing and with the rows filtered, and must read back as
// the same rows, palette and transparency.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/codec/PngRead.h"
#include "tools/codec/PngWrite.h"
#include "tools/codec/ZlibStream.h"

namespace {

void Fail(const char *pszWhat)
{
    std::fprintf(stderr, "finding: %s\n", pszWhat);
    std::abort();
}

constexpr uint64_t MAX_IMAGE = uint64_t{4} << 20;

// Each chunk's CRC, from its length on, made to fit its type and data.
void SetCrcsRight(std::vector<uint8_t> *pFile)
{
    std::vector<uint8_t> &file = *pFile;
    for (size_t i = 8; i + 12 <= file.size();) {
        uint64_t cbData = uint64_t{file[i]} << 24 | uint64_t{file[i + 1]} << 16 | uint64_t{file[i + 2]} << 8 |
                          file[i + 3];
        if (cbData > file.size() - i - 12)
            return;
        uint32_t dwCrc = UpdateCrc32(0, file.data() + i + 4, static_cast<size_t>(cbData) + 4);
        size_t ibCrc = i + 8 + static_cast<size_t>(cbData);
        for (int n = 0; n < 4; n++)
            file[ibCrc + static_cast<size_t>(n)] = static_cast<uint8_t>(dwCrc >> (24 - 8 * n));
        i = ibCrc + 4;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cb)
{
    static const std::string s_path = [] {
        const char *pszDir = std::getenv("TMPDIR");
        return std::string(pszDir != nullptr ? pszDir : "/tmp") + "/orvimgpdf-fuzz-png-" + std::to_string(getpid()) +
               ".png";
    }();
    if (cb < 1)
        return 0;
    std::vector<uint8_t> abFile(pData + 1, pData + cb);
    if ((pData[0] & 1) != 0)
        SetCrcsRight(&abFile);
    BYTE_SOURCE source;
    OpenMemorySource(abFile.data(), abFile.size(), &source);
    PNG_READER reader;
    if (!OpenPngImage(&reader, &source)) {
        if (reader.reason.empty())
            Fail("a file refused without a reason");
        return 0;
    }
    const PNG_READ_INFO info = reader.info;
    if (uint64_t{info.cbRow} * info.dwHeight > MAX_IMAGE)
        return 0;
    std::vector<uint8_t> abImage(info.cbRow * info.dwHeight);
    for (uint32_t y = 0; y < info.dwHeight; y++)
        if (!ReadPngRow(&reader, abImage.data() + info.cbRow * y)) {
            if (reader.reason.empty())
                Fail("a row refused without a reason");
            return 0;
        }
    if (ReadPngRow(&reader, abImage.data()))
        Fail("a row past the image's last");

    PNG_WRITE_FORMAT format{info.dwWidth, info.dwHeight, info.bBitDepth, info.bColourType,
                            info.abPalette, info.abTransparency, 0, 0};
    {
        PNG_WRITER writer;
        if (!StartPngWriter(&writer, s_path.c_str(), format, PNG_FILTERS_BEST, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY))
            Fail("what the reader takes, the writer does not");
        for (uint32_t y = 0; y < info.dwHeight; y++)
            if (!WritePngRow(&writer, abImage.data() + info.cbRow * y))
                Fail("a row the writer does not take");
        if (!FinishPngWriter(&writer))
            Fail("the writer cannot finish");
    }
    BYTE_SOURCE written;
    std::string problem;
    PNG_READER again;
    if (!OpenFileSource(s_path.c_str(), &written, &problem) || !OpenPngImage(&again, &written))
        Fail("the written file cannot be read");
    if (again.info.dwWidth != info.dwWidth || again.info.dwHeight != info.dwHeight ||
        again.info.bBitDepth != info.bBitDepth || again.info.bColourType != info.bColourType ||
        again.info.abPalette != info.abPalette || again.info.abTransparency != info.abTransparency ||
        again.info.bInterlaced)
        Fail("the written file describes another image");
    std::vector<uint8_t> abRow(info.cbRow);
    for (uint32_t y = 0; y < info.dwHeight; y++)
        if (!ReadPngRow(&again, abRow.data()) ||
            !std::equal(abRow.begin(), abRow.end(), abImage.begin() + static_cast<std::ptrdiff_t>(info.cbRow * y)))
            Fail("a written row reads back otherwise");
    CloseSource(&written);
    std::remove(s_path.c_str());
    return 0;
}
