// PdfEdit.h - variants of a document this library wrote, for showing what
// readers do with lines the library deliberately writes differently.
#pragma once

#include <cstddef>
#include <string>

// Replaces every occurrence of from by to in a complete document and then
// re-derives the cross-reference table's offsets and startxref, so that
// the result is as sound as the original.  No stream's /Length is
// changed: from must lie in object text, not in stream data.  The number
// of replacements made.
size_t ReplaceInPdf(std::string *pPdf, const std::string &from, const std::string &to);
