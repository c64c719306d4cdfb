// MemoryFileApi.cpp - the file layer (FileApi.h) on files held in memory,
// for the fuzz targets, with the fault switch's points as the system's
// layers have them.
#include "MemoryFiles.h"

#include <cstring>
#include <map>

#include "platform/FaultInjection.h"
#include "platform/FileApi.h"

namespace {

// The entry outlives its handle: FileClose only clears bOpen, so the bytes can be opened again or
// fetched until ResetMemoryFiles.
struct MEMORY_FILE {
    std::string bytes;
    bool bOpen = false;
};

struct MEMORY_HANDLE {
    MEMORY_FILE *pFile; // null: the slot is free
    uint64_t qwPos;
};

// Handles point straight at the map's values. Adding a file to a std::map moves no other entry, so
// open handles stay valid while files are put or created.
std::map<std::string, MEMORY_FILE> s_Files;
MEMORY_HANDLE s_Handles[8];

// Handles are slot numbers from 1, never INVALID_HANDLE_VALUE.
HANDLE OpenHandle(MEMORY_FILE *pFile)
{
    // The lowest free slot is taken. When all eight are in use the file is not marked open.
    for (size_t i = 0; i < sizeof(s_Handles) / sizeof(s_Handles[0]); i++) {
        if (s_Handles[i].pFile == nullptr) {
            s_Handles[i] = {pFile, 0};
            pFile->bOpen = true;
            return reinterpret_cast<HANDLE>(static_cast<intptr_t>(i + 1));
        }
    }
    return INVALID_HANDLE_VALUE;
}

MEMORY_HANDLE *GetHandle(HANDLE hFile)
{
    // Nothing is checked here: hFile must come from OpenHandle and not yet be closed. Handle 1 is
    // slot 0.
    return &s_Handles[reinterpret_cast<intptr_t>(hFile) - 1];
}

} // namespace

// Files and handles go together, since a handle kept past the clear would point at a destroyed
// entry.
void ResetMemoryFiles()
{
    s_Files.clear();
    for (MEMORY_HANDLE &handle : s_Handles)
        handle = {nullptr, 0};
}

void PutMemoryFile(const char *pszPath, const uint8_t *pData, size_t cb)
{
    s_Files[pszPath].bytes.assign(reinterpret_cast<const char *>(pData), cb);
}

// A missing file and an empty one both give an empty string.
std::string GetMemoryFile(const char *pszPath)
{
    auto it = s_Files.find(pszPath);
    return it == s_Files.end() ? std::string() : it->second.bytes;
}

int CountOpenMemoryHandles()
{
    int cOpen = 0;
    for (const MEMORY_HANDLE &handle : s_Handles)
        cOpen += handle.pFile != nullptr;
    return cOpen;
}

HANDLE FileCreateNew(const char *pszPath)
{
    FAULT_POINT(FAULT_CREATE, INVALID_HANDLE_VALUE);
    // The lookup must come before the [] below, which adds the entry. A closed file still counts
    // as existing.
    if (s_Files.count(pszPath) != 0)
        return INVALID_HANDLE_VALUE;
    return OpenHandle(&s_Files[pszPath]);
}

HANDLE FileOpenRead(const char *pszPath)
{
    FAULT_POINT(FAULT_OPEN, INVALID_HANDLE_VALUE);
    auto it = s_Files.find(pszPath);
    // A file has one handle at a time, so one being written cannot be read until it is closed.
    if (it == s_Files.end() || it->second.bOpen)
        return INVALID_HANDLE_VALUE;
    return OpenHandle(&it->second);
}

int FileRead(HANDLE hFile, void *pBuffer, uint32_t cbToRead, uint32_t *pcbRead)
{
    FAULT_POINT(FAULT_READ, FailRead(pcbRead));
    MEMORY_HANDLE *pHandle = GetHandle(hFile);
    const std::string &bytes = pHandle->pFile->bytes;
    // The test keeps the unsigned subtraction from wrapping when a seek went past the end. With 10
    // bytes, position 8 and 4 asked for, 2 are read and the call still returns 1.
    uint64_t cbLeft = pHandle->qwPos < bytes.size() ? bytes.size() - pHandle->qwPos : 0;
    uint32_t cbRead = cbLeft < cbToRead ? static_cast<uint32_t>(cbLeft) : cbToRead;
    if (cbRead > 0)
        std::memcpy(pBuffer, bytes.data() + pHandle->qwPos, cbRead);
    pHandle->qwPos += cbRead;
    *pcbRead = cbRead;
    return 1;
}

int FileWrite(HANDLE hFile, const void *pBuffer, uint32_t cbToWrite, uint32_t *pcbWritten)
{
    FAULT_POINT(FAULT_WRITE, FailWrite(hFile, pBuffer, cbToWrite, pcbWritten));
    MEMORY_HANDLE *pHandle = GetHandle(hFile);
    std::string &bytes = pHandle->pFile->bytes;
    // A seek past the end leaves a gap, filled with zeros here because replace throws when its
    // position is beyond the size.
    if (bytes.size() < pHandle->qwPos)
        bytes.resize(pHandle->qwPos, '\0');
    // replace clips the range it removes to the bytes present, so one call overwrites and extends:
    // 4 bytes written at 8 of 10 replace 2 and make the size 12.
    bytes.replace(pHandle->qwPos, cbToWrite, static_cast<const char *>(pBuffer), cbToWrite);
    pHandle->qwPos += cbToWrite;
    if (pcbWritten != nullptr)
        *pcbWritten = cbToWrite;
    return 1;
}

int FileSeek(HANDLE hFile, uint32_t dwOffset)
{
    FAULT_POINT(FAULT_SEEK, 0);
    if (dwOffset > 0x7FFFFFFFu)
        return 0;
    GetHandle(hFile)->qwPos = dwOffset;
    return 1;
}

int FileGetSize(HANDLE hFile, uint64_t *pqwSize)
{
    FAULT_POINT(FAULT_SIZE, 0);
    *pqwSize = GetHandle(hFile)->pFile->bytes.size();
    return 1;
}

void FileClose(HANDLE hFile)
{
    MEMORY_HANDLE *pHandle = GetHandle(hFile);
    // This must precede clearing the slot, which drops the pointer to the file.
    pHandle->pFile->bOpen = false;
    *pHandle = {nullptr, 0};
}

int FileReadAt(HANDLE hFile, uint64_t qwOffset, void *pBuffer, uint32_t cbToRead, uint32_t *pcbRead)
{
    FAULT_POINT(FAULT_READ, FailRead(pcbRead));
    // The handle's own position is neither used nor moved.
    const std::string &bytes = GetHandle(hFile)->pFile->bytes;
    uint64_t cbLeft = qwOffset < bytes.size() ? bytes.size() - qwOffset : 0;
    uint32_t cbRead = cbLeft < cbToRead ? static_cast<uint32_t>(cbLeft) : cbToRead;
    if (cbRead > 0)
        std::memcpy(pBuffer, bytes.data() + qwOffset, cbRead);
    *pcbRead = cbRead;
    return 1;
}

// A file held in memory is the same file while it holds the same bytes: its
// identity is a hash of them, so that a reader that remembers what it read
// of a file never takes the next input, at the same address, for it.
int FileGetIdentity(HANDLE hFile, FILE_IDENTITY *pIdentity)
{
    FAULT_POINT(FAULT_SIZE, 0);
    const MEMORY_FILE *pFile = GetHandle(hFile)->pFile;
    uint64_t qwHash = 14695981039346656037u; // FNV-1a
    // The cast keeps a byte of 0x80 or more from being sign-extended over the hash's upper bits
    // where char is signed.
    for (char c : pFile->bytes)
        qwHash = (qwHash ^ static_cast<uint8_t>(c)) * 1099511628211u;
    *pIdentity = FILE_IDENTITY{0, reinterpret_cast<uintptr_t>(pFile), pFile->bytes.size(), qwHash, 0};
    return 1;
}
