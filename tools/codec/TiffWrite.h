// TiffWrite.h - writing a prepared page as a single-strip Deflate TIFF
// file, one row at a time, or around a Deflate strip made elsewhere (the
// joined strips of DeflateJoin.h).
//
// The file: little-endian; at byte 8 one directory of ImageWidth,
// ImageLength, BitsPerSample, Compression 8, PhotometricInterpretation,
// StripOffsets, SamplesPerPixel, RowsPerStrip (the page's length),
// StripByteCounts, XResolution, YResolution, PlanarConfiguration 1,
// ResolutionUnit 2, and Predictor 2 and ColorMap where they apply, in tag
// order, next directory 0; then the values that do not fit their entries;
// then the strip, a zlib stream.  The strip's byte count is written into its
// entry once the strip is complete, so nothing of it is held.
//
// The photometric interpretation and colour map are the source's, so that
// what the pixels mean is carried unchanged: 0 or 1 for grey, 2 RGB, 3
// palette (its ColorMap of 16-bit values, 3 x 2^bits of them), 5 CMYK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/codec/OutputFile.h"
#include "tools/codec/ZlibStream.h"

struct TIFF_WRITE_FORMAT {
    uint32_t dwWidth;
    uint32_t dwLength;
    uint32_t dwBitsPerSample; // 1, 2, 4 or 8
    uint32_t cSamples;        // 1 to 4
    uint32_t dwPhotometric;
    bool bDifferenced;        // Predictor 2 (8-bit samples)
    std::vector<uint16_t> awColorMap; // for dwPhotometric 3
    uint32_t dwXDpi;          // at least 1
    uint32_t dwYDpi;
};

struct TIFF_WRITER {
    OUTPUT_FILE out;
    DEFLATER deflater;
    TIFF_WRITE_FORMAT format;
    size_t cbRow;
    uint32_t iRow;
    uint64_t ibStrip;       // where the strip starts in the file
    uint64_t ibByteCount;   // where StripByteCounts' value stands
    std::vector<uint8_t> abRow;        // a differenced row
    std::vector<uint8_t> abCompressed; // deflated bytes on their way out
};

// Creates the file at pszPath and writes its directory.  nLevel and
// strategy are zlib's for WriteTiffRow (ZlibStream.h: the host's prepared
// pages take PREPARED_DEFLATE_LEVEL and PREPARED_DEFLATE_STRATEGY).  0 with pWriter->out.reason when the
// format cannot be written (no size, no resolution, a colour map of the
// wrong length, ...) or the file cannot be.
int StartTiffWriter(TIFF_WRITER *pWriter, const char *pszPath, const TIFF_WRITE_FORMAT &format, int nLevel,
                    DEFLATE_STRATEGY strategy);

// Deflates the next row (the page's packed row, (width x samples x bits +
// 7) / 8 bytes), differenced first for Predictor 2.
int WriteTiffRow(TIFF_WRITER *pWriter, const uint8_t *pbRow);

// Ends the strip (the deflater's, when rows were written through
// WriteTiffRow; else the bytes written to pWriter->out since the start),
// sets its byte count and closes the file.  1 when the file is complete;
// else 0 with the reason, the file removed.
int FinishTiffWriter(TIFF_WRITER *pWriter);
