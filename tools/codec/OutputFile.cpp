// OutputFile.cpp - the prepared file's stream, its limit and its removal.
//
// Local functions: FailWrite.
#include "tools/codec/OutputFile.h"

#include <cerrno>
#include <cstring>

#include "tools/platform/HostFile.h"

namespace {

constexpr size_t OUTPUT_BUFFER = size_t{64} * 1024;

// Keeps the first failure only: once reason is set, later calls leave it and nError alone. EIO
// stands in when errno is 0, since a short fwrite need not set it. The result is 0 so that callers
// can return it directly.
int FailWrite(OUTPUT_FILE *pOut)
{
    if (pOut->reason.empty()) {
        pOut->nError = errno != 0 ? errno : EIO;
        pOut->reason = std::string("the prepared page cannot be written: ") + std::strerror(pOut->nError);
    }
    return 0;
}

} // namespace

OUTPUT_FILE::~OUTPUT_FILE()
{
    DiscardOutputFile(this);
}

void OUTPUT_FILE_CLOSER::operator()(std::FILE *pFile) const
{
    (void)std::fclose(pFile);
}

int CreateOutputFile(OUTPUT_FILE *pOut, const char *pszPath)
{
    // Ends any earlier stream before abBuffer, which it may still be using, is resized.
    DiscardOutputFile(pOut);
    pOut->reason.clear();
    pOut->nError = 0;
    pOut->bNotCreated = false;
    pOut->cbWritten = 0;
    pOut->abBuffer.resize(OUTPUT_BUFFER);
    std::FILE *pFile = nullptr;
    if (!HostCreateNewFile(pszPath, &pFile, &pOut->nError)) {
        pOut->bNotCreated = true;
        pOut->reason = "the prepared page cannot be created: " + DescribeHostError(pOut->nError);
        return 0;
    }
    pOut->pFile.reset(pFile);
    // Stored only once the create has succeeded, so that a name refused because it exists is not
    // removed later by DiscardOutputFile.
    pOut->path = pszPath;
    (void)std::setvbuf(pOut->pFile.get(), pOut->abBuffer.data(), _IOFBF, pOut->abBuffer.size());
    return 1;
}

int WriteOutput(OUTPUT_FILE *pOut, const void *pv, size_t cb)
{
    if (!pOut->pFile)
        return FailWrite(pOut);
    if (cb == 0)
        return 1;
    // Subtracting avoids overflow, as cbWritten never passes the limit: at 0x7FFFFFF0 written, 15
    // more bytes fit and 16 are refused.
    if (cb > OUTPUT_MAX_FILE - pOut->cbWritten) {
        if (pOut->reason.empty())
            pOut->reason = "the prepared page would be larger than 2 GiB";
        return 0;
    }
    errno = 0;
    if (std::fwrite(pv, 1, cb, pOut->pFile.get()) != cb)
        return FailWrite(pOut);
    // Counts bytes the stream has accepted; some may still wait in abBuffer, so a full disk can
    // first show in CloseOutputFile.
    pOut->cbWritten += cb;
    return 1;
}

int PatchOutput(OUTPUT_FILE *pOut, uint64_t ibAt, const void *pv, size_t cb)
{
    // A patch must lie wholly inside what was written, so cbWritten stays as it is.
    if (!pOut->pFile || ibAt > pOut->cbWritten || cb > pOut->cbWritten - ibAt)
        return FailWrite(pOut);
    errno = 0;
    // Every offset is below OUTPUT_MAX_FILE, which a long holds everywhere.
    if (std::fseek(pOut->pFile.get(), static_cast<long>(ibAt), SEEK_SET) != 0 ||
        std::fwrite(pv, 1, cb, pOut->pFile.get()) != cb ||
        std::fseek(pOut->pFile.get(), 0, SEEK_END) != 0)
        return FailWrite(pOut);
    return 1;
}

int CloseOutputFile(OUTPUT_FILE *pOut)
{
    if (!pOut->pFile) {
        DiscardOutputFile(pOut);
        return FailWrite(pOut);
    }
    errno = 0;
    // release() comes first because fclose ends the stream even when it fails, and pFile must not
    // close it again.
    if (std::fclose(pOut->pFile.release()) != 0) {
        // Before the removal, which could change errno.
        FailWrite(pOut);
        DiscardOutputFile(pOut);
        return 0;
    }
    // An empty path is what keeps the finished file: the destructor still calls DiscardOutputFile,
    // which removes whatever path names.
    pOut->path.clear();
    return 1;
}

void DiscardOutputFile(OUTPUT_FILE *pOut)
{
    pOut->pFile.reset();
    if (!pOut->path.empty())
        (void)HostRemoveFile(pOut->path.c_str());
    pOut->path.clear();
}

void PutBigEndian32(std::vector<uint8_t> *pOut, uint32_t dwValue)
{
    for (int nShift = 24; nShift >= 0; nShift -= 8)
        pOut->push_back(static_cast<uint8_t>(dwValue >> nShift & 0xFF));
}

void PutLittleEndian16(std::vector<uint8_t> *pOut, uint32_t dwValue)
{
    // Bits above the low 16 are dropped: 0x12345 gives 45 23.
    pOut->push_back(static_cast<uint8_t>(dwValue & 0xFF));
    pOut->push_back(static_cast<uint8_t>(dwValue >> 8 & 0xFF));
}

void PutLittleEndian32(std::vector<uint8_t> *pOut, uint32_t dwValue)
{
    PutLittleEndian16(pOut, dwValue & 0xFFFF);
    PutLittleEndian16(pOut, dwValue >> 16);
}
