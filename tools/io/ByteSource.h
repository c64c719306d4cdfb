// ByteSource.h - the host's reading of an image file by position: a file on
// disk, or bytes in memory (for tests and fuzzing), behind one small set of
// calls.  Nothing reads a file whole: every read names where and how much.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/platform/HostFile.h"

// Small reads of a file are served from a window of SOURCE_WINDOW bytes
// read at once: a fax file's header, directory and values usually come
// from one read.
constexpr size_t SOURCE_WINDOW = size_t{16} * 1024;

struct BYTE_SOURCE {
    HOSTFILE hFile;        // the open file, or HOSTFILE_NONE for bytes in memory
    const uint8_t *pbData; // the bytes in memory (not owned)
    uint64_t cbSize;       // the file's size, or the number of bytes in memory
    bool bFailed;          // a read of the file failed
    std::vector<uint8_t> abWindow; // the file's bytes from ibWindow on
    uint64_t ibWindow;

    BYTE_SOURCE() : hFile(HOSTFILE_NONE), pbData(nullptr), cbSize(0), bFailed(false), ibWindow(0) {}
    BYTE_SOURCE(const BYTE_SOURCE &) = delete;
    BYTE_SOURCE &operator=(const BYTE_SOURCE &) = delete;
    ~BYTE_SOURCE();
};

// Opens the file at pszPath for reading, with the host's own open: only a
// regular file is taken (a FIFO or a device could keep a read waiting for
// ever, and the library takes regular files only).  1 on success; 0 with
// *pProblem saying why, as a message about the file ("not found", "is a
// FIFO (named pipe), not a regular file", "cannot be opened: ...").  The
// size is the one the open saw.
int OpenFileSource(const char *pszPath, BYTE_SOURCE *pSource, std::string *pProblem);

// Makes *pSource read cbData bytes at pbData, which must outlive it.
void OpenMemorySource(const uint8_t *pbData, size_t cbData, BYTE_SOURCE *pSource);

// Closes the file now rather than when the source goes: on Windows the
// library cannot open a file that the host still holds.
void CloseSource(BYTE_SOURCE *pSource);

// Reads cb bytes at ibAt into pv.  1 when all of them were read; 0 when they
// lie (in part) past the end of the source or the file cannot be read, with
// bFailed set in the second case.
int ReadSourceAt(BYTE_SOURCE *pSource, uint64_t ibAt, void *pv, size_t cb);

// The same for small reads far apart (the heads of a PNG's chunks, tens of
// KiB from one to the next): from the window when it holds the bytes, else
// straight from the file, the window left where it is, where moving it
// there for each read would read most of the file.
int ReadSourceApart(BYTE_SOURCE *pSource, uint64_t ibAt, void *pv, size_t cb);

// Reads up to cb bytes at ibAt: *pcbRead says how many, fewer only at the end
// of the source.  0 when the file cannot be read.
int ReadSourceSome(BYTE_SOURCE *pSource, uint64_t ibAt, void *pv, size_t cb, size_t *pcbRead);
