// PngBuilder.cpp - PNG files made chunk by chunk, and read back.
//
// Local functions: Crc32, Adler32, Paeth.
#include "PngBuilder.h"

#include <cstdlib>

namespace {

// Builds PNG files whose bytes are all predictable, and splits PNG files back into chunks. A
// generated sample pattern is filtered row by row, wrapped in a zlib stream that stores rather
// than compresses, cut into IDAT chunks and framed by signature, IHDR and IEND. The interlaced
// form first sorts the pixels into seven smaller images and filters each on its own before they
// share one stream. The checksums here serve the chunks (CRC-32) and the zlib trailer (Adler-32).
uint32_t Crc32(const std::string &bytes)
{
    uint32_t dwCrc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        dwCrc ^= b;
        for (int k = 0; k < 8; k++)
            dwCrc = (dwCrc & 1) ? 0xEDB88320u ^ (dwCrc >> 1) : dwCrc >> 1;
    }
    return dwCrc ^ 0xFFFFFFFFu;
}

uint32_t Adler32(const std::string &bytes)
{
    // The first sum starts at 1, so empty input gives 1. Reducing at each step keeps both sums
    // below 65521, so b fits in the upper 16 bits.
    uint32_t a = 1, b = 0;
    for (unsigned char c : bytes) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

int Paeth(int a, int b, int c)
{
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    // Ties go to a, then b, then c, and a decoder relies on that order. With a = 50, b = 60, c =
    // 40, p is 70 and the distances are 20, 10 and 30, so b is chosen.
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

} // namespace

std::string BigEndian32(uint32_t dwValue)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; i++)
        bytes[i] = static_cast<char>(dwValue >> (24 - 8 * i));
    return bytes;
}

std::string PngSignature()
{
    return std::string("\x89PNG\r\n\x1A\n", 8);
}

std::string PngChunk(const std::string &type, const std::string &data)
{
    // The length counts the data alone, while the CRC covers type and data but not the length. An
    // empty chunk thus takes 12 bytes.
    return BigEndian32(static_cast<uint32_t>(data.size())) + type + data + BigEndian32(Crc32(type + data));
}

std::string PngHeaderData(uint32_t dwWidth, uint32_t dwHeight, uint8_t bDepth, uint8_t bColorType,
                          uint8_t bInterlace)
{
    return BigEndian32(dwWidth) + BigEndian32(dwHeight) +
           std::string{static_cast<char>(bDepth), static_cast<char>(bColorType), 0, 0,
                       static_cast<char>(bInterlace)};
}

PNG_SAMPLES MakeSamples(uint32_t dwWidth, uint32_t dwHeight, uint8_t bDepth, uint8_t cChannels,
                        uint32_t cLevels)
{
    PNG_SAMPLES samples;
    samples.dwWidth = dwWidth;
    samples.dwHeight = dwHeight;
    samples.bDepth = bDepth;
    samples.cChannels = cChannels;
    uint32_t dwLevels = cLevels != 0 ? cLevels : 1u << bDepth;
    samples.rows.assign(size_t(samples.RowBytes()) * dwHeight, '\0');
    for (uint32_t y = 0; y < dwHeight; y++) {
        for (uint32_t i = 0; i < dwWidth * cChannels; i++) {
            // Gradients across and down with a little noise, so that every
            // filter has work to do.
            uint32_t dwSample = (i * 7 + y * 13 + ((i * y * 2654435761u) >> 28)) % dwLevels;
            size_t iBit = size_t(i) * bDepth;
            if (bDepth == 16) {
                // Both bytes of a 16-bit sample, most significant first.
                size_t at = size_t(y) * samples.RowBytes() + iBit / 8;
                samples.rows[at] = static_cast<char>((dwSample * 251 >> 8) & 0xFF);
                samples.rows[at + 1] = static_cast<char>(dwSample & 0xFF);
                continue;
            }
            auto &c = samples.rows[size_t(y) * samples.RowBytes() + iBit / 8];
            // Packs from the top bit down into the zeroed row: at 2 bits, sample 5 starts at bit
            // 10, so it goes into byte 1 shifted left by 8 - 2 - 2 = 4. A sample must fit its
            // depth, or it would spill into its neighbour.
            c = static_cast<char>(static_cast<unsigned char>(c) | dwSample << (8 - bDepth - iBit % 8));
        }
    }
    return samples;
}

std::string FilterRows(const PNG_SAMPLES &samples)
{
    const size_t cbRow = samples.RowBytes();
    // The left neighbour is one whole pixel back, 3 bytes for 8-bit RGB, but at least one byte
    // when pixels are smaller than that.
    const size_t cbPixel = samples.cChannels * samples.bDepth >= 8 ? samples.cChannels * samples.bDepth / 8 : 1;
    std::string out;
    for (uint32_t y = 0; y < samples.dwHeight; y++) {
        const unsigned char *pRow = reinterpret_cast<const unsigned char *>(samples.rows.data()) + y * cbRow;
        const unsigned char *pUp = y > 0 ? pRow - cbRow : nullptr;
        int nFilter = static_cast<int>(y % 5);
        out += static_cast<char>(nFilter);
        for (size_t i = 0; i < cbRow; i++) {
            // Neighbours are taken from the unfiltered rows, as a decoder has them restored by
            // then, and those outside the image count as 0. Differences are kept modulo 256: x = 5
            // with prediction 10 is stored as 251.
            int x = pRow[i], a = i >= cbPixel ? pRow[i - cbPixel] : 0, b = pUp ? pUp[i] : 0;
            int c = pUp && i >= cbPixel ? pUp[i - cbPixel] : 0;
            int nPredicted = nFilter == 1 ? a : nFilter == 2 ? b : nFilter == 3 ? (a + b) / 2 : nFilter == 4 ? Paeth(a, b, c) : 0;
            out += static_cast<char>((x - nPredicted) & 0xFF);
        }
    }
    return out;
}

std::string ZlibStored(const std::string &raw)
{
    std::string out("\x78\x01", 2);
    size_t at = 0;
    // Runs at least once, so empty input still gets a final block. 70000 bytes become blocks of
    // 65535 and 4465, each behind a 5-byte header: a final flag, the length low byte first, and
    // its complement.
    do {
        size_t cb = raw.size() - at < 65535 ? raw.size() - at : 65535;
        bool bLast = at + cb == raw.size();
        out += static_cast<char>(bLast ? 1 : 0);
        out += static_cast<char>(cb & 0xFF);
        out += static_cast<char>(cb >> 8);
        out += static_cast<char>(~cb & 0xFF);
        out += static_cast<char>((~cb >> 8) & 0xFF);
        out += raw.substr(at, cb);
        at += cb;
    } while (at < raw.size());
    return out + BigEndian32(Adler32(raw));
}

std::string MakePng(const PNG_SAMPLES &samples, uint8_t bColorType, const std::string &chunksBeforeIdat,
                    size_t cbIdatChunk)
{
    std::string stream = ZlibStored(FilterRows(samples));
    std::string png = PngSignature() +
                      PngChunk("IHDR", PngHeaderData(samples.dwWidth, samples.dwHeight, samples.bDepth, bColorType)) +
                      chunksBeforeIdat;
    // cbIdatChunk must be above 0, or the loop would not advance. The cuts may fall anywhere in
    // the stream.
    for (size_t at = 0; at < stream.size(); at += cbIdatChunk)
        png += PngChunk("IDAT", stream.substr(at, cbIdatChunk));
    return png + PngChunk("IEND", "");
}

std::string MakeInterlacedPng(const PNG_SAMPLES &samples, uint8_t bColorType, const std::string &chunksBeforeIdat,
                              size_t cbIdatChunk)
{
    struct PASS {
        uint32_t x0, y0, dx, dy;
    };
    const PASS passes[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const uint32_t cbitPixel = uint32_t(samples.cChannels) * samples.bDepth;
    std::string raw;
    for (const PASS &pass : passes) {
        PNG_SAMPLES sub;
        // Rounds up the pixels left from the pass's first column: for x0 = 4, dx = 8, a width of 5
        // gives 1. The test before it keeps the unsigned subtraction from wrapping when the width
        // is 4 or less.
        sub.dwWidth = samples.dwWidth > pass.x0 ? (samples.dwWidth - pass.x0 + pass.dx - 1) / pass.dx : 0;
        sub.dwHeight = samples.dwHeight > pass.y0 ? (samples.dwHeight - pass.y0 + pass.dy - 1) / pass.dy : 0;
        // A pass without pixels adds nothing to the stream, not even filter bytes.
        if (sub.dwWidth == 0 || sub.dwHeight == 0)
            continue;
        sub.bDepth = samples.bDepth;
        sub.cChannels = samples.cChannels;
        sub.rows.assign(size_t(sub.RowBytes()) * sub.dwHeight, '\0');
        for (uint32_t y = 0; y < sub.dwHeight; y++)
            for (uint32_t x = 0; x < sub.dwWidth; x++)
                for (uint32_t b = 0; b < cbitPixel; b++) {
                    // Copying single bits serves all depths alike. At 2 bits in one channel, pixel
                    // 1 of the pass {2, 0, 4, 4} is image pixel 6: bits 12 and 13 go to bits 2 and
                    // 3.
                    size_t iFrom = size_t(pass.x0 + x * pass.dx) * cbitPixel + b;
                    size_t iTo = size_t(x) * cbitPixel + b;
                    unsigned char c = static_cast<unsigned char>(
                        samples.rows[size_t(pass.y0 + y * pass.dy) * samples.RowBytes() + iFrom / 8]);
                    if ((c >> (7 - iFrom % 8)) & 1) {
                        auto &to = sub.rows[size_t(y) * sub.RowBytes() + iTo / 8];
                        to = static_cast<char>(static_cast<unsigned char>(to) | 0x80u >> (iTo % 8));
                    }
                }
        raw += FilterRows(sub);
    }
    std::string stream = ZlibStored(raw);
    std::string png = PngSignature() +
                      PngChunk("IHDR", PngHeaderData(samples.dwWidth, samples.dwHeight, samples.bDepth, bColorType, 1)) +
                      chunksBeforeIdat;
    for (size_t at = 0; at < stream.size(); at += cbIdatChunk)
        png += PngChunk("IDAT", stream.substr(at, cbIdatChunk));
    return png + PngChunk("IEND", "");
}

std::string PaletteData(uint32_t cEntries)
{
    std::string data;
    for (uint32_t i = 0; i < cEntries; i++) {
        // 37 is odd, so the red values alone differ for up to 256 entries. Entry 1 is 37, 244,
        // 101.
        data += static_cast<char>(i * 37 % 256);
        data += static_cast<char>(255 - i * 11 % 256);
        data += static_cast<char>(i * 101 % 256);
    }
    return data;
}

std::vector<PNG_CHUNK> ReadPngChunks(const std::string &png)
{
    std::vector<PNG_CHUNK> chunks;
    size_t at = 8;
    while (at + 12 <= png.size()) {
        uint32_t cb = 0;
        for (int i = 0; i < 4; i++)
            cb = cb << 8 | static_cast<unsigned char>(png[at + i]);
        // The loop condition ensures 12 bytes for length, type and CRC, so this subtraction cannot
        // wrap. A chunk cut short by the end of the file is left out and ends the reading.
        if (cb > png.size() - at - 12)
            break;
        chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, cb)});
        at += 12 + size_t(cb);
        if (chunks.back().type == "IEND")
            break;
    }
    return chunks;
}

std::string JoinedIdatData(const std::string &png)
{
    // Gives back the whole zlib stream however it was cut into chunks, or an empty string when
    // there is no IDAT.
    std::string data;
    for (const PNG_CHUNK &chunk : ReadPngChunks(png))
        if (chunk.type == "IDAT")
            data += chunk.data;
    return data;
}
