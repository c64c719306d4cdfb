// ByteSource.cpp - reading a file or a buffer by position.
//
// Positions are 64-bit: a file may be larger than 2 GiB even where the C
// library's own seek takes a 32-bit long, as it does on Windows.
//
// Local functions: SeekFile, SetSource.
#include "tools/ByteSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

int SeekFile(std::FILE *pFile, uint64_t ibAt)
{
    if (ibAt > static_cast<uint64_t>(INT64_MAX))
        return 0;
#if defined(_WIN32)
    return _fseeki64(pFile, static_cast<long long>(ibAt), SEEK_SET) == 0 ? 1 : 0;
#else
    return fseeko(pFile, static_cast<off_t>(ibAt), SEEK_SET) == 0 ? 1 : 0;
#endif
}

void SetSource(BYTE_SOURCE *pSource, std::FILE *pFile, const uint8_t *pbData, uint64_t cbSize)
{
    // A read handle: nothing is lost if its close fails.
    if (pSource->pFile != nullptr)
        (void)std::fclose(pSource->pFile);
    pSource->pFile = pFile;
    pSource->pbData = pbData;
    pSource->cbSize = cbSize;
    pSource->ibFilePos = 0;
    pSource->bFailed = false;
}

} // namespace

BYTE_SOURCE::~BYTE_SOURCE()
{
    if (pFile != nullptr)
        (void)std::fclose(pFile);
}

int OpenFileSource(const char *pszPath, BYTE_SOURCE *pSource, std::string *pProblem)
{
    errno = 0;
    std::FILE *pFile = std::fopen(pszPath, "rb");
    if (pFile == nullptr) {
        *pProblem = std::string("cannot be opened: ") + std::strerror(errno != 0 ? errno : EIO);
        return 0;
    }
    std::error_code error;
    uint64_t cbSize = std::filesystem::file_size(pszPath, error);
    if (error) {
        (void)std::fclose(pFile);
        *pProblem = "cannot be read: its size is unknown";
        return 0;
    }
    SetSource(pSource, pFile, nullptr, cbSize);
    return 1;
}

void OpenMemorySource(const uint8_t *pbData, size_t cbData, BYTE_SOURCE *pSource)
{
    SetSource(pSource, nullptr, pbData, cbData);
}

int ReadSourceSome(BYTE_SOURCE *pSource, uint64_t ibAt, void *pv, size_t cb, size_t *pcbRead)
{
    *pcbRead = 0;
    if (pSource->bFailed)
        return 0;
    if (ibAt >= pSource->cbSize || cb == 0)
        return 1;
    size_t cbWant = static_cast<size_t>(std::min<uint64_t>(cb, pSource->cbSize - ibAt));
    if (pSource->pFile == nullptr) {
        std::memcpy(pv, pSource->pbData + ibAt, cbWant);
        *pcbRead = cbWant;
        return 1;
    }
    if (pSource->ibFilePos != ibAt && !SeekFile(pSource->pFile, ibAt)) {
        pSource->bFailed = true;
        return 0;
    }
    size_t cbGot = std::fread(pv, 1, cbWant, pSource->pFile);
    pSource->ibFilePos = ibAt + cbGot;
    *pcbRead = cbGot;
    // The size was taken at the open: a file that has since shrunk reads
    // short, which the callers see as its end.
    if (cbGot < cbWant && std::ferror(pSource->pFile)) {
        pSource->bFailed = true;
        return 0;
    }
    return 1;
}

int ReadSourceAt(BYTE_SOURCE *pSource, uint64_t ibAt, void *pv, size_t cb)
{
    size_t cbRead = 0;
    return ReadSourceSome(pSource, ibAt, pv, cb, &cbRead) && cbRead == cb ? 1 : 0;
}
