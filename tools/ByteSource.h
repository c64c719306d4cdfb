// ByteSource.h - the host's reading of an image file by position: a file on
// disk, or bytes in memory (for tests and fuzzing), behind one small set of
// calls.  Nothing reads a file whole: every read names where and how much.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct BYTE_SOURCE {
    std::FILE *pFile;      // the open file, or null for bytes in memory
    const uint8_t *pbData; // the bytes in memory (not owned)
    uint64_t cbSize;       // the file's size, or the number of bytes in memory
    uint64_t ibFilePos;    // where the file stands, so that a read in order needs no seek
    bool bFailed;          // a read or seek of the file failed

    BYTE_SOURCE() : pFile(nullptr), pbData(nullptr), cbSize(0), ibFilePos(0), bFailed(false) {}
    BYTE_SOURCE(const BYTE_SOURCE &) = delete;
    BYTE_SOURCE &operator=(const BYTE_SOURCE &) = delete;
    ~BYTE_SOURCE();
};

// Opens the file at pszPath for reading (std::fopen, binary) and takes its
// size.  1 on success; 0 with *pProblem saying why ("cannot be opened: ...").
// The source closes the file when it goes out of scope.  The caller decides
// beforehand whether the path may be opened at all (a FIFO would block).
int OpenFileSource(const char *pszPath, BYTE_SOURCE *pSource, std::string *pProblem);

// Makes *pSource read cbData bytes at pbData, which must outlive it.
void OpenMemorySource(const uint8_t *pbData, size_t cbData, BYTE_SOURCE *pSource);

// Reads cb bytes at ibAt into pv.  1 when all of them were read; 0 when they
// lie (in part) past the end of the source or the file cannot be read, with
// bFailed set in the second case.
int ReadSourceAt(BYTE_SOURCE *pSource, uint64_t ibAt, void *pv, size_t cb);

// Reads up to cb bytes at ibAt: *pcbRead says how many, fewer only at the end
// of the source.  0 when the file cannot be read.
int ReadSourceSome(BYTE_SOURCE *pSource, uint64_t ibAt, void *pv, size_t cb, size_t *pcbRead);
