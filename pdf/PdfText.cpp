// PdfText.cpp - formatting and writing the output document's text.
#include "pdf/PdfText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

int FormatPdfText(PDF_TEXT *pText, const char *pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    int cch = std::vsnprintf(pText->szText, sizeof(pText->szText), pszFormat, args);
    va_end(args);
    if (cch < 0 || static_cast<size_t>(cch) >= sizeof(pText->szText)) {
        pText->cchText = 0;
        return 0;
    }
    pText->cchText = static_cast<uint32_t>(cch);
    return 1;
}

int WritePdfBytes(HANDLE hPdfFile, const void *pBytes, uint32_t cb)
{
    uint32_t cbWritten = 0;
    return FileWrite(hPdfFile, pBytes, cb, &cbWritten) && cbWritten == cb ? 1 : 0;
}

int WritePdfString(HANDLE hPdfFile, const char *pszText)
{
    return WritePdfBytes(hPdfFile, pszText, static_cast<uint32_t>(std::strlen(pszText)));
}

int GetOutputOffset(HANDLE hPdfFile, uint32_t *pdwOffset)
{
    uint64_t qwSize = 0;
    if (!FileGetSize(hPdfFile, &qwSize) || qwSize > MAX_PDF_OFFSET)
        return 0;
    *pdwOffset = static_cast<uint32_t>(qwSize);
    return 1;
}

uint32_t CountDigits(uint64_t qwValue)
{
    uint32_t cDigits = 1;
    while (qwValue >= 10) {
        qwValue /= 10;
        cDigits++;
    }
    return cDigits;
}
