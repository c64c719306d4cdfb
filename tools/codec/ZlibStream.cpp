// ZlibStream.cpp - the inflater and deflater over zlib's z_stream.
//
// A stream is made once and reset for each new strip or file (inflateReset,
// deflateReset), so that a page of many strips allocates zlib's window
// once.  zlib counts its buffers in 32-bit numbers; the calls here hand it
// at most that much at a time and move pIo on by what it took.
//
// Local functions: DescribeError, Feed, Advance.
#include "tools/codec/ZlibStream.h"

#include <algorithm>
#include <climits>

#include <zlib.h>

struct ZLIB_STATE {
    z_stream stream;
    bool bDeflate;
    ZLIB_FORMAT format;
};

void ZLIB_STATE_DELETER::operator()(ZLIB_STATE *pState) const
{
    if (pState->bDeflate)
        (void)deflateEnd(&pState->stream);
    else
        (void)inflateEnd(&pState->stream);
    delete pState;
}

namespace {

std::string DescribeError(const z_stream &stream, int nResult)
{
    if (nResult == Z_MEM_ERROR)
        return "there is not enough memory to decompress the image data";
    if (nResult == Z_NEED_DICT)
        return "the Deflate data needs a preset dictionary, which no image data may";
    std::string reason = "the Deflate data is damaged";
    if (stream.msg != nullptr)
        reason += std::string(": ") + stream.msg;
    return reason;
}

void Feed(z_stream *pStream, const CODEC_IO &io)
{
    // zlib takes a non-const pointer but does not write through it.
    pStream->next_in = const_cast<Bytef *>(io.pbIn);
    pStream->avail_in = static_cast<uInt>(std::min<size_t>(io.cbIn, UINT_MAX));
    pStream->next_out = io.pbOut;
    pStream->avail_out = static_cast<uInt>(std::min<size_t>(io.cbOut, UINT_MAX));
}

void Advance(const z_stream &stream, CODEC_IO *pIo)
{
    size_t cbTaken = static_cast<size_t>(stream.next_in - pIo->pbIn);
    size_t cbMade = static_cast<size_t>(stream.next_out - pIo->pbOut);
    pIo->pbIn += cbTaken;
    pIo->cbIn -= cbTaken;
    pIo->pbOut += cbMade;
    pIo->cbOut -= cbMade;
}

} // namespace

int StartInflater(INFLATER *pInflater, ZLIB_FORMAT format)
{
    pInflater->reason.clear();
    const int nWindowBits = format == ZLIB_RAW ? -MAX_WBITS : MAX_WBITS;
    if (pInflater->pState && pInflater->pState->format == format)
        return inflateReset(&pInflater->pState->stream) == Z_OK ? 1 : 0;
    pInflater->pState.reset();
    std::unique_ptr<ZLIB_STATE> pState(new ZLIB_STATE{});
    pState->bDeflate = false;
    pState->format = format;
    int nResult = inflateInit2(&pState->stream, nWindowBits);
    if (nResult != Z_OK) {
        pInflater->reason = DescribeError(pState->stream, nResult);
        return 0;
    }
    pInflater->pState.reset(pState.release());
    return 1;
}

CODEC_RESULT RunInflater(INFLATER *pInflater, CODEC_IO *pIo)
{
    if (!pInflater->pState) {
        if (pInflater->reason.empty())
            pInflater->reason = "the Deflate data cannot be decompressed";
        return CODEC_FAILED;
    }
    z_stream &stream = pInflater->pState->stream;
    for (;;) {
        Feed(&stream, *pIo);
        int nResult = inflate(&stream, Z_NO_FLUSH);
        Advance(stream, pIo);
        if (nResult == Z_STREAM_END)
            return CODEC_END;
        // Z_BUF_ERROR: no progress was possible, for want of input or room.
        if (nResult != Z_OK && nResult != Z_BUF_ERROR) {
            pInflater->reason = DescribeError(stream, nResult);
            return CODEC_FAILED;
        }
        if (pIo->cbIn == 0 || pIo->cbOut == 0 || nResult == Z_BUF_ERROR)
            return CODEC_GO_ON;
    }
}

int StartDeflater(DEFLATER *pDeflater, int nLevel, DEFLATE_STRATEGY strategy)
{
    pDeflater->reason.clear();
    pDeflater->pState.reset();
    std::unique_ptr<ZLIB_STATE> pState(new ZLIB_STATE{});
    pState->bDeflate = true;
    pState->format = ZLIB_WRAPPED;
    int nResult = deflateInit2(&pState->stream, nLevel, Z_DEFLATED, MAX_WBITS, 8,
                               strategy == DEFLATE_RUNS ? Z_RLE : Z_DEFAULT_STRATEGY);
    if (nResult != Z_OK) {
        pDeflater->reason = nResult == Z_MEM_ERROR ? "there is not enough memory to compress the image data"
                                                   : "the image data cannot be compressed";
        return 0;
    }
    pDeflater->pState.reset(pState.release());
    return 1;
}

CODEC_RESULT RunDeflater(DEFLATER *pDeflater, CODEC_IO *pIo, bool bFinish)
{
    if (!pDeflater->pState) {
        if (pDeflater->reason.empty())
            pDeflater->reason = "the image data cannot be compressed";
        return CODEC_FAILED;
    }
    z_stream &stream = pDeflater->pState->stream;
    for (;;) {
        Feed(&stream, *pIo);
        // Only the last piece of input may finish the stream.
        bool bAll = bFinish && stream.avail_in == pIo->cbIn;
        int nResult = deflate(&stream, bAll ? Z_FINISH : Z_NO_FLUSH);
        Advance(stream, pIo);
        if (nResult == Z_STREAM_END)
            return CODEC_END;
        if (nResult != Z_OK && nResult != Z_BUF_ERROR) {
            pDeflater->reason = "the image data cannot be compressed";
            return CODEC_FAILED;
        }
        if (pIo->cbOut == 0 || (pIo->cbIn == 0 && !bFinish) || nResult == Z_BUF_ERROR)
            return CODEC_GO_ON;
    }
}

uint32_t UpdateCrc32(uint32_t dwCrc, const uint8_t *pb, size_t cb)
{
    return static_cast<uint32_t>(crc32_z(dwCrc, pb, cb));
}

uint32_t UpdateAdler32(uint32_t dwAdler, const uint8_t *pb, size_t cb)
{
    return static_cast<uint32_t>(adler32_z(dwAdler, pb, cb));
}

uint32_t CombineAdler32(uint32_t dwAdlerA, uint32_t dwAdlerB, uint64_t cbB)
{
    // Adler-32 is the pair (1 + the sum of the bytes, the sum of those sums)
    // modulo 65521.  B's bytes summed on from A's pair instead of (1, 0) add
    // A's first sum less 1 to each of B's cbB sums.  Done here rather than
    // by zlib, whose combine takes a file offset 32 bits wide on Windows.
    constexpr uint64_t BASE = 65521;
    const uint64_t qwSumA = dwAdlerA & 0xFFFFu, qwSumsA = dwAdlerA >> 16;
    const uint64_t qwSumB = dwAdlerB & 0xFFFFu, qwSumsB = dwAdlerB >> 16;
    const uint64_t qwLength = cbB % BASE;
    uint64_t qwSum = (qwSumA + qwSumB + BASE - 1) % BASE;
    uint64_t qwSums = (qwSumsA + qwSumsB + qwLength * ((qwSumA + BASE - 1) % BASE)) % BASE;
    return static_cast<uint32_t>(qwSums << 16 | qwSum);
}
