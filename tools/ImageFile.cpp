// ImageFile.cpp - reading an image file from disk for the header readers.
#include "tools/ImageFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "tools/NativePath.h"

namespace {

// Most files have their headers inside the first read; a large EXIF block
// needs the second, a TIFF directory at the end of a large file the last
// (MAX_HEADER_READ).  Reading little first keeps the cost of a page close to
// the library's own; a small file (a fax page, whose directory usually
// follows its strip) is then read whole by the first read.
constexpr uint64_t HEADER_READS[] = {uint64_t{16} * 1024, uint64_t{64} * 1024, MAX_HEADER_READ};
constexpr uint64_t SMALL_READ = uint64_t{64} * 1024;

struct FileCloser {
    // A read handle: nothing is lost if its close fails.
    void operator()(std::FILE *pFile) const { (void)std::fclose(pFile); }
};

} // namespace

namespace {

// Why a file could not be opened or read, from what the system says of it.
std::string DescribeUnreadable(const std::string &path, const char *pszWhat, int nError)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::file_status status = fs::status(NativePath(path), error);
    if (status.type() == fs::file_type::not_found)
        return "not found";
    if (status.type() == fs::file_type::directory)
        return "is a folder, not an image file";
    return std::string(pszWhat) + std::strerror(nError != 0 ? nError : EIO);
}

} // namespace

int ReadFileStart(const std::string &path, uint64_t cbMax, std::vector<uint8_t> *pBytes,
                  uint64_t *pcbFile, std::string *pProblem)
{
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        *pProblem = DescribeUnreadable(path, "cannot be opened: ", errno);
        return 0;
    }

    // A read of up to SMALL_READ bytes that comes back short has read the
    // whole file, and tells its size without asking the system; larger
    // reads take the size first, so as not to hold more than the file.
    uint64_t cbFile = 0;
    bool bSizeKnown = cbMax > SMALL_READ;
    if (bSizeKnown) {
        std::error_code error;
        cbFile = std::filesystem::file_size(NativePath(path), error);
        if (error)
            cbFile = 0;
    }
    uint64_t cbWant = bSizeKnown && cbFile < cbMax ? cbFile : cbMax;
    pBytes->assign(static_cast<size_t>(cbWant), 0);
    errno = 0;
    size_t cbRead = cbWant == 0 ? 0 : std::fread(pBytes->data(), 1, pBytes->size(), file.get());
    if (std::ferror(file.get())) {
        *pProblem = DescribeUnreadable(path, "cannot be read: ", errno);
        return 0;
    }
    if (!bSizeKnown) {
        cbFile = cbRead;
        if (cbRead == cbWant) {
            std::error_code error;
            cbFile = std::filesystem::file_size(NativePath(path), error);
            if (error || cbFile < cbRead)
                cbFile = cbRead;
        }
    }
    // A file that shrank since its size was taken is read as far as it goes.
    pBytes->resize(cbRead);
    *pcbFile = cbFile;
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
