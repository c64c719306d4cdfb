// DocumentChecks.cpp - checks that the failure tests make after each run.
#include "DocumentChecks.h"

#include <dirent.h>

#include "TestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#define ORVIMGPDF_HAVE_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVIMGPDF_HAVE_LSAN 1
#endif
#endif
#if defined(ORVIMGPDF_HAVE_LSAN)
#include <sanitizer/lsan_interface.h>
#endif

RENDERING RenderPages(const std::string &path)
{
    std::string dir = MakeTempDir();
    RENDERING rendering = {};
    rendering.nStatus =
        RunCommand("pdftoppm -r 12 -gray '" + path + "' '" + dir + "/page' 2>&1", &rendering.messages);
    if (DIR *pDir = opendir(dir.c_str())) {
        while (const dirent *pEntry = readdir(pDir))
            if (std::string(pEntry->d_name).rfind("page", 0) == 0)
                rendering.nPages++;
        closedir(pDir);
    }
    RemoveTree(dir);
    return rendering;
}

::testing::AssertionResult RendersPages(const std::string &path, int nPages)
{
    RENDERING rendering = RenderPages(path);
    if (rendering.nStatus == 0 && rendering.messages.empty() && rendering.nPages == nPages)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pdftoppm " << path << " exited " << rendering.nStatus
                                         << " with " << rendering.nPages << " of " << nPages
                                         << " pages:\n" << rendering.messages;
}

std::set<std::string> GetOpenFds()
{
    std::set<std::string> fds;
    if (DIR *pDir = opendir("/proc/self/fd")) {
        while (const dirent *pEntry = readdir(pDir))
            fds.insert(pEntry->d_name);
        closedir(pDir);
    }
    return fds;
}

bool HasNoNewLeaks()
{
#if defined(ORVIMGPDF_HAVE_LSAN)
    return __lsan_do_recoverable_leak_check() == 0;
#else
    return true;
#endif
}

::testing::AssertionResult GrewByAppending(const std::string &before, const std::string &after)
{
    if (after.size() >= before.size() && after.compare(0, before.size(), before) == 0)
        return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at])
        at++;
    return ::testing::AssertionFailure() << "the file of " << before.size() << " bytes became "
                                         << after.size() << " bytes, differing from byte " << at;
}
