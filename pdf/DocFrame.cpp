// DocFrame.cpp - the document's header line and its closing sections.
#include "pdf/DocFrame.h"

#include <initializer_list>

#include "api/PageList.h"
#include "pdf/PdfText.h"

namespace {

constexpr char PAGE_TREE_OPENING[] = "2 0 obj\r\n\t<<\r\n\t/Type /Pages\r\n\t/Kids[\r\n";
constexpr char PAGE_TREE_KID[] = "\t\t%d 0 R\r\n";
constexpr char PAGE_TREE_CLOSING[] = "\t]\r\n\t/Count %d\r\n\t>>\r\nendobj\r\n";
constexpr char CATALOG[] = "1 0 obj\r\n  <<\r\n    /Type /Catalog\r\n    /Pages 2 0 R\r\n  >>\r\nendobj\r\n";

// Length of a template with its conversions printed as nothing.
constexpr uint64_t FixedLength(const char *pszTemplate, uint64_t cchConversions)
{
    uint64_t cch = 0;
    while (pszTemplate[cch] != '\0')
        cch++;
    return cch - cchConversions;
}

// Sum of the digits printed for the kids 5, 8, 11, ... 3N+2: counted by
// number of digits, so the length of the page tree costs O(1) however many
// pages there are.
uint64_t CountKidDigits(int64_t nPages)
{
    uint64_t cDigits = 0;
    int64_t nLow = 1;
    for (uint32_t d = 1; d <= 19 && nLow <= 3 * nPages + 2; d++, nLow *= 10) {
        int64_t nHigh = nLow * 10 - 1;
        // Pages n with nLow <= 3n+2 <= nHigh.
        int64_t nFirst = nLow < 3 ? 1 : nLow / 3;
        int64_t nLast = (nHigh - 2) / 3;
        if (nLast > nPages)
            nLast = nPages;
        if (nLast >= nFirst)
            cDigits += d * static_cast<uint64_t>(nLast - nFirst + 1);
    }
    return cDigits;
}

} // namespace

int WritePdfHeader(HANDLE hPdfFile)
{
    return WritePdfString(hPdfFile, "%PDF-1.3\r\n");
}

int WritePageTree(HANDLE hPdfFile, PDFDOC_INFO *pDocInfo)
{
    if (!GetOutputOffset(hPdfFile, &pDocInfo->dwPagesOffset))
        return 0;
    if (!WritePdfString(hPdfFile, PAGE_TREE_OPENING))
        return 0;

    // A failed kid line does not end the page tree: its closing part is
    // still written, and only then is the failure reported.
    int nResult = 1;
    PDF_TEXT text;
    for (int32_t i = 0; i < GetPageCount(); i++) {
        if (!FormatPdfText(&text, PAGE_TREE_KID, 3 * i + 5) || !WritePdfText(hPdfFile, &text)) {
            nResult = 0;
            break;
        }
    }

    if (!FormatPdfText(&text, PAGE_TREE_CLOSING, GetPageCount()) || !WritePdfText(hPdfFile, &text))
        return 0;
    return nResult;
}

int WriteCatalog(HANDLE hPdfFile, PDFDOC_INFO *pDocInfo)
{
    if (!GetOutputOffset(hPdfFile, &pDocInfo->dwCatalogOffset))
        return 0;
    return WritePdfString(hPdfFile, CATALOG);
}

int WriteXrefTable(HANDLE hPdfFile, PDFDOC_INFO *pDocInfo)
{
    if (!GetOutputOffset(hPdfFile, &pDocInfo->dwXrefOffset))
        return 0;

    PDF_TEXT text;
    if (!FormatPdfText(&text,
                       "xref\r\n0 %d\r\n0000000000 65535 f\r\n%010d 00000 n\r\n%010d 00000 n\r\n",
                       3 * GetPageCount() + 3, static_cast<int>(pDocInfo->dwCatalogOffset),
                       static_cast<int>(pDocInfo->dwPagesOffset)) ||
        !WritePdfText(hPdfFile, &text))
        return 0;

    // Entries 3k, 3k+1 and 3k+2 of page k; a failed entry ends the table.
    for (int32_t k = 1; k <= GetPageCount(); k++) {
        const PDFPAGE_INFO *pPage = GetPageEntry(k);
        for (uint32_t dwOffset : {pPage->dwImageOffset, pPage->dwContentsOffset, pPage->dwPageOffset}) {
            if (!FormatPdfText(&text, "%010d 00000 n\r\n", static_cast<int>(dwOffset)) ||
                !WritePdfText(hPdfFile, &text))
                return 0;
        }
    }
    return 1;
}

int WriteTrailer(HANDLE hPdfFile, PDFDOC_INFO *pDocInfo)
{
    PDF_TEXT text;
    if (!FormatPdfText(&text,
                       "trailer\r\n<<\r\n    /Size %d\r\n    /Root 1 0 R\r\n>>\r\nstartxref\r\n%d\r\n%%%%EOF\r\n",
                       3 * GetPageCount() + 3, static_cast<int>(pDocInfo->dwXrefOffset)))
        return 0;
    return WritePdfText(hPdfFile, &text);
}

uint64_t GetFrameLength(int32_t nPages)
{
    uint64_t qwKids = static_cast<uint64_t>(nPages) * FixedLength(PAGE_TREE_KID, 2) + CountKidDigits(nPages);
    return FixedLength(PAGE_TREE_OPENING, 0) + qwKids + FixedLength(PAGE_TREE_CLOSING, 2) +
           CountDigits(static_cast<uint64_t>(nPages)) + FixedLength(CATALOG, 0);
}
