// CodecHelpers.h - driving the codec over whole images and strips, for the
// tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Reference.h"
#include "tools/codec/fax/FaxDecode.h"

// Bytes from a string of '0' and '1' (other characters are ignored), most
// significant bit first, the last byte padded with 0 bits.
std::string Bits(const std::string &bits);

// Decodes the page's strips (where libtiff finds them) with the codec into
// stored values (1 for the codec's black).  Stops at the first failure,
// with its reason in *pReason.
BILEVEL DecodeWithCodec(const std::string &path, int iPage, FAX_CODING coding, bool bMsbFirst,
                        std::string *pReason);

// Decodes one strip held in memory.  1 when every row decoded; else 0 with
// the reason.
int DecodeBytes(const std::string &strip, const FAX_STRIP &format, std::vector<FAX_ROW> *pRows,
                std::string *pReason);

// The image as Group 3 one-dimensional data from the codec's encoder.
std::string EncodeWithCodec(const BILEVEL &image, bool bFillBits);

// A single-strip Group 3 file of the given data, written with libtiff's raw
// strip call.
void WriteRawFax(const std::string &path, uint32_t dwWidth, uint32_t dwHeight,
                 const std::string &strip, uint32_t dwT4Options, uint16_t wCompression = 3);

// The same with several strips of dwRowsPerStrip rows.
void WriteRawFaxStrips(const std::string &path, uint32_t dwWidth, uint32_t dwHeight,
                       const std::vector<std::string> &strips, uint32_t dwRowsPerStrip,
                       uint32_t dwT4Options, uint16_t wFillOrder = 1);
