// PdfEdit.cpp - text replacement with the cross-reference table kept right.
//
// The library writes one classic table at the end: "xref", "0 N", then N
// entries of 20 bytes ("0000012345 00000 n" CR LF), the trailer and
// "startxref" with the table's offset.  Every offset past an edit moves by
// the growth of the edits before it.
#include "PdfEdit.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct EDIT {
    size_t at;        // in the original
    long long nDelta; // growth
};

size_t MoveOffset(size_t offset, const std::vector<EDIT> &edits)
{
    long long n = static_cast<long long>(offset);
    for (const EDIT &edit : edits)
        if (edit.at < offset)
            n += edit.nDelta;
    return static_cast<size_t>(n);
}

} // namespace

size_t ReplaceInPdf(std::string *pPdf, const std::string &from, const std::string &to)
{
    const std::string &original = *pPdf;
    std::vector<EDIT> edits;
    std::string edited;
    size_t done = 0;
    for (size_t at = original.find(from); at != std::string::npos; at = original.find(from, at + from.size())) {
        edited.append(original, done, at - done);
        edited += to;
        done = at + from.size();
        edits.push_back(EDIT{at, static_cast<long long>(to.size()) - static_cast<long long>(from.size())});
    }
    if (edits.empty())
        return 0;
    edited.append(original, done, std::string::npos);

    size_t xref = edited.rfind("\r\nxref\r\n");
    size_t startxref = edited.rfind("startxref\r\n");
    if (xref == std::string::npos || startxref == std::string::npos)
        return 0;
    size_t at = xref + 8;
    unsigned cEntries = 0;
    if (std::sscanf(edited.c_str() + at, "0 %u", &cEntries) != 1)
        return 0;
    at = edited.find("\r\n", at) + 2;
    for (unsigned i = 0; i < cEntries; i++, at += 20) {
        if (edited.compare(at + 17, 3, "n\r\n") != 0)
            continue; // the free entry
        size_t offset = std::strtoull(edited.c_str() + at, nullptr, 10);
        char szOffset[16];
        std::snprintf(szOffset, sizeof(szOffset), "%010zu", MoveOffset(offset, edits));
        edited.replace(at, 10, szOffset);
    }
    size_t tableAt = std::strtoull(edited.c_str() + startxref + 11, nullptr, 10);
    size_t numberEnd = edited.find("\r\n", startxref + 11);
    edited.replace(startxref + 11, numberEnd - (startxref + 11), std::to_string(MoveOffset(tableAt, edits)));

    *pPdf = edited;
    return edits.size();
}
