// PageText.h - the parts of a page of the library's documents that the
// tests of the kinds read: the image object's dictionary and data, and the
// page's media box, found by their object numbers (3n, 3n+2).
#pragma once

#include <cstdlib>
#include <string>

// Object nObject from its "N 0 obj" line to "endobj"; "" when it is not in
// the document.
inline std::string ObjectText(const std::string &pdf, int nObject)
{
    std::string start = "\r\n" + std::to_string(nObject) + " 0 obj\r\n";
    size_t at = pdf.find(start);
    if (at == std::string::npos)
        return "";
    size_t end = pdf.find("\r\nendobj\r\n", at);
    return end == std::string::npos ? "" : pdf.substr(at + 2, end + 8 - at - 2);
}

// Page n's image dictionary, up to and including "stream\r\n".
inline std::string ImageDictionary(const std::string &pdf, int nPage)
{
    std::string object = ObjectText(pdf, 3 * nPage);
    size_t at = object.find("stream\r\n");
    return at == std::string::npos ? "" : object.substr(0, at + 8);
}

// Page n's image data: the /Length bytes after the dictionary.
inline std::string ImageData(const std::string &pdf, int nPage)
{
    std::string start = "\r\n" + std::to_string(3 * nPage) + " 0 obj\r\n";
    size_t at = pdf.find(start);
    size_t length = at == std::string::npos ? std::string::npos : pdf.find("/Length ", at);
    size_t data = at == std::string::npos ? std::string::npos : pdf.find("stream\r\n", at);
    if (length == std::string::npos || data == std::string::npos)
        return "";
    return pdf.substr(data + 8, std::strtoul(pdf.c_str() + length + 8, nullptr, 10));
}

// Page n's media box as printed, "[0 0 W H]".
inline std::string MediaBox(const std::string &pdf, int nPage)
{
    std::string object = ObjectText(pdf, 3 * nPage + 2);
    size_t at = object.find("/MediaBox ");
    return at == std::string::npos ? "" : object.substr(at + 10, object.find(']', at) + 1 - at - 10);
}
