// PdfText.cpp - formatting and writing the output document's text.
//
// The tracked output's state: its handle, the bytes the writer has written
// to it, and the buffer of bytes appended but not yet written.  After a
// write of its own has failed, part of it may have reached the file, so the
// count is no longer known: the next query then takes the file's size as
// the count again instead of comparing with it, so that the next page is
// not refused for the writer's own leftovers.
//
// Local functions: IsOutput, WriteOut, GetOffsetAfter.
#include "pdf/PdfText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// A page of a small image (a fax page, a small JPEG) in one write, and the
// page tree and the table of about 6,000 pages per write.
constexpr uint32_t OUTPUT_BUFFER_SIZE = 64 * 1024;

struct PDF_OUTPUT {
    HANDLE hFile;       // the tracked output, or INVALID_HANDLE_VALUE
    uint64_t qwSize;    // bytes written to it, the buffer's not included
    bool bSizeUnknown;  // a write failed: take the file's size as qwSize
    uint32_t cbBuffer;  // bytes in abBuffer
    char abBuffer[OUTPUT_BUFFER_SIZE];
};

PDF_OUTPUT s_Output = {INVALID_HANDLE_VALUE, 0, false, 0, {}};

// A HANDLE is the system's opaque handle type, compared here and never
// dereferenced: no const pointer is meant.
// cppcheck-suppress constParameter
bool IsOutput(HANDLE hPdfFile)
{
    return hPdfFile == s_Output.hFile && hPdfFile != INVALID_HANDLE_VALUE;
}

// One write of cb bytes, counted when it goes to the output.
int WriteOut(HANDLE hPdfFile, const void *pBytes, uint32_t cb)
{
    uint32_t cbWritten = 0;
    int nResult = FileWrite(hPdfFile, pBytes, cb, &cbWritten) && cbWritten == cb ? 1 : 0;
    if (IsOutput(hPdfFile)) {
        if (nResult)
            s_Output.qwSize += cb;
        else
            s_Output.bSizeUnknown = true;
    }
    return nResult;
}

// The offset after qwSize bytes in the file and the buffer's.
int GetOffsetAfter(uint64_t qwSize, uint32_t *pdwOffset)
{
    qwSize += s_Output.cbBuffer;
    if (qwSize > MAX_PDF_OFFSET)
        return 0;
    *pdwOffset = static_cast<uint32_t>(qwSize);
    return 1;
}

} // namespace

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

void StartPdfOutput(HANDLE hPdfFile, uint64_t qwSize)
{
    s_Output.hFile = hPdfFile;
    s_Output.qwSize = qwSize;
    s_Output.bSizeUnknown = false;
    s_Output.cbBuffer = 0;
}

void EndPdfOutput()
{
    StartPdfOutput(INVALID_HANDLE_VALUE, 0);
}

int WritePdfBytes(HANDLE hPdfFile, const void *pBytes, uint32_t cb)
{
    if (!IsOutput(hPdfFile))
        return WriteOut(hPdfFile, pBytes, cb);
    if (cb > OUTPUT_BUFFER_SIZE - s_Output.cbBuffer) {
        if (!FlushPdfBuffer(hPdfFile))
            return 0;
        if (cb > OUTPUT_BUFFER_SIZE)
            return WriteOut(hPdfFile, pBytes, cb);
    }
    std::memcpy(s_Output.abBuffer + s_Output.cbBuffer, pBytes, cb);
    s_Output.cbBuffer += cb;
    return 1;
}

int WritePdfString(HANDLE hPdfFile, const char *pszText)
{
    return WritePdfBytes(hPdfFile, pszText, static_cast<uint32_t>(std::strlen(pszText)));
}

int FlushPdfBuffer(HANDLE hPdfFile)
{
    if (!IsOutput(hPdfFile) || s_Output.cbBuffer == 0)
        return 1;
    uint32_t cb = s_Output.cbBuffer;
    s_Output.cbBuffer = 0;
    return WriteOut(hPdfFile, s_Output.abBuffer, cb);
}

int GetOutputOffset(HANDLE hPdfFile, uint32_t *pdwOffset)
{
    uint64_t qwSize = 0;
    if (!FileGetSize(hPdfFile, &qwSize))
        return 0;
    if (!IsOutput(hPdfFile)) {
        if (qwSize > MAX_PDF_OFFSET)
            return 0;
        *pdwOffset = static_cast<uint32_t>(qwSize);
        return 1;
    }
    if (s_Output.bSizeUnknown) {
        s_Output.qwSize = qwSize;
        s_Output.bSizeUnknown = false;
    }
    if (qwSize != s_Output.qwSize)
        return 0;
    return GetOffsetAfter(qwSize, pdwOffset);
}

int GetNextOffset(HANDLE hPdfFile, uint32_t *pdwOffset)
{
    if (!IsOutput(hPdfFile))
        return GetOutputOffset(hPdfFile, pdwOffset);
    return GetOffsetAfter(s_Output.qwSize, pdwOffset);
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
