// NativePathPosix.cpp - the host's byte paths are std::filesystem's as they
// are: the system takes the bytes of a name unchanged.
#include "tools/platform/NativePath.h"

std::filesystem::path NativePath(const std::string &path)
{
    return std::filesystem::path(path);
}

std::string NarrowPath(const std::filesystem::path &path)
{
    return path.native();
}

bool IsPathSeparator(char ch)
{
    return ch == '/';
}
