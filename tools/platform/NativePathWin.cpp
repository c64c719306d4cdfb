// NativePathWin.cpp - converting between the host's byte paths and
// std::filesystem's wide ones, in the system's ANSI code page.
#include "tools/platform/NativePath.h"

#include <windows.h>

// Each conversion calls the system twice, first to measure and then to fill a string of exactly
// that size; input that is empty or cannot be measured gives an empty result.
std::filesystem::path NativePath(const std::string &path)
{
    if (path.empty())
        return std::filesystem::path();
    // The length is passed in, so the count includes no terminating null.
    int cchWide = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    if (cchWide <= 0)
        return std::filesystem::path();
    std::wstring wide(static_cast<size_t>(cchWide), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), wide.data(), cchWide);
    return std::filesystem::path(wide);
}

std::string NarrowPath(const std::filesystem::path &path)
{
    const std::wstring &wide = path.native();
    if (wide.empty())
        return std::string();
    // The wide length would not do as the size: in UTF-8 one unit can take three bytes.
    int cbNarrow = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                       nullptr, nullptr);
    if (cbNarrow <= 0)
        return std::string();
    std::string narrow(static_cast<size_t>(cbNarrow), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), cbNarrow,
                        nullptr, nullptr);
    return narrow;
}

// A drive's colon does not count, so C:a.txt holds no separator.
bool IsPathSeparator(char ch)
{
    return ch == '/' || ch == '\\';
}
