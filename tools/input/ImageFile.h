// ImageFile.h - opening an image file from disk for the header readers,
// telling its kind from its first bytes, with what goes wrong put in words
// for the user.  The kind is told here, above the JPEG, TIFF and PNG
// readers, and not in ImageHeader.h, which they build on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/input/ImageHeader.h"
#include "tools/io/ByteSource.h"

// The kind of file whose first bytes are pbData[0, cbData): a JPEG by its
// SOI marker, a TIFF by its header, a PNG by its signature; IMAGE_NONE for
// anything else.
IMAGE_KIND GetImageKind(const uint8_t *pbData, size_t cbData);

// The most of a JPEG file the host reads into memory to find its headers.
constexpr uint64_t MAX_HEADER_READ = uint64_t{1} << 30;

// An image file open for reading, and its kind.
struct IMAGE_FILE {
    BYTE_SOURCE source;
    IMAGE_KIND kind;
};

// Opens the file and tells its kind from its first bytes.  1 with
// *pImage; 0 with *pProblem set when it is missing, a folder, no regular
// file (a FIFO, a device, a socket), unreadable, or no JPEG, TIFF or PNG
// file.
int OpenImageFile(const std::string &path, IMAGE_FILE *pImage, std::string *pProblem);

// Reads the headers of the JPEG file open in *pImage: its beginning first,
// and more of it only when the headers run past that.  1 with *pHeader; 0
// with *pProblem set when the file cannot be read or its headers give no
// size.
int ReadJpegFileHeader(IMAGE_FILE *pImage, IMAGE_HEADER *pHeader, std::string *pProblem);
