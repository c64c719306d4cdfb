// TiffPrepare.cpp - the prepared file: its directory, then its rows coded
// as Group 4.
//
// The directory comes first, at byte 8; the strip's byte count is left 0
// and written into its entry once the strip is complete, so the strip
// streams out without being held.  The file goes out through a buffer of
// 64 KiB: a page of a received fax is written with one or two writes.
//
// The rows come from a ROW_SOURCE, which walks the page's strips (or its
// bands of tiles) in order and hands out one row at a time as runs, the
// 1 bits black.  A row that does not decode stops it; where the data is
// Group 3 or Group 4, the strip is walked again by the check of coded data
// (FaxCheck.h), which names the row and the fault as the check of a page
// taken as it is does.
//
// Local functions: PutLe16, PutLe32, BuildHead, FailWrite, WriteBytes,
// GetChunk, StartRows, StartNextChunk, DescribeDamage, ReadRow.
#include "tools/prepare/TiffPrepare.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "tools/codec/TileRead.h"
#include "tools/codec/fax/FaxCheck.h"
#include "tools/codec/fax/FaxG4Encode.h"
#include "tools/platform/HostFile.h"

namespace {

constexpr size_t COPY_BUFFER = size_t{64} * 1024;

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
HEAD BuildHead(uint32_t dwWidth, uint32_t dwLength, uint32_t dwXDpi, uint32_t dwYDpi)
{
    constexpr uint16_t SHORT = TIFF_TYPE_SHORT, LONG = TIFF_TYPE_LONG, RATIONAL = TIFF_TYPE_RATIONAL;
    struct ENTRY {
        uint16_t wTag;
        uint16_t wType;
        uint32_t dwValue;
    };
    constexpr uint32_t C_ENTRIES = 12;
    constexpr uint32_t IB_RESOLUTIONS = 8 + 2 + 12 * C_ENTRIES + 4;
    constexpr uint32_t IB_STRIP = IB_RESOLUTIONS + 16;
    const std::array<ENTRY, C_ENTRIES> ENTRIES = {{
        {TIFF_TAG_IMAGE_WIDTH, LONG, dwWidth},
        {TIFF_TAG_IMAGE_LENGTH, LONG, dwLength},
        {TIFF_TAG_BITS_PER_SAMPLE, SHORT, 1},
        {TIFF_TAG_COMPRESSION, SHORT, TIFF_COMPRESSION_CCITT_T6},
        {TIFF_TAG_PHOTOMETRIC, SHORT, TIFF_PHOTOMETRIC_WHITE_IS_ZERO},
        {TIFF_TAG_STRIP_OFFSETS, LONG, IB_STRIP},
        {TIFF_TAG_SAMPLES_PER_PIXEL, SHORT, 1},
        {TIFF_TAG_ROWS_PER_STRIP, LONG, dwLength},
        {TIFF_TAG_STRIP_BYTE_COUNTS, LONG, 0},
        {TIFF_TAG_X_RESOLUTION, RATIONAL, IB_RESOLUTIONS},
        {TIFF_TAG_Y_RESOLUTION, RATIONAL, IB_RESOLUTIONS + 8},
        {TIFF_TAG_RESOLUTION_UNIT, SHORT, TIFF_RESOLUTION_UNIT_INCH},
    }};

    HEAD head;
    std::vector<uint8_t> &out = head.abBytes;
    out = {'I', 'I', 42, 0};
    PutLe32(&out, 8);
    PutLe16(&out, C_ENTRIES);
    for (const ENTRY &entry : ENTRIES) {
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
    uint64_t cbWritten;
    uint64_t cbLimit;
    bool bRoomBound; // cbLimit is the document's room, not Group 4's bound
    PREPARED_PAGE *pResult;
};

int FailWrite(OUTPUT *pOut)
{
    pOut->pResult->nFileError = errno != 0 ? errno : EIO;
    pOut->pResult->reason = "the prepared page cannot be written: " + DescribeHostError(pOut->pResult->nFileError);
    return 0;
}

int WriteBytes(OUTPUT *pOut, const uint8_t *pb, size_t cb)
{
    if (cb == 0)
        return 1;
    if (cb > pOut->cbLimit - pOut->cbWritten) {
        pOut->pResult->bTooLarge = true;
        pOut->pResult->reason = pOut->bRoomBound
                                    ? "the PDF would grow past 2 GiB with this page; put the rest in another PDF"
                                    : "its rows coded as Group 4 would be larger than such a page can be";
        return 0;
    }
    errno = 0;
    if (std::fwrite(pb, 1, cb, pOut->pFile) != cb)
        return FailWrite(pOut);
    pOut->cbWritten += cb;
    return 1;
}

// The page's rows, one at a time.
struct ROW_SOURCE {
    TIFF_FILE *pFile;
    const TIFF_PAGE *pPage;
    const TIFF_PLAN *pPlan;
    TIFF_CHUNK_CURSOR chunks; // where the strips or tiles lie
    uint64_t iNext;   // the next strip, or band of tiles
    uint64_t iChunk;  // the strip being read
    uint32_t cLeft;   // its rows not yet read
    uint32_t iBandRow;
    uint32_t dwRow;   // the page's next row, from 0
    uint32_t dwChunkRow; // the first row of the strip being read
    FAX_DECODER fax;
    STRIP_READER strip;
    TILE_READER tiles;
    std::vector<uint8_t> abRow;
    std::string reason;
    bool bDamaged;
};

// Where strip or tile iChunk lies.
int GetChunk(ROW_SOURCE *p, uint64_t iChunk, uint64_t *pqwOffset, uint64_t *pcb)
{
    if (GetTiffPageChunk(p->pFile, *p->pPage, &p->chunks, iChunk, pqwOffset, pcb))
        return 1;
    p->reason = "the file cannot be read";
    return 0;
}

// Readies the source for the page; for tiles, the tile reader, whose
// format may be one it cannot read.  0 with the reason.
int StartRows(ROW_SOURCE *p, TIFF_FILE *pFile, const TIFF_PAGE &page, const TIFF_PLAN &plan)
{
    p->pFile = pFile;
    p->pPage = &page;
    p->pPlan = &plan;
    p->chunks.cBatch = 0;
    p->iNext = p->iChunk = 0;
    p->cLeft = p->iBandRow = p->dwRow = p->dwChunkRow = 0;
    p->reason.clear();
    p->bDamaged = false;
    const TIFF_IMAGE &image = page.image;
    STRIP_FORMAT format = {plan.stripCoding, image.dwWidth, 1, 1, false, image.dwFillOrder != 2};
    if (plan.rows == TIFF_ROWS_STRIPS) {
        p->abRow.resize(static_cast<size_t>(GetStripRowBytes(format)));
    } else if (plan.rows == TIFF_ROWS_TILES) {
        bool bFax = plan.coding != FAX_CODING_NONE && plan.coding != FAX_CODING_PACKBITS;
        TILE_FORMAT tiles = {bFax,           plan.coding,       format, image.dwWidth, image.dwLength,
                             image.dwTileWidth, image.dwTileLength};
        if (!StartTileReader(&p->tiles, tiles)) {
            p->reason = p->tiles.reason;
            return 0;
        }
    }
    return 1;
}

// Why the strip under way did not decode: the check's words for Group 3
// and Group 4 data, the reader's for the rest; damage, unless the file
// could not be read.
void DescribeDamage(ROW_SOURCE *p, const std::string &reason)
{
    BYTE_SOURCE *pSource = p->pFile->pSource;
    p->reason = reason;
    p->bDamaged = !pSource->bFailed;
    uint64_t ibStrip = 0, cbStrip = 0;
    if (!p->bDamaged || !p->pPlan->bCheckable || p->pPlan->rows != TIFF_ROWS_FAX ||
        !GetChunk(p, p->iChunk, &ibStrip, &cbStrip))
        return;
    const TIFF_IMAGE &image = p->pPage->image;
    FAX_STRIP strip = {p->pPlan->coding, image.dwWidth, GetTiffStripRows(image, p->iChunk), p->dwChunkRow,
                       image.dwFillOrder != 2};
    FAX_CHECKER checker;
    if (!CheckFaxStrip(&checker, pSource, ibStrip, cbStrip, strip) && IsFaxDamage(checker.fault))
        p->reason = DescribeFaxDamage(checker);
}

// Starts the next strip, or reads the next band of tiles.  0 with the
// reason.
int StartNextChunk(ROW_SOURCE *p)
{
    const TIFF_IMAGE &image = p->pPage->image;
    const TIFF_PLAN &plan = *p->pPlan;
    BYTE_SOURCE *pSource = p->pFile->pSource;
    uint64_t ibChunk = 0, cbChunk = 0;
    if (plan.rows == TIFF_ROWS_TILES) {
        const uint32_t iDown = static_cast<uint32_t>(p->iNext++);
        for (uint32_t iAcross = 0; iAcross < p->tiles.cAcross; iAcross++) {
            p->iChunk = uint64_t{iDown} * p->tiles.cAcross + iAcross;
            if (!GetChunk(p, p->iChunk, &ibChunk, &cbChunk))
                return 0;
            if (!ReadTile(&p->tiles, pSource, iAcross, iDown, ibChunk, cbChunk)) {
                DescribeDamage(p, p->tiles.reason);
                return 0;
            }
        }
        p->cLeft = GetBandRows(&p->tiles, iDown);
        p->iBandRow = 0;
        return 1;
    }
    p->iChunk = p->iNext++;
    p->dwChunkRow = p->dwRow;
    if (!GetChunk(p, p->iChunk, &ibChunk, &cbChunk))
        return 0;
    const uint32_t cRows = GetTiffStripRows(image, p->iChunk);
    if (plan.rows == TIFF_ROWS_STRIPS) {
        STRIP_FORMAT format = {plan.stripCoding, image.dwWidth, 1, 1, false, image.dwFillOrder != 2};
        if (!StartStripReader(&p->strip, pSource, ibChunk, cbChunk, format, cRows, p->dwRow)) {
            DescribeDamage(p, p->strip.reason);
            return 0;
        }
    } else {
        FAX_STRIP strip = {plan.coding, image.dwWidth, cRows, p->dwRow, image.dwFillOrder != 2};
        if (!StartFaxStrip(&p->fax, pSource, ibChunk, cbChunk, strip)) {
            DescribeDamage(p, p->fax.reason);
            return 0;
        }
    }
    p->cLeft = cRows;
    return 1;
}

// The page's next row, its 1 bits black.  0 with the reason.
int ReadRow(ROW_SOURCE *p, FAX_ROW *pRow)
{
    while (p->cLeft == 0)
        if (!StartNextChunk(p))
            return 0;
    switch (p->pPlan->rows) {
    case TIFF_ROWS_FAX:
        if (!DecodeFaxRow(&p->fax, pRow)) {
            DescribeDamage(p, p->fax.reason);
            return 0;
        }
        break;
    case TIFF_ROWS_STRIPS:
        if (!ReadStripRow(&p->strip, p->abRow.data())) {
            DescribeDamage(p, p->strip.reason);
            return 0;
        }
        SetFaxRowFromBits(p->abRow.data(), p->pPage->image.dwWidth, pRow);
        break;
    case TIFF_ROWS_TILES:
    case TIFF_ROWS_PLANES: // one sample: no planes to join
        SetFaxRowFromBits(GetBandRow(&p->tiles, p->iBandRow++), p->pPage->image.dwWidth, pRow);
        break;
    }
    p->cLeft--;
    p->dwRow++;
    if (p->pPlan->bInvert)
        InvertFaxRow(pRow);
    return 1;
}

} // namespace

uint64_t GetGroup4Bound(uint32_t dwWidth, uint32_t dwLength)
{
    // A row's codes: a vertical code (7 bits at most) takes a0 one change
    // on, a horizontal one (3 bits and two runs of at most 25 bits each,
    // besides a 12-bit make-up code for each 2,560 pixels of them) two
    // changes, a pass code (4 bits) two changes of the row above.  A row of
    // w pixels has fewer than w changes, and the code that takes a0 to its
    // end; so at most 27 bits a change and 2 a change above, 29 (w + 2)
    // bits in all, and EOFB after the last row.
    uint64_t qwBitsPerRow = 29 * (uint64_t{dwWidth} + 2) + 12 * (uint64_t{dwWidth} / 2560 + 1);
    return (qwBitsPerRow * dwLength + 7) / 8 + 3;
}

int PrepareTiffPage(TIFF_FILE *pFile, const TIFF_PAGE &page, const TIFF_PLAN &plan, uint64_t cbRoom,
                    bool bKeepDamaged, const char *pszPath, PREPARED_PAGE *pResult)
{
    *pResult = PREPARED_PAGE{};
    const TIFF_IMAGE &image = page.image;
    if (plan.route != TIFF_ROUTE_PREPARE || plan.output != TIFF_OUTPUT_G4) {
        pResult->reason = plan.route == TIFF_ROUTE_REFUSED ? plan.reason
                          : plan.route == TIFF_ROUTE_AS_IS  ? "the page needs no preparing"
                                                            : "the page is not coded as Group 4";
        return 0;
    }
    const IMGFILE_INFO &info = plan.page.info;
    FAX_G4_ENCODER encoder;
    ROW_SOURCE rows;
    if (!StartFaxG4Encoder(&encoder, image.dwWidth) || !StartRows(&rows, pFile, page, plan)) {
        pResult->reason = rows.reason.empty() ? "the page cannot be coded as Group 4" : rows.reason;
        return 0;
    }
    HEAD head = BuildHead(image.dwWidth, image.dwLength, info.dwXResolution, info.dwYResolution);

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
    uint64_t cbBound = head.abBytes.size() + GetGroup4Bound(image.dwWidth, image.dwLength);
    OUTPUT out = {file.get(), 0, std::min(cbRoom, cbBound), cbRoom < cbBound, pResult};
    int nResult = WriteBytes(&out, head.abBytes.data(), head.abBytes.size());

    // The rows, coded as they come; past damage kept, white ones.
    FAX_ROW row;
    bool bWhiteFromHere = false;
    for (uint32_t y = 0; nResult && y < image.dwLength; y++) {
        if (!bWhiteFromHere && !ReadRow(&rows, &row)) {
            if (!rows.bDamaged || !bKeepDamaged) {
                pResult->reason = rows.reason;
                pResult->bDamaged = rows.bDamaged;
                nResult = 0;
                break;
            }
            pResult->reason = rows.reason;
            pResult->bDamaged = true;
            bWhiteFromHere = true;
        }
        if (bWhiteFromHere)
            row.adwRuns.assign(1, image.dwWidth);
        if (!EncodeFaxG4Row(&encoder, row)) {
            pResult->reason = "the page cannot be coded as Group 4";
            nResult = 0;
            break;
        }
        if (encoder.abOut.size() >= COPY_BUFFER) {
            nResult = WriteBytes(&out, encoder.abOut.data(), encoder.abOut.size());
            encoder.abOut.clear();
        }
    }
    if (nResult) {
        FinishFaxG4Encoder(&encoder);
        nResult = WriteBytes(&out, encoder.abOut.data(), encoder.abOut.size());
    }

    // The strip's length into its entry.
    if (nResult) {
        std::vector<uint8_t> abCount;
        PutLe32(&abCount, static_cast<uint32_t>(out.cbWritten - head.abBytes.size()));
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
    pResult->cbFile = out.cbWritten;
    return 1;
}
