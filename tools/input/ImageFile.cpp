// ImageFile.cpp - opening an image file, telling its kind, and reading a
// JPEG file's headers.
#include "tools/input/ImageFile.h"

#include <algorithm>
#include <array>
#include <vector>

#include "tools/codec/PngRead.h"
#include "tools/input/JpegHeader.h"
#include "tools/input/TiffFile.h"

namespace {

// Most files have their headers inside the first read; a large EXIF block
// needs the second, headers after many large segments the last
// (MAX_HEADER_READ).  Reading little first keeps the cost of a page close to
// the library's own.
constexpr uint64_t HEADER_READS[] = {uint64_t{16} * 1024, uint64_t{64} * 1024, MAX_HEADER_READ};

} // namespace

IMAGE_KIND GetImageKind(const uint8_t *pbData, size_t cbData)
{
    if (IsJpegStart(pbData, cbData))
        return IMAGE_JPEG;
    if (IsTiffStart(pbData, cbData))
        return IMAGE_TIFF;
    if (IsPngStart(pbData, cbData))
        return IMAGE_PNG;
    return IMAGE_NONE;
}

int OpenImageFile(const std::string &path, IMAGE_FILE *pImage, std::string *pProblem)
{
    pImage->kind = IMAGE_NONE;
    if (!OpenFileSource(path.c_str(), &pImage->source, pProblem))
        return 0;
    // Enough for the longest of the kinds' starts: PNG's 8-byte signature.
    std::array<uint8_t, 8> abStart{};
    size_t cbStart = 0;
    if (!ReadSourceSome(&pImage->source, 0, abStart.data(), abStart.size(), &cbStart)) {
        *pProblem = "cannot be read";
        return 0;
    }
    pImage->kind = GetImageKind(abStart.data(), cbStart);
    if (pImage->kind == IMAGE_NONE) {
        *pProblem = pImage->source.cbSize == 0 ? "is empty; not a JPEG, TIFF or PNG file"
                                               : "not a JPEG, TIFF or PNG file";
        return 0;
    }
    return 1;
}

int ReadJpegFileHeader(IMAGE_FILE *pImage, IMAGE_HEADER *pHeader, std::string *pProblem)
{
    BYTE_SOURCE *pSource = &pImage->source;
    std::vector<uint8_t> bytes;
    HEADER_STATUS status = HEADER_SHORT;
    for (uint64_t cbRead : HEADER_READS) {
        size_t cbWant = static_cast<size_t>(std::min(cbRead, pSource->cbSize));
        bytes.resize(cbWant);
        size_t cbGot = 0;
        if (!ReadSourceSome(pSource, 0, bytes.data(), bytes.size(), &cbGot)) {
            *pProblem = "cannot be read";
            return 0;
        }
        bytes.resize(cbGot);
        *pHeader = IMAGE_HEADER{};
        status = ReadJpegHeader(bytes.data(), bytes.size(), pHeader);
        if (status != HEADER_SHORT || cbGot < cbWant || pSource->cbSize <= bytes.size())
            break;
    }
    if (status == HEADER_SHORT && pSource->cbSize > bytes.size()) {
        *pProblem = "its headers lie beyond the first GiB of the file, which is not read";
        return 0;
    }
    if (status == HEADER_OK)
        return 1;
    *pProblem = std::string("JPEG file: ") + (pHeader->pszProblem != nullptr ? pHeader->pszProblem : "unreadable headers");
    return 0;
}
