// JpegFromTiff.h - a JPEG-in-TIFF page (Compression 7, one strip, its
// tables in JPEGTables or in the strip itself) written out as one JPEG
// file, without decoding.
//
// The tables are a JPEG stream of their own: SOI, marker segments (DQT,
// DHT and the like), EOI.  The file is the strip's stream with the tables'
// segments placed right after its SOI (the tables' SOI and EOI dropped), so
// that they come before the strip's frame as a JPEG decoder needs them;
// every byte of the segments and of the strip is kept as it is.  Both are
// walked segment by segment first, every length checked against its
// stream: tables that hold anything but marker segments, or a strip that
// does not start with SOI, are refused as damaged.
//
// What the samples are comes from the TIFF's PhotometricInterpretation,
// which JPEG decoders do not see.  Without an Adobe or JFIF segment they
// guess three components from their identifiers (1, 2, 3: YCbCr; 'R', 'G',
// 'B': RGB), and PDF readers, told nothing, take three components as YCbCr
// (DCTDecode's ColorTransform 1) whatever the identifiers say.  So a page
// of three components gets an Adobe APP14 segment right after SOI, its
// transform 1 for YCbCr (6) and 0 for RGB (2), unless the streams carry
// an Adobe segment already; one or four components need none (an Adobe
// segment would mark four components as inverted CMYK, which a TIFF's
// separated samples are not).
#pragma once

#include <cstdint>
#include <string>

#include "tools/io/ByteSource.h"

struct JPEG_IN_TIFF {
    uint64_t ibTables; // the JPEGTables value; cbTables 0 for a page without
    uint32_t cbTables; // (its strip then holds its tables itself)
    uint64_t ibStrip;
    uint64_t cbStrip;
    uint32_t dwPhotometric; // 1 (or 0) grey, 2 RGB, 5 CMYK, 6 YCbCr
    uint32_t cSamples;      // 1, 3 or 4
};

// When the new file itself failed: the system's error (0 for the host's
// own limits), and whether the file could not even be created.
struct JPEG_FILE_ERROR {
    int nError;
    bool bNotCreated;
};

// Writes the page's JPEG file to pszPath.  1 on success; 0 with *pReason
// ("the JPEG tables are damaged: ...", "the file cannot be read", "the
// prepared page cannot be written: ..."), no file left behind, and, where
// the new file failed, *pFileError (when given).
int WriteJpegFromTiff(BYTE_SOURCE *pSource, const JPEG_IN_TIFF &page, const char *pszPath, std::string *pReason,
                      JPEG_FILE_ERROR *pFileError = nullptr);
