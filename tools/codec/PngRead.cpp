// PngRead.cpp - the chunk walk, the passes' walks through the IDAT chunks,
// inflating and unfiltering a pass's rows, and Adam7's pixels put back in
// place.
//
// Local functions: Fail, FailDamaged, ReadChunkHead, ReadChunkData,
// ReadHeader, SetUpPasses, CheckChunkCrc, FetchPassInput, InflatePass,
// ReadPassRow, FinishChunk, PlacePixels.
#include "tools/codec/PngRead.h"

#include <algorithm>
#include <cstring>

#include "tools/io/Bytes.h"
#include "tools/codec/Predictor.h"
#include "tools/codec/PngFormat.h"

namespace {

constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t MAX_CHUNK = 0x7FFFFFFF;
constexpr size_t PASS_INPUT = size_t{32} * 1024;
constexpr size_t SCRATCH = size_t{16} * 1024;

// Adam7: each pass's first pixel and the steps between its pixels.
struct ADAM7 {
    uint32_t dwX0, dwY0, dwDx, dwDy;
};
constexpr ADAM7 ADAM7_PASSES[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

int Fail(PNG_READER *p, const std::string &what)
{
    if (p->reason.empty())
        p->reason = p->pSource != nullptr && p->pSource->bFailed ? "the file cannot be read" : what;
    return 0;
}

int FailDamaged(PNG_READER *p, const std::string &what)
{
    return Fail(p, "the PNG file is damaged: " + what);
}

struct CHUNK {
    uint64_t ibData;
    uint32_t cbData;
    char szType[5];
};

// The chunk whose length stands at ibAt: its type, and where its data lie,
// its data and CRC inside the file.
int ReadChunkHead(PNG_READER *p, uint64_t ibAt, CHUNK *pChunk)
{
    uint8_t abHead[8];
    if (!ReadSourceAt(p->pSource, ibAt, abHead, sizeof abHead))
        return FailDamaged(p, "it ends before its image data");
    uint32_t cbData = GetBigEndian32(abHead);
    if (!IsPngChunkType(abHead + 4))
        return FailDamaged(p, "a chunk's type is not four letters");
    std::memcpy(pChunk->szType, abHead + 4, 4);
    pChunk->szType[4] = '\0';
    if (cbData > MAX_CHUNK || ibAt + 8 + uint64_t{cbData} + 4 > p->pSource->cbSize)
        return FailDamaged(p, std::string("its ") + pChunk->szType + " chunk runs past the end of the file");
    pChunk->ibData = ibAt + 8;
    pChunk->cbData = cbData;
    return 1;
}

// The data of a small chunk, its CRC checked.
int ReadChunkData(PNG_READER *p, const CHUNK &chunk, std::vector<uint8_t> *pData)
{
    pData->resize(chunk.cbData);
    uint8_t abCrc[4];
    if (!ReadSourceAt(p->pSource, chunk.ibData, pData->data(), chunk.cbData) ||
        !ReadSourceAt(p->pSource, chunk.ibData + chunk.cbData, abCrc, 4))
        return Fail(p, "the file cannot be read");
    uint32_t dwCrc = UpdateCrc32(UpdateCrc32(0, reinterpret_cast<const uint8_t *>(chunk.szType), 4), pData->data(),
                                 pData->size());
    if (dwCrc != GetBigEndian32(abCrc))
        return FailDamaged(p, std::string("the CRC of its ") + chunk.szType + " chunk is wrong");
    return 1;
}

int ReadHeader(PNG_READER *p, const std::vector<uint8_t> &abData)
{
    PNG_READ_INFO &info = p->info;
    if (abData.size() != 13)
        return FailDamaged(p, "its IHDR chunk is not 13 bytes long");
    info.dwWidth = GetBigEndian32(abData.data());
    info.dwHeight = GetBigEndian32(abData.data() + 4);
    info.bBitDepth = abData[8];
    info.bColourType = abData[9];
    if (info.dwWidth == 0 || info.dwHeight == 0 || info.dwWidth > MAX_CHUNK || info.dwHeight > MAX_CHUNK)
        return FailDamaged(p, "its size is " + std::to_string(info.dwWidth) + " x " + std::to_string(info.dwHeight));
    if (!IsPngDepth(info.bColourType, info.bBitDepth))
        return FailDamaged(p, "colour type " + std::to_string(info.bColourType) + " cannot have " +
                                  std::to_string(info.bBitDepth) + "-bit samples");
    if (abData[10] != 0 || abData[11] != 0)
        return FailDamaged(p, "its compression or filter method is not PNG's");
    if (abData[12] > 1)
        return FailDamaged(p, "its interlace method " + std::to_string(abData[12]) + " is not PNG's");
    info.bInterlaced = abData[12] == 1;
    info.cChannels = GetPngChannels(info.bColourType);
    uint64_t cbRow = (uint64_t{info.dwWidth} * info.cChannels * info.bBitDepth + 7) / 8;
    if (cbRow > PNG_MAX_ROW)
        return Fail(p, "its rows of " + std::to_string(info.dwWidth) + " pixels are too long to read");
    info.cbRow = static_cast<size_t>(cbRow);
    return 1;
}

void SetUpPasses(PNG_READER *p)
{
    const PNG_READ_INFO &info = p->info;
    size_t cPasses = info.bInterlaced ? 7 : 1;
    p->passes.resize(cPasses);
    uint64_t cbBefore = 0;
    for (size_t i = 0; i < cPasses; i++) {
        PNG_PASS &pass = p->passes[i];
        const ADAM7 where = info.bInterlaced ? ADAM7_PASSES[i] : ADAM7{0, 0, 1, 1};
        pass.dwX0 = where.dwX0;
        pass.dwY0 = where.dwY0;
        pass.dwDx = where.dwDx;
        pass.dwDy = where.dwDy;
        pass.dwWidth = info.dwWidth > where.dwX0 ? (info.dwWidth - where.dwX0 + where.dwDx - 1) / where.dwDx : 0;
        pass.dwHeight = info.dwHeight > where.dwY0 ? (info.dwHeight - where.dwY0 + where.dwDy - 1) / where.dwDy : 0;
        if (pass.dwWidth == 0)
            pass.dwHeight = 0; // an empty pass has no rows, not even filter bytes
        pass.cbRow = static_cast<size_t>((uint64_t{pass.dwWidth} * info.cChannels * info.bBitDepth + 7) / 8);
        pass.cbSkip = cbBefore;
        cbBefore += uint64_t{pass.dwHeight} * (pass.cbRow + 1);
        pass.iRow = 0;
        pass.ibNext = p->ibFirstData;
        pass.cbChunkLeft = p->cbFirstData;
        pass.dwCrc = UpdateCrc32(0, reinterpret_cast<const uint8_t *>("IDAT"), 4);
        pass.bDataEnded = false;
        pass.iInput = pass.cbInput = 0;
        pass.abAbove.assign(pass.dwHeight > 0 ? pass.cbRow : 0, 0);
        pass.abRow.assign(pass.dwHeight > 0 ? pass.cbRow + 1 : 0, 0);
        if (pass.dwHeight > 0)
            pass.abInput.resize(PASS_INPUT);
    }
}

// Checks the CRC of the pass's current IDAT chunk, all of its data read.
int CheckChunkCrc(PNG_READER *p, PNG_PASS *pPass)
{
    uint8_t abCrc[4];
    if (!ReadSourceAt(p->pSource, pPass->ibNext, abCrc, 4))
        return FailDamaged(p, "it ends inside its image data");
    if (GetBigEndian32(abCrc) != pPass->dwCrc)
        return FailDamaged(p, "the CRC of an IDAT chunk is wrong");
    pPass->ibNext += 4;
    return 1;
}

// Refills the pass's input from its IDAT chunk, going on to the next IDAT
// chunk when one ends; at the last, bDataEnded.
int FetchPassInput(PNG_READER *p, PNG_PASS *pPass)
{
    pPass->iInput = pPass->cbInput = 0;
    while (pPass->cbChunkLeft == 0) {
        if (pPass->bDataEnded)
            return 1;
        if (!CheckChunkCrc(p, pPass))
            return 0;
        // The image data ends with the file, or at a chunk of another type.
        uint8_t abHead[8];
        if (!ReadSourceAt(p->pSource, pPass->ibNext, abHead, sizeof abHead) ||
            std::memcmp(abHead + 4, "IDAT", 4) != 0) {
            pPass->bDataEnded = true;
            return p->pSource->bFailed ? Fail(p, "the file cannot be read") : 1;
        }
        CHUNK chunk{};
        if (!ReadChunkHead(p, pPass->ibNext, &chunk))
            return 0;
        pPass->ibNext = chunk.ibData;
        pPass->cbChunkLeft = chunk.cbData;
        pPass->dwCrc = UpdateCrc32(0, reinterpret_cast<const uint8_t *>("IDAT"), 4);
    }
    size_t cb = std::min<size_t>(pPass->cbChunkLeft, pPass->abInput.size());
    if (!ReadSourceAt(p->pSource, pPass->ibNext, pPass->abInput.data(), cb))
        return Fail(p, "the file cannot be read");
    pPass->dwCrc = UpdateCrc32(pPass->dwCrc, pPass->abInput.data(), cb);
    pPass->ibNext += cb;
    pPass->cbChunkLeft -= static_cast<uint32_t>(cb);
    pPass->cbInput = cb;
    return 1;
}

// Inflates the pass's stream into pbOut until cbOut bytes came out.
int InflatePass(PNG_READER *p, PNG_PASS *pPass, uint8_t *pbOut, size_t cbOut, uint64_t qwRow)
{
    CODEC_IO io = {nullptr, 0, nullptr, cbOut};
    io.pbOut = pbOut;
    while (io.cbOut > 0) {
        if (pPass->iInput == pPass->cbInput && !FetchPassInput(p, pPass))
            return 0;
        io.pbIn = pPass->abInput.data() + pPass->iInput;
        io.cbIn = pPass->cbInput - pPass->iInput;
        CODEC_RESULT result = RunInflater(&pPass->inflater, &io);
        pPass->iInput = pPass->cbInput - io.cbIn;
        // As for strips (StripRead.cpp): a failure once the row is whole
        // is the next row's.
        if (result == CODEC_FAILED && io.cbOut > 0)
            return Fail(p, pPass->inflater.reason + ", in row " + std::to_string(qwRow));
        if (io.cbOut > 0 && (result == CODEC_END || (io.cbIn == 0 && pPass->bDataEnded)))
            return Fail(p, "the image data ends inside row " + std::to_string(qwRow));
    }
    return 1;
}

// The pass's next row, unfiltered, in pPass->abRow after its filter byte.
int ReadPassRow(PNG_READER *p, PNG_PASS *pPass)
{
    const uint64_t qwRow = uint64_t{pPass->dwY0} + uint64_t{pPass->iRow} * pPass->dwDy + 1;
    if (pPass->iRow == 0) {
        if (!StartInflater(&pPass->inflater, ZLIB_WRAPPED))
            return Fail(p, pPass->inflater.reason);
        for (uint64_t cbSkip = pPass->cbSkip; cbSkip > 0;) {
            size_t cb = static_cast<size_t>(std::min<uint64_t>(cbSkip, p->abScratch.size()));
            if (!InflatePass(p, pPass, p->abScratch.data(), cb, qwRow))
                return 0;
            cbSkip -= cb;
        }
    }
    uint8_t *pbRow = pPass->abRow.data();
    if (!InflatePass(p, pPass, pbRow, pPass->abRow.size(), qwRow))
        return 0;
    const uint32_t cbPixel = std::max(1u, p->info.cChannels * p->info.bBitDepth / 8u);
    if (!UnfilterPngRow(pbRow[0], pbRow + 1, pPass->abAbove.data(), pPass->cbRow, cbPixel))
        return FailDamaged(p, "row " + std::to_string(qwRow) + " has filter type " + std::to_string(pbRow[0]) +
                                  ", which PNG does not have");
    std::memcpy(pPass->abAbove.data(), pbRow + 1, pPass->cbRow);
    pPass->iRow++;
    return 1;
}

// Reads the rest of the pass's IDAT chunk for its CRC.
int FinishChunk(PNG_READER *p, PNG_PASS *pPass)
{
    while (pPass->cbChunkLeft > 0) {
        size_t cb = std::min<size_t>(pPass->cbChunkLeft, pPass->abInput.size());
        if (!ReadSourceAt(p->pSource, pPass->ibNext, pPass->abInput.data(), cb))
            return Fail(p, "the file cannot be read");
        pPass->dwCrc = UpdateCrc32(pPass->dwCrc, pPass->abInput.data(), cb);
        pPass->ibNext += cb;
        pPass->cbChunkLeft -= static_cast<uint32_t>(cb);
    }
    pPass->iInput = pPass->cbInput = 0;
    return pPass->bDataEnded || CheckChunkCrc(p, pPass);
}

// The pass's row's pixels into their places in the image's row.
void PlacePixels(const PNG_READ_INFO &info, const PNG_PASS &pass, uint8_t *pbRow)
{
    const uint8_t *pbFrom = pass.abRow.data() + 1;
    const uint32_t dwDepth = info.bBitDepth;
    if (dwDepth >= 8) {
        const size_t cbPixel = info.cChannels * dwDepth / 8;
        for (uint32_t i = 0; i < pass.dwWidth; i++)
            std::memcpy(pbRow + (size_t{pass.dwX0} + size_t{i} * pass.dwDx) * cbPixel, pbFrom + size_t{i} * cbPixel,
                        cbPixel);
        return;
    }
    // Below 8 bits there is one channel: pixels of dwDepth bits, packed.
    const uint32_t dwMask = (1u << dwDepth) - 1;
    for (uint32_t i = 0; i < pass.dwWidth; i++) {
        size_t ibitFrom = size_t{i} * dwDepth;
        uint32_t dwValue = (uint32_t{pbFrom[ibitFrom / 8]} >> (8 - dwDepth - ibitFrom % 8)) & dwMask;
        size_t ibitTo = (size_t{pass.dwX0} + size_t{i} * pass.dwDx) * dwDepth;
        pbRow[ibitTo / 8] = static_cast<uint8_t>(pbRow[ibitTo / 8] | dwValue << (8 - dwDepth - ibitTo % 8));
    }
}

} // namespace

bool IsPngStart(const uint8_t *pbData, size_t cbData)
{
    return cbData >= sizeof SIGNATURE && std::memcmp(pbData, SIGNATURE, sizeof SIGNATURE) == 0;
}

int OpenPngImage(PNG_READER *pReader, BYTE_SOURCE *pSource)
{
    PNG_READER *p = pReader;
    p->pSource = pSource;
    p->info = PNG_READ_INFO{};
    p->iRow = 0;
    p->reason.clear();
    p->passes.clear();

    uint8_t abSignature[8];
    if (!ReadSourceAt(pSource, 0, abSignature, sizeof abSignature) || !IsPngStart(abSignature, sizeof abSignature))
        return Fail(p, "not a PNG file");
    PNG_READ_INFO &info = p->info;
    std::vector<uint8_t> abData;
    bool bHeader = false, bPalette = false, bTransparency = false, bDensity = false;
    for (uint64_t ibChunk = sizeof SIGNATURE;;) {
        CHUNK chunk{};
        if (!ReadChunkHead(p, ibChunk, &chunk))
            return 0;
        const std::string type = chunk.szType;
        if (!bHeader && type != "IHDR")
            return FailDamaged(p, "it does not start with an IHDR chunk");
        if (type == "IDAT") {
            if (info.bColourType == PNG_PALETTE && !bPalette)
                return FailDamaged(p, "its palette image has no PLTE chunk");
            p->ibFirstData = chunk.ibData;
            p->cbFirstData = chunk.cbData;
            break;
        }
        if (type == "IEND")
            return FailDamaged(p, "it has no image data");
        if (type == "IHDR") {
            if (bHeader)
                return FailDamaged(p, "it has two IHDR chunks");
            if (!ReadChunkData(p, chunk, &abData) || !ReadHeader(p, abData))
                return 0;
            bHeader = true;
        } else if (type == "PLTE") {
            if (bPalette || info.bColourType == PNG_GREY || info.bColourType == PNG_GREY_ALPHA ||
                chunk.cbData % 3 != 0 || chunk.cbData == 0 || chunk.cbData > 768)
                return FailDamaged(p, "its PLTE chunk does not fit the image");
            if (!ReadChunkData(p, chunk, &abData))
                return 0;
            bPalette = true;
            // A palette only suggested for a colour image is not needed; a
            // palette image's entries beyond its depth are never used.
            if (info.bColourType == PNG_PALETTE) {
                abData.resize(std::min<size_t>(abData.size(), size_t{3} << info.bBitDepth));
                info.abPalette = abData;
            }
        } else if (type == "tRNS") {
            if (!ReadChunkData(p, chunk, &abData))
                return 0;
            // As libraries of PNG do, a tRNS chunk that does not fit the
            // colour type is left out, and so is any after the first.
            bool bFits = info.bColourType == PNG_PALETTE ? bPalette && !abData.empty() &&
                                                               abData.size() <= info.abPalette.size() / 3
                         : info.bColourType == PNG_GREY ? abData.size() == 2
                         : info.bColourType == PNG_RGB  ? abData.size() == 6
                                                        : false;
            bFits = bFits && !bTransparency;
            bTransparency = true;
            if (bFits)
                info.abTransparency = abData;
        } else if (type == "pHYs") {
            if (!ReadChunkData(p, chunk, &abData))
                return 0;
            // The first of 9 bytes holds, as libraries of PNG take it.
            if (abData.size() == 9 && !bDensity && abData[8] <= 1) {
                info.bHasPhys = true;
                info.dwPhysX = GetBigEndian32(abData.data());
                info.dwPhysY = GetBigEndian32(abData.data() + 4);
                info.bPhysUnit = abData[8];
            }
            bDensity = bDensity || abData.size() == 9;
        } else if ((chunk.szType[0] & 0x20) == 0) {
            return Fail(p, "holds a chunk '" + type + "' that is not understood");
        }
        ibChunk = chunk.ibData + chunk.cbData + 4;
    }

    SetUpPasses(p);
    p->abScratch.resize(info.bInterlaced ? SCRATCH : 0);
    return 1;
}

int ReadPngRow(PNG_READER *pReader, uint8_t *pbRow)
{
    PNG_READER *p = pReader;
    if (!p->reason.empty())
        return 0;
    if (p->passes.empty() || p->iRow >= p->info.dwHeight)
        return Fail(p, "the image has no more rows");
    const uint32_t y = p->iRow;
    if (!p->info.bInterlaced) {
        PNG_PASS *pPass = p->passes.data();
        if (!ReadPassRow(p, pPass))
            return 0;
        std::memcpy(pbRow, pPass->abRow.data() + 1, p->info.cbRow);
    } else {
        std::memset(pbRow, 0, p->info.cbRow);
        for (PNG_PASS &pass : p->passes) {
            if (pass.dwHeight == 0 || y < pass.dwY0 || (y - pass.dwY0) % pass.dwDy != 0)
                continue;
            if (!ReadPassRow(p, &pass))
                return 0;
            PlacePixels(p->info, pass, pbRow);
        }
    }
    // The bits past the last pixel are 0 whatever the file had there.
    uint32_t cbitLast = static_cast<uint32_t>(uint64_t{p->info.dwWidth} * p->info.cChannels * p->info.bBitDepth % 8);
    if (cbitLast != 0)
        pbRow[p->info.cbRow - 1] &= static_cast<uint8_t>(0xFF00u >> cbitLast);
    p->iRow++;

    // After the last row, the rest of the chunk that held it, for its CRC:
    // the last pass with rows is the one furthest into the stream.
    if (p->iRow == p->info.dwHeight) {
        for (size_t i = p->passes.size(); i-- > 0;)
            if (p->passes[i].dwHeight > 0)
                return FinishChunk(p, &p->passes[i]);
    }
    return 1;
}
