// JpegEnd.h - finding a JPEG file's end-of-image marker without decoding
// it: a file cut short (a transfer that broke off, a scanner that stopped)
// has headers that read well and image data that ends too soon, which the
// library would embed and readers show as a broken page.
#pragma once

#include <string>

#include "tools/io/ByteSource.h"

// Walks the JPEG file in *pSource from its SOI marker: its marker segments
// by their lengths, each scan's entropy-coded data byte by byte (stuffed
// 0xFF 0x00, restart markers and fill bytes passed over), until the EOI
// marker.  It streams through a buffer of its own, reading the file about
// once and skipping what segments it can.  1 when an EOI follows at least
// one scan (whatever bytes come after it); 0 with *pProblem ("JPEG file:
// ...") when the file ends before, a segment's length is damaged, no scan
// comes before the EOI, or the file cannot be read.
int FindJpegEnd(BYTE_SOURCE *pSource, std::string *pProblem);
