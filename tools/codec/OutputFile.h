// OutputFile.h - a prepared file being written: created new, written
// through a buffer, its total kept below what the library can take, closed
// with its result checked, and removed again when anything failed.
//
// The file is made by the host's own create (platform/HostFile.h), which
// never opens a name that exists, a link included, and makes a file in a
// private folder through the folder's handle; it is removed the same way.
//
// A prepared file is handed to the library, which reaches its bytes and
// prints their positions as signed 32-bit numbers: a file larger than
// OUTPUT_MAX_FILE is refused as it grows, before it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

constexpr uint64_t OUTPUT_MAX_FILE = 0x7FFFFFFF;

struct OUTPUT_FILE_CLOSER {
    void operator()(std::FILE *pFile) const;
};

struct OUTPUT_FILE {
    std::vector<char> abBuffer; // the stream's buffer: declared before the stream, which uses it
    std::unique_ptr<std::FILE, OUTPUT_FILE_CLOSER> pFile;
    std::string path;
    uint64_t cbWritten;
    std::string reason; // why the file could not be written, once it could not
    // When the file itself failed: the system's error (0 for the host's own
    // limits), and whether the file could not even be created.
    int nError;
    bool bNotCreated;

    OUTPUT_FILE() : cbWritten(0), nError(0), bNotCreated(false) {}
    OUTPUT_FILE(const OUTPUT_FILE &) = delete;
    OUTPUT_FILE &operator=(const OUTPUT_FILE &) = delete;
    ~OUTPUT_FILE(); // a file not closed is removed
};

// Creates the new file pszPath: the host names it in its private folder.
// 0 with pOut->reason ("the prepared page cannot be created: ...") when it
// cannot be made, a name that exists among the reasons.
int CreateOutputFile(OUTPUT_FILE *pOut, const char *pszPath);

// Appends cb bytes.  0 with the reason when the file would pass
// OUTPUT_MAX_FILE ("the prepared page would be larger than 2 GiB") or the
// write fails.
int WriteOutput(OUTPUT_FILE *pOut, const void *pv, size_t cb);

// Writes cb bytes over bytes already written at ibAt, then goes on at the
// end.
int PatchOutput(OUTPUT_FILE *pOut, uint64_t ibAt, const void *pv, size_t cb);

// Closes the file.  1 when every byte reached it; else 0 with the reason,
// and the file removed.
int CloseOutputFile(OUTPUT_FILE *pOut);

// Closes and removes the file, whatever state it is in.
void DiscardOutputFile(OUTPUT_FILE *pOut);

// Big-endian and little-endian numbers onto a byte vector.
void PutBigEndian32(std::vector<uint8_t> *pOut, uint32_t dwValue);
void PutLittleEndian16(std::vector<uint8_t> *pOut, uint32_t dwValue);
void PutLittleEndian32(std::vector<uint8_t> *pOut, uint32_t dwValue);
