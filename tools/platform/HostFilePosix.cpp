// HostFilePosix.cpp - the host's system calls on Linux and other POSIX
// systems.
//
// Local functions: KindOfMode, KindOfPath, Retry, ReadUntilFull.
#include "tools/platform/HostFile.h"
#include "tools/platform/UniqueText.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The signals that end a run from outside.  SIGPIPE is among them: with
// -o - a reader that goes away must not leave the temporary file behind.
constexpr int INTERRUPT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void (*g_pfnCleanup)() = nullptr;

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

sigset_t GetInterruptSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int nSignal : INTERRUPT_SIGNALS)
        sigaddset(&set, nSignal);
    return set;
}

// Runs with every interrupt signal blocked (sa_mask), so it runs once.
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
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (renameat2(AT_FDCWD, pszFrom, AT_FDCWD, pszTo, RENAME_NOREPLACE) == 0)
        return 1;
    // EINVAL: the file system does not know the flag; ENOSYS: the kernel
    // has no renameat2.  Anything else is the rename's own failure.
    if (errno != EINVAL && errno != ENOSYS) {
        *pnError = errno;
        return 0;
    }
#endif
    return HostMoveByLink(pszFrom, pszTo, pnError);
}

int HostMoveByLink(const char *pszFrom, const char *pszTo, int *pnError)
{
    *pnError = 0;
    if (link(pszFrom, pszTo) != 0) {
        *pnError = errno;
        return 0;
    }
    if (unlink(pszFrom) != 0)
        *pnError = errno;
    return 1;
}

int HostRemoveFile(const char *pszPath)
{
    return unlink(pszPath) == 0 ? 1 : 0;
}

int HostRemoveFolder(const char *pszPath)
{
    return rmdir(pszPath) == 0 ? 1 : 0;
}

int HostMakeUniqueFolder(const std::string &prefix, std::string *pPath, int *pnError)
{
    std::string pattern = prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        *pnError = errno;
        return 0;
    }
    *pPath = buffer.data();
    *pnError = 0;
    return 1;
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
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnInterrupt;
    action.sa_mask = GetInterruptSet();
    for (int nSignal : INTERRUPT_SIGNALS) {
        // A signal ignored from the start stays ignored, as nohup and a
        // shell's background jobs expect.
        struct sigaction previous;
        if (sigaction(nSignal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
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
    int fd = Retry([&] { return open(pszPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600); });
    if (fd < 0) {
        *pnError = errno;
        return 0;
    }
    static const char s_abZeros[4096] = {};
    uint32_t cbDone = 0;
    while (cbDone < cb && *pnError == 0) {
        size_t cbAsk = cb - cbDone < sizeof(s_abZeros) ? cb - cbDone : sizeof(s_abZeros);
        ssize_t cbPut = Retry([&] { return write(fd, s_abZeros, cbAsk); });
        if (cbPut <= 0)
            *pnError = cbPut < 0 ? errno : ENOSPC;
        else
            cbDone += static_cast<uint32_t>(cbPut);
    }
    // Some file systems report a full device only when the file is closed.
    if (close(fd) != 0 && *pnError == 0)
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
        ssize_t cbPut = Retry([&] { return write(STDOUT_FILENO, pSource + cbDone, cb - cbDone); });
        if (cbPut <= 0) {
            *pnError = cbPut < 0 ? errno : EIO;
            return 0;
        }
        cbDone += static_cast<size_t>(cbPut);
    }
    return 1;
}
