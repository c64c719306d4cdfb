// PdfText.h - how the writers put text into the output document.
//
// Fixed texts are written as they stand; every other text is formatted from
// its template into a 1,024-byte buffer.  Every object's byte offset is the
// output's size just before its first byte, since the output is only ever
// appended to.
//
// The output being written is tracked (StartPdfOutput): the writer counts
// the bytes it has appended, and an offset is only handed out while the
// file's size agrees with that count, so that a document never lists
// offsets that another writer of the file has moved.  Texts may also be
// gathered in the output buffer (BufferPdfText) and go out in one write
// when it fills up or is flushed: a page's content stream and page object,
// and the whole close, cost a write or a few instead of one per line.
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
// bytes are counted and its offsets checked against the count.  Writes to
// any other handle are neither counted nor buffered.
void StartPdfOutput(HANDLE hPdfFile, uint64_t qwSize);

// No output is tracked any more; whatever the buffer holds is dropped.
void EndPdfOutput();

// Writes cb bytes in one write, after whatever the output buffer holds.  1
// only when the write reports success and every byte was written: the one
// rule for every write to the output, text and image data alike.
int WritePdfBytes(HANDLE hPdfFile, const void *pBytes, uint32_t cb);

inline int WritePdfText(HANDLE hPdfFile, const PDF_TEXT *pText)
{
    return WritePdfBytes(hPdfFile, pText->szText, pText->cchText);
}

// Writes a fixed text as it stands.
int WritePdfString(HANDLE hPdfFile, const char *pszText);

// Adds the text to the output buffer, first writing out what it holds when
// the text does not fit.  0 when that write fails: the buffer's bytes are
// then dropped, and the text is not added.
int BufferPdfText(HANDLE hPdfFile, const PDF_TEXT *pText);
int BufferPdfString(HANDLE hPdfFile, const char *pszText);

// Writes out what the output buffer holds, in one write.  1 when it held
// nothing or every byte was written; 0 when the write failed, the buffer's
// bytes then being dropped.
int FlushPdfBuffer(HANDLE hPdfFile);

// Drops what the output buffer holds, unwritten: what a failed call had
// gathered never reaches the file after it.
void DiscardPdfBuffer();

// Where the next object begins: the output's size plus what the buffer
// holds.  0 when the size query fails, when the size is not the number of
// bytes the writer has appended (something else wrote to the file or cut
// it), or when the next object would begin at or beyond MAX_PDF_OFFSET + 1
// and so could not be listed in the cross-reference table.
int GetOutputOffset(HANDLE hPdfFile, uint32_t *pdwOffset);

// Number of decimal digits of a non-negative value.
uint32_t CountDigits(uint64_t qwValue);
