// TiffLossless.cpp - a grey or colour TIFF page written again without
// loss: its Deflate strips joined, its rows decoded and written as a PNG
// or a TIFF, or its JPEG data as a JPEG file.
//
// The rows come from a LOSSLESS_ROWS, which walks the page's strips (or
// bands of tiles, or the strips of its planes side by side) in order and
// hands out one row at a time, as stored, packed as the page packs them.
//
// Local functions: GetChunk, StartRows, FailRows, StartBand, ReadRow, Fail,
// FailFile, GetTiffFormat, WriteRows, RunScanJob, ScanBatch, JoinStrips,
// WriteJpeg.
#include "tools/prepare/TiffLossless.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "tools/codec/BitOrder.h"
#include "tools/codec/DeflateJoin.h"
#include "tools/codec/JpegFromTiff.h"
#include "tools/codec/PngWrite.h"
#include "tools/codec/PreparedFormat.h"
#include "tools/codec/StripRead.h"
#include "tools/codec/TileRead.h"
#include "tools/codec/TiffWrite.h"
#include "tools/decide/PageCheck.h"
#include "tools/input/ImageFile.h"
#include "tools/input/JpegEnd.h"
#include "tools/platform/HostFile.h"
#include "tools/platform/HostThread.h"

namespace {

const char *const NO_ROOM = "the PDF would grow past 2 GiB with this page; put the rest in another PDF";

// The page's rows, one at a time.
struct LOSSLESS_ROWS {
    TIFF_FILE *pFile;
    const TIFF_PAGE *pPage;
    const TIFF_PLAN *pPlan;
    TIFF_CHUNK_CURSOR chunks; // where the strips or tiles lie
    STRIP_FORMAT format; // of a row of the page, or for planes of one plane's
    size_t cbRow;        // of the page's rows
    uint64_t cStripsPerPlane;
    std::vector<std::unique_ptr<STRIP_READER>> readers; // one, or one a plane
    std::vector<std::vector<uint8_t>> planeRows;
    TILE_READER tiles;
    uint32_t iBand;   // the next strip (of each plane), or band of tiles
    uint32_t cLeft;   // rows of the current one not yet read
    uint32_t iBandRow;
    uint32_t dwRow;   // the page's next row, from 0
    std::string reason;
    bool bDamaged;
};

// Where strip or tile iChunk lies.
int GetChunk(LOSSLESS_ROWS *p, uint64_t iChunk, uint64_t *pqwOffset, uint64_t *pcb)
{
    if (GetTiffPageChunk(p->pFile, *p->pPage, &p->chunks, iChunk, pqwOffset, pcb))
        return 1;
    p->reason = "the file cannot be read";
    return 0;
}

// Readies the rows of the page; 0 with the reason when the readers cannot
// take its format.
int StartRows(LOSSLESS_ROWS *p, TIFF_FILE *pFile, const TIFF_PAGE &page, const TIFF_PLAN &plan)
{
    const TIFF_IMAGE &image = page.image;
    p->pFile = pFile;
    p->pPage = &page;
    p->pPlan = &plan;
    p->chunks.cBatch = 0;
    p->iBand = p->cLeft = p->iBandRow = p->dwRow = 0;
    p->bDamaged = false;
    const bool bPlanes = plan.rows == TIFF_ROWS_PLANES;
    p->format = {plan.stripCoding, image.dwWidth, image.dwBitsPerSample, bPlanes ? 1 : image.cSamples,
                 plan.bDifferenced, image.dwFillOrder != 2};
    STRIP_FORMAT whole = p->format;
    whole.cSamples = image.cSamples;
    p->cbRow = static_cast<size_t>(GetStripRowBytes(whole));
    if (p->cbRow == 0) {
        p->reason = "its rows are longer than can be prepared";
        return 0;
    }
    const uint32_t cReaders = bPlanes ? image.cSamples : 1;
    // Tiled pages have no RowsPerStrip.
    const uint64_t cRowsPer = image.bTiled || image.dwRowsPerStrip == 0 ? image.dwLength : image.dwRowsPerStrip;
    p->cStripsPerPlane = (uint64_t{image.dwLength} + cRowsPer - 1) / cRowsPer;
    p->readers.clear();
    p->planeRows.clear();
    for (uint32_t i = 0; i < cReaders && plan.rows != TIFF_ROWS_TILES; i++) {
        p->readers.push_back(std::make_unique<STRIP_READER>());
        if (bPlanes)
            p->planeRows.emplace_back(image.dwWidth);
    }
    if (plan.rows == TIFF_ROWS_TILES) {
        TILE_FORMAT tiles = {false, FAX_CODING_NONE, p->format, image.dwWidth, image.dwLength,
                             image.dwTileWidth, image.dwTileLength};
        if (!StartTileReader(&p->tiles, tiles)) {
            p->reason = p->tiles.reason;
            return 0;
        }
    }
    return 1;
}

// A reader's failure: damage, unless the file could not be read.
int FailRows(LOSSLESS_ROWS *p, const std::string &reason)
{
    p->reason = reason;
    p->bDamaged = !p->pFile->pSource->bFailed;
    return 0;
}

// Starts the next strip (of each plane) or reads the next band of tiles.
int StartBand(LOSSLESS_ROWS *p)
{
    const TIFF_IMAGE &image = p->pPage->image;
    BYTE_SOURCE *pSource = p->pFile->pSource;
    uint64_t ibChunk = 0, cbChunk = 0;
    const uint32_t iBand = p->iBand++;
    if (p->pPlan->rows == TIFF_ROWS_TILES) {
        for (uint32_t iAcross = 0; iAcross < p->tiles.cAcross; iAcross++) {
            if (!GetChunk(p, uint64_t{iBand} * p->tiles.cAcross + iAcross, &ibChunk, &cbChunk))
                return 0;
            if (!ReadTile(&p->tiles, pSource, iAcross, iBand, ibChunk, cbChunk))
                return FailRows(p, p->tiles.reason);
        }
        p->cLeft = GetBandRows(&p->tiles, iBand);
        p->iBandRow = 0;
        return 1;
    }
    const uint32_t cRows = GetTiffStripRows(image, iBand);
    for (size_t i = 0; i < p->readers.size(); i++) {
        if (!GetChunk(p, i * p->cStripsPerPlane + iBand, &ibChunk, &cbChunk))
            return 0;
        if (!StartStripReader(p->readers[i].get(), pSource, ibChunk, cbChunk, p->format, cRows, p->dwRow))
            return FailRows(p, p->readers[i]->reason);
    }
    p->cLeft = cRows;
    return 1;
}

// The page's next row into pbRow (cbRow bytes).  0 with the reason.
int ReadRow(LOSSLESS_ROWS *p, uint8_t *pbRow)
{
    while (p->cLeft == 0)
        if (!StartBand(p))
            return 0;
    if (p->pPlan->rows == TIFF_ROWS_TILES) {
        std::memcpy(pbRow, GetBandRow(&p->tiles, p->iBandRow++), p->cbRow);
    } else if (p->pPlan->rows == TIFF_ROWS_PLANES) {
        std::vector<const uint8_t *> apbPlanes;
        for (size_t i = 0; i < p->readers.size(); i++) {
            if (!ReadStripRow(p->readers[i].get(), p->planeRows[i].data()))
                return FailRows(p, p->readers[i]->reason);
            apbPlanes.push_back(p->planeRows[i].data());
        }
        InterleavePlanes(apbPlanes.data(), static_cast<uint32_t>(apbPlanes.size()), p->pPage->image.dwWidth, pbRow);
    } else if (!ReadStripRow(p->readers[0].get(), pbRow)) {
        return FailRows(p, p->readers[0]->reason);
    }
    p->cLeft--;
    p->dwRow++;
    return 1;
}

// The result of a page that failed, its file removed.
int Fail(OUTPUT_FILE *pOut, PREPARED_PAGE *pResult, const std::string &reason)
{
    DiscardOutputFile(pOut);
    pResult->reason = reason;
    return 0;
}

int FailFile(OUTPUT_FILE *pOut, PREPARED_PAGE *pResult)
{
    pResult->nFileError = pOut->nError;
    pResult->bNotCreated = pOut->bNotCreated;
    return Fail(pOut, pResult, pOut->reason);
}

// The TIFF's own description of the page, for a TIFF written of it.
TIFF_WRITE_FORMAT GetTiffFormat(const TIFF_PAGE &page, const TIFF_PLAN &plan, bool bDifferenced)
{
    const TIFF_IMAGE &image = page.image;
    return {image.dwWidth,      image.dwLength, image.dwBitsPerSample,        image.cSamples, plan.dwPhotometric,
            bDifferenced,       plan.dwPhotometric == TIFF_PHOTOMETRIC_PALETTE ? page.awColorMap : std::vector<uint16_t>{},
            plan.page.info.dwXResolution, plan.page.info.dwYResolution};
}

// The page's rows decoded and written as a PNG (bPng) or a TIFF.
int WriteRows(TIFF_FILE *pFile, const TIFF_PAGE &page, const TIFF_PLAN &plan, bool bPng, uint64_t cbRoom,
              const char *pszPath, PREPARED_PAGE *pResult)
{
    const TIFF_IMAGE &image = page.image;
    LOSSLESS_ROWS rows;
    if (!StartRows(&rows, pFile, page, plan)) {
        pResult->reason = rows.reason;
        return 0;
    }
    PNG_WRITER png;
    TIFF_WRITER tiff;
    OUTPUT_FILE &out = bPng ? png.out : tiff.out;
    if (bPng) {
        const uint8_t bColourType = plan.dwPhotometric == TIFF_PHOTOMETRIC_PALETTE ? PNG_PALETTE
                                    : image.cSamples == 3                          ? PNG_RGB
                                                                                   : PNG_GREY;
        PNG_WRITE_FORMAT format = {image.dwWidth,
                                   image.dwLength,
                                   static_cast<uint8_t>(image.dwBitsPerSample),
                                   bColourType,
                                   bColourType == PNG_PALETTE ? GetPngPalette(page.awColorMap) : std::vector<uint8_t>{},
                                   {},
                                   plan.page.info.dwXResolution,
                                   plan.page.info.dwYResolution};
        if (!StartPngWriter(&png, pszPath, format, PNG_FILTERS_BEST, PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY))
            return FailFile(&out, pResult);
    } else if (!StartTiffWriter(&tiff, pszPath, GetTiffFormat(page, plan, image.dwBitsPerSample == 8),
                                PREPARED_DEFLATE_LEVEL, PREPARED_DEFLATE_STRATEGY)) {
        return FailFile(&out, pResult);
    }
    std::vector<uint8_t> abRow(rows.cbRow);
    for (uint32_t y = 0; y < image.dwLength; y++) {
        if (!ReadRow(&rows, abRow.data())) {
            pResult->bDamaged = rows.bDamaged;
            return Fail(&out, pResult, rows.reason);
        }
        if (!(bPng ? WritePngRow(&png, abRow.data()) : WriteTiffRow(&tiff, abRow.data())))
            return FailFile(&out, pResult);
        if (out.cbWritten > cbRoom) {
            pResult->bTooLarge = true;
            return Fail(&out, pResult, NO_ROOM);
        }
    }
    if (!(bPng ? FinishPngWriter(&png) : FinishTiffWriter(&tiff)))
        return FailFile(&out, pResult);
    // The writers hold up to a chunk of data until the end.
    if (out.cbWritten > cbRoom) {
        pResult->bTooLarge = true;
        (void)HostRemoveFile(pszPath);
        pResult->reason = NO_ROOM;
        return 0;
    }
    pResult->cbFile = out.cbWritten;
    return 1;
}

// The strips of a page read into memory at a time, at most JOIN_BATCH bytes
// of them (a larger strip is joined straight from the file), and scanned on
// up to JOIN_THREADS threads side by side: inflating them is nearly all the
// join costs.
constexpr uint64_t JOIN_BATCH = uint64_t{4} << 20;
constexpr uint32_t JOIN_THREADS = 4;

struct BATCH_STRIP {
    size_t ibAt;        // in the batch's bytes
    size_t cb;
    uint64_t cbDecoded; // its rows' bytes
    uint32_t dwFirstRow;
    DEFLATE_STRIP_SCAN scan;
};

// One thread's share of a batch: strips iFirst, iFirst + iStep, ...  It
// touches the batch's bytes and its own strips' scans, nothing else.
struct SCAN_JOB {
    const uint8_t *pbBatch;
    std::vector<BATCH_STRIP> *pStrips;
    size_t cbRow;
    size_t iFirst;
    size_t iStep;
    DEFLATE_SCANNER scanner;
};

void RunScanJob(void *pv)
{
    SCAN_JOB *p = static_cast<SCAN_JOB *>(pv);
    for (size_t i = p->iFirst; i < p->pStrips->size(); i += p->iStep) {
        BATCH_STRIP &strip = (*p->pStrips)[i];
        ScanDeflateStrip(&p->scanner, p->pbBatch + strip.ibAt, strip.cb, strip.cbDecoded, p->cbRow, strip.dwFirstRow,
                         &strip.scan);
    }
}

// Scans the batch's strips, on threads where more than one can run.
void ScanBatch(const std::vector<uint8_t> &abBatch, std::vector<BATCH_STRIP> *pStrips, size_t cbRow,
               std::vector<SCAN_JOB> *pJobs)
{
    const size_t cJobs = std::min(pJobs->size(), pStrips->size());
    std::vector<HOSTTHREAD> threads;
    std::vector<size_t> here;
    for (size_t k = 0; k < cJobs; k++) {
        SCAN_JOB &job = (*pJobs)[k];
        job.pbBatch = abBatch.data();
        job.pStrips = pStrips;
        job.cbRow = cbRow;
        job.iFirst = k;
        job.iStep = cJobs;
        HOSTTHREAD hThread = nullptr;
        // The first share runs here, beside the threads.
        if (k > 0 && HostStartThread(RunScanJob, &job, &hThread))
            threads.push_back(hThread);
        else
            here.push_back(k);
    }
    for (size_t k : here)
        RunScanJob(&(*pJobs)[k]);
    for (HOSTTHREAD hThread : threads)
        HostJoinThread(hThread);
}

// The page's Deflate strips joined into one TIFF strip.  JOIN_NOT_JOINABLE
// when a strip cannot be joined, the file removed.
JOIN_RESULT JoinStrips(TIFF_FILE *pFile, const TIFF_PAGE &page, const TIFF_PLAN &plan, uint64_t cbRoom,
                       const char *pszPath, PREPARED_PAGE *pResult)
{
    const TIFF_IMAGE &image = page.image;
    LOSSLESS_ROWS rows;
    if (!StartRows(&rows, pFile, page, plan)) {
        pResult->reason = rows.reason;
        return JOIN_FAILED;
    }
    TIFF_WRITER writer;
    DEFLATE_JOIN join;
    if (!StartTiffWriter(&writer, pszPath, GetTiffFormat(page, plan, plan.bDifferenced), PREPARED_DEFLATE_LEVEL,
                         PREPARED_DEFLATE_STRATEGY) ||
        !StartDeflateJoin(&join, &writer.out)) {
        FailFile(&writer.out, pResult);
        if (pResult->reason.empty())
            pResult->reason = join.reason;
        return JOIN_FAILED;
    }
    // A strip that failed: the file removed, and why.
    auto failStrip = [&](JOIN_RESULT result, const std::string &reason) {
        if (!writer.out.reason.empty()) {
            FailFile(&writer.out, pResult);
            return JOIN_FAILED;
        }
        pResult->bDamaged = result == JOIN_FAILED && !pFile->pSource->bFailed;
        Fail(&writer.out, pResult, pFile->pSource->bFailed ? "the file cannot be read" : reason);
        return result;
    };
    auto checkRoom = [&]() {
        if (writer.out.cbWritten <= cbRoom)
            return true;
        pResult->bTooLarge = true;
        Fail(&writer.out, pResult, NO_ROOM);
        return false;
    };

    std::vector<SCAN_JOB> jobs(std::min(HostCountProcessors(), JOIN_THREADS));
    // Held at its most from the start, so that it is never copied to grow.
    std::vector<uint8_t> abBatch;
    abBatch.reserve(static_cast<size_t>(std::min<uint64_t>(JOIN_BATCH, page.chunks.cbData)));
    std::vector<BATCH_STRIP> batch;
    for (uint32_t iStrip = 0, y = 0; y < image.dwLength;) {
        // A batch of strips, or one strip too large for one.
        abBatch.clear();
        batch.clear();
        uint64_t ibStrip = 0, cbStrip = 0;
        while (y < image.dwLength) {
            if (!GetChunk(&rows, iStrip, &ibStrip, &cbStrip)) {
                Fail(&writer.out, pResult, rows.reason);
                return JOIN_FAILED;
            }
            if (abBatch.size() + cbStrip > JOIN_BATCH)
                break;
            const uint32_t cRows = GetTiffStripRows(image, iStrip);
            batch.push_back({abBatch.size(), static_cast<size_t>(cbStrip), uint64_t{cRows} * rows.cbRow, y, {}});
            abBatch.resize(abBatch.size() + static_cast<size_t>(cbStrip));
            if (!ReadSourceAt(pFile->pSource, ibStrip, abBatch.data() + batch.back().ibAt, batch.back().cb))
                return failStrip(JOIN_FAILED, "the file cannot be read");
            iStrip++;
            y += cRows;
        }
        if (batch.empty()) {
            const uint32_t cRows = GetTiffStripRows(image, iStrip);
            JOIN_RESULT result = JoinDeflateStrip(&join, &writer.out, pFile->pSource, ibStrip, cbStrip,
                                                  uint64_t{cRows} * rows.cbRow, rows.cbRow, y, image.dwFillOrder != 2);
            if (result != JOIN_DONE)
                return failStrip(result, join.reason);
            if (!checkRoom())
                return JOIN_FAILED;
            iStrip++;
            y += cRows;
            continue;
        }
        if (image.dwFillOrder == 2)
            ReverseBits(abBatch.data(), abBatch.size());
        ScanBatch(abBatch, &batch, rows.cbRow, &jobs);
        for (const BATCH_STRIP &strip : batch) {
            if (strip.scan.result != JOIN_DONE)
                return failStrip(strip.scan.result, strip.scan.reason);
            if (!AppendDeflateStrip(&join, &writer.out, abBatch.data() + strip.ibAt, strip.scan, strip.cbDecoded))
                return failStrip(JOIN_FAILED, join.reason);
            if (!checkRoom())
                return JOIN_FAILED;
        }
    }
    if (!FinishDeflateJoin(&join, &writer.out) || !FinishTiffWriter(&writer)) {
        FailFile(&writer.out, pResult);
        return JOIN_FAILED;
    }
    if (writer.out.cbWritten > cbRoom) {
        pResult->bTooLarge = true;
        (void)HostRemoveFile(pszPath);
        pResult->reason = NO_ROOM;
        return JOIN_FAILED;
    }
    pResult->cbFile = writer.out.cbWritten;
    return JOIN_DONE;
}

// The page's JPEG data as a JPEG file, read back as the host reads one.
int WriteJpeg(TIFF_FILE *pFile, const TIFF_PAGE &page, const TIFF_PLAN &plan, uint64_t cbRoom, const char *pszPath,
              PREPARED_PAGE *pResult)
{
    const TIFF_IMAGE &image = page.image;
    uint64_t ibStrip = 0, cbStrip = 0;
    if (!ReadTiffPageChunks(pFile, page, 0, 1, &ibStrip, &cbStrip)) {
        pResult->reason = "the file cannot be read";
        return 0;
    }
    if (image.jpegTables.cb > 0xFFFFFFFFu) {
        pResult->reason = "the JPEG tables are damaged: JPEGTables is longer than 4 GiB";
        pResult->bDamaged = true;
        return 0;
    }
    JPEG_IN_TIFF jpeg = {image.jpegTables.qwOffset, static_cast<uint32_t>(image.jpegTables.cb), ibStrip, cbStrip,
                         plan.dwPhotometric, image.cSamples};
    JPEG_FILE_ERROR fileError = {0, false};
    if (!WriteJpegFromTiff(pFile->pSource, jpeg, pszPath, &pResult->reason, &fileError)) {
        pResult->nFileError = fileError.nError;
        pResult->bNotCreated = fileError.bNotCreated;
        pResult->bDamaged = !pFile->pSource->bFailed && fileError.nError == 0 && !fileError.bNotCreated &&
                            pResult->reason.rfind("the prepared page", 0) != 0;
        return 0;
    }

    // What the host's JPEG pages are held to: a frame PDF readers decode,
    // of the page's size, and data that reaches its end marker.
    IMAGE_FILE written;
    IMAGE_HEADER header{};
    std::string problem;
    bool bOk = OpenImageFile(HostGetHeldPath(pszPath), &written, &problem) &&
               ReadJpegFileHeader(&written, &header, &problem);
    if (bOk)
        problem = DescribeUnshownJpeg(header.bFrameMarker, header.bPrecision);
    if (bOk && problem.empty() && (header.dwWidth != image.dwWidth || header.dwHeight != image.dwLength))
        problem = "its JPEG data is of " + std::to_string(header.dwWidth) + " x " + std::to_string(header.dwHeight) +
                  " pixels, where the page is of " + std::to_string(image.dwWidth) + " x " +
                  std::to_string(image.dwLength);
    bOk = bOk && problem.empty() && FindJpegEnd(&written.source, &problem);
    const uint64_t cbFile = written.source.cbSize;
    CloseSource(&written.source);
    if (bOk && cbFile > cbRoom) {
        pResult->bTooLarge = true;
        problem = NO_ROOM;
        bOk = false;
    }
    if (!bOk) {
        (void)HostRemoveFile(pszPath);
        pResult->reason = problem;
        return 0;
    }
    pResult->cbFile = cbFile;
    return 1;
}

} // namespace

int PrepareLosslessTiffPage(TIFF_FILE *pFile, const TIFF_PAGE &page, const TIFF_PLAN &plan, uint64_t cbRoom,
                            const char *pszPath, PREPARED_PAGE *pResult)
{
    *pResult = PREPARED_PAGE{};
    if (plan.route != TIFF_ROUTE_PREPARE || plan.output == TIFF_OUTPUT_G4) {
        pResult->reason = plan.route == TIFF_ROUTE_REFUSED ? plan.reason : "the page is not prepared this way";
        return 0;
    }
    switch (plan.output) {
    case TIFF_OUTPUT_JPEG:
        return WriteJpeg(pFile, page, plan, cbRoom, pszPath, pResult);
    case TIFF_OUTPUT_JOIN: {
        JOIN_RESULT result = JoinStrips(pFile, page, plan, cbRoom, pszPath, pResult);
        if (result != JOIN_NOT_JOINABLE)
            return result == JOIN_DONE ? 1 : 0;
        // Strips that decode to more than their rows: the rows decoded.
        *pResult = PREPARED_PAGE{};
        return WriteRows(pFile, page, plan, false, cbRoom, pszPath, pResult);
    }
    case TIFF_OUTPUT_PNG:
    case TIFF_OUTPUT_TIFF:
        return WriteRows(pFile, page, plan, plan.output == TIFF_OUTPUT_PNG, cbRoom, pszPath, pResult);
    case TIFF_OUTPUT_G4:
        break;
    }
    return 0;
}
