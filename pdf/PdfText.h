// PdfText.h - how the writers put text into the output document.
//
// Fixed texts are written as they stand; every other text is formatted from
// its template into a 1,024-byte buffer and written in one write.  Every
// object's byte offset is the output's size just before its first byte,
// since the output is only ever appended to.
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

// Writes cb bytes in one write.  1 only when the write reports success and
// every byte written: the one rule for every write to the output, text and
// image data alike.
int WritePdfBytes(HANDLE hPdfFile, const void *pBytes, uint32_t cb);

inline int WritePdfText(HANDLE hPdfFile, const PDF_TEXT *pText)
{
    return WritePdfBytes(hPdfFile, pText->szText, pText->cchText);
}

// Writes a fixed text as it stands.
int WritePdfString(HANDLE hPdfFile, const char *pszText);

// The output's current size, which is where the next object begins.  0 when
// the size query fails, or when the next object would begin at or beyond
// MAX_PDF_OFFSET + 1 and so could not be listed in the cross-reference
// table.
int GetOutputOffset(HANDLE hPdfFile, uint32_t *pdwOffset);

// Number of decimal digits of a non-negative value.
uint32_t CountDigits(uint64_t qwValue);
