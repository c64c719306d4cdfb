// StripRead.cpp - a strip's rows from its bytes: the input buffer, the
// decoder each coding takes, and the predictor.
//
// Local functions: Fail, RowNumber, FailDataEnds, FetchInput, DecodeInto.
#include "tools/codec/StripRead.h"

#include <algorithm>
#include <cstring>

#include "tools/codec/BitOrder.h"
#include "tools/codec/Predictor.h"

namespace {

int Fail(STRIP_READER *p, const std::string &what)
{
    if (p->reason.empty())
        p->reason = p->pSource != nullptr && p->pSource->bFailed ? "the file cannot be read" : what;
    return 0;
}

uint64_t RowNumber(const STRIP_READER *p)
{
    return uint64_t{p->dwFirstRow} + p->iRow + 1;
}

int FailDataEnds(STRIP_READER *p)
{
    return Fail(p, "the image data ends inside row " + std::to_string(RowNumber(p)));
}

// Refills the input buffer from the strip; at the end of the strip, or of a
// file shorter than the strip, bInputEnded.  0 when the file cannot be read.
int FetchInput(STRIP_READER *p)
{
    p->iInput = p->cbInput = 0;
    if (p->cbLeft == 0) {
        p->bInputEnded = true;
        return 1;
    }
    size_t cbWant = static_cast<size_t>(std::min<uint64_t>(p->cbLeft, p->abInput.size()));
    size_t cbRead = 0;
    if (!ReadSourceSome(p->pSource, p->ibNext, p->abInput.data(), cbWant, &cbRead))
        return Fail(p, "the file cannot be read");
    if (cbRead == 0) {
        p->cbLeft = 0;
        p->bInputEnded = true;
        return 1;
    }
    if (!p->format.bMsbFirst)
        ReverseBits(p->abInput.data(), cbRead);
    p->ibNext += cbRead;
    p->cbLeft -= cbRead;
    p->cbInput = cbRead;
    return 1;
}

// One step of the strip's decoder from the buffered input into pIo's room.
CODEC_RESULT DecodeInto(STRIP_READER *p, CODEC_IO *pIo)
{
    switch (p->format.coding) {
    case STRIP_PACKBITS:
        return DecodePackBits(&p->packBits, pIo);
    case STRIP_LZW:
        return DecodeLzw(&p->lzw, pIo);
    case STRIP_DEFLATE:
        return RunInflater(&p->inflater, pIo);
    case STRIP_NONE:
        break;
    }
    size_t cb = std::min(pIo->cbIn, pIo->cbOut);
    std::memcpy(pIo->pbOut, pIo->pbIn, cb);
    pIo->pbIn += cb;
    pIo->cbIn -= cb;
    pIo->pbOut += cb;
    pIo->cbOut -= cb;
    return CODEC_GO_ON;
}

} // namespace

uint64_t GetStripRowBytes(const STRIP_FORMAT &format)
{
    if (format.dwWidth == 0 || format.cSamples == 0 || format.dwBitsPerSample == 0 || format.cSamples > 65535 ||
        format.dwBitsPerSample > 64)
        return 0;
    uint64_t qwBits = uint64_t{format.dwWidth} * format.cSamples * format.dwBitsPerSample;
    uint64_t cbRow = (qwBits + 7) / 8;
    return cbRow <= STRIP_MAX_ROW ? cbRow : 0;
}

int StartStripReader(STRIP_READER *pReader, BYTE_SOURCE *pSource, uint64_t ibStrip, uint64_t cbStrip,
                     const STRIP_FORMAT &format, uint32_t cRows, uint32_t dwFirstRow)
{
    STRIP_READER *p = pReader;
    p->format = format;
    p->cRows = cRows;
    p->dwFirstRow = dwFirstRow;
    p->iRow = 0;
    p->bOldStyleLzw = false;
    p->pSource = pSource;
    p->ibNext = ibStrip;
    p->cbLeft = cbStrip;
    p->bInputEnded = false;
    p->iInput = p->cbInput = 0;
    p->reason.clear();

    const uint32_t dwBits = format.dwBitsPerSample;
    if (dwBits != 1 && dwBits != 2 && dwBits != 4 && dwBits != 8 && dwBits != 16)
        return Fail(p, std::to_string(dwBits) + "-bit samples cannot be read");
    p->cbRow = static_cast<size_t>(GetStripRowBytes(format));
    if (p->cbRow == 0)
        return Fail(p, "rows of " + std::to_string(format.dwWidth) + " pixels of " + std::to_string(format.cSamples) +
                           " samples are too long to read");
    if (format.bDifferenced && dwBits != 8)
        return Fail(p, "horizontal differencing of " + std::to_string(dwBits) + "-bit samples cannot be undone");
    if (p->abInput.size() != STRIP_INPUT_BUFFER)
        p->abInput.resize(STRIP_INPUT_BUFFER);

    switch (format.coding) {
    case STRIP_NONE:
        return 1;
    case STRIP_PACKBITS:
        StartPackBits(&p->packBits);
        return 1;
    case STRIP_LZW:
        // The bit order shows in the first two bytes.
        if (!FetchInput(p))
            return 0;
        p->bOldStyleLzw = IsOldStyleLzw(p->abInput.data(), p->cbInput);
        StartLzw(&p->lzw, p->bOldStyleLzw ? LZW_OLD_STYLE : LZW_CURRENT);
        return 1;
    case STRIP_DEFLATE:
        if (!StartInflater(&p->inflater, ZLIB_WRAPPED))
            return Fail(p, p->inflater.reason);
        return 1;
    }
    return Fail(p, "the image data's coding is unknown");
}

int ReadStripRow(STRIP_READER *pReader, uint8_t *pbRow)
{
    STRIP_READER *p = pReader;
    if (!p->reason.empty())
        return 0;
    if (p->iRow >= p->cRows)
        return Fail(p, "the strip has no more rows");

    CODEC_IO io = {nullptr, 0, pbRow, p->cbRow};
    while (io.cbOut > 0) {
        if (p->iInput == p->cbInput && !p->bInputEnded && !FetchInput(p))
            return 0;
        io.pbIn = p->abInput.data() + p->iInput;
        io.cbIn = p->cbInput - p->iInput;
        CODEC_RESULT result = DecodeInto(p, &io);
        p->iInput = p->cbInput - io.cbIn;
        // A failure once the row is whole (zlib's check of the stream's
        // Adler-32, right after its last byte) is the next row's: a row's
        // bytes are good when they came out whole, however the calls fell.
        if (result == CODEC_FAILED && io.cbOut > 0) {
            const std::string &why = p->format.coding == STRIP_LZW ? p->lzw.reason : p->inflater.reason;
            return Fail(p, why + ", in row " + std::to_string(RowNumber(p)));
        }
        // The data's own end, or the strip's, before the row is complete.
        if (io.cbOut > 0 && (result == CODEC_END || (io.cbIn == 0 && p->bInputEnded)))
            return FailDataEnds(p);
    }
    if (p->format.bDifferenced)
        UndoHorizontalDifferencing(pbRow, p->cbRow, p->format.cSamples);
    p->iRow++;
    return 1;
}

void InterleavePlanes(const uint8_t *const *ppbPlanes, uint32_t cPlanes, uint32_t dwWidth, uint8_t *pbRow)
{
    for (uint32_t p = 0; p < cPlanes; p++) {
        const uint8_t *pbPlane = ppbPlanes[p];
        for (size_t x = 0; x < dwWidth; x++)
            pbRow[x * cPlanes + p] = pbPlane[x];
    }
}
