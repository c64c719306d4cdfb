// FileApiWin.cpp - the file layer on Windows: kernel32 itself.
//
// Every file is opened with share mode 0, so the exclusivity the library
// relies on comes from the system: while a handle is open no other open of
// the file succeeds, in this process or any other.  Images are read only
// from disk files: a pipe or a device (NUL, CON, COM1) is refused.  An
// image's size is asked of the system whenever it is wanted, once a page.
#include <windows.h>

#include "platform/FileApi.h"
#include "platform/FaultInjection.h"

HANDLE FileCreateNew(const char *pszPath)
{
    FAULT_POINT(FAULT_CREATE, INVALID_HANDLE_VALUE);
    return CreateFileA(pszPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

HANDLE FileOpenRead(const char *pszPath)
{
    FAULT_POINT(FAULT_OPEN, INVALID_HANDLE_VALUE);
    HANDLE hFile = CreateFileA(pszPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile != INVALID_HANDLE_VALUE && GetFileType(hFile) != FILE_TYPE_DISK) {
        CloseHandle(hFile);
        return INVALID_HANDLE_VALUE;
    }
    return hFile;
}

int FileRead(HANDLE hFile, void *pBuffer, uint32_t cbToRead, uint32_t *pcbRead)
{
    FAULT_POINT(FAULT_READ, FailRead(pcbRead));
    DWORD cbRead = 0;
    BOOL bOk = ReadFile(hFile, pBuffer, cbToRead, &cbRead, nullptr);
    *pcbRead = cbRead;
    return bOk ? 1 : 0;
}

int FileWrite(HANDLE hFile, const void *pBuffer, uint32_t cbToWrite, uint32_t *pcbWritten)
{
    FAULT_POINT(FAULT_WRITE, FailWrite(hFile, pBuffer, cbToWrite, pcbWritten));
    DWORD cbWritten = 0;
    BOOL bOk = WriteFile(hFile, pBuffer, cbToWrite, &cbWritten, nullptr);
    if (pcbWritten != nullptr)
        *pcbWritten = cbWritten;
    return bOk ? 1 : 0;
}

int FileSeek(HANDLE hFile, uint32_t dwOffset)
{
    FAULT_POINT(FAULT_SEEK, 0);
    // No high part: the distance is a signed 32-bit number, and a negative
    // one fails.
    if (dwOffset > 0x7FFFFFFFu)
        return 0;
    DWORD dwPos = SetFilePointer(hFile, static_cast<LONG>(dwOffset), nullptr, FILE_BEGIN);
    return dwPos == INVALID_SET_FILE_POINTER ? 0 : 1;
}

int FileGetSize(HANDLE hFile, uint64_t *pqwSize)
{
    FAULT_POINT(FAULT_SIZE, 0);
    DWORD dwHigh = 0;
    SetLastError(NO_ERROR);
    DWORD dwLow = GetFileSize(hFile, &dwHigh);
    if (dwLow == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
        return 0;
    *pqwSize = (static_cast<uint64_t>(dwHigh) << 32) | dwLow;
    return 1;
}

void FileClose(HANDLE hFile)
{
    CloseHandle(hFile);
}

int FileReadAt(HANDLE hFile, uint64_t qwOffset, void *pBuffer, uint32_t cbToRead, uint32_t *pcbRead)
{
    FAULT_POINT(FAULT_READ, FailRead(pcbRead));
    // On a handle opened for synchronous reads the offset in the OVERLAPPED
    // record is where the read starts (the file's position then follows
    // it), and a read at or beyond the end fails with ERROR_HANDLE_EOF
    // where a plain read succeeds with nothing: the same end, told another
    // way.
    OVERLAPPED overlapped = {};
    overlapped.Offset = static_cast<DWORD>(qwOffset);
    overlapped.OffsetHigh = static_cast<DWORD>(qwOffset >> 32);
    DWORD cbRead = 0;
    BOOL bOk = ReadFile(hFile, pBuffer, cbToRead, &cbRead, &overlapped);
    *pcbRead = cbRead;
    if (!bOk && GetLastError() == ERROR_HANDLE_EOF) {
        *pcbRead = 0;
        return 1;
    }
    return bOk ? 1 : 0;
}

int FileGetIdentity(HANDLE hFile, FILE_IDENTITY *pIdentity)
{
    FAULT_POINT(FAULT_SIZE, 0);
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(hFile, &info))
        return 0;
    auto join = [](DWORD dwHigh, DWORD dwLow) { return static_cast<uint64_t>(dwHigh) << 32 | dwLow; };
    *pIdentity = FILE_IDENTITY{info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
                               join(info.nFileSizeHigh, info.nFileSizeLow),
                               join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime),
                               join(info.ftCreationTime.dwHighDateTime, info.ftCreationTime.dwLowDateTime)};
    return 1;
}
