// NativePath.h - file names as the host's std::filesystem calls must be
// given them, so that they name the files its fopen and the library open.
//
// The host holds paths as the bytes of its command line and hands them as
// they are to fopen and to the library, which on Windows read them in the
// process's ANSI code page (UTF-8 under orvimgpdf.exe's manifest).  A
// std::filesystem::path made from those bytes reads them otherwise there:
// libstdc++ takes each byte for the character of the same number, so any
// name beyond ASCII would name another file.  Elsewhere the bytes pass
// unchanged either way.
#pragma once

#include <filesystem>
#include <string>

// The path for std::filesystem calls.
std::filesystem::path NativePath(const std::string &path);

// The bytes of a path that std::filesystem made (a parent folder, say), for
// messages and for the calls that take bytes.
std::string NarrowPath(const std::filesystem::path &path);

// Whether ch separates a path's folders: '/', and on Windows '\\' too.
bool IsPathSeparator(char ch);
