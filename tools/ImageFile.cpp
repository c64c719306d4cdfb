// ImageFile.cpp - reading an image file from disk for the header readers.
#include "tools/ImageFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// Most files have their headers inside the first read; a large EXIF block
// needs the second, a TIFF directory at the end of a large file the last
// (MAX_HEADER_READ).  Reading little first keeps the cost of a page close to
// the library's own; a small file (a fax page, whose directory usually
// follows its strip) is read whole at once.
constexpr uint64_t HEADER_READS[] = {4 * 1024, 64 * 1024, MAX_HEADER_READ};
constexpr uint64_t SMALL_FILE = 64 * 1024;

struct FileCloser {
    void operator()(std::FILE *pFile) const { std::fclose(pFile); }
};

} // namespace

int ReadFileStart(const std::string &path, uint64_t cbMax, std::vector<uint8_t> *pBytes,
                  uint64_t *pcbFile, std::string *pProblem, uint64_t cbWhole)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) {
        *pProblem = "not found";
        return 0;
    }
    if (status.type() == fs::file_type::directory) {
        *pProblem = "is a folder, not an image file";
        return 0;
    }

    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        *pProblem = std::string("cannot be opened: ") + std::strerror(errno != 0 ? errno : EIO);
        return 0;
    }
    uint64_t cbFile = fs::file_size(path, error);
    if (error)
        cbFile = 0;
    uint64_t cbWant = cbFile < cbMax || cbFile <= cbWhole ? cbFile : cbMax;
    pBytes->assign(static_cast<size_t>(cbWant), 0);
    errno = 0;
    size_t cbRead = cbWant == 0 ? 0 : std::fread(pBytes->data(), 1, pBytes->size(), file.get());
    if (std::ferror(file.get())) {
        *pProblem = std::string("cannot be read: ") + std::strerror(errno != 0 ? errno : EIO);
        return 0;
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
        if (!ReadFileStart(path, cbRead, &bytes, &cbFile, pProblem, SMALL_FILE))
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
