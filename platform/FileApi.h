// FileApi.h - the file layer: the handful of file operations the library
// performs, with the semantics of the Windows file API on every platform.
//
// FileApiWin.cpp maps them onto kernel32; FileApiPosix.cpp gives POSIX
// systems the same behaviour.  Nothing outside platform/ knows which one it
// is built on.  In the tests' fault build each operation can be made to
// fail on demand (FaultInjection.h).
#pragma once

#include <cstdint>

// A file handle.  On Windows it is the kernel32 handle itself; elsewhere it
// carries a file descriptor.
typedef void *HANDLE;
#ifndef INVALID_HANDLE_VALUE
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#endif

// Creates pszPath for writing; fails if anything exists under that name
// (a symbolic link included), so no existing file is ever opened, truncated
// or overwritten.  The handle holds the file exclusively: while it is open
// no other open of the file succeeds.  INVALID_HANDLE_VALUE on failure; a
// file created but not then held (another process took it first, for more
// than about 100 ms) stays on disk, empty.
HANDLE FileCreateNew(const char *pszPath);

// Opens the existing regular file pszPath for reading, exclusively like
// FileCreateNew: it fails while another handle holds the file, and for
// anything but a regular (disk) file: a folder, a FIFO or pipe, a device,
// or a pseudo-file whose size says nothing of its content.  It never waits
// for a writer.  INVALID_HANDLE_VALUE on failure.
HANDLE FileOpenRead(const char *pszPath);

// Reads up to cbToRead bytes at the file's position and advances it by what
// was delivered, in *pcbRead.  At the end of the file it succeeds with fewer
// bytes, possibly none; 0 only when the system reports an error.
int FileRead(HANDLE hFile, void *pBuffer, uint32_t cbToRead, uint32_t *pcbRead);

// Writes cbToWrite bytes at the file's position.  On a disk file a reported
// success means every byte was written; *pcbWritten (if not null) tells how
// many bytes the file accepted, also on failure.
int FileWrite(HANDLE hFile, const void *pBuffer, uint32_t cbToWrite, uint32_t *pcbWritten);

// Moves the file's position to dwOffset bytes from its start.  The distance
// is a signed 32-bit number, so offsets above 0x7FFFFFFF fail.
int FileSeek(HANDLE hFile, uint32_t dwOffset);

// The file's size in bytes, all 64 bits of it.  For a handle of
// FileOpenRead it may be the size the open found, without asking the
// system again: the open had to ask anyway, and the file is held from then
// on.
int FileGetSize(HANDLE hFile, uint64_t *pqwSize);

// Closes the handle; errors are ignored.
void FileClose(HANDLE hFile);

// Closes a handle when it goes out of scope, so that every handle a call
// opens is closed on every path out of it.
class ScopedFile {
public:
    explicit ScopedFile(HANDLE hFile) : m_hFile(hFile) {}
    ~ScopedFile()
    {
        if (m_hFile != INVALID_HANDLE_VALUE)
            FileClose(m_hFile);
    }
    ScopedFile(const ScopedFile &) = delete;
    ScopedFile &operator=(const ScopedFile &) = delete;

    HANDLE Get() const { return m_hFile; }
    bool IsValid() const { return m_hFile != INVALID_HANDLE_VALUE; }
    // Gives up ownership without closing.
    HANDLE Release()
    {
        HANDLE hFile = m_hFile;
        m_hFile = INVALID_HANDLE_VALUE;
        return hFile;
    }

private:
    HANDLE m_hFile;
};

// Reads up to cbToRead bytes from qwOffset bytes into the file, without
// regard to the file's position (which it may leave anywhere), and tells in
// *pcbRead how many came.  Like FileRead it succeeds with fewer bytes,
// possibly none, at the end of the file, and gives 0 only when the system
// reports an error.  One call where a seek and a read took two.
int FileReadAt(HANDLE hFile, uint64_t qwOffset, void *pBuffer, uint32_t cbToRead, uint32_t *pcbRead);

// Who a file is, as far as a reader that saw it a moment ago needs to know
// that it is still the same file with the same bytes: the volume and the
// file's number on it, its size, and two of its time stamps (POSIX: the
// modification and status-change times, in nanoseconds; Windows: the last
// write and the creation time, in 100 ns units).  A file rewritten in place
// with the same size within one tick of the file system's clock looks the
// same; readers that keep what they learnt of a file rely on nothing more.
struct FILE_IDENTITY {
    uint64_t qwVolume;
    uint64_t qwFile;
    uint64_t qwSize;
    uint64_t qwModified;
    uint64_t qwChanged;
};

inline bool IsSameFile(const FILE_IDENTITY &a, const FILE_IDENTITY &b)
{
    return a.qwVolume == b.qwVolume && a.qwFile == b.qwFile && a.qwSize == b.qwSize &&
           a.qwModified == b.qwModified && a.qwChanged == b.qwChanged;
}

// The identity of the open file.  1 on success, 0 when the system cannot
// tell.  A failure of the size kind in the tests' fault build.
int FileGetIdentity(HANDLE hFile, FILE_IDENTITY *pIdentity);
