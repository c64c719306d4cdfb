// TiffChain.h - finding a page of a TIFF file for a page call: the
// library's source for the TIFF reader (TiffDirectory.h), a window on the
// image file, and the chain of the file's directories, which is walked
// once however many of its pages are added one call after another.
#pragma once

#include <cstdint>

#include "platform/FileApi.h"
#include "platform/FileWindow.h"
#include "tiff/TiffDirectory.h"

// The reader's source: a window on the open image file, and what the file
// is.  The window reaches the file's first 2 GiB, as the file layer's
// seek does; what lies beyond cannot be read.
struct TIFF_FILE_SOURCE {
    FILE_WINDOW window;
    FILE_IDENTITY identity; // its qwSize is the file's size
};

// The window's size: the header and a directory come in a read or two, and
// a small fax page, directory, values and strip, in one.
constexpr uint32_t TIFF_SOURCE_WINDOW = 16384;

// A source on hImageFile through the cbBuffer bytes at pbBuffer.  0 when the
// file's identity cannot be had.
int OpenTiffFileSource(HANDLE hImageFile, uint8_t *pbBuffer, uint32_t cbBuffer, TIFF_FILE_SOURCE *pSource);

// What the reader asks of its source (see TiffDirectory.h).
int ReadTiffSource(TIFF_FILE_SOURCE *pSource, uint64_t qwOffset, uint8_t *pb, uint32_t cb);
uint64_t GetTiffSourceSize(const TIFF_FILE_SOURCE *pSource);

// Forgets what the window holds: its next read fills it from the offset
// asked for (so that a strip can be held from its start).
void ResetTiffFileSource(TIFF_FILE_SOURCE *pSource);

// Reads the header and the directory of page dwPageIndex (0 for the first).
// The chain's directory offsets are kept from one call to the next while
// the calls read the same file (its FILE_IDENTITY unchanged), so that the
// call for a page already passed, or the one after the last, reads no
// other directory.  0 when the file is not a TIFF file, has no such page
// (the chain ends before it, loops back to a directory already passed,
// goes on past TIFF_MAX_DIRECTORIES, or is damaged before it), its
// directory is damaged, or a read or an allocation fails.
int ReadTiffPageDirectory(TIFF_FILE_SOURCE *pSource, uint32_t dwPageIndex, TIFF_HEADER *pHeader,
                          TIFF_DIRECTORY *pDirectory);

// Lets go of the chain kept: the next call reads the file from its header.
void ForgetTiffChain();
