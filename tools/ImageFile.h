// ImageFile.h - reading an image file from disk for the header readers,
// with what goes wrong put in words for the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/ImageHeader.h"

// The most of a file the host reads into memory to find its headers or to
// tell why the library refused it.
constexpr uint64_t MAX_HEADER_READ = uint64_t{1} << 30;

// Reads the first cbMax bytes of the file (all of it when it is shorter)
// and its size.  0 with *pProblem set when it is missing, a folder, no
// regular file (a FIFO, a device, a socket) or unreadable.
int ReadFileStart(const std::string &path, uint64_t cbMax, std::vector<uint8_t> *pBytes,
                  uint64_t *pcbFile, std::string *pProblem);

// Reads the file's headers: its beginning first, and the whole file only
// when the headers run past that.  1 with *pHeader filled in; 0 with
// *pProblem set when the file cannot be read, is no JPEG or TIFF, or its
// headers give no size.
int ReadImageFileHeader(const std::string &path, IMAGE_HEADER *pHeader, std::string *pProblem);
