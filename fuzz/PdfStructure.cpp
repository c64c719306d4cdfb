// PdfStructure.cpp - a quick structural check of a finished document.
//
// Local functions: ParseNumber, Expect, GetOffsets, CheckImage,
// SplitMatrix, ReadPaintedSize, CheckContents, CheckPage.
#include "PdfStructure.h"

#include <cstdint>
#include <vector>

namespace {

// The decimal number at *pAt, which moves past it; -1 when there is none.
int64_t ParseNumber(const std::string &pdf, size_t *pAt)
{
    // Nothing at *pAt that is a digit gives -1 and leaves *pAt where it was. Signs and blanks are
    // not skipped.
    int64_t nValue = 0;
    size_t at = *pAt;
    // Twelve digits at most, so nValue stays below 10^12 and cannot overflow. The digits of a
    // longer number stay unread, and the caller's next Expect then fails on them.
    while (at < pdf.size() && pdf[at] >= '0' && pdf[at] <= '9' && at - *pAt < 12)
        nValue = nValue * 10 + (pdf[at++] - '0');
    if (at == *pAt)
        return -1;
    *pAt = at;
    return nValue;
}

// text stands at *pAt, which moves past it.
bool Expect(const std::string &pdf, size_t *pAt, const std::string &text)
{
    // Near the end of pdf, compare takes only the characters that are left, so a text cut short is
    // a mismatch. *pAt moves only on a match.
    if (pdf.compare(*pAt, text.size(), text) != 0)
        return false;
    *pAt += text.size();
    return true;
}

// The offsets the table lists, by object number; empty if it is broken.
std::vector<size_t> GetOffsets(const std::string &pdf, int nPages, size_t *pXref, std::string *pWhy)
{
    // Object 0 (the free entry), 1 (the catalog), 2 (the page tree) and three for each page from 3
    // on: two pages make 9 entries, objects 0 to 8.
    const int cEntries = 3 * nPages + 3;
    // Searched from the end, since an image's data may hold the same word.
    size_t at = pdf.rfind("startxref\r\n");
    if (at == std::string::npos) {
        *pWhy = "no startxref";
        return {};
    }
    // 11 is the length of "startxref\r\n".
    at += 11;
    int64_t nXref = ParseNumber(pdf, &at);
    if (nXref < 0 || !Expect(pdf, &at, "\r\n%%EOF\r\n") || at != pdf.size()) {
        *pWhy = "the file does not end with startxref, its offset and %%EOF";
        return {};
    }
    *pXref = static_cast<size_t>(nXref);
    at = *pXref;
    // The entry count must be the one nPages gives, so a table with a page too many or too few
    // fails here.
    if (!Expect(pdf, &at, "xref\r\n0 " + std::to_string(cEntries) + "\r\n0000000000 65535 f\r\n")) {
        *pWhy = "no table of " + std::to_string(cEntries) + " entries at startxref";
        return {};
    }
    // Indexed by object number; slot 0 stays 0. There are at least three slots, so an empty vector
    // can stand for a broken table.
    std::vector<size_t> offsets(static_cast<size_t>(cEntries), 0);
    for (int j = 1; j < cEntries; j++) {
        size_t digits = at;
        int64_t nOffset = ParseNumber(pdf, &at);
        // ParseNumber takes 1 to 12 digits, so the fixed width needs its own test: 10 digits and
        // the 10 bytes of " 00000 n\r\n" make the 20 of an entry.
        if (nOffset < 0 || at - digits != 10 || !Expect(pdf, &at, " 00000 n\r\n")) {
            *pWhy = "entry " + std::to_string(j) + " is not 20 bytes of an object in use";
            return {};
        }
        offsets[static_cast<size_t>(j)] = static_cast<size_t>(nOffset);
    }
    // The trailer has to start right after the last entry and end the file, which ties the
    // startxref found from the end to this table.
    if (!Expect(pdf, &at, "trailer\r\n<<\r\n    /Size " + std::to_string(cEntries) +
                              "\r\n    /Root 1 0 R\r\n>>\r\nstartxref\r\n" + std::to_string(*pXref) +
                              "\r\n%%EOF\r\n") ||
        at != pdf.size()) {
        *pWhy = "the trailer is not the table's";
        return {};
    }
    return offsets;
}

// Object nObject at at; at moves past its "endobj".  On failure the reason.
std::string CheckImage(const std::string &pdf, size_t *pAt, int nObject)
{
    size_t dict = *pAt;
    // The first stream keyword after the dictionary's start; a /Length found beyond it belongs to
    // the data or to another object and does not count.
    size_t streamAt = pdf.find(">>\r\nstream\r\n", dict);
    size_t lengthAt = pdf.find("\r\n  /Length ", dict);
    if (streamAt == std::string::npos || lengthAt == std::string::npos || lengthAt > streamAt)
        return "image object " + std::to_string(nObject) + " has no /Length and stream";
    // Both search texts are 12 bytes long, so adding 12 lands on the first digit here and on the
    // first data byte below.
    lengthAt += 12;
    int64_t cbData = ParseNumber(pdf, &lengthAt);
    size_t at = streamAt + 12;
    if (cbData < 0 || at + static_cast<size_t>(cbData) > pdf.size())
        return "image object " + std::to_string(nObject) + " runs past the end of the file";
    // The data is skipped by its length, not searched for "endstream", which its bytes may contain
    // by chance.
    at += static_cast<size_t>(cbData);
    if (!Expect(pdf, &at, "\r\nendstream\r\nendobj\r\n"))
        return "image object " + std::to_string(nObject) + " does not end /Length bytes after its stream";
    *pAt = at;
    return "";
}

// The six numbers of a cm matrix "a b c d e f", as the library prints them:
// "0", or a size "%d.%02d", after a minus sign when negative.
bool SplitMatrix(const std::string &matrix, std::vector<std::string> *pNumbers)
{
    for (size_t at = 0;;) {
        size_t end = matrix.find(' ', at);
        std::string number = matrix.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // first is the index of the first digit. In "-612.00" first is 1 and dot is 4, and 4 + 3
        // is the length 7: two decimals exactly. "-0" and an empty piece between two blanks fail.
        size_t first = number.compare(0, 1, "-") == 0 ? 1 : 0, dot = number.find('.');
        bool bSize = dot != std::string::npos && dot > first && dot + 3 == number.size() &&
                     number.find_first_not_of("0123456789", first) == dot &&
                     number.find_first_not_of("0123456789", dot + 1) == std::string::npos;
        if (number != "0" && !bSize)
            return false;
        pNumbers->push_back(number);
        // Counted only at the end of the text, so a seventh number fails as well as a missing
        // sixth.
        if (end == std::string::npos)
            return pNumbers->size() == 6;
        at = end + 1;
    }
}

// The matrix maps the image's unit square onto the whole of a W x H page,
// turned or mirrored in any of the eight ways: either [a 0 0 d e f] or
// [0 b c 0 e f], the translation moving the square back onto the page
// wherever a side's sign is negative.  The media box it paints: "W H".
bool ReadPaintedSize(const std::string &matrix, std::string *pSize)
{
    std::vector<std::string> m;
    if (!SplitMatrix(matrix, &m))
        return false;
    auto Magnitude = [](const std::string &number) { return number[0] == '-' ? number.substr(1) : number; };
    bool bAcross = m[1] == "0" && m[2] == "0";
    bool bTurned = m[0] == "0" && m[3] == "0";
    // Both true means all four are zero, and neither means a skewed image; just one may hold.
    if (bAcross == bTurned)
        return false;
    // A point (u, v) goes to (a*u + c*v + e, b*u + d*v + f), so the width stands in a or c and the
    // height in d or b.
    const std::string &x = bAcross ? m[0] : m[2], &y = bAcross ? m[3] : m[1];
    if (x == "0" || y == "0")
        return false;
    const std::string w = Magnitude(x), h = Magnitude(y);
    // A negative side runs from the translation back to 0: [-612.00 0 0 792.00 612.00 0] mirrors
    // the image and still covers 612.00 by 792.00. The numbers are compared as text, so they must
    // agree to the last digit.
    if (m[4] != (x[0] == '-' ? w : "0") || m[5] != (y[0] == '-' ? h : "0"))
        return false;
    *pSize = w + " " + h;
    return true;
}

// Checks object nObject from just after its "obj" line and moves *pAt past its "endobj". The page
// size goes to *pSize, for CheckPage to hold against the media box.
std::string CheckContents(const std::string &pdf, size_t *pAt, int nObject, int nPage, std::string *pSize)
{
    size_t at = *pAt;
    // Stays -1 when the dictionary does not open as expected, so one test below covers that and a
    // missing number.
    int64_t cbData = -1;
    if (Expect(pdf, &at, "\t<</Length "))
        cbData = ParseNumber(pdf, &at);
    if (cbData < 0 || !Expect(pdf, &at, ">>\r\n\tstream\r\n") || at + static_cast<size_t>(cbData) > pdf.size())
        return "content stream " + std::to_string(nObject) + " has no /Length and stream";
    std::string data = pdf.substr(at, static_cast<size_t>(cbData));
    at += static_cast<size_t>(cbData);
    if (!Expect(pdf, &at, "\r\n\tendstream\r\nendobj\r\n"))
        return "content stream " + std::to_string(nObject) + " does not end /Length bytes after its stream";
    const std::string opening = "\tq\r\n\t", painted = " cm\r\n\t/Im" + std::to_string(nPage) + " Do\r\n\tQ";
    // The size test comes first, because the subtractions would wrap on shorter data. What stands
    // between opening and painted is the matrix alone, such as "612.00 0 0 792.00 0 0".
    if (data.size() < opening.size() + painted.size() || data.compare(0, opening.size(), opening) != 0 ||
        data.compare(data.size() - painted.size(), painted.size(), painted) != 0 ||
        !ReadPaintedSize(data.substr(opening.size(), data.size() - opening.size() - painted.size()), pSize))
        return "content stream " + std::to_string(nObject) + " does not paint /Im" + std::to_string(nPage);
    *pAt = at;
    return "";
}

// Compares the whole object as one text, with the size that CheckContents read. For page 2 it must
// be object 8, naming image 6 and content stream 7.
std::string CheckPage(const std::string &pdf, size_t *pAt, int nObject, int nPage, const std::string &size)
{
    size_t at = *pAt;
    const std::string n = std::to_string(nPage);
    const std::string page = "\t<<\r\n\t/Type /Page\r\n\t/Parent 2 0 R\r\n\t/Resources\r\n\t\t<<\r\n\t\t/XObject <</Im" + n +
                             " " + std::to_string(3 * nPage) + " 0 R>>\r\n\t\t/ProcSet [/PDF /ImageC]\r\n\t\t>>\r\n" +
                             "\t/MediaBox [0 0 " + size + "]\r\n\t/Contents [" + std::to_string(3 * nPage + 1) +
                             " 0 R]\r\n\t>>\r\nendobj\r\n";
    if (!Expect(pdf, &at, page))
        return "page object " + std::to_string(nObject) + " is not page " + n + "'s";
    *pAt = at;
    return "";
}

} // namespace

std::string CheckPdfStructure(const std::string &pdf, int nPages)
{
    if (pdf.compare(0, 10, "%PDF-1.3\r\n") != 0)
        return "no header line";
    size_t xref = 0;
    std::string why;
    std::vector<size_t> offsets = GetOffsets(pdf, nPages, &xref, &why);
    if (offsets.empty())
        return why;

    // Objects in file order: pages 1 to N, the page tree, the catalog.
    size_t end = 10;
    for (int nPage = 1; nPage <= nPages; nPage++) {
        std::string size; // "W H", as the content stream paints it
        // k is 0 for the image, 1 for the content stream and 2 for the page object. The content
        // stream has to come before the page object, which needs its size.
        for (int k = 0; k < 3; k++) {
            int nObject = 3 * nPage + k;
            size_t at = offsets[static_cast<size_t>(nObject)];
            // Nothing may start before the previous object's end. A gap is accepted only in front
            // of a page's image (k of 0).
            if (at < end || (k > 0 && at != end))
                return "object " + std::to_string(nObject) + " is out of place";
            if (!Expect(pdf, &at, std::to_string(nObject) + " 0 obj\r\n"))
                return "no object " + std::to_string(nObject) + " where the table says";
            why = k == 0   ? CheckImage(pdf, &at, nObject)
                  : k == 1 ? CheckContents(pdf, &at, nObject, nPage, &size)
                           : CheckPage(pdf, &at, nObject, nPage, size);
            if (!why.empty())
                return why;
            end = at;
        }
    }

    std::string kids;
    for (int nPage = 1; nPage <= nPages; nPage++)
        kids += "\t\t" + std::to_string(3 * nPage + 2) + " 0 R\r\n";
    // Only an overlap is refused here, so what a failed last page left may stand before the page
    // tree.
    size_t at = offsets[2];
    if (at < end || !Expect(pdf, &at, "2 0 obj\r\n\t<<\r\n\t/Type /Pages\r\n\t/Kids[\r\n" + kids + "\t]\r\n\t/Count " +
                                          std::to_string(nPages) + "\r\n\t>>\r\nendobj\r\n"))
        return "no page tree of every page where the table says";
    // No gap is accepted from here on: the catalog starts where the page tree ends, and the table
    // where the catalog ends.
    if (offsets[1] != at ||
        !Expect(pdf, &at, "1 0 obj\r\n  <<\r\n    /Type /Catalog\r\n    /Pages 2 0 R\r\n  >>\r\nendobj\r\n") ||
        at != xref)
        return "no catalog between the page tree and the table";
    return "";
}

std::string GetImageData(const std::string &pdf, int nPages, int nPage)
{
    // Nothing is tested here: the same pdf and nPages must have passed CheckPdfStructure, since a
    // broken table gives an empty vector with no entry to index. nPage counts from 1.
    size_t xref = 0;
    std::string why;
    std::vector<size_t> offsets = GetOffsets(pdf, nPages, &xref, &why);
    size_t dict = offsets[static_cast<size_t>(3 * nPage)];
    size_t lengthAt = pdf.find("\r\n  /Length ", dict) + 12;
    size_t cbData = static_cast<size_t>(ParseNumber(pdf, &lengthAt));
    return pdf.substr(pdf.find(">>\r\nstream\r\n", dict) + 12, cbData);
}
