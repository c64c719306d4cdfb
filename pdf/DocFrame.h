// DocFrame.h - the document's frame: the header line, and at close the page
// tree, the catalog, the cross-reference table and the trailer.
//
// Object numbers: 1 the catalog, 2 the page tree, and for page n its image
// 3n, its content stream 3n+1 and its page object 3n+2.  In the file the
// pages' objects come first, then object 2, then object 1.
#pragma once

#include <cstdint>

#include "pdf/PdfText.h"
#include "platform/FileApi.h"

// Byte offsets of the sections the close writes.
struct PDFDOC_INFO {
    uint32_t dwPagesOffset;   // the page tree, object 2
    uint32_t dwCatalogOffset; // the catalog, object 1
    uint32_t dwXrefOffset;    // the cross-reference table's "xref" line
};

// Writes "%PDF-1.3\r\n" to the new, empty output.  Non-zero on success.
int WritePdfHeader(HANDLE hPdfFile);

// The closing writers, called in this order, each only when the one before
// succeeded, with at least one page in the page list.  Each records its own
// offset in *pDocInfo and reads only offsets recorded before it.  Their
// text goes through the output buffer (PdfText.h), so a close makes one
// write per 64 KiB; the caller flushes it at the end.
int WritePageTree(HANDLE hPdfFile, PDFDOC_INFO *pDocInfo);
int WriteCatalog(HANDLE hPdfFile, PDFDOC_INFO *pDocInfo);
int WriteXrefTable(HANDLE hPdfFile, PDFDOC_INFO *pDocInfo);
int WriteTrailer(HANDLE hPdfFile, PDFDOC_INFO *pDocInfo);

// One entry of the cross-reference table for an object at dwOffset, below
// 2^31: "%010d 00000 n\r\n", byte for byte, without the formatter.
void FormatXrefEntry(uint32_t dwOffset, PDF_TEXT *pText);

// Bytes that the page tree and the catalog of a document of nPages pages
// take, that is how far the cross-reference table begins after the last
// page's objects.
uint64_t GetFrameLength(int32_t nPages);
