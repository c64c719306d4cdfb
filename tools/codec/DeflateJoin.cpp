// DeflateJoin.cpp - a strip's Deflate blocks copied with their last-block
// bits cleared, found by inflating the strip with zlib's Z_BLOCK.
//
// Deflate's bits are taken least significant first.  When zlib stops at a
// block boundary, data_type holds the bits of the last byte it took that
// it has not used (fewer than 8): the next block's first bit, its
// last-block bit, is the lowest of those, or bit 0 of the next byte when
// there are none.  The bytes zlib has taken are staged before they are
// written, so that the bit can still be cleared there (zlib itself reads
// the bytes as they were).  After the strip's last block the byte that
// holds its end keeps only its used bits, and an empty stored block (its
// three header bits 0, then 0 bits to the byte's end, LEN 0 and NLEN
// 0xFFFF) follows.
//
// The scan of a strip in memory reads it the same way, noting where the
// last block begins rather than staging bytes; the append then copies the
// strip's blocks, that one bit cleared, and the end as above.
//
// Local functions: Fail, FailEnds, Stage, Flush, DescribeDamage, AppendEnd.
#include "tools/codec/DeflateJoin.h"

#include <algorithm>
#include <climits>

#include <zlib.h>

#include "tools/codec/BitOrder.h"
#include "tools/codec/ZlibStream.h"

struct JOIN_STATE {
    z_stream stream;
};

void JOIN_STATE_DELETER::operator()(JOIN_STATE *pState) const
{
    (void)inflateEnd(&pState->stream);
    delete pState;
}

namespace {

constexpr size_t BUFFER = size_t{64} * 1024;

JOIN_RESULT Fail(DEFLATE_JOIN *p, JOIN_RESULT result, const std::string &what)
{
    if (p->reason.empty())
        p->reason = what;
    return result;
}

JOIN_RESULT FailEnds(DEFLATE_JOIN *p, uint64_t cbMade, size_t cbRow, uint32_t dwFirstRow)
{
    uint64_t qwRow = dwFirstRow + (cbRow > 0 ? cbMade / cbRow : 0) + 1;
    return Fail(p, JOIN_FAILED, "the image data ends inside row " + std::to_string(qwRow));
}

// Bytes the inflater took, onto the staged bytes; a last-block bit waiting
// for the next byte is cleared in it.
void Stage(DEFLATE_JOIN *p, const uint8_t *pb, size_t cb, bool *pbClearNext)
{
    if (cb == 0)
        return;
    size_t ibFirst = p->abStaged.size();
    p->abStaged.insert(p->abStaged.end(), pb, pb + cb);
    if (*pbClearNext) {
        p->abStaged[ibFirst] &= 0xFE;
        *pbClearNext = false;
    }
}

// Writes the staged bytes but the last cbKeep.
int Flush(DEFLATE_JOIN *p, OUTPUT_FILE *pOut, size_t cbKeep)
{
    if (p->abStaged.size() <= cbKeep)
        return 1;
    size_t cbWrite = p->abStaged.size() - cbKeep;
    if (!WriteOutput(pOut, p->abStaged.data(), cbWrite))
        return 0;
    p->abStaged.erase(p->abStaged.begin(), p->abStaged.begin() + static_cast<std::ptrdiff_t>(cbWrite));
    return 1;
}

// The damage zlib found, in the row it found it in.
std::string DescribeDamage(const z_stream &stream, uint64_t cbMade, size_t cbRow, uint32_t dwFirstRow)
{
    std::string why = stream.msg != nullptr ? std::string(": ") + stream.msg : std::string();
    return "the Deflate data is damaged" + why + ", in row " +
           std::to_string(dwFirstRow + (cbRow > 0 ? cbMade / cbRow : 0) + 1);
}

// After a strip's last block, whose byte at the end of pOut uses cUnused
// fewer bits than 8: that byte cut to its used bits, and an empty stored
// block (its header goes on into a byte of its own where fewer than three
// bits are left).
void AppendEnd(std::vector<uint8_t> *pOut, uint32_t cUnused)
{
    const uint32_t cUsed = 8 - cUnused;
    if (cUnused > 0)
        pOut->back() &= static_cast<uint8_t>((1u << cUsed) - 1);
    if (cUnused == 0 || cUsed > 5)
        pOut->push_back(0);
    pOut->insert(pOut->end(), {0x00, 0x00, 0xFF, 0xFF});
}

} // namespace

void ScanDeflateStrip(DEFLATE_SCANNER *pScanner, const uint8_t *pb, size_t cb, uint64_t cbDecoded, size_t cbRow,
                      uint32_t dwFirstRow, DEFLATE_STRIP_SCAN *pScan)
{
    *pScan = DEFLATE_STRIP_SCAN{JOIN_FAILED, "", 0, 0, 8, 1};
    auto fail = [&](JOIN_RESULT result, const std::string &reason) {
        pScan->result = result;
        pScan->reason = reason;
    };
    auto failEnds = [&](uint64_t cbMade) {
        fail(JOIN_FAILED, "the image data ends inside row " +
                              std::to_string(dwFirstRow + (cbRow > 0 ? cbMade / cbRow : 0) + 1));
    };
    if (!pScanner->pState) {
        std::unique_ptr<JOIN_STATE> pState(new JOIN_STATE{});
        if (inflateInit2(&pState->stream, -MAX_WBITS) != Z_OK)
            return fail(JOIN_FAILED, "there is not enough memory to decompress the image data");
        pScanner->pState.reset(pState.release());
        pScanner->abScratch.resize(BUFFER);
    }
    z_stream &stream = pScanner->pState->stream;
    if (inflateReset(&stream) != Z_OK)
        return fail(JOIN_FAILED, "the image data cannot be decompressed");
    if (cb < 2)
        return failEnds(0);
    if ((pb[0] & 0x0F) != 8 || (pb[0] >> 4) > 7 || (pb[0] << 8 | pb[1]) % 31 != 0)
        return fail(JOIN_FAILED, "the Deflate data is damaged: incorrect header check");
    if ((pb[1] & 0x20) != 0)
        return fail(JOIN_FAILED, "the Deflate data needs a preset dictionary, which no image data may");

    size_t ib = 2;
    uint64_t cbMade = 0, ibitBlock = 16; // the block under way begins at the first bit after the header
    uint32_t dwAdler = 1;
    std::vector<uint8_t> &abScratch = pScanner->abScratch;
    for (;;) {
        // zlib takes at most 4 GiB at a time.
        stream.next_in = const_cast<Bytef *>(pb + ib);
        stream.avail_in = static_cast<uInt>(std::min<size_t>(cb - ib, UINT_MAX));
        stream.next_out = abScratch.data();
        stream.avail_out = static_cast<uInt>(std::min<uint64_t>(abScratch.size(), cbDecoded - cbMade + 1));
        const size_t ibBefore = ib;
        int nResult = inflate(&stream, Z_BLOCK);
        ib = static_cast<size_t>(stream.next_in - pb);
        const size_t cbOut = static_cast<size_t>(stream.next_out - abScratch.data());
        dwAdler = UpdateAdler32(dwAdler, abScratch.data(), cbOut);
        cbMade += cbOut;

        if (nResult == Z_MEM_ERROR)
            return fail(JOIN_FAILED, "there is not enough memory to decompress the image data");
        if (nResult != Z_OK && nResult != Z_BUF_ERROR && nResult != Z_STREAM_END)
            return fail(JOIN_FAILED, DescribeDamage(stream, cbMade, cbRow, dwFirstRow));
        if (cbMade > cbDecoded)
            return fail(JOIN_NOT_JOINABLE, "a strip decodes to more than its rows");
        if (nResult == Z_STREAM_END)
            return fail(JOIN_NOT_JOINABLE, "a strip's last block was not found");
        if ((stream.data_type & 128) != 0) {
            const uint32_t cUnused = static_cast<uint32_t>(stream.data_type & 7);
            if ((stream.data_type & 64) != 0) {
                if (cbMade < cbDecoded)
                    return failEnds(cbMade);
                *pScan = DEFLATE_STRIP_SCAN{JOIN_DONE, "", ibitBlock, ib, 8 - cUnused, dwAdler};
                return;
            }
            // The next block begins where this one ended.
            ibitBlock = uint64_t{ib} * 8 - cUnused;
        }
        // No way on: the strip's bytes have run out.
        if (nResult == Z_BUF_ERROR && cbOut == 0 && ib == ibBefore) {
            if (ib < cb)
                return fail(JOIN_FAILED, "the image data cannot be decompressed");
            if (cbMade < cbDecoded)
                return failEnds(cbMade);
            return fail(JOIN_NOT_JOINABLE, "a strip's Deflate stream does not end in the strip");
        }
    }
}

int AppendDeflateStrip(DEFLATE_JOIN *pJoin, OUTPUT_FILE *pOut, const uint8_t *pb, const DEFLATE_STRIP_SCAN &scan,
                       uint64_t cbDecoded)
{
    DEFLATE_JOIN *p = pJoin;
    p->reason.clear();
    // Up to the last block's byte, as it is; from there, in the staged
    // bytes, its last-block bit cleared and the end.
    const size_t ibLast = static_cast<size_t>(scan.ibitLast / 8);
    if (scan.result != JOIN_DONE || ibLast < 2 || ibLast >= scan.cbBlocks) {
        p->reason = "the strip was not scanned to join";
        return 0;
    }
    if (!WriteOutput(pOut, pb + 2, ibLast - 2)) {
        p->reason = pOut->reason;
        return 0;
    }
    p->abStaged.assign(pb + ibLast, pb + scan.cbBlocks);
    p->abStaged[0] &= static_cast<uint8_t>(~(1u << (scan.ibitLast % 8)));
    AppendEnd(&p->abStaged, 8 - scan.cUsed);
    if (!WriteOutput(pOut, p->abStaged.data(), p->abStaged.size())) {
        p->reason = pOut->reason;
        return 0;
    }
    p->abStaged.clear();
    p->dwAdler = CombineAdler32(p->dwAdler, scan.dwAdler, cbDecoded);
    p->cStrips++;
    return 1;
}

int StartDeflateJoin(DEFLATE_JOIN *pJoin, OUTPUT_FILE *pOut)
{
    DEFLATE_JOIN *p = pJoin;
    p->reason.clear();
    p->dwAdler = 1;
    p->cStrips = 0;
    p->abInput.resize(BUFFER);
    p->abScratch.resize(BUFFER);
    p->abStaged.clear();
    p->abStaged.reserve(BUFFER + 8);
    if (!p->pState) {
        std::unique_ptr<JOIN_STATE> pState(new JOIN_STATE{});
        if (inflateInit2(&pState->stream, -MAX_WBITS) != Z_OK) {
            p->reason = "there is not enough memory to decompress the image data";
            return 0;
        }
        p->pState.reset(pState.release());
    }
    // A 32 KiB window, which every strip's fits in.
    static const uint8_t HEADER[2] = {0x78, 0x9C};
    return WriteOutput(pOut, HEADER, sizeof HEADER);
}

JOIN_RESULT JoinDeflateStrip(DEFLATE_JOIN *pJoin, OUTPUT_FILE *pOut, BYTE_SOURCE *pSource, uint64_t ibStrip,
                             uint64_t cbStrip, uint64_t cbDecoded, size_t cbRow, uint32_t dwFirstRow,
                             bool bMsbFirst)
{
    DEFLATE_JOIN *p = pJoin;
    p->reason.clear();
    if (!p->pState)
        return Fail(p, JOIN_FAILED, "the image data cannot be decompressed");
    z_stream &stream = p->pState->stream;
    if (inflateReset(&stream) != Z_OK)
        return Fail(p, JOIN_FAILED, "the image data cannot be decompressed");
    p->abStaged.clear();

    uint64_t ibNext = ibStrip, cbLeft = cbStrip;
    size_t iInput = 0, cbInput = 0;
    auto fetch = [&]() -> int {
        iInput = cbInput = 0;
        if (cbLeft == 0)
            return 1;
        size_t cbRead = 0;
        size_t cbWant = static_cast<size_t>(std::min<uint64_t>(cbLeft, p->abInput.size()));
        if (!ReadSourceSome(pSource, ibNext, p->abInput.data(), cbWant, &cbRead))
            return 0;
        if (!bMsbFirst)
            ReverseBits(p->abInput.data(), cbRead);
        ibNext += cbRead;
        cbLeft = cbRead == 0 ? 0 : cbLeft - cbRead;
        cbInput = cbRead;
        return 1;
    };

    // The zlib header: Deflate with a window zlib knows, its check, no
    // preset dictionary.
    uint8_t abHeader[2];
    for (uint8_t &b : abHeader) {
        if (iInput == cbInput && !fetch())
            return Fail(p, JOIN_FAILED, "the file cannot be read");
        if (iInput == cbInput)
            return FailEnds(p, 0, cbRow, dwFirstRow);
        b = p->abInput[iInput++];
    }
    if ((abHeader[0] & 0x0F) != 8 || (abHeader[0] >> 4) > 7 || (abHeader[0] << 8 | abHeader[1]) % 31 != 0)
        return Fail(p, JOIN_FAILED, "the Deflate data is damaged: incorrect header check");
    if ((abHeader[1] & 0x20) != 0)
        return Fail(p, JOIN_FAILED, "the Deflate data needs a preset dictionary, which no image data may");

    uint64_t cbMade = 0;
    uint32_t dwAdler = 1;
    bool bClearNext = true; // the first block's last-block bit
    for (;;) {
        if (iInput == cbInput && !fetch())
            return Fail(p, JOIN_FAILED, "the file cannot be read");
        const uint8_t *pbBefore = p->abInput.data() + iInput;
        stream.next_in = const_cast<Bytef *>(pbBefore);
        stream.avail_in = static_cast<uInt>(cbInput - iInput);
        // One byte more than the strip's rows hold shows a strip that
        // decodes to more.
        stream.next_out = p->abScratch.data();
        stream.avail_out = static_cast<uInt>(std::min<uint64_t>(p->abScratch.size(), cbDecoded - cbMade + 1));
        int nResult = inflate(&stream, Z_BLOCK);
        size_t cbTaken = static_cast<size_t>(stream.next_in - pbBefore);
        size_t cbOut = static_cast<size_t>(stream.next_out - p->abScratch.data());
        iInput += cbTaken;
        Stage(p, pbBefore, cbTaken, &bClearNext);
        dwAdler = UpdateAdler32(dwAdler, p->abScratch.data(), cbOut);
        cbMade += cbOut;

        if (nResult == Z_MEM_ERROR)
            return Fail(p, JOIN_FAILED, "there is not enough memory to decompress the image data");
        if (nResult != Z_OK && nResult != Z_BUF_ERROR && nResult != Z_STREAM_END)
            return Fail(p, JOIN_FAILED, DescribeDamage(stream, cbMade, cbRow, dwFirstRow));
        if (cbMade > cbDecoded)
            return Fail(p, JOIN_NOT_JOINABLE, "a strip decodes to more than its rows");
        if (nResult == Z_STREAM_END) // the end passed without a boundary: not seen to join
            return Fail(p, JOIN_NOT_JOINABLE, "a strip's last block was not found");

        if ((stream.data_type & 128) != 0) {
            const uint32_t cUnused = static_cast<uint32_t>(stream.data_type & 7);
            if ((stream.data_type & 64) != 0) {
                // The strip's last block has ended.
                if (cbMade < cbDecoded)
                    return FailEnds(p, cbMade, cbRow, dwFirstRow);
                AppendEnd(&p->abStaged, cUnused);
                if (!Flush(p, pOut, 0))
                    return Fail(p, JOIN_FAILED, pOut->reason);
                p->dwAdler = CombineAdler32(p->dwAdler, dwAdler, cbDecoded);
                p->cStrips++;
                return JOIN_DONE;
            }
            if (cUnused > 0)
                p->abStaged.back() &= static_cast<uint8_t>(~(1u << (8 - cUnused)));
            else
                bClearNext = true;
        }
        // The stream ends early: the strip's bytes, or the file, ran out.
        if (iInput == cbInput && cbLeft == 0 && stream.avail_in == 0 && nResult == Z_BUF_ERROR) {
            if (cbMade < cbDecoded)
                return FailEnds(p, cbMade, cbRow, dwFirstRow);
            return Fail(p, JOIN_NOT_JOINABLE, "a strip's Deflate stream does not end in the strip");
        }
        if (!Flush(p, pOut, 1))
            return Fail(p, JOIN_FAILED, pOut->reason);
    }
}

int FinishDeflateJoin(DEFLATE_JOIN *pJoin, OUTPUT_FILE *pOut)
{
    // An empty last block of fixed codes (its bits 1, 1, 0 and seven 0 bits
    // of the end code), then the rows' Adler-32.
    std::vector<uint8_t> abEnd = {0x03, 0x00};
    PutBigEndian32(&abEnd, pJoin->dwAdler);
    return WriteOutput(pOut, abEnd.data(), abEnd.size());
}
