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
//    the open for ever) and refused unless fstat says it is a regular file.
//    A file that says it is empty but has bytes to read (as /proc files do)
//    is refused too, since the library takes a file's size for the length
//    of its content;
//  - the image keeps O_NONBLOCK, which regular files ignore: clearing it
//    would cost a call a page.  A file system that honours it anyway
//    (FUSE may) answers a read with EAGAIN; the flag is cleared then and
//    the read made again;
//  - the open's fstat also gives the image's size, which FileGetSize and
//    the end of a positioned read take from then on instead of asking
//    again (one status query a page);
//  - reads and writes on disk files move the whole count unless the end of
//    the file or an error comes first, as ReadFile and WriteFile do;
//  - every call that a signal can interrupt (EINTR) is made again, with
//    what is left of a sleep; close() alone is not, since on Linux the
//    descriptor is gone either way.
//
// Local functions: HandleFromFd, FdFromHandle, RetryEintr,
// RetryNonBlocking, ReadRetrying, PreadRetrying, TryLock, LockWaiting,
// GetRegularFileSize, FindOpenSlot, FindOpenSize, ForgetOpenSize,
// RememberOpenSize.
#include "platform/FileApi.h"
#include "platform/FaultInjection.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <limits>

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

// Makes the system call again for as long as a signal interrupts it.  A
// handler installed without SA_RESTART makes even calls that the kernel
// could restart come back with EINTR.
template <typename CALL>
auto RetryEintr(CALL call) -> decltype(call())
{
    for (;;) {
        auto result = call();
        if (result != -1 || errno != EINTR)
            return result;
    }
}

// A read that a file system turned away for the image's O_NONBLOCK clears
// the flag and is made again (of the flags F_SETFL can change, the open set
// O_NONBLOCK alone, so setting none clears it).
template <typename CALL>
ssize_t RetryNonBlocking(int fd, CALL call)
{
    ssize_t cbGot = RetryEintr(call);
    if (cbGot < 0 && errno == EAGAIN && RetryEintr([&] { return fcntl(fd, F_SETFL, 0); }) == 0)
        cbGot = RetryEintr(call);
    return cbGot;
}

ssize_t ReadRetrying(int fd, void *pBuffer, size_t cb)
{
    return RetryNonBlocking(fd, [&] { return read(fd, pBuffer, cb); });
}

ssize_t PreadRetrying(int fd, void *pBuffer, size_t cb, off_t offset)
{
    return RetryNonBlocking(fd, [&] { return pread(fd, pBuffer, cb, offset); });
}

// Takes the exclusive lock on fd, or fails at once; 1 on success.
int TryLock(int fd)
{
    return RetryEintr([&] { return flock(fd, LOCK_EX | LOCK_NB); }) == 0 ? 1 : 0;
}

// Takes the lock, trying again while another open file holds it, for up
// to 100 ms; 1 on success.  A signal cuts a pause short; the rest of it is
// slept, and the deadline is kept by the clock.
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
        timespec left = pause;
        RetryEintr([&] {
            int nResult = nanosleep(&pause, &left);
            if (nResult != 0)
                pause = left;
            return nResult;
        });
    }
}

// The size of fd when it is a regular file whose size can be taken for
// its content; false for anything else.
bool GetRegularFileSize(int fd, uint64_t *pqwSize)
{
    struct stat st;
    if (RetryEintr([&] { return fstat(fd, &st); }) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0)
        return false;
    *pqwSize = static_cast<uint64_t>(st.st_size);
    if (st.st_size > 0)
        return true;
    char b;
    return PreadRetrying(fd, &b, 1, 0) == 0;
}

// The images open for reading and the sizes their opens found, by
// descriptor.  The library holds one image at a time (tests a few); a
// handle that finds no free slot asks fstat whenever its size is wanted.
// Every call of the library holds its lock (LibraryLock.h), so the table
// needs none of its own.
struct OPEN_SIZE {
    int fdPlusOne; // 0: the slot is free
    uint64_t qwSize;
};

std::array<OPEN_SIZE, 8> s_aOpenSizes = {};

// The slot of fdPlusOne (0: a free one), or null.
OPEN_SIZE *FindOpenSlot(int fdPlusOne)
{
    for (OPEN_SIZE &slot : s_aOpenSizes)
        if (slot.fdPlusOne == fdPlusOne)
            return &slot;
    return nullptr;
}

bool FindOpenSize(int fd, uint64_t *pqwSize)
{
    const OPEN_SIZE *pSlot = FindOpenSlot(fd + 1);
    if (pSlot == nullptr)
        return false;
    *pqwSize = pSlot->qwSize;
    return true;
}

void ForgetOpenSize(int fd)
{
    if (OPEN_SIZE *pSlot = FindOpenSlot(fd + 1))
        *pSlot = OPEN_SIZE{0, 0};
}

void RememberOpenSize(int fd, uint64_t qwSize)
{
    ForgetOpenSize(fd);
    if (OPEN_SIZE *pSlot = FindOpenSlot(0))
        *pSlot = OPEN_SIZE{fd + 1, qwSize};
}

} // namespace

HANDLE FileCreateNew(const char *pszPath)
{
    FAULT_POINT(FAULT_CREATE, INVALID_HANDLE_VALUE);
    int fd = RetryEintr([&] { return open(pszPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    // A descriptor closed behind the library's back may have left its size.
    ForgetOpenSize(fd);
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
    int fd = RetryEintr([&] { return open(pszPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
    if (fd < 0)
        return INVALID_HANDLE_VALUE;
    uint64_t qwSize = 0;
    if (!GetRegularFileSize(fd, &qwSize) || !LockWaiting(fd)) {
        close(fd);
        return INVALID_HANDLE_VALUE;
    }
    RememberOpenSize(fd, qwSize);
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
        ssize_t cbGot = ReadRetrying(fd, pDest + cbDone, cbAsk);
        if (cbGot < 0) {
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
        ssize_t cbPut = RetryEintr([&] { return write(fd, pSource + cbDone, cbAsk); });
        if (cbPut <= 0) {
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
    int fd = FdFromHandle(hFile);
    return RetryEintr([&] { return lseek(fd, static_cast<off_t>(dwOffset), SEEK_SET); }) >= 0 ? 1 : 0;
}

int FileGetSize(HANDLE hFile, uint64_t *pqwSize)
{
    FAULT_POINT(FAULT_SIZE, 0);
    int fd = FdFromHandle(hFile);
    if (FindOpenSize(fd, pqwSize))
        return 1;
    struct stat st;
    if (RetryEintr([&] { return fstat(fd, &st); }) != 0 || st.st_size < 0)
        return 0;
    *pqwSize = static_cast<uint64_t>(st.st_size);
    return 1;
}

void FileClose(HANDLE hFile)
{
    int fd = FdFromHandle(hFile);
    ForgetOpenSize(fd);
    close(fd);
}

int FileReadAt(HANDLE hFile, uint64_t qwOffset, void *pBuffer, uint32_t cbToRead, uint32_t *pcbRead)
{
    FAULT_POINT(FAULT_READ, FailRead(pcbRead));
    int fd = FdFromHandle(hFile);
    char *pDest = static_cast<char *>(pBuffer);
    uint32_t cbDone = 0;
    *pcbRead = 0;
    if (qwOffset > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) - cbToRead)
        return 0;

    // As FileRead, until the count is met or pread() reports the end; but a
    // read that reaches the end the open found is the end, without a read
    // more to be told so.
    uint64_t qwEnd = 0;
    bool bEndKnown = FindOpenSize(fd, &qwEnd);
    while (cbDone < cbToRead) {
        size_t cbAsk = cbToRead - cbDone;
        if (cbAsk > SSIZE_MAX)
            cbAsk = SSIZE_MAX;
        ssize_t cbGot = PreadRetrying(fd, pDest + cbDone, cbAsk, static_cast<off_t>(qwOffset + cbDone));
        if (cbGot < 0) {
            *pcbRead = cbDone;
            return 0;
        }
        if (cbGot == 0)
            break;
        cbDone += static_cast<uint32_t>(cbGot);
        if (bEndKnown && qwOffset + cbDone >= qwEnd)
            break;
    }
    *pcbRead = cbDone;
    return 1;
}

int FileGetIdentity(HANDLE hFile, FILE_IDENTITY *pIdentity)
{
    FAULT_POINT(FAULT_SIZE, 0);
    struct stat st;
    if (fstat(FdFromHandle(hFile), &st) != 0 || st.st_size < 0)
        return 0;
    auto nanoseconds = [](const timespec &ts) {
        return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
    };
    *pIdentity = FILE_IDENTITY{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                               static_cast<uint64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
    return 1;
}
