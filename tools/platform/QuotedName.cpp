// QuotedName.cpp - quoting a file name for a message.
//
// Local functions: ClassifyAscii, GetUtf8Length, IsPrintableCodePoint,
// AppendEscape, ReadPiece.
#include "tools/platform/QuotedName.h"

#include <cstddef>
#include <cstdint>

#include "tools/platform/NativePath.h"

namespace {

// What an ASCII character asks of the quoting.
enum ASCII_CLASS {
    ASCII_PLAIN,   // needs no quotes, and may stand in double quotes
    ASCII_BRACE,   // needs no quotes, but quoting puts it in single quotes
    ASCII_SPECIAL, // a shell would read it otherwise: quoted, in single quotes
    ASCII_BLANK,   // the space: quoted, in either kind of quotes
    ASCII_QUOTE,   // the single quote: quoted, in double quotes if it can be
    ASCII_CONTROL, // not printable: escaped
};

ASCII_CLASS ClassifyAscii(char ch, bool bFirst)
{
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
        return ASCII_CONTROL;
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))
        return ASCII_PLAIN;
    if (IsPathSeparator(ch))
        return ASCII_PLAIN;
    switch (ch) {
    case '%': case '+': case ',': case '-': case '.': case ':': case '@': case ']': case '_':
        return ASCII_PLAIN;
    case '#': case '~':
        // Special only where a word starts (a comment, a home folder).
        return bFirst ? ASCII_BLANK : ASCII_BRACE;
    case '{': case '}':
        return ASCII_BRACE;
    case ' ':
        return ASCII_BLANK;
    case '\'':
        return ASCII_QUOTE;
    default: // ! " $ & ( ) * ; < = > ? [ \ ^ ` |
        return ASCII_SPECIAL;
    }
}

// The length of the valid UTF-8 sequence at pb (cb bytes left) and its code
// point; 0 when the bytes there are no such sequence (a stray byte, an
// overlong form, a surrogate, past U+10FFFF).
size_t GetUtf8Length(const unsigned char *pb, size_t cb, uint32_t *pdwCode)
{
    size_t cbSequence = pb[0] >= 0xF0 ? 4 : pb[0] >= 0xE0 ? 3 : pb[0] >= 0xC0 ? 2 : 0;
    if (cbSequence == 0 || cbSequence > cb)
        return 0;
    uint32_t dwCode = pb[0] & (0x7Fu >> cbSequence);
    for (size_t i = 1; i < cbSequence; i++) {
        if ((pb[i] & 0xC0) != 0x80)
            return 0;
        dwCode = dwCode << 6 | (pb[i] & 0x3Fu);
    }
    static const uint32_t s_adwSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (dwCode < s_adwSmallest[cbSequence] || dwCode > 0x10FFFF || (dwCode >= 0xD800 && dwCode <= 0xDFFF))
        return 0;
    *pdwCode = dwCode;
    return cbSequence;
}

// Beyond ASCII: all but the C1 controls, the line and paragraph separators
// and the noncharacters.
bool IsPrintableCodePoint(uint32_t dwCode)
{
    if (dwCode < 0xA0 || dwCode == 0x2028 || dwCode == 0x2029)
        return false;
    if ((dwCode >= 0xFDD0 && dwCode <= 0xFDEF) || (dwCode & 0xFFFE) == 0xFFFE)
        return false;
    return true;
}

void AppendEscape(std::string *pOut, unsigned char b)
{
    static const char s_szNamed[] = "abtnvfr"; // \a (7) to \r (13)
    *pOut += '\\';
    if (b >= 7 && b <= 13) {
        *pOut += s_szNamed[b - 7];
        return;
    }
    *pOut += static_cast<char>('0' + (b >> 6));
    *pOut += static_cast<char>('0' + (b >> 3 & 7));
    *pOut += static_cast<char>('0' + (b & 7));
}

// The piece of the name at ib: its length (a character, or a stray byte)
// and what it asks of the quoting; a printable character beyond ASCII asks
// nothing.
size_t ReadPiece(const std::string &name, size_t ib, ASCII_CLASS *pClass)
{
    const auto *pb = reinterpret_cast<const unsigned char *>(name.data()) + ib;
    if (*pb < 0x80) {
        *pClass = ClassifyAscii(name[ib], ib == 0);
        return 1;
    }
    uint32_t dwCode = 0;
    size_t cb = GetUtf8Length(pb, name.size() - ib, &dwCode);
    *pClass = cb != 0 && IsPrintableCodePoint(dwCode) ? ASCII_PLAIN : ASCII_CONTROL;
    return cb != 0 ? cb : 1;
}

} // namespace

std::string QuoteName(const std::string &name)
{
    if (name.empty())
        return "''";
    bool bQuoted = false, bSingleOnly = false, bQuote = false;
    for (size_t ib = 0; ib < name.size();) {
        ASCII_CLASS cls = ASCII_PLAIN;
        ib += ReadPiece(name, ib, &cls);
        bQuoted |= cls != ASCII_PLAIN && cls != ASCII_BRACE;
        bSingleOnly |= cls == ASCII_SPECIAL || cls == ASCII_BRACE || cls == ASCII_CONTROL;
        bQuote |= cls == ASCII_QUOTE;
    }
    if (!bQuoted)
        return name;
    if (bQuote && !bSingleOnly)
        return "\"" + name + "\"";

    // In single quotes, each single quote as '\'' and each run of
    // non-printable bytes escaped in a $'...' between them.
    std::string out = "'";
    bool bInEscape = false;
    for (size_t ib = 0; ib < name.size();) {
        ASCII_CLASS cls = ASCII_PLAIN;
        size_t cb = ReadPiece(name, ib, &cls);
        if (cls == ASCII_CONTROL) {
            if (!bInEscape)
                out += "'$'";
            bInEscape = true;
            for (size_t i = 0; i < cb; i++)
                AppendEscape(&out, static_cast<unsigned char>(name[ib + i]));
        } else if (cls == ASCII_QUOTE) {
            out += "'\\''";
            bInEscape = false;
        } else {
            if (bInEscape)
                out += "''";
            bInEscape = false;
            out.append(name, ib, cb);
        }
        ib += cb;
    }
    return out + "'";
}
