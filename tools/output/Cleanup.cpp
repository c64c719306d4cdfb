// Cleanup.cpp - the list of what orvimgpdf has made and must not leave
// behind.
//
// The list is read by a signal handler, which may run between any two
// instructions of the main flow.  So it is a fixed array of slots, each an
// atomic pointer to a C string that was allocated before it was put in the
// slot: the handler only loads pointers and calls unlink or rmdir, which
// are async-signal-safe, and a slot's string is freed only after the slot
// has been emptied.
//
// Local functions: RemoveListed, RemoveListedInSignal, IsGone.
#include "tools/output/Cleanup.h"

#include <array>
#include <atomic>
#include <cstring>
#include <filesystem>

#include "tools/platform/HostFile.h"
#include "tools/platform/NativePath.h"
#include "tools/platform/QuotedName.h"

namespace {

struct CLEANUP_SLOT {
    std::atomic<char *> pszPath;
    std::atomic<bool> bFolder;
};

// A run has its output's temporary file, a probe file now and then, and
// later a folder with one prepared image in it: a few slots are plenty.
constexpr size_t MAX_CLEANUP_PATHS = 16;

std::array<CLEANUP_SLOT, MAX_CLEANUP_PATHS> g_aSlots{};

static_assert(std::atomic<char *>::is_always_lock_free, "the signal handler needs lock-free slots");
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs lock-free slots");

// Nothing is left under the name: a file listed before it was made may
// never have been.
bool IsGone(const char *pszPath)
{
    std::error_code error;
    return std::filesystem::symlink_status(NativePath(pszPath), error).type() == std::filesystem::file_type::not_found;
}

// Removes the listed files, then the listed folders (those listed last
// first, so a folder made inside another goes first), emptying each slot.
// pLeft: the main flow's call, which frees the strings too, tries a
// removal that failed once more (a file system may fail a call now and
// then), and gets a message for each path that still could not be removed.
void RemoveListed(std::vector<std::string> *pLeft)
{
    for (bool bFolders : {false, true}) {
        for (size_t i = MAX_CLEANUP_PATHS; i-- > 0;) {
            CLEANUP_SLOT &slot = g_aSlots[i];
            if (slot.bFolder.load() != bFolders || slot.pszPath.load() == nullptr)
                continue;
            char *pszPath = slot.pszPath.exchange(nullptr);
            if (pszPath == nullptr)
                continue;
            int nError = 0;
            auto remove = [&] { return bFolders ? HostRemoveFolder(pszPath, &nError) : HostRemoveFile(pszPath, &nError); };
            int bRemoved = remove();
            if (pLeft == nullptr)
                continue;
            if (!bRemoved && !IsGone(pszPath))
                bRemoved = remove();
            if (!bRemoved && !IsGone(pszPath))
                pLeft->push_back(QuoteName(pszPath) + ": could not be removed (" + DescribeHostError(nError) +
                                 "); it is left behind");
            delete[] pszPath;
        }
    }
}

// The process ends right after this: what it does not free is not lost.
void RemoveListedInSignal()
{
    RemoveListed(nullptr);
}

} // namespace

void InstallCleanup()
{
    HostInstallInterruptHandlers(RemoveListedInSignal);
}

int AddCleanupPath(const std::string &path, bool bFolder)
{
    for (CLEANUP_SLOT &slot : g_aSlots) {
        if (slot.pszPath.load() != nullptr)
            continue;
        char *pszPath = new char[path.size() + 1];
        std::memcpy(pszPath, path.c_str(), path.size() + 1);
        // The kind first: the handler reads it once it sees the path.
        slot.bFolder.store(bFolder);
        slot.pszPath.store(pszPath);
        return 1;
    }
    return 0;
}

void DropCleanupPath(const std::string &path)
{
    for (CLEANUP_SLOT &slot : g_aSlots) {
        char *pszPath = slot.pszPath.load();
        if (pszPath == nullptr || path != pszPath)
            continue;
        if (slot.pszPath.exchange(nullptr) == pszPath)
            delete[] pszPath;
        return;
    }
}

void RemoveCleanupPath(const std::string &path)
{
    if (HostRemoveFile(path.c_str()) || IsGone(path.c_str()))
        DropCleanupPath(path);
}

std::vector<std::string> RemoveCleanupPaths()
{
    std::vector<std::string> left;
    RemoveListed(&left);
    return left;
}

int MakePrivateTempFolder(std::string *pPath, std::string *pProblem)
{
    std::string parent = HostGetTempFolder();
    int nError = 0;
    HostHoldInterrupts();
    int bMade = HostMakePrivateFolder(parent + "/orvimgpdf-", pPath, &nError);
    if (bMade && !AddCleanupPath(*pPath, true)) {
        HostRemoveFolder(pPath->c_str());
        bMade = 0;
    }
    HostReleaseInterrupts();
    if (bMade)
        return 1;
    *pProblem = QuoteName(parent) + ": no temporary folder could be made there: " +
                (nError != 0 ? DescribeHostError(nError) : std::string("too many temporary files"));
    if (ClassifyHostError(nError) == HOST_ERROR_REPLACED)
        *pProblem += " (others may rename what is in it: give a TMPDIR that only you can write to)";
    return 0;
}
