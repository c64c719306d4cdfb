// ByteSource.cpp - reading a file or a buffer by position.
//
// A file is read by positioned reads of the host's own handle (pread, or
// ReadFile at an offset), 64-bit throughout: a file may be larger than
// 2 GiB even where the C library's own seek takes a 32-bit long, and a name
// reaches the system as the library's open takes it.
//
// Local functions: DescribeUnopenable, SetSource, ReadFileAt.
#include "tools/io/ByteSource.h"

#include <algorithm>
#include <cstring>

namespace {

// Why a file could not be opened as an image, from what the path names.
std::string DescribeUnopenable(HOST_FILE_KIND kind, int nError)
{
    switch (kind) {
    case HOST_KIND_MISSING:
        return "not found";
    case HOST_KIND_FOLDER:
        return "is a folder, not an image file";
    case HOST_KIND_FIFO:
        return "is a FIFO (named pipe), not a regular file";
    case HOST_KIND_CHAR_DEVICE:
        return "is a character device, not a regular file";
    case HOST_KIND_BLOCK_DEVICE:
        return "is a block device, not a regular file";
    case HOST_KIND_SOCKET:
        return "is a socket, not a regular file";
    case HOST_KIND_NO_MATCH:
        return "no file matches this pattern";
    case HOST_KIND_REGULAR:
    case HOST_KIND_OTHER:
        break;
    }
    return nError != 0 ? "cannot be opened: " + DescribeHostError(nError) : "is not a regular file";
}

void SetSource(BYTE_SOURCE *pSource, HOSTFILE hFile, const uint8_t *pbData, uint64_t cbSize)
{
    CloseSource(pSource);
    pSource->hFile = hFile;
    pSource->pbData = pbData;
    pSource->cbSize = cbSize;
    pSource->bFailed = false;
    pSource->abWindow.clear();
    pSource->ibWindow = 0;
}

// The size was taken at the open: a file that has since shrunk reads short,
// which the callers see as its end.
int ReadFileAt(BYTE_SOURCE *pSource, uint64_t ibAt, void *pv, size_t cb, size_t *pcbRead)
{
    int nError = 0;
    if (!HostReadFileAt(pSource->hFile, ibAt, pv, cb, pcbRead, &nError)) {
        pSource->bFailed = true;
        return 0;
    }
    return 1;
}

} // namespace

BYTE_SOURCE::~BYTE_SOURCE()
{
    CloseSource(this);
}

void CloseSource(BYTE_SOURCE *pSource)
{
    // A read handle: nothing is lost if its close fails.
    HostCloseFile(pSource->hFile);
    pSource->hFile = HOSTFILE_NONE;
}

int OpenFileSource(const char *pszPath, BYTE_SOURCE *pSource, std::string *pProblem)
{
    HOSTFILE hFile = HOSTFILE_NONE;
    uint64_t cbFile = 0;
    HOST_FILE_KIND kind = HOST_KIND_OTHER;
    int nError = 0;
    if (!HostOpenRegularFile(pszPath, &hFile, &cbFile, &kind, &nError)) {
        *pProblem = DescribeUnopenable(kind, nError);
        return 0;
    }
    SetSource(pSource, hFile, nullptr, cbFile);
    return 1;
}

void OpenMemorySource(const uint8_t *pbData, size_t cbData, BYTE_SOURCE *pSource)
{
    SetSource(pSource, HOSTFILE_NONE, pbData, cbData);
}

int ReadSourceSome(BYTE_SOURCE *pSource, uint64_t ibAt, void *pv, size_t cb, size_t *pcbRead)
{
    *pcbRead = 0;
    if (pSource->bFailed)
        return 0;
    if (ibAt >= pSource->cbSize || cb == 0)
        return 1;
    size_t cbWant = static_cast<size_t>(std::min<uint64_t>(cb, pSource->cbSize - ibAt));
    if (pSource->hFile == HOSTFILE_NONE) {
        if (pSource->pbData == nullptr) {
            pSource->bFailed = true; // closed
            return 0;
        }
        std::memcpy(pv, pSource->pbData + ibAt, cbWant);
        *pcbRead = cbWant;
        return 1;
    }
    // A small read outside the window moves the window there; a large one
    // goes straight to the file.
    std::vector<uint8_t> &window = pSource->abWindow;
    bool bInWindow = ibAt >= pSource->ibWindow && ibAt - pSource->ibWindow < window.size();
    if (!bInWindow && cbWant <= SOURCE_WINDOW / 4) {
        window.resize(static_cast<size_t>(std::min<uint64_t>(SOURCE_WINDOW, pSource->cbSize - ibAt)));
        size_t cbGot = 0;
        if (!ReadFileAt(pSource, ibAt, window.data(), window.size(), &cbGot))
            return 0;
        window.resize(cbGot);
        pSource->ibWindow = ibAt;
        bInWindow = cbGot > 0;
    }
    if (bInWindow) {
        size_t ibFrom = static_cast<size_t>(ibAt - pSource->ibWindow);
        size_t cbHeld = window.size() - ibFrom;
        if (cbWant <= cbHeld || window.size() < SOURCE_WINDOW) {
            // A window shorter than asked ends where the file ended.
            *pcbRead = std::min(cbWant, cbHeld);
            std::memcpy(pv, window.data() + ibFrom, *pcbRead);
            return 1;
        }
    }
    return ReadFileAt(pSource, ibAt, pv, cbWant, pcbRead);
}

int ReadSourceApart(BYTE_SOURCE *pSource, uint64_t ibAt, void *pv, size_t cb)
{
    const std::vector<uint8_t> &window = pSource->abWindow;
    bool bInWindow = ibAt >= pSource->ibWindow && ibAt - pSource->ibWindow <= window.size() &&
                     cb <= window.size() - (ibAt - pSource->ibWindow);
    if (pSource->hFile == HOSTFILE_NONE || bInWindow)
        return ReadSourceAt(pSource, ibAt, pv, cb);
    size_t cbRead = 0;
    if (pSource->bFailed || ibAt > pSource->cbSize || cb > pSource->cbSize - ibAt)
        return 0;
    return ReadFileAt(pSource, ibAt, pv, cb, &cbRead) && cbRead == cb ? 1 : 0;
}

int ReadSourceAt(BYTE_SOURCE *pSource, uint64_t ibAt, void *pv, size_t cb)
{
    size_t cbRead = 0;
    return ReadSourceSome(pSource, ibAt, pv, cb, &cbRead) && cbRead == cb ? 1 : 0;
}
