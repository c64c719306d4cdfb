// WorkedExample.h - the documents made of a 100-byte "JPEG" at 1728 x 2200
// pixels, 200 dpi, byte for byte: the reference the Linux and the Windows
// tests both check the library against.  Plain C++, no test framework.
#pragma once

#include <string>

// The image file: 100 bytes that do not start with a JPEG marker, so the
// image is declared DeviceRGB.
inline std::string HundredBytes()
{
    std::string bytes;
    for (int i = 0; i < 100; i++)
        bytes.push_back(static_cast<char>(i));
    return bytes;
}

// The one-page document: 941 bytes, objects at 10, 310 and 410, the page
// tree at 598, the catalog at 673, the table at 740.
inline std::string OnePageDocument()
{
    return std::string("%PDF-1.3\r\n"
                       "3 0 obj\r\n<<\r\n  /Type /XObject\r\n  /Subtype /Image\r\n"
                       "  /Filter /DCTDecode\r\n  /Width 1728\r\n  /Height 2200\r\n"
                       "  /Length 100\r\n  /BitsPerComponent 8\r\n  /ColorSpace /DeviceRGB\r\n"
                       ">>\r\nstream\r\n") +
           HundredBytes() +
           "\r\nendstream\r\nendobj\r\n"
           "4 0 obj\r\n\t<</Length 43>>\r\n\tstream\r\n\tq\r\n\t622.08 0 0 792.00 0 0 cm\r\n"
           "\t/Im1 Do\r\n\tQ\r\n\tendstream\r\nendobj\r\n"
           "5 0 obj\r\n\t<<\r\n\t/Type /Page\r\n\t/Parent 2 0 R\r\n\t/Resources\r\n\t\t<<\r\n"
           "\t\t/XObject <</Im1 3 0 R>>\r\n\t\t/ProcSet [/PDF /ImageC]\r\n\t\t>>\r\n"
           "\t/MediaBox [0 0 622.08 792.00]\r\n\t/Contents [4 0 R]\r\n\t>>\r\nendobj\r\n"
           "2 0 obj\r\n\t<<\r\n\t/Type /Pages\r\n\t/Kids[\r\n\t\t5 0 R\r\n\t]\r\n\t/Count 1\r\n"
           "\t>>\r\nendobj\r\n"
           "1 0 obj\r\n  <<\r\n    /Type /Catalog\r\n    /Pages 2 0 R\r\n  >>\r\nendobj\r\n"
           "xref\r\n0 6\r\n"
           "0000000000 65535 f\r\n"
           "0000000673 00000 n\r\n"
           "0000000598 00000 n\r\n"
           "0000000010 00000 n\r\n"
           "0000000310 00000 n\r\n"
           "0000000410 00000 n\r\n"
           "trailer\r\n<<\r\n    /Size 6\r\n    /Root 1 0 R\r\n>>\r\nstartxref\r\n740\r\n%%EOF\r\n";
}

// The two-page document's frame, from byte 1,186 to its end at 1,599; its
// second page's objects begin at 598, 898 and 998.
inline std::string TwoPageFrame()
{
    return "2 0 obj\r\n\t<<\r\n\t/Type /Pages\r\n\t/Kids[\r\n\t\t5 0 R\r\n\t\t8 0 R\r\n\t]\r\n"
           "\t/Count 2\r\n\t>>\r\nendobj\r\n"
           "1 0 obj\r\n  <<\r\n    /Type /Catalog\r\n    /Pages 2 0 R\r\n  >>\r\nendobj\r\n"
           "xref\r\n0 9\r\n0000000000 65535 f\r\n0000001270 00000 n\r\n0000001186 00000 n\r\n"
           "0000000010 00000 n\r\n0000000310 00000 n\r\n0000000410 00000 n\r\n"
           "0000000598 00000 n\r\n0000000898 00000 n\r\n0000000998 00000 n\r\n"
           "trailer\r\n<<\r\n    /Size 9\r\n    /Root 1 0 R\r\n>>\r\nstartxref\r\n1337\r\n%%EOF\r\n";
}
