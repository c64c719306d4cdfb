// DocFrame.cpp - the document's header line and its closing sections.
#include "pdf/DocFrame.h"

#include <cstring>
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

// Length of the kid line of page n, "\t\t3n+2 0 R\r\n".
uint64_t GetKidLineLength(int64_t n)
{
    return FixedLength(PAGE_TREE_KID, 2) + CountDigits(static_cast<uint64_t>(3 * n + 2));
}

// The kid lines' total length for s_nKidPages pages: a running sum that
// GetFrameLength moves a page at a time, so the length costs O(1) for each
// page of a document written in page order.
int64_t s_nKidPages = 0;
uint64_t s_qwKidLines = 0;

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
    if (!GetNextOffset(hPdfFile, &pDocInfo->dwCatalogOffset))
        return 0;
    return WritePdfString(hPdfFile, CATALOG);
}

int WriteXrefTable(HANDLE hPdfFile, PDFDOC_INFO *pDocInfo)
{
    if (!GetNextOffset(hPdfFile, &pDocInfo->dwXrefOffset))
        return 0;

    PDF_TEXT text;
    if (!FormatPdfText(&text,
                       "xref\r\n0 %d\r\n0000000000 65535 f\r\n%010d 00000 n\r\n%010d 00000 n\r\n",
                       3 * GetPageCount() + 3, static_cast<int>(pDocInfo->dwCatalogOffset),
                       static_cast<int>(pDocInfo->dwPagesOffset)) ||
        !WritePdfText(hPdfFile, &text))
        return 0;

    // Entries 3k, 3k+1 and 3k+2 of page k, in page order; a failed entry
    // ends the table.
    for (const PDFPAGE_INFO *pPage = GetPageEntry(1); pPage != nullptr; pPage = pPage->pNext) {
        for (uint32_t dwOffset : {pPage->dwImageOffset, pPage->dwContentsOffset, pPage->dwPageOffset}) {
            FormatXrefEntry(dwOffset, &text);
            if (!WritePdfText(hPdfFile, &text))
                return 0;
        }
    }
    return 1;
}

void FormatXrefEntry(uint32_t dwOffset, PDF_TEXT *pText)
{
    // The table holds three entries a page; through the formatter they
    // were most of a large close's time.
    static constexpr char TAIL[] = " 00000 n\r\n";
    uint32_t dwLeft = dwOffset;
    for (int i = 9; i >= 0; i--) {
        pText->szText[i] = static_cast<char>('0' + dwLeft % 10);
        dwLeft /= 10;
    }
    std::memcpy(pText->szText + 10, TAIL, sizeof(TAIL));
    pText->cchText = 10 + sizeof(TAIL) - 1;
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
    for (; s_nKidPages < nPages; s_nKidPages++)
        s_qwKidLines += GetKidLineLength(s_nKidPages + 1);
    for (; s_nKidPages > nPages; s_nKidPages--)
        s_qwKidLines -= GetKidLineLength(s_nKidPages);
    return FixedLength(PAGE_TREE_OPENING, 0) + s_qwKidLines + FixedLength(PAGE_TREE_CLOSING, 2) +
           CountDigits(static_cast<uint64_t>(nPages)) + FixedLength(CATALOG, 0);
}
