// ImageFile.cpp - reading an image file from disk for the header readers.
//
// Local functions: DescribeUnopenable.
#include "tools/ImageFile.h"

#include "tools/platform/HostFile.h"

namespace {

// Most files have their headers inside the first read; a large EXIF block
// needs the second, a TIFF directory at the end of a large file the last
// (MAX_HEADER_READ).  Reading little first keeps the cost of a page close to
// the library's own; a small file (a fax page, whose directory usually
// follows its strip) is then read whole by the first read.
constexpr uint64_t HEADER_READS[] = {uint64_t{16} * 1024, uint64_t{64} * 1024, MAX_HEADER_READ};

// Closes the host's own handle on every way out.
struct HOSTFILE_GUARD {
    HOSTFILE hFile = HOSTFILE_NONE;
    ~HOSTFILE_GUARD() { HostCloseFile(hFile); }
};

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
    case HOST_KIND_REGULAR:
    case HOST_KIND_OTHER:
        break;
    }
    return nError != 0 ? "cannot be opened: " + DescribeHostError(nError) : "is not a regular file";
}

} // namespace

int ReadFileStart(const std::string &path, uint64_t cbMax, std::vector<uint8_t> *pBytes,
                  uint64_t *pcbFile, std::string *pProblem)
{
    // Only a regular file is read: a FIFO or a device could keep the read
    // waiting for ever, and the library takes regular files only.
    HOSTFILE_GUARD file;
    uint64_t cbFile = 0;
    HOST_FILE_KIND kind = HOST_KIND_OTHER;
    int nError = 0;
    if (!HostOpenRegularFile(path.c_str(), &file.hFile, &cbFile, &kind, &nError)) {
        *pProblem = DescribeUnopenable(kind, nError);
        return 0;
    }

    // The size comes with the open; a file that shrank since is read as far
    // as it goes, and one that grew as far as its size then.
    uint64_t cbWant = cbFile < cbMax ? cbFile : cbMax;
    pBytes->assign(static_cast<size_t>(cbWant), 0);
    size_t cbRead = 0;
    if (cbWant > 0 && !HostReadFile(file.hFile, pBytes->data(), pBytes->size(), &cbRead, &nError)) {
        *pProblem = "cannot be read: " + DescribeHostError(nError);
        return 0;
    }
    pBytes->resize(cbRead);
    *pcbFile = cbFile < cbRead ? cbRead : cbFile;
    return 1;
}

int ReadImageFileHeader(const std::string &path, IMAGE_HEADER *pHeader, std::string *pProblem)
{
    std::vector<uint8_t> bytes;
    uint64_t cbFile = 0;
    HEADER_STATUS status = HEADER_SHORT;
    for (uint64_t cbRead : HEADER_READS) {
        if (!ReadFileStart(path, cbRead, &bytes, &cbFile, pProblem))
            return 0;
        status = ReadImageHeader(bytes.data(), bytes.size(), pHeader);
        if (status != HEADER_SHORT || cbFile <= bytes.size())
            break;
    }
    if (status == HEADER_SHORT && cbFile > bytes.size()) {
        *pProblem = "its headers lie beyond the first GiB of the file, which is not read";
        return 0;
    }

    switch (status) {
    case HEADER_OK:
        return 1;
    case HEADER_NOT_IMAGE:
        *pProblem = bytes.empty() ? "is empty; not a JPEG or TIFF file" : "not a JPEG or TIFF file";
        return 0;
    case HEADER_SHORT:
    case HEADER_BAD:
        *pProblem = std::string(pHeader->kind == IMAGE_JPEG ? "JPEG file: " : "TIFF file: ") +
                    (pHeader->pszProblem != nullptr ? pHeader->pszProblem : "unreadable headers");
        return 0;
    }
    return 0;
}
