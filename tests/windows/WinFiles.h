// WinFiles.h - reading a file whole, for the Windows test programs.
#pragma once

#include <windows.h>

#include <string>

// The file's bytes, read through a handle that shares everything; "<none>"
// if it cannot be opened.
inline std::string ReadBytes(const std::string &path)
{
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return "<none>";
    std::string bytes;
    char buffer[4096];
    DWORD cbRead = 0;
    while (ReadFile(hFile, buffer, sizeof(buffer), &cbRead, nullptr) && cbRead > 0)
        bytes.append(buffer, cbRead);
    CloseHandle(hFile);
    return bytes;
}
