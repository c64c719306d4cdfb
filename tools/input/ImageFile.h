// ImageFile.h - opening an image file from disk for the header readers,
// with what goes wrong put in words for the user.
#pragma once

#include <cstdint>
#include <string>

#include "tools/input/ImageHeader.h"
#include "tools/io/ByteSource.h"

// The most of a JPEG file the host reads into memory to find its headers.
constexpr uint64_t MAX_HEADER_READ = uint64_t{1} << 30;

// An image file open for reading, and its kind.
struct IMAGE_FILE {
    BYTE_SOURCE source;
    IMAGE_KIND kind;
};

// Opens the file and tells its kind from its first bytes.  1 with
// *pImage; 0 with *pProblem set when it is missing, a folder, no regular
// file (a FIFO, a device, a socket), unreadable, or no JPEG or TIFF file.
int OpenImageFile(const std::string &path, IMAGE_FILE *pImage, std::string *pProblem);

// Reads the headers of the JPEG file open in *pImage: its beginning first,
// and more of it only when the headers run past that.  1 with *pHeader; 0
// with *pProblem set when the file cannot be read or its headers give no
// size.
int ReadJpegFileHeader(IMAGE_FILE *pImage, IMAGE_HEADER *pHeader, std::string *pProblem);
