// CodecHelpers.cpp - driving the codec over whole images and strips.
#include "CodecHelpers.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include "tools/codec/fax/FaxEncode.h"
#include "tools/io/ByteSource.h"

// Converts between readable bit strings, coded strips, images and TIFF files for the fax tests.
// Decoding starts the decoder anew for each strip and then asks for its rows one by one, handing
// back the decoder's reason at the first failure. Encoding runs start, rows and finish, and takes
// the bytes after that. The raw writers share one routine that has libtiff store strips as they
// are given, so damaged data can be put in a well-formed file.
std::string Bits(const std::string &bits)
{
    std::string bytes;
    uint32_t dwByte = 0, cBits = 0;
    for (char ch : bits) {
        if (ch != '0' && ch != '1')
            continue;
        dwByte = dwByte << 1 | (ch == '1' ? 1u : 0u);
        if (++cBits == 8) {
            bytes.push_back(static_cast<char>(dwByte));
            dwByte = cBits = 0;
        }
    }
    // The bits left over move to the top of the byte: 10110 is shifted by 3 and becomes 10110000.
    if (cBits != 0)
        bytes.push_back(static_cast<char>(dwByte << (8 - cBits)));
    return bytes;
}

BILEVEL DecodeWithCodec(const std::string &path, int iPage, FAX_CODING coding, bool bMsbFirst,
                        std::string *pReason)
{
    BILEVEL reference = DecodeWithLibtiff(path, iPage);
    BILEVEL image = reference;
    // libtiff's decoding supplies only the image's size. Its pixels are cleared so that a row the
    // codec never reached cannot pass as decoded.
    std::fill(image.abPixels.begin(), image.abPixels.end(), 0);
    STRIPS strips = StripsWithLibtiff(path, iPage);

    BYTE_SOURCE source;
    std::string problem;
    EXPECT_TRUE(OpenFileSource(path.c_str(), &source, &problem)) << problem;
    FAX_DECODER decoder;
    FAX_ROW row;
    pReason->clear();
    uint32_t y = 0;
    // Strips past the last row are ignored. Too few strips leave the remaining rows 0 and the
    // reason empty, so callers must compare the pixels too.
    for (size_t i = 0; i < strips.aqwOffsets.size() && y < image.dwHeight; i++) {
        // The last strip holds what is left: 40 rows in strips of 16 give 16, 16 and 8.
        FAX_STRIP strip = {coding, image.dwWidth,
                           std::min(strips.dwRowsPerStrip, image.dwHeight - y), y, bMsbFirst};
        if (!StartFaxStrip(&decoder, &source, strips.aqwOffsets[i], strips.aqwByteCounts[i], strip)) {
            *pReason = decoder.reason;
            return image;
        }
        for (uint32_t r = 0; r < strip.cRows; r++, y++) {
            if (!DecodeFaxRow(&decoder, &row)) {
                *pReason = decoder.reason;
                return image;
            }
            EXPECT_EQ(GetFaxRowWidth(row), image.dwWidth);
            GetFaxRowBits(row, image.Row(y));
        }
    }
    return image;
}

int DecodeBytes(const std::string &strip, const FAX_STRIP &format, std::vector<FAX_ROW> *pRows,
                std::string *pReason)
{
    BYTE_SOURCE source;
    OpenMemorySource(reinterpret_cast<const uint8_t *>(strip.data()), strip.size(), &source);
    FAX_DECODER decoder;
    pRows->clear();
    pReason->clear();
    if (!StartFaxStrip(&decoder, &source, 0, strip.size(), format)) {
        *pReason = decoder.reason;
        return 0;
    }
    FAX_ROW row;
    // Only the rows asked for are decoded, so surplus rows in the strip go unnoticed here. On a
    // failure the rows already decoded stay in *pRows.
    for (uint32_t y = 0; y < format.cRows; y++) {
        if (!DecodeFaxRow(&decoder, &row)) {
            *pReason = decoder.reason;
            return 0;
        }
        pRows->push_back(row);
    }
    return 1;
}

std::string EncodeWithCodec(const BILEVEL &image, bool bFillBits)
{
    FAX_ENCODER encoder;
    StartFaxEncoder(&encoder, bFillBits);
    for (uint32_t y = 0; y < image.dwHeight; y++)
        EncodeFaxRow(&encoder, image.Runs(y));
    FinishFaxEncoder(&encoder);
    return std::string(encoder.abOut.begin(), encoder.abOut.end());
}

namespace {

// Returns nothing because ASSERT_NE can only be used in a void function. The strips must already
// be in the bit order that wFillOrder names, as the raw call does not reorder them.
void WriteRaw(const std::string &path, uint32_t dwWidth, uint32_t dwHeight,
              const std::vector<std::string> &strips, uint32_t dwRowsPerStrip, uint32_t dwT4Options,
              uint16_t wCompression, uint16_t wFillOrder)
{
    TIFF *pTiff = TIFFOpen(path.c_str(), "wl");
    ASSERT_NE(pTiff, nullptr) << path;
    TIFFSetField(pTiff, TIFFTAG_IMAGEWIDTH, dwWidth);
    TIFFSetField(pTiff, TIFFTAG_IMAGELENGTH, dwHeight);
    TIFFSetField(pTiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(pTiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(pTiff, TIFFTAG_COMPRESSION, wCompression);
    TIFFSetField(pTiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(pTiff, TIFFTAG_FILLORDER, wFillOrder);
    TIFFSetField(pTiff, TIFFTAG_ROWSPERSTRIP, dwRowsPerStrip);
    // libtiff knows this tag only once the compression is set to Group 3, so it has to follow the
    // compression above.
    if (wCompression == COMPRESSION_CCITTFAX3)
        TIFFSetField(pTiff, TIFFTAG_GROUP3OPTIONS, dwT4Options);
    for (size_t i = 0; i < strips.size(); i++) {
        // A copy, because TIFFWriteRawStrip takes a pointer to data that is not const.
        std::string data = strips[i];
        EXPECT_EQ(TIFFWriteRawStrip(pTiff, static_cast<uint32_t>(i), data.data(),
                                    static_cast<tmsize_t>(data.size())),
                  static_cast<tmsize_t>(data.size()));
    }
    TIFFClose(pTiff);
}

} // namespace

void WriteRawFax(const std::string &path, uint32_t dwWidth, uint32_t dwHeight,
                 const std::string &strip, uint32_t dwT4Options, uint16_t wCompression)
{
    // Rows per strip equal to the height make the page a single strip.
    WriteRaw(path, dwWidth, dwHeight, {strip}, dwHeight, dwT4Options, wCompression, 1);
}

void WriteRawFaxStrips(const std::string &path, uint32_t dwWidth, uint32_t dwHeight,
                       const std::vector<std::string> &strips, uint32_t dwRowsPerStrip,
                       uint32_t dwT4Options, uint16_t wFillOrder)
{
    WriteRaw(path, dwWidth, dwHeight, strips, dwRowsPerStrip, dwT4Options, 3, wFillOrder);
}
