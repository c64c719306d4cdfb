// FileApiPosix.cpp - the file layer on POSIX systems.
//
// The library is written against Windows file semantics; this file gives
// them to it here:
//  - a create never opens an existing name (O_EXCL, which also refuses a
//    symbolic link, dangling or not);
//  - handles are exclusive, as with share mode 0: every open takes
//    flock(LOCK_EX) and fails if another open file holds the lock.  So the
//    open output cannot be opened again as an image, and an image the host
//    keeps locked is refused.  The lock is tried without blocking and, while
//    someone else holds it, tried again for up to 100 ms before the open
//    fails: a new output is locked right after its create, and another
//    process can lock it in between; and the kernel can release the lock of
//    a file just closed a moment after close() has returned, so that under
//    load a page call now and then found the image still locked by the
//    previous page's own, closed handle (bench/README.md, "Measurements
//    behind the code");
//  - only regular files are read, as only disk files are on Windows: an
//    image is opened without blocking (a FIFO without a writer would block
//    the open for ever), refused unless fstat says it is a regular file,
//    and only then read with blocking reads.  A file that says it is empty
//    but has bytes to read (as /proc files do) is refused too, since the
//    library takes a file's size for the length of its content;
//  - reads and writes on disk files move the whole count unless the end of
//    the file or an error comes first, as ReadFile and WriteFile do;
//  - EINTR is retried everywhere.
#include "platform/FileApi.h"
#include "platform/FaultInjection.h"

#include <cerrno>
#include <climits>
#include <cstddef>

#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

HANDLE HandleFromFd(int fd)
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
}

int FdFromHandle(HANDLE hFile)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(hFile));
}

int OpenRetryingEintr(const char *pszPath, int nFlags, mode_t nMode)
{
    int fd;
    do
        fd = open(pszPath, nFlags, nMode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Takes the exclusive lock on fd, or fails at once; 1 on success.
int TryLock(int fd)
{
    int nResult;
    do
        nResult = flock(fd, LOCK_EX | LOCK_NB);
    while (nResult != 0 && errno == EINTR);
    return nResult == 0 ? 1 : 0;
}

// Takes the lock, trying again while another open file holds it, for up
// to 100 ms; 1 on success.
int LockWaiting(int fd)
{
    constexpr long LOCK_RETRY_NS = 100L * 1000 * 1000;
    constexpr long LOCK_PAUSE_NS = 1000L * 1000;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (TryLock(fd))
            return 1;
        if (errno != EWOULDBLOCK)
            return 0;
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long nsElapsed = (now.tv_sec - start.tv_sec) * 1000L * 1000 * 1000 + (now.tv_nsec - start.tv_nsec);
        if (nsElapsed >= LOCK_RETRY_NS)
            return 0;
        timespec pause = {0, LOCK_PAUSE_NS};
        nanosleep(&pause, nullptr);
    }
}

// fd is a regular file whose size can be taken for its content.
bool IsRegularFile(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (st.st_size > 0)
        return true;
    char b;
    ssize_t cbRead;
    do
        cbRead = pread(fd, &b, 1, 0);
    while (cbRead < 0 && errno == EINTR);
    return cbRead == 0;
}

} // namespace

HANDLE FileCreateNew(const char *pszPath)
{
    FAULT_POINT(FAULT_CREATE, INVALID_HANDLE_VALUE);
    int fd = OpenRetryingEintr(pszPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    // The new file stays on disk if its lock cannot be had.
    FAULT_CREATE_HOOK(pszPath);
    if (!LockWaiting(fd)) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    return HandleFromFd(fd);
}

HANDLE FileOpenRead(const char *pszPath)
{
    FAULT_POINT(FAULT_OPEN, INVALID_HANDLE_VALUE);
    int fd = OpenRetryingEintr(pszPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    // Of the flags F_SETFL can change the open set O_NONBLOCK alone, so
    // setting none clears it.
    if (!IsRegularFile(fd) || fcntl(fd, F_SETFL, 0) != 0 || !LockWaiting(fd)) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    return HandleFromFd(fd);
}

int FileRead(HANDLE hFile, void *pBuffer, uint32_t cbToRead, uint32_t *pcbRead)
{
    FAULT_POINT(FAULT_READ, FailRead(pcbRead));
    int fd = FdFromHandle(hFile);
    char *pDest = static_cast<char *>(pBuffer);
    uint32_t cbDone = 0;
    *pcbRead = 0;

    // read() may deliver less than asked before the end of the file (a
    // signal, a pipe); keep going until the count is met or read() reports
    // the end with 0.
    while (cbDone < cbToRead) {
        size_t cbAsk = cbToRead - cbDone;
        if (cbAsk > SSIZE_MAX)
            cbAsk = SSIZE_MAX;
        ssize_t cbGot = read(fd, pDest + cbDone, cbAsk);
        if (cbGot < 0) {
            if (errno == EINTR)
                continue;
            *pcbRead = cbDone;
            return 0;
        }
        if (cbGot == 0)
            break;
        cbDone += static_cast<uint32_t>(cbGot);
    }
    *pcbRead = cbDone;
    return 1;
}

int FileWrite(HANDLE hFile, const void *pBuffer, uint32_t cbToWrite, uint32_t *pcbWritten)
{
    FAULT_POINT(FAULT_WRITE, FailWrite(hFile, pBuffer, cbToWrite, pcbWritten));
    int fd = FdFromHandle(hFile);
    const char *pSource = static_cast<const char *>(pBuffer);
    uint32_t cbDone = 0;

    // After a short write() the rest is written again; the error that then
    // comes (a full disk, a file size limit) is the failure.  So a success
    // always means every byte.
    int nResult = 1;
    while (cbDone < cbToWrite) {
        size_t cbAsk = cbToWrite - cbDone;
        if (cbAsk > SSIZE_MAX)
            cbAsk = SSIZE_MAX;
        ssize_t cbPut = write(fd, pSource + cbDone, cbAsk);
        if (cbPut < 0) {
            if (errno == EINTR)
                continue;
            nResult = 0;
            break;
        }
        if (cbPut == 0) {
            nResult = 0;
            break;
        }
        cbDone += static_cast<uint32_t>(cbPut);
    }
    if (pcbWritten != nullptr)
        *pcbWritten = cbDone;
    return nResult;
}

int FileSeek(HANDLE hFile, uint32_t dwOffset)
{
    FAULT_POINT(FAULT_SEEK, 0);
    if (dwOffset > 0x7FFFFFFFu)
        return 0;
    return lseek(FdFromHandle(hFile), static_cast<off_t>(dwOffset), SEEK_SET) >= 0 ? 1 : 0;
}

int FileGetSize(HANDLE hFile, uint64_t *pqwSize)
{
    FAULT_POINT(FAULT_SIZE, 0);
    struct stat st;
    if (fstat(FdFromHandle(hFile), &st) != 0 || st.st_size < 0)
        return 0;
    *pqwSize = static_cast<uint64_t>(st.st_size);
    return 1;
}

void FileClose(HANDLE hFile)
{
    // Not retried on EINTR: on Linux the descriptor is gone either way.
    close(FdFromHandle(hFile));
}
