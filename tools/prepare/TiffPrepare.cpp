// TiffPrepare.cpp - the prepared file: its directory, then its strip joined
// or re-encoded.
//
// The directory comes first, at byte 8.  Joined strips are as long as the
// page's strips together, known before they are copied; a re-encoded
// strip's byte count is left 0 and written into its entry once the strip is
// complete, so the strip streams out without being held.  The file goes out
// through a buffer as large as the copy's: a page of a received fax is
// written with one or two writes.
//
// Local functions: PutLe16, PutLe32, BuildHead, WriteBytes, JoinStrips,
// GetCoding, ReencodeRows.
#include "tools/prepare/TiffPrepare.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "tiff/TiffFormat.h"
#include "tools/codec/fax/FaxDecode.h"
#include "tools/codec/fax/FaxEncode.h"
#include "tools/platform/HostFile.h"

namespace {

constexpr size_t COPY_BUFFER = size_t{64} * 1024;

// The library prints the strip's length and reaches its bytes with signed
// 32-bit numbers.
constexpr uint64_t MAX_FILE = 0x7FFFFFFF;

// Closes the output on the ways out that have already failed; the way that
// succeeds closes it itself and checks the result.
struct FILE_CLOSER {
    void operator()(std::FILE *pFile) const { (void)std::fclose(pFile); }
};

void PutLe16(std::vector<uint8_t> *pOut, uint32_t dwValue)
{
    pOut->push_back(static_cast<uint8_t>(dwValue & 0xFF));
    pOut->push_back(static_cast<uint8_t>(dwValue >> 8 & 0xFF));
}

void PutLe32(std::vector<uint8_t> *pOut, uint32_t dwValue)
{
    PutLe16(pOut, dwValue & 0xFFFF);
    PutLe16(pOut, dwValue >> 16);
}

struct HEAD {
    std::vector<uint8_t> abBytes; // header, directory, resolutions
    size_t ibByteCount;           // where StripByteCounts' value stands
};

// The header and directory of a file whose strip follows them.
HEAD BuildHead(const TIFF_PAGE &page, bool bMsbFirst, uint32_t dwT4Options, uint32_t dwXDpi, uint32_t dwYDpi,
               uint32_t cbStrip)
{
    constexpr uint16_t SHORT = TIFF_TYPE_SHORT, LONG = TIFF_TYPE_LONG, RATIONAL = TIFF_TYPE_RATIONAL;
    struct ENTRY {
        uint16_t wTag;
        uint16_t wType;
        uint32_t dwValue;
    };
    std::vector<ENTRY> entries = {
        {TIFF_TAG_IMAGE_WIDTH, LONG, page.dwWidth},
        {TIFF_TAG_IMAGE_LENGTH, LONG, page.dwLength},
        {TIFF_TAG_BITS_PER_SAMPLE, SHORT, 1},
        {TIFF_TAG_COMPRESSION, SHORT, TIFF_COMPRESSION_T4},
        {TIFF_TAG_PHOTOMETRIC, SHORT, 0},
    };
    if (!bMsbFirst)
        entries.push_back({TIFF_TAG_FILL_ORDER, SHORT, 2});
    const uint32_t cEntries = static_cast<uint32_t>(entries.size()) + 8;
    const uint32_t ibXResolution = 8 + 2 + 12 * cEntries + 4;
    const uint32_t ibStrip = ibXResolution + 16;
    entries.insert(entries.end(), {
                                      {TIFF_TAG_STRIP_OFFSETS, LONG, ibStrip},
                                      {TIFF_TAG_SAMPLES_PER_PIXEL, SHORT, 1},
                                      {TIFF_TAG_ROWS_PER_STRIP, LONG, page.dwLength},
                                      {TIFF_TAG_STRIP_BYTE_COUNTS, LONG, cbStrip},
                                      {TIFF_TAG_X_RESOLUTION, RATIONAL, ibXResolution},
                                      {TIFF_TAG_Y_RESOLUTION, RATIONAL, ibXResolution + 8},
                                      {TIFF_TAG_T4_OPTIONS, LONG, dwT4Options},
                                      {TIFF_TAG_RESOLUTION_UNIT, SHORT, 2},
                                  });

    HEAD head;
    std::vector<uint8_t> &out = head.abBytes;
    out = {'I', 'I', 42, 0};
    PutLe32(&out, 8);
    PutLe16(&out, cEntries);
    for (const ENTRY &entry : entries) {
        PutLe16(&out, entry.wTag);
        PutLe16(&out, entry.wType);
        PutLe32(&out, 1);
        if (entry.wTag == TIFF_TAG_STRIP_BYTE_COUNTS)
            head.ibByteCount = out.size();
        // A SHORT stands in the value field's first two bytes.
        if (entry.wType == SHORT) {
            PutLe16(&out, entry.dwValue);
            PutLe16(&out, 0);
        } else {
            PutLe32(&out, entry.dwValue);
        }
    }
    PutLe32(&out, 0);
    for (uint32_t dwDpi : {dwXDpi, dwYDpi}) {
        PutLe32(&out, dwDpi);
        PutLe32(&out, 1);
    }
    return head;
}

struct OUTPUT {
    std::FILE *pFile;
    uint64_t cbStrip;
    std::string *pReason;
    int *pnFileError;
};

int FailWrite(OUTPUT *pOut)
{
    *pOut->pnFileError = errno != 0 ? errno : EIO;
    *pOut->pReason = "the prepared page cannot be written: " + DescribeHostError(*pOut->pnFileError);
    return 0;
}

int WriteBytes(OUTPUT *pOut, const uint8_t *pb, size_t cb, uint64_t cbHead)
{
    if (cb == 0)
        return 1;
    if (pOut->cbStrip + cb > MAX_FILE - cbHead) {
        *pOut->pReason = "the page's data would be larger than 2 GiB";
        return 0;
    }
    errno = 0;
    if (std::fwrite(pb, 1, cb, pOut->pFile) != cb)
        return FailWrite(pOut);
    pOut->cbStrip += cb;
    return 1;
}

// The page's strips, copied one after the other.
int JoinStrips(TIFF_FILE *pFile, const TIFF_PAGE &page, OUTPUT *pOut, uint64_t cbHead)
{
    std::vector<uint8_t> abBuffer(COPY_BUFFER);
    for (uint32_t i = 0; i < page.cStrips; i++) {
        uint64_t ibStrip = 0, cbStrip = 0;
        if (!ReadTiffStrip(pFile, page, i, &ibStrip, &cbStrip)) {
            *pOut->pReason = "the file cannot be read";
            return 0;
        }
        while (cbStrip > 0) {
            size_t cb = static_cast<size_t>(std::min<uint64_t>(cbStrip, abBuffer.size()));
            if (!ReadSourceAt(pFile->pSource, ibStrip, abBuffer.data(), cb)) {
                *pOut->pReason = "the file cannot be read";
                return 0;
            }
            if (!WriteBytes(pOut, abBuffer.data(), cb, cbHead))
                return 0;
            ibStrip += cb;
            cbStrip -= cb;
        }
    }
    return 1;
}

FAX_CODING GetCoding(const TIFF_PAGE &page)
{
    switch (page.dwCompression) {
    case TIFF_COMPRESSION_MH:
        return FAX_CODING_MH;
    case TIFF_COMPRESSION_T4:
        return (page.dwT4Options & TIFF_T4_2D) != 0 ? FAX_CODING_T4_2D : FAX_CODING_T4_1D;
    case TIFF_COMPRESSION_T6:
        return FAX_CODING_T6;
    case TIFF_COMPRESSION_PACKBITS:
        return FAX_CODING_PACKBITS;
    default:
        return FAX_CODING_NONE;
    }
}

// Every row of every strip decoded and coded anew.
int ReencodeRows(TIFF_FILE *pFile, const TIFF_PAGE &page, OUTPUT *pOut, uint64_t cbHead)
{
    FAX_DECODER decoder;
    FAX_ENCODER encoder;
    FAX_ROW row;
    StartFaxEncoder(&encoder, true);
    const bool bInvert = page.dwPhotometric == 1;
    uint32_t dwRow = 0;
    for (uint32_t i = 0; i < page.cStrips; i++) {
        uint64_t ibStrip = 0, cbStrip = 0;
        if (!ReadTiffStrip(pFile, page, i, &ibStrip, &cbStrip)) {
            *pOut->pReason = "the file cannot be read";
            return 0;
        }
        FAX_STRIP strip = {GetCoding(page), page.dwWidth,
                           std::min(page.dwRowsPerStrip, page.dwLength - dwRow), dwRow,
                           page.dwFillOrder != 2};
        if (!StartFaxStrip(&decoder, pFile->pSource, ibStrip, cbStrip, strip)) {
            *pOut->pReason = decoder.reason;
            return 0;
        }
        for (uint32_t r = 0; r < strip.cRows; r++) {
            if (!DecodeFaxRow(&decoder, &row)) {
                *pOut->pReason = decoder.reason;
                return 0;
            }
            if (bInvert)
                InvertFaxRow(&row);
            EncodeFaxRow(&encoder, row);
            if (encoder.abOut.size() >= COPY_BUFFER) {
                if (!WriteBytes(pOut, encoder.abOut.data(), encoder.abOut.size(), cbHead))
                    return 0;
                encoder.abOut.clear();
            }
        }
        dwRow += strip.cRows;
    }
    EndFaxRows(&encoder);
    FinishFaxEncoder(&encoder);
    return WriteBytes(pOut, encoder.abOut.data(), encoder.abOut.size(), cbHead);
}

} // namespace

int PrepareTiffPage(TIFF_FILE *pFile, const TIFF_PAGE &page, uint32_t dwXDpi, uint32_t dwYDpi,
                    const char *pszPath, PREPARED_PAGE *pResult)
{
    pResult->method = page.method == TIFF_PAGE_JOIN ? PREPARED_JOINED : PREPARED_REENCODED;
    pResult->cbStrip = 0;
    pResult->reason.clear();
    pResult->nFileError = 0;
    pResult->bNotCreated = false;
    if (page.method == TIFF_PAGE_REFUSED) {
        pResult->reason = page.reason;
        return 0;
    }
    if (dwXDpi == 0 || dwYDpi == 0) {
        pResult->reason = "the page has no resolution to write";
        return 0;
    }

    bool bJoin = page.method == TIFF_PAGE_JOIN;
    // Joined strips larger than a file the library takes fail in the copy.
    uint32_t cbJoined = static_cast<uint32_t>(std::min<uint64_t>(page.cbStripData, MAX_FILE));
    HEAD head = bJoin ? BuildHead(page, page.dwFillOrder != 2, page.dwT4Options & TIFF_T4_FILL_BITS, dwXDpi, dwYDpi,
                                  cbJoined)
                      : BuildHead(page, true, TIFF_T4_FILL_BITS, dwXDpi, dwYDpi, 0);

    // Declared before the file, which uses it until it is closed.
    std::vector<char> abFileBuffer(COPY_BUFFER);
    std::FILE *pNewFile = nullptr;
    if (!HostCreateNewFile(pszPath, &pNewFile, &pResult->nFileError)) {
        pResult->reason = "the prepared page cannot be created: " + DescribeHostError(pResult->nFileError);
        pResult->bNotCreated = true;
        return 0;
    }
    std::unique_ptr<std::FILE, FILE_CLOSER> file(pNewFile);
    (void)std::setvbuf(file.get(), abFileBuffer.data(), _IOFBF, abFileBuffer.size());
    OUTPUT out = {file.get(), 0, &pResult->reason, &pResult->nFileError};
    int nResult = std::fwrite(head.abBytes.data(), 1, head.abBytes.size(), file.get()) == head.abBytes.size()
                      ? 1
                      : FailWrite(&out);
    if (nResult)
        nResult = bJoin ? JoinStrips(pFile, page, &out, head.abBytes.size())
                        : ReencodeRows(pFile, page, &out, head.abBytes.size());

    // A re-encoded strip's length into its entry.
    if (nResult && !bJoin) {
        std::vector<uint8_t> abCount;
        PutLe32(&abCount, static_cast<uint32_t>(out.cbStrip));
        errno = 0;
        if (std::fseek(file.get(), static_cast<long>(head.ibByteCount), SEEK_SET) != 0 ||
            std::fwrite(abCount.data(), 1, abCount.size(), file.get()) != abCount.size())
            nResult = FailWrite(&out);
    }
    errno = 0;
    if (std::fclose(file.release()) != 0 && nResult)
        nResult = FailWrite(&out);
    if (!nResult) {
        (void)HostRemoveFile(pszPath);
        return 0;
    }
    pResult->cbStrip = out.cbStrip;
    return 1;
}
