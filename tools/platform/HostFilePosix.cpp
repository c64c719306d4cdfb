// HostFilePosix.cpp - the host's system calls on Linux and other POSIX
// systems.
//
// The calls that make, write, move or remove files and folders go through
// small wrappers (SysRename ... SysClose), where the tests' fault build of
// the host (HostFault.h) can make them fail; in every other build they are
// the system calls themselves.
//
// A private folder is held by a descriptor from the moment it is made, in
// a table that a signal handler reads too (fixed slots, the path copied in
// before the descriptor is stored): its files are made and removed through
// the descriptor, so a rename of its name by someone else changes nothing
// for them.
//
// Local functions: SysRename, SysLink, SysUnlinkAt, SysMkdtemp, SysRmdir,
// SysOpenAt, SysWrite, SysClose, KindOfMode, KindOfPath, Retry,
// ReadUntilFull, FindHeldFolder, IsFolderOurs, HoldFolder, OpenStream,
// GetInterruptSet, GetEndingSignals, OnInterrupt.
#include "tools/platform/HostFile.h"
#include "tools/platform/HostFault.h"
#include "tools/platform/UniqueText.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The signals whose default action ends the process and that a program may
// catch, but for SIGXFSZ, which the run ignores (a write past the file-size
// limit fails instead).  SIGPIPE is among them: with -o - a reader that
// goes away must not leave the temporary file behind.  The first group can
// come at any moment from outside and is held while a file and its place
// on the cleanup list come into being; the second comes from the run's own
// faults, which holding cannot delay; the real-time signals are added at
// run time.
constexpr int HELD_SIGNALS[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
constexpr int FAULT_SIGNALS[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

void (*g_pfnCleanup)() = nullptr;

// A private folder held open: its path, and its descriptor (-1: the slot
// is free).  A run makes one; a few slots leave room.
struct HELD_FOLDER {
    std::array<char, PATH_MAX> szPath{};
    std::atomic<int> fd{-1};
    bool bProcPath = false; // /proc/self/fd/N leads to it
};
constexpr size_t MAX_HELD_FOLDERS = 4;
std::array<HELD_FOLDER, MAX_HELD_FOLDERS> g_aHeldFolders;
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the held folders");

// --- the system calls the fault build can fail ------------------------------

int SysRename(const char *pszFrom, const char *pszTo)
{
    HOST_FAULT_POINT(HOST_FAULT_RENAME, -1);
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    return renameat2(AT_FDCWD, pszFrom, AT_FDCWD, pszTo, RENAME_NOREPLACE);
#else
    (void)pszFrom;
    (void)pszTo;
    errno = ENOSYS;
    return -1;
#endif
}

int SysLink(const char *pszFrom, const char *pszTo)
{
    HOST_FAULT_POINT(HOST_FAULT_LINK, -1);
    return link(pszFrom, pszTo);
}

int SysUnlinkAt(int fdFolder, const char *pszPath)
{
    HOST_FAULT_POINT(HOST_FAULT_UNLINK, -1);
    return unlinkat(fdFolder, pszPath, 0);
}

char *SysMkdtemp(char *pszPattern)
{
    HOST_FAULT_POINT(HOST_FAULT_MKDIR, nullptr);
    char *pszMade = mkdtemp(pszPattern);
    if (pszMade != nullptr)
        HOST_FAULT_HOOK(HOST_FAULT_MKDIR, pszMade);
    return pszMade;
}

int SysRmdir(const char *pszPath)
{
    HOST_FAULT_POINT(HOST_FAULT_RMDIR, -1);
    return rmdir(pszPath);
}

int SysOpenAt(int fdFolder, const char *pszPath, int nFlags, mode_t nMode)
{
    HOST_FAULT_POINT(HOST_FAULT_CREATE, -1);
    return openat(fdFolder, pszPath, nFlags, nMode);
}

ssize_t SysWrite(int fd, const void *pData, size_t cb)
{
    HOST_FAULT_POINT(HOST_FAULT_WRITE, -1);
    return write(fd, pData, cb);
}

// A close that fails has let go of the descriptor all the same.
int SysClose(int fd)
{
#if defined(ORVIMGPDF_HOST_FAULT_INJECTION)
    if (int nError = TakeHostFault(HOST_FAULT_CLOSE)) {
        close(fd);
        errno = nError;
        return -1;
    }
#endif
    return close(fd);
}

HOST_FILE_KIND KindOfMode(mode_t nMode)
{
    if (S_ISREG(nMode))
        return HOST_KIND_REGULAR;
    if (S_ISDIR(nMode))
        return HOST_KIND_FOLDER;
    if (S_ISFIFO(nMode))
        return HOST_KIND_FIFO;
    if (S_ISCHR(nMode))
        return HOST_KIND_CHAR_DEVICE;
    if (S_ISBLK(nMode))
        return HOST_KIND_BLOCK_DEVICE;
    if (S_ISSOCK(nMode))
        return HOST_KIND_SOCKET;
    return HOST_KIND_OTHER;
}

HOST_FILE_KIND KindOfPath(const char *pszPath)
{
    struct stat st;
    if (stat(pszPath, &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? HOST_KIND_MISSING : HOST_KIND_OTHER;
    return KindOfMode(st.st_mode);
}

// Calls fn again while it fails with EINTR.
template <typename Fn>
auto Retry(Fn fn) -> decltype(fn())
{
    decltype(fn()) result;
    do
        result = fn();
    while (result < 0 && errno == EINTR);
    return result;
}

// Reads by readSome(where, how much, how much so far) until cbWant bytes or
// the end of the file.
template <typename Fn>
int ReadUntilFull(Fn readSome, void *pBuffer, size_t cbWant, size_t *pcbRead, int *pnError)
{
    char *pDest = static_cast<char *>(pBuffer);
    size_t cbDone = 0;
    *pnError = 0;
    while (cbDone < cbWant) {
        ssize_t cbGot = Retry([&] { return readSome(pDest + cbDone, cbWant - cbDone, cbDone); });
        if (cbGot < 0) {
            *pnError = errno;
            *pcbRead = cbDone;
            return 0;
        }
        if (cbGot == 0)
            break;
        cbDone += static_cast<size_t>(cbGot);
    }
    *pcbRead = cbDone;
    return 1;
}

// The held folder whose path is the folder part of pszPath, the name
// after it in *ppszName; -1 when pszPath lies in none.  Safe in a signal
// handler.
int FindHeldFolder(const char *pszPath, const char **ppszName)
{
    for (const HELD_FOLDER &folder : g_aHeldFolders) {
        int fd = folder.fd.load();
        if (fd < 0)
            continue;
        size_t cch = std::strlen(folder.szPath.data());
        const char *pszName = pszPath + cch + 1;
        if (std::strncmp(pszPath, folder.szPath.data(), cch) == 0 && pszPath[cch] == '/' && *pszName != '\0' &&
            std::strchr(pszName, '/') == nullptr) {
            *ppszName = pszName;
            return fd;
        }
    }
    return -1;
}

// The folder open as fd is the one just made: a folder of the process's
// own user, which no one else may enter, with nothing in it yet.
bool IsFolderOurs(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
        return false;
    int fdList = dup(fd);
    DIR *pList = fdList >= 0 ? fdopendir(fdList) : nullptr;
    if (pList == nullptr) {
        if (fdList >= 0)
            close(fdList);
        return false;
    }
    bool bEmpty = true;
    // The list is this call's own, read by one thread (readdir_r, which
    // cppcheck asks for, is deprecated).
    // cppcheck-suppress readdirCalled
    while (const dirent *pEntry = readdir(pList)) {
        if (std::strcmp(pEntry->d_name, ".") != 0 && std::strcmp(pEntry->d_name, "..") != 0)
            bEmpty = false;
    }
    closedir(pList);
    return bEmpty;
}

// Puts the folder open as fd in a free slot.  0 when none is free.
int HoldFolder(const std::string &path, int fd)
{
    if (path.size() >= PATH_MAX)
        return 0;
    for (HELD_FOLDER &folder : g_aHeldFolders) {
        if (folder.fd.load() >= 0)
            continue;
        std::memcpy(folder.szPath.data(), path.c_str(), path.size() + 1);
        // The library opens the folder's files by path: through the
        // descriptor where /proc shows it as this very folder.
        struct stat stHeld, stProc;
        std::string proc = "/proc/self/fd/" + std::to_string(fd);
        folder.bProcPath = fstat(fd, &stHeld) == 0 && stat(proc.c_str(), &stProc) == 0 &&
                           stHeld.st_dev == stProc.st_dev && stHeld.st_ino == stProc.st_ino;
        // The path before the descriptor: the signal handler reads them in
        // the other order.
        folder.fd.store(fd);
        return 1;
    }
    return 0;
}

#if defined(ORVIMGPDF_HOST_FAULT_INJECTION)
// The fault build writes a new file's stream through SysWrite and closes it
// through SysClose, so that the switch can fail the writes and the close
// that stdio makes.
ssize_t WriteCookie(void *pCookie, const char *pbData, size_t cb)
{
    int fd = static_cast<int>(reinterpret_cast<intptr_t>(pCookie));
    size_t cbDone = 0;
    while (cbDone < cb) {
        ssize_t cbPut = Retry([&] { return SysWrite(fd, pbData + cbDone, cb - cbDone); });
        if (cbPut <= 0)
            return cbDone > 0 ? static_cast<ssize_t>(cbDone) : -1;
        cbDone += static_cast<size_t>(cbPut);
    }
    return static_cast<ssize_t>(cbDone);
}

int SeekCookie(void *pCookie, off64_t *pibAt, int nWhence)
{
    off_t ibAt = lseek(static_cast<int>(reinterpret_cast<intptr_t>(pCookie)), *pibAt, nWhence);
    if (ibAt < 0)
        return -1;
    *pibAt = ibAt;
    return 0;
}

int CloseCookie(void *pCookie)
{
    return SysClose(static_cast<int>(reinterpret_cast<intptr_t>(pCookie)));
}
#endif

// A stream that writes to the new file open as fd; it owns the descriptor.
std::FILE *OpenStream(int fd)
{
#if defined(ORVIMGPDF_HOST_FAULT_INJECTION)
    cookie_io_functions_t functions = {nullptr, WriteCookie, SeekCookie, CloseCookie};
    return fopencookie(reinterpret_cast<void *>(static_cast<intptr_t>(fd)), "wb", functions);
#else
    return fdopen(fd, "wb");
#endif
}

// The real-time signals, whose numbers are known only at run time, with
// the others.
std::vector<int> GetEndingSignals()
{
    std::vector<int> signals(std::begin(HELD_SIGNALS), std::end(HELD_SIGNALS));
    signals.insert(signals.end(), std::begin(FAULT_SIGNALS), std::end(FAULT_SIGNALS));
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int nSignal = SIGRTMIN; nSignal <= SIGRTMAX; nSignal++)
        signals.push_back(nSignal);
#endif
    return signals;
}

sigset_t GetInterruptSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int nSignal : HELD_SIGNALS)
        sigaddset(&set, nSignal);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int nSignal = SIGRTMIN; nSignal <= SIGRTMAX; nSignal++)
        sigaddset(&set, nSignal);
#endif
    return set;
}

// Runs with every ending signal blocked (sa_mask), so it runs once.
// Removes what the run made, then ends the process as the signal would
// have: the shell sees 128+signal.
void OnInterrupt(int nSignal)
{
    if (g_pfnCleanup != nullptr)
        g_pfnCleanup();
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(nSignal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, nSignal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    (void)raise(nSignal);
    // Reached only if the signal could not end the process after all (its
    // default action taken away by the system); the status is the same.
    // cppcheck-suppress unreachableCode
    _exit(128 + nSignal);
}

} // namespace

HOST_ERROR_KIND ClassifyHostError(int nError)
{
    if (nError == HOST_ERROR_FOLDER_REPLACED)
        return HOST_ERROR_REPLACED;
    switch (nError) {
    case EEXIST:
        return HOST_ERROR_EXISTS;
    case ENOENT:
    case ENOTDIR:
        return HOST_ERROR_NOT_FOUND;
    case ENOSPC:
        return HOST_ERROR_DEVICE_FULL;
#ifdef EDQUOT
    case EDQUOT:
        return HOST_ERROR_QUOTA;
#endif
    case EFBIG:
        return HOST_ERROR_TOO_LARGE;
    case ENOSYS:
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
        return HOST_ERROR_UNSUPPORTED;
    default:
        return HOST_ERROR_OTHER;
    }
}

std::string DescribeHostError(int nError)
{
    if (nError == HOST_ERROR_FOLDER_REPLACED)
        return "another folder was put in its place";
    return std::strerror(nError != 0 ? nError : EIO);
}

int HostOpenRegularFile(const char *pszPath, HOSTFILE *phFile, uint64_t *pcbFile, HOST_FILE_KIND *pKind,
                        int *pnError)
{
    *phFile = HOSTFILE_NONE;
    *pnError = 0;
    // O_NONBLOCK: opening a FIFO without a writer, or some devices, would
    // otherwise wait for ever.  It changes nothing for a regular file.
    int fd = Retry([&] { return open(pszPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0) {
        *pnError = errno;
        *pKind = KindOfPath(pszPath);
        return 0;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *pnError = errno;
        *pKind = HOST_KIND_OTHER;
        close(fd);
        return 0;
    }
    *pKind = KindOfMode(st.st_mode);
    if (*pKind != HOST_KIND_REGULAR) {
        close(fd);
        return 0;
    }
    *phFile = fd;
    *pcbFile = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    return 1;
}

int HostReadFile(HOSTFILE hFile, void *pBuffer, size_t cbWant, size_t *pcbRead, int *pnError)
{
    return ReadUntilFull(
        [&](char *pDest, size_t cb, size_t) { return read(static_cast<int>(hFile), pDest, cb); }, pBuffer, cbWant,
        pcbRead, pnError);
}

int HostReadFileAt(HOSTFILE hFile, uint64_t ibAt, void *pBuffer, size_t cbWant, size_t *pcbRead, int *pnError)
{
    // off_t is 64 bits wide here (_FILE_OFFSET_BITS=64 on 32-bit systems).
    if (ibAt > static_cast<uint64_t>(INT64_MAX) - cbWant) {
        *pcbRead = 0;
        *pnError = EINVAL;
        return 0;
    }
    return ReadUntilFull(
        [&](char *pDest, size_t cb, size_t cbDone) {
            return pread(static_cast<int>(hFile), pDest, cb, static_cast<off_t>(ibAt + cbDone));
        },
        pBuffer, cbWant, pcbRead, pnError);
}

void HostCloseFile(HOSTFILE hFile)
{
    if (hFile != HOSTFILE_NONE)
        close(static_cast<int>(hFile));
}

HOST_LOCK HostProbeLock(const char *pszPath)
{
    int fd = Retry([&] { return open(pszPath, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); });
    if (fd < 0)
        return HOST_LOCK_UNKNOWN;
    int nResult = Retry([&] { return flock(fd, LOCK_EX | LOCK_NB); });
    HOST_LOCK lock = nResult == 0 ? HOST_LOCK_FREE : errno == EWOULDBLOCK ? HOST_LOCK_HELD : HOST_LOCK_UNKNOWN;
    // Closing the descriptor releases the lock.
    close(fd);
    return lock;
}

bool HostImageOpensExclusively()
{
    return false;
}

void HostSleep(uint32_t dwMilliseconds)
{
    struct timespec left = {static_cast<time_t>(dwMilliseconds / 1000),
                            static_cast<long>(dwMilliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

int HostRenameNoReplace(const char *pszFrom, const char *pszTo, int *pnError)
{
    *pnError = 0;
    if (SysRename(pszFrom, pszTo) == 0)
        return 1;
    // EINVAL: the file system does not know the flag; ENOSYS: the kernel
    // has no renameat2.  Anything else is the rename's own failure.
    if (errno != EINVAL && errno != ENOSYS) {
        *pnError = errno;
        return 0;
    }
    return HostMoveByLink(pszFrom, pszTo, pnError);
}

int HostMoveByLink(const char *pszFrom, const char *pszTo, int *pnError)
{
    *pnError = 0;
    if (SysLink(pszFrom, pszTo) != 0) {
        *pnError = errno;
        return 0;
    }
    if (SysUnlinkAt(AT_FDCWD, pszFrom) != 0)
        *pnError = errno;
    return 1;
}

int HostRemoveFile(const char *pszPath, int *pnError)
{
    const char *pszName = pszPath;
    int fdFolder = FindHeldFolder(pszPath, &pszName);
    if (SysUnlinkAt(fdFolder >= 0 ? fdFolder : AT_FDCWD, pszName) == 0)
        return 1;
    if (pnError != nullptr)
        *pnError = errno;
    return 0;
}

int HostRemoveFolder(const char *pszPath, int *pnError)
{
    // A held folder whose name now leads elsewhere has been moved away by
    // someone else, who put something in its place: that is not removed.
    for (const HELD_FOLDER &folder : g_aHeldFolders) {
        int fd = folder.fd.load();
        struct stat stHeld, stNamed;
        if (fd >= 0 && std::strcmp(folder.szPath.data(), pszPath) == 0 && fstat(fd, &stHeld) == 0 &&
            (lstat(pszPath, &stNamed) != 0 || stNamed.st_dev != stHeld.st_dev || stNamed.st_ino != stHeld.st_ino)) {
            if (pnError != nullptr)
                *pnError = HOST_ERROR_FOLDER_REPLACED;
            return 0;
        }
    }
    if (SysRmdir(pszPath) != 0) {
        if (pnError != nullptr)
            *pnError = errno;
        return 0;
    }
    for (HELD_FOLDER &folder : g_aHeldFolders) {
        int fd = folder.fd.load();
        if (fd >= 0 && std::strcmp(folder.szPath.data(), pszPath) == 0 && folder.fd.exchange(-1) == fd)
            close(fd);
    }
    return 1;
}

int HostMakePrivateFolder(const std::string &prefix, std::string *pPath, int *pnError)
{
    std::string pattern = prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    *pnError = 0;
    if (SysMkdtemp(buffer.data()) == nullptr) {
        *pnError = errno;
        return 0;
    }
    // Whoever may rename entries of the parent may have put another folder,
    // or a link, in its place since it was made.
    int fd = Retry([&] { return open(buffer.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
    if (fd < 0 && errno != ENOENT && errno != ELOOP && errno != ENOTDIR) {
        *pnError = errno;
        rmdir(buffer.data());
        return 0;
    }
    if (fd < 0 || !IsFolderOurs(fd)) {
        if (fd >= 0)
            close(fd);
        *pnError = HOST_ERROR_FOLDER_REPLACED;
        return 0;
    }
    if (!HoldFolder(buffer.data(), fd)) {
        close(fd);
        rmdir(buffer.data());
        *pnError = EMFILE;
        return 0;
    }
    *pPath = buffer.data();
    return 1;
}

int HostCreateNewFile(const char *pszPath, std::FILE **ppFile, int *pnError)
{
    *ppFile = nullptr;
    *pnError = 0;
    const char *pszName = nullptr;
    int fdFolder = FindHeldFolder(pszPath, &pszName);
    if (fdFolder < 0) {
        fdFolder = AT_FDCWD;
        pszName = pszPath;
    }
    int fd = Retry([&] {
        return SysOpenAt(fdFolder, pszName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    });
    if (fd < 0) {
        *pnError = errno;
        return 0;
    }
    *ppFile = OpenStream(fd);
    if (*ppFile == nullptr) {
        *pnError = errno;
        close(fd);
        unlinkat(fdFolder, pszName, 0);
        return 0;
    }
    return 1;
}

std::string HostGetHeldPath(const std::string &path)
{
    const char *pszName = nullptr;
    int fd = FindHeldFolder(path.c_str(), &pszName);
    for (const HELD_FOLDER &folder : g_aHeldFolders) {
        if (fd >= 0 && folder.fd.load() == fd && folder.bProcPath)
            return "/proc/self/fd/" + std::to_string(fd) + "/" + pszName;
    }
    return path;
}

size_t HostGetNameMax(const std::string &folder)
{
    long cchMax = pathconf(folder.c_str(), _PC_NAME_MAX);
    return cchMax > 0 ? static_cast<size_t>(cchMax) : 255;
}

size_t HostCountNameUnits(const std::string &name)
{
    return name.size();
}

const char *HostGetNameUnit()
{
    return "bytes";
}

std::string HostMakeUniqueText()
{
    static uint64_t s_qwState = 0;
    if (s_qwState == 0) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        s_qwState = (static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec)) ^
                    (static_cast<uint64_t>(getpid()) << 40) ^ 1;
    }
    return StepUniqueText(&s_qwState);
}

std::string HostGetTempFolder()
{
    const char *pszTmp = std::getenv("TMPDIR");
    std::string folder = pszTmp != nullptr && pszTmp[0] != '\0' ? pszTmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

void HostInstallInterruptHandlers(void (*pfnCleanup)())
{
    g_pfnCleanup = pfnCleanup;
    std::vector<int> signals = GetEndingSignals();
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int nSignal : signals)
        sigaddset(&action.sa_mask, nSignal);
    for (int nSignal : signals) {
        // A signal ignored from the start stays ignored, as nohup and a
        // shell's background jobs expect; one that already has a handler
        // (a sanitizer's, for the faults) keeps it.
        struct sigaction previous;
        if (sigaction(nSignal, nullptr, &previous) != 0 || (previous.sa_flags & SA_SIGINFO) != 0 ||
            previous.sa_handler != SIG_DFL)
            continue;
        sigaction(nSignal, &action, nullptr);
    }
    // Beyond the file-size limit a write then fails with EFBIG, which the
    // library reports, instead of the signal ending the process.
    (void)std::signal(SIGXFSZ, SIG_IGN);
}

int HostTakeInterrupt()
{
    return 0;
}

void HostHoldInterrupts()
{
    sigset_t set = GetInterruptSet();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

void HostReleaseInterrupts()
{
    sigset_t set = GetInterruptSet();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

int HostGetFreeSpace(const char *pszFolder, uint64_t *pcbFree)
{
    struct statvfs st;
    if (statvfs(pszFolder, &st) != 0)
        return 0;
    *pcbFree = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    return 1;
}

int HostProbeWrite(const char *pszPath, uint32_t cb, int *pnError)
{
    *pnError = 0;
    int fd = Retry([&] {
        return SysOpenAt(AT_FDCWD, pszPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
    if (fd < 0) {
        *pnError = errno;
        return 0;
    }
    static const char s_abZeros[4096] = {};
    uint32_t cbDone = 0;
    while (cbDone < cb && *pnError == 0) {
        size_t cbAsk = cb - cbDone < sizeof(s_abZeros) ? cb - cbDone : sizeof(s_abZeros);
        ssize_t cbPut = Retry([&] { return SysWrite(fd, s_abZeros, cbAsk); });
        if (cbPut <= 0)
            *pnError = cbPut < 0 ? errno : ENOSPC;
        else
            cbDone += static_cast<uint32_t>(cbPut);
    }
    // Some file systems report a full device only when the file is closed.
    if (SysClose(fd) != 0 && *pnError == 0)
        *pnError = errno;
    unlink(pszPath);
    return *pnError == 0 ? 1 : 0;
}

int HostGetFileSizeLimit(uint64_t *pcbLimit)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    *pcbLimit = static_cast<uint64_t>(limit.rlim_cur);
    return 1;
}

int HostOpenStandardStreams(uint32_t *pfClosed)
{
    *pfClosed = 0;
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        *pfClosed |= 1u << fd;
        // The lowest free descriptor: this one, as those below it are open.
        int fdNull = Retry([&] { return open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY); });
        if (fdNull != fd) {
            if (fdNull >= 0)
                close(fdNull);
            return 0;
        }
    }
    return 1;
}

bool HostIsTerminal(int nStream)
{
    return isatty(nStream) != 0;
}

void HostSetBinaryOutput()
{
}

int HostWriteStandardOutput(const void *pData, size_t cb, int *pnError)
{
    const char *pSource = static_cast<const char *>(pData);
    size_t cbDone = 0;
    *pnError = 0;
    while (cbDone < cb) {
        ssize_t cbPut = Retry([&] { return SysWrite(STDOUT_FILENO, pSource + cbDone, cb - cbDone); });
        if (cbPut <= 0) {
            *pnError = cbPut < 0 ? errno : EIO;
            return 0;
        }
        cbDone += static_cast<size_t>(cbPut);
    }
    return 1;
}

bool HostIsHelpSwitch(const char *pszArg)
{
    (void)pszArg;
    return false;
}

std::string HostDescribeTempFolder()
{
    return "TMPDIR";
}
