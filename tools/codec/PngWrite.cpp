// PngWrite.cpp - the prepared PNG file: chunks, filtered rows, the zlib
// stream cut into IDAT chunks.
//
// Local functions: Fail, WriteChunk, FlushChunk, Deflate.
#include "tools/codec/PngWrite.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "tools/codec/Predictor.h"

namespace {

constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The first reason given stays: a later, more general one, such as FinishPngWriter's after a
// failed Deflate, leaves it in place. The 0 returned lets a caller fail and return in one
// statement.
int Fail(PNG_WRITER *p, const std::string &what)
{
    if (p->out.reason.empty())
        p->out.reason = what;
    return 0;
}

// A chunk: its length, its type and data (pbTyped, cbData + 4 bytes) and
// the CRC of those.
int WriteChunk(PNG_WRITER *p, const uint8_t *pbTyped, size_t cbData)
{
    // cbData leaves out the four type bytes, as PNG's length field counts the data alone, while
    // the CRC covers type and data; hence cbData + 4 below.
    std::vector<uint8_t> abLength;
    PutBigEndian32(&abLength, static_cast<uint32_t>(cbData));
    std::vector<uint8_t> abCrc;
    PutBigEndian32(&abCrc, UpdateCrc32(0, pbTyped, cbData + 4));
    return WriteOutput(&p->out, abLength.data(), 4) && WriteOutput(&p->out, pbTyped, cbData + 4) &&
           WriteOutput(&p->out, abCrc.data(), 4);
}

int WriteChunk(PNG_WRITER *p, const char *pszType, const std::vector<uint8_t> &abData)
{
    std::vector<uint8_t> abTyped(pszType, pszType + 4);
    abTyped.insert(abTyped.end(), abData.begin(), abData.end());
    return WriteChunk(p, abTyped.data(), abData.size());
}

// The IDAT chunk collected so far, if it holds any data.
int FlushChunk(PNG_WRITER *p)
{
    // Needs the four type bytes that StartPngWriter puts at the front of abChunk; without them the
    // subtraction would wrap.
    size_t cbData = p->abChunk.size() - 4;
    if (cbData == 0)
        return 1;
    int nResult = WriteChunk(p, p->abChunk.data(), cbData);
    // The type bytes stay for the next chunk.
    p->abChunk.resize(4);
    return nResult;
}

// Deflates the bytes (with bFinish, to the stream's end) into IDAT chunks,
// writing each one that fills up.
int Deflate(PNG_WRITER *p, const uint8_t *pb, size_t cb, bool bFinish)
{
    CODEC_IO io = {pb, cb, nullptr, 0};
    // The deflater writes straight into abChunk, which is stretched to its full 65540 bytes for
    // the call and then cut back by the room left over. With 65000 bytes held it gets 540 of room;
    // if it leaves 440, the chunk ends at 65100.
    for (;;) {
        size_t cbHeld = p->abChunk.size();
        p->abChunk.resize(4 + PNG_IDAT_CHUNK);
        io.pbOut = p->abChunk.data() + cbHeld;
        io.cbOut = p->abChunk.size() - cbHeld;
        CODEC_RESULT result = RunDeflater(&p->deflater, &io, bFinish);
        p->abChunk.resize(p->abChunk.size() - io.cbOut);
        if (result == CODEC_FAILED)
            return Fail(p, p->deflater.reason);
        // When the stream's end also fills the chunk, it is written here and the FlushChunk below
        // finds nothing left, so no empty IDAT chunk follows.
        if (io.cbOut == 0 && !FlushChunk(p))
            return 0;
        if (result == CODEC_END)
            return FlushChunk(p);
        // Input used up is not enough to stop: with the output filled to the last byte, the
        // deflater may hold more, so it is run again with an empty chunk. With bFinish the loop
        // goes on to CODEC_END.
        if (!bFinish && io.cbIn == 0 && io.cbOut > 0)
            return 1;
    }
}

} // namespace

int StartPngWriter(PNG_WRITER *pWriter, const char *pszPath, const PNG_WRITE_FORMAT &format, PNG_FILTERING filtering,
                   int nLevel, DEFLATE_STRATEGY strategy)
{
    PNG_WRITER *p = pWriter;
    // Drops the output of an earlier use of the writer. The reason is cleared after it, since Fail
    // would keep an old one.
    DiscardOutputFile(&p->out);
    p->out.reason.clear();
    p->format = format;
    p->iRow = 0;
    const uint8_t bType = format.bColourType, bDepth = format.bBitDepth;
    if (format.dwWidth == 0 || format.dwHeight == 0 || format.dwWidth > 0x7FFFFFFF || format.dwHeight > 0x7FFFFFFF ||
        !IsPngDepth(bType, bDepth))
        return Fail(p, "the prepared page has no size or samples that PNG can hold");
    const size_t cPalette = format.abPalette.size() / 3;
    // A 4-bit palette image takes 1 to 16 entries, so 3 to 48 bytes in whole threes; the other
    // colour types must come without a palette.
    if (bType == PNG_PALETTE ? format.abPalette.size() % 3 != 0 || cPalette == 0 || cPalette > (1u << bDepth)
                             : !format.abPalette.empty())
        return Fail(p, "the palette does not fit the page's samples");
    const size_t cbTransparency = format.abTransparency.size();
    // A palette image has one alpha byte an entry and may give fewer than its entries; grey has
    // one 2-byte sample, RGB three. Other types may have none.
    if (cbTransparency > 0 && !(bType == PNG_PALETTE ? cbTransparency <= cPalette
                                : bType == PNG_GREY  ? cbTransparency == 2
                                : bType == PNG_RGB   ? cbTransparency == 6
                                                     : false))
        return Fail(p, "the transparency does not fit the page's samples");

    const uint32_t cChannels = GetPngChannels(bType);
    // In 64 bits, since a width near 2^31 times channels and depth overflows 32. Ten 1-bit grey
    // pixels give (10 + 7) / 8 = 2 bytes.
    uint64_t cbRow = (uint64_t{format.dwWidth} * cChannels * bDepth + 7) / 8;
    if (cbRow >= OUTPUT_MAX_FILE)
        return Fail(p, "the prepared page's rows are too long");
    p->cbRow = static_cast<size_t>(cbRow);
    // Whole bytes to the same sample of the pixel to the left: 3 for 8-bit RGB, 6 for 16-bit RGB,
    // and 1 where a pixel is smaller than a byte.
    p->cbPixel = std::max(1u, cChannels * bDepth / 8);
    p->bFilter = filtering == PNG_FILTERS_BEST && bDepth >= 8 && bType != PNG_PALETTE;
    if (!StartDeflater(&p->deflater, nLevel, strategy))
        return Fail(p, p->deflater.reason);
    // The file is created after the format and the deflater have passed, so a refused format makes
    // none.
    if (!CreateOutputFile(&p->out, pszPath) || !WriteOutput(&p->out, SIGNATURE, sizeof SIGNATURE))
        return 0;

    std::vector<uint8_t> abHeader;
    PutBigEndian32(&abHeader, format.dwWidth);
    PutBigEndian32(&abHeader, format.dwHeight);
    // The three zeros are the compression method, the filter method and no interlacing.
    abHeader.insert(abHeader.end(), {bDepth, bType, 0, 0, 0});
    if (!WriteChunk(p, "IHDR", abHeader))
        return 0;
    // PNG wants PLTE before tRNS, and both before the first IDAT.
    if (bType == PNG_PALETTE && !WriteChunk(p, "PLTE", format.abPalette))
        return 0;
    if (cbTransparency > 0 && !WriteChunk(p, "tRNS", format.abTransparency))
        return 0;
    if (format.dwXDpi != 0 && format.dwYDpi != 0) {
        // Pixels per metre, rounded: 0.0254 m to the inch.
        std::vector<uint8_t> abPhys;
        // 1 / 0.0254 is 10000 / 254, and adding 127 rounds to nearest: 300 dpi gives 3000127 / 254
        // = 11811. The cap is the largest integer PNG allows in four bytes.
        for (uint32_t dwDpi : {format.dwXDpi, format.dwYDpi})
            PutBigEndian32(&abPhys, static_cast<uint32_t>(std::min<uint64_t>((uint64_t{dwDpi} * 10000 + 127) / 254,
                                                                             0x7FFFFFFF)));
        abPhys.push_back(1);
        if (!WriteChunk(p, "pHYs", abPhys))
            return 0;
    }

    // The filters take the row above the first as zeros. Without filtering neither this row nor
    // the scratch row is read, so both stay empty.
    p->abAbove.assign(p->bFilter ? p->cbRow : 0, 0);
    p->abFiltered.resize(p->cbRow + 1);
    p->abScratch.resize(p->bFilter ? p->cbRow : 0);
    p->abChunk.assign({'I', 'D', 'A', 'T'});
    // Room for a full chunk now, so that the resizing in Deflate does not reallocate.
    p->abChunk.reserve(4 + PNG_IDAT_CHUNK);
    return 1;
}

int WritePngRow(PNG_WRITER *pWriter, const uint8_t *pbRow)
{
    PNG_WRITER *p = pWriter;
    if (!p->out.pFile)
        return Fail(p, "the prepared page cannot be written");
    if (p->iRow >= p->format.dwHeight)
        return Fail(p, "the prepared page has no more rows");
    uint8_t *pbFiltered = p->abFiltered.data();
    if (p->bFilter) {
        pbFiltered[0] = FilterPngRowBest(pbRow, p->abAbove.data(), p->cbRow, p->cbPixel, pbFiltered + 1,
                                         p->abScratch.data());
        // The filters predict from unfiltered bytes, which is what a reader has restored by then,
        // so the row is kept as given, and only after the filter has used the old one.
        std::memcpy(p->abAbove.data(), pbRow, p->cbRow);
    } else {
        pbFiltered[0] = PNG_FILTER_NONE;
        std::memcpy(pbFiltered + 1, pbRow, p->cbRow);
    }
    p->iRow++;
    // The row may stay in the deflater or in abChunk for now; a chunk goes out when it is full.
    return Deflate(p, pbFiltered, p->cbRow + 1, false);
}

int FinishPngWriter(PNG_WRITER *pWriter)
{
    PNG_WRITER *p = pWriter;
    static const uint8_t IEND[4] = {'I', 'E', 'N', 'D'};
    if (p->iRow != p->format.dwHeight) {
        Fail(p, "the prepared page lacks rows");
        DiscardOutputFile(&p->out);
        return 0;
    }
    // The order matters: Deflate with bFinish writes the last, partly filled IDAT chunk before
    // IEND. IEND has no data, so its length is 0 and its CRC covers the type alone.
    if (!p->out.pFile || !Deflate(p, nullptr, 0, true) || !WriteChunk(p, IEND, 0)) {
        Fail(p, "the prepared page cannot be written");
        DiscardOutputFile(&p->out);
        return 0;
    }
    // A failure to close counts as a failure of the whole file.
    return CloseOutputFile(&p->out);
}
