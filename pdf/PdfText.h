// PdfText.h - how the writers put text into the output document.
//
// Fixed texts are written as they stand; every other text is formatted from
// its template into a 1,024-byte buffer.  Every object's byte offset is the
// output's size just before its first byte, since the output is only ever
// appended to.
//
// The output being written is tracked (StartPdfOutput): the writer counts
// the bytes it has appended, and an object's offset is only handed out
// while the file's size agrees with that count, so that a document never
// lists offsets that another writer of the file has moved.  What the
// writers append to the output is gathered in a 64 KiB buffer, which goes
// out in one write when it is full and when the exported call ends,
// whatever its result: a small page costs one write, a close one per
// 64 KiB, and what a failed call had appended before its failure still
// reaches the file.  A write that fails drops the bytes it carried.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Compiler.h"
#include "platform/FileApi.h"

// Offsets are printed as signed 32-bit decimals, so nothing may begin at or
// beyond byte 2^31.
constexpr uint64_t MAX_PDF_OFFSET = 0x7FFFFFFF;

struct PDF_TEXT {
    char szText[1024];
    uint32_t cchText; // length of the formatted text, without its zero
};

// Formats pszFormat into pText; 0 if the text does not fit the buffer.
int FormatPdfText(PDF_TEXT *pText, const char *pszFormat, ...) PRINTF_FORMAT(2, 3);

// From now on hPdfFile, whose size is qwSize, is the output: its appended
// bytes are counted and gathered, and its offsets checked against the
// count.  Writes to any other handle go straight to it.
void StartPdfOutput(HANDLE hPdfFile, uint64_t qwSize);

// No output is tracked any more; whatever the buffer holds is dropped.
void EndPdfOutput();

// Appends cb bytes to the output: into the buffer when they fit, else in a
// write of their own after the buffer's bytes.  1 on success; 0 when a
// write failed or reported fewer bytes than asked, the one rule for every
// write, text and image data alike (the bytes it carried are dropped).
int WritePdfBytes(HANDLE hPdfFile, const void *pBytes, uint32_t cb);

inline int WritePdfText(HANDLE hPdfFile, const PDF_TEXT *pText)
{
    return WritePdfBytes(hPdfFile, pText->szText, pText->cchText);
}

// Appends a fixed text as it stands.
int WritePdfString(HANDLE hPdfFile, const char *pszText);

// Writes out what the buffer holds, in one write; every exported call that
// appends ends with it.  1 when the buffer was empty or every byte was
// written; 0 when the write failed, its bytes then being dropped.
int FlushPdfBuffer(HANDLE hPdfFile);

// Where the next object begins, asking the file: its size, which must be
// the count of appended bytes, plus what the buffer holds.  0 when the size
// query fails, when the size is not the count (something else wrote to the
// file or cut it), or when the next object would begin at or beyond
// MAX_PDF_OFFSET + 1 and so could not be listed in the cross-reference
// table.  The first object of each call asks this way.
int GetOutputOffset(HANDLE hPdfFile, uint32_t *pdwOffset);

// The same from the count alone, for the objects that follow within the
// call: the file was asked at its start.
int GetNextOffset(HANDLE hPdfFile, uint32_t *pdwOffset);

// Number of decimal digits of a non-negative value.
uint32_t CountDigits(uint64_t qwValue);
