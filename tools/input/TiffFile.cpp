// TiffFile.cpp - walking a TIFF file's directories through the shared TIFF
// reader, and describing each page for the host.
//
// The shared reader's results become the host's words here, the tag a
// field is about named as the format names it.  What the reader leaves to
// its callers is read here too, as the library reads it for its page
// call: the Orientation (one SHORT, else unreadable: the page is then shown
// as stored, never refused for it), a 1-bit palette's two colours, and the
// strips' edges.
//
// Local functions: NameTiffTag, DescribeTiffResult, ReadOrientation,
// ReadDensity, ReadPalette, ReadColorMap, ReadEdge, IsZlibStart,
// WalkPackBits, ProbeFilterStrip, ScanChunks.
#include "tools/input/TiffFile.h"

#include <algorithm>
#include <array>
#include <vector>

#include "tiff/FaxEdges.h"
#include "tools/codec/BitOrder.h"

namespace {

// The names of the tags a reading can find fault with, for messages; by
// their numbers (TiffFormat.h), whatever slots the reader keeps them in.
struct TAG_NAME {
    uint16_t wTag;
    const char *pszName;
};
constexpr TAG_NAME TAG_NAMES[] = {
    {TIFF_TAG_IMAGE_WIDTH, "ImageWidth"},           {TIFF_TAG_IMAGE_LENGTH, "ImageLength"},
    {TIFF_TAG_BITS_PER_SAMPLE, "BitsPerSample"},    {TIFF_TAG_COMPRESSION, "Compression"},
    {TIFF_TAG_PHOTOMETRIC, "PhotometricInterpretation"}, {TIFF_TAG_FILL_ORDER, "FillOrder"},
    {TIFF_TAG_STRIP_OFFSETS, "StripOffsets"},       {TIFF_TAG_ORIENTATION, "Orientation"},
    {TIFF_TAG_SAMPLES_PER_PIXEL, "SamplesPerPixel"}, {TIFF_TAG_ROWS_PER_STRIP, "RowsPerStrip"},
    {TIFF_TAG_STRIP_BYTE_COUNTS, "StripByteCounts"}, {TIFF_TAG_X_RESOLUTION, "XResolution"},
    {TIFF_TAG_Y_RESOLUTION, "YResolution"},         {TIFF_TAG_PLANAR_CONFIG, "PlanarConfiguration"},
    {TIFF_TAG_T4_OPTIONS, "T4Options"},             {TIFF_TAG_T6_OPTIONS, "T6Options"},
    {TIFF_TAG_RESOLUTION_UNIT, "ResolutionUnit"},   {TIFF_TAG_PREDICTOR, "Predictor"},
    {TIFF_TAG_COLOR_MAP, "ColorMap"},               {TIFF_TAG_TILE_WIDTH, "TileWidth"},
    {TIFF_TAG_TILE_LENGTH, "TileLength"},           {TIFF_TAG_TILE_OFFSETS, "TileOffsets"},
    {TIFF_TAG_TILE_BYTE_COUNTS, "TileByteCounts"},  {TIFF_TAG_EXTRA_SAMPLES, "ExtraSamples"},
    {TIFF_TAG_SAMPLE_FORMAT, "SampleFormat"},       {TIFF_TAG_JPEG_TABLES, "JPEGTables"},
};

std::string NameTiffTag(uint16_t wTag)
{
    for (const TAG_NAME &name : TAG_NAMES)
        if (name.wTag == wTag)
            return name.pszName;
    return "tag " + std::to_string(wTag);
}

// The reader's result in words: about the file for the header's results,
// else about the page's directory.
std::string DescribeTiffResult(TIFF_RESULT result, uint16_t wBadTag, bool bTiled)
{
    const std::string DAMAGED = "the directory is damaged: ";
    const char *pszChunks = bTiled ? "tiles" : "strips";
    switch (result) {
    case TIFF_OK:
        return "";
    case TIFF_READ_FAILED:
        return "the file cannot be read";
    case TIFF_NOT_TIFF:
        return "not a TIFF file";
    case TIFF_HEADER_CUT:
        return "the file ends inside its TIFF header";
    case TIFF_NO_PAGES:
        return "the file holds no pages";
    case TIFF_DIRECTORY_OUTSIDE:
        return DAMAGED + "it lies outside the file";
    case TIFF_DIRECTORY_EMPTY:
        return DAMAGED + "it has no entries";
    case TIFF_DIRECTORY_TOO_LARGE:
        return DAMAGED + "it claims more than 65,535 entries";
    case TIFF_DIRECTORY_CUT:
        return DAMAGED + "it runs past the end of the file";
    case TIFF_FIELD_MISSING:
        return DAMAGED + NameTiffTag(wBadTag) + " is missing";
    case TIFF_FIELD_BAD:
        return DAMAGED + NameTiffTag(wBadTag) + " cannot be read";
    case TIFF_FIELD_ZERO:
        return DAMAGED + NameTiffTag(wBadTag) + " is 0";
    case TIFF_TOO_FEW_CHUNKS:
        return DAMAGED + NameTiffTag(wBadTag) + " lists fewer " + pszChunks + " than the page needs";
    case TIFF_CHUNK_OUTSIDE:
        break;
    }
    return DAMAGED + "one of its " + pszChunks + " runs past the end of the file";
}

// The Orientation tag: one SHORT, as the tag is defined.  Any other type or
// count, or a value that cannot be read, is a damaged tag, which leaves the
// image as stored: it is not taken for a page of its own, nor its value
// guessed at.
IMAGE_ORIENTATION ReadOrientation(BYTE_SOURCE *pSource, const TIFF_HEADER &header, const TIFF_DIRECTORY &directory)
{
    const TIFF_FIELD &field = directory.fields[TIFF_SLOT_ORIENTATION];
    if (!field.bPresent)
        return IMAGE_ORIENTATION{ORIENTATION_NONE, 0};
    uint64_t qwValue = 0;
    if (field.wType != TIFF_TYPE_SHORT || field.qwCount != 1 ||
        ReadTiffValues(pSource, header, field, 0, 1, &qwValue) != TIFF_OK)
        return IMAGE_ORIENTATION{ORIENTATION_UNREADABLE, 0};
    return IMAGE_ORIENTATION{ORIENTATION_GIVEN, static_cast<uint16_t>(qwValue)};
}

// The resolutions in pixels per inch (cm converted), one given for one
// axis holding for both, 0 for both without any; as the library's page call
// takes them.  No unit (1), or one that cannot be read, gives none; without
// the tag the unit is the inch.
void ReadDensity(uint32_t dwUnit, const TIFF_RATIONAL &x, const TIFF_RATIONAL &y, uint32_t *pdwX, uint32_t *pdwY)
{
    DENSITY_UNIT unit = dwUnit == TIFF_RESOLUTION_UNIT_INCH ? DENSITY_INCH
                        : dwUnit == TIFF_RESOLUTION_UNIT_CM ? DENSITY_CM
                                                            : DENSITY_NONE;
    *pdwX = GetDensityPerInch(x.qwNumerator, x.qwDenominator, unit);
    *pdwY = GetDensityPerInch(y.qwNumerator, y.qwDenominator, unit);
    CompleteDensity(pdwX, pdwY);
}

// A 1-bit palette: its two colours, 16 bits each of red, green and blue.
TIFF_PALETTE ReadPalette(BYTE_SOURCE *pSource, const TIFF_HEADER &header, const TIFF_IMAGE &image)
{
    if (image.dwPhotometric != TIFF_PHOTOMETRIC_PALETTE)
        return TIFF_PALETTE_NONE;
    if (image.dwBitsPerSample != 1)
        return TIFF_PALETTE_OTHER;
    switch (ReadTiffTwoColours(pSource, header, image)) {
    case TIFF_TWO_COLOURS_BLACK_WHITE:
        return TIFF_PALETTE_BLACK_WHITE;
    case TIFF_TWO_COLOURS_WHITE_BLACK:
        return TIFF_PALETTE_WHITE_BLACK;
    default:
        return TIFF_PALETTE_OTHER;
    }
}

// A palette page's ColorMap of SHORT values, 3 x 2^bits of them, for 1 to
// 8 bits; empty for any other.
std::vector<uint16_t> ReadColorMap(BYTE_SOURCE *pSource, const TIFF_HEADER &header, const TIFF_IMAGE &image)
{
    const uint32_t dwBits = image.dwBitsPerSample;
    if (image.dwPhotometric != TIFF_PHOTOMETRIC_PALETTE || dwBits < 1 || dwBits > 8)
        return {};
    const uint32_t cValues = 3u << dwBits;
    std::vector<uint8_t> abMap(size_t{2} * cValues);
    if (image.wColorMapType != TIFF_TYPE_SHORT || image.colorMap.cb != abMap.size() ||
        !ReadTiffSource(pSource, image.colorMap.qwOffset, abMap.data(), static_cast<uint32_t>(abMap.size())))
        return {};
    std::vector<uint16_t> awMap(cValues);
    for (size_t i = 0; i < cValues; i++)
        awMap[i] = static_cast<uint16_t>(GetTiffNumber(abMap.data() + 2 * i, 2, header.bBigEndian));
    return awMap;
}

// Up to FAX_EDGE_PROBE bytes at the start or the end of a strip, into pb.
int ReadEdge(BYTE_SOURCE *pSource, uint64_t qwOffset, uint64_t cbStrip, bool bEnd, uint8_t *pb, uint32_t *pcb)
{
    *pcb = cbStrip < FAX_EDGE_PROBE ? static_cast<uint32_t>(cbStrip) : FAX_EDGE_PROBE;
    return *pcb == 0 || ReadTiffSource(pSource, bEnd ? qwOffset + cbStrip - *pcb : qwOffset, pb, *pcb);
}

// A zlib stream's two-byte header, as the library checks it: Deflate, a
// window of at most 32 KiB, no preset dictionary, the check bits right.
bool IsZlibStart(const uint8_t *pb)
{
    return (pb[0] & 0x0F) == 8 && (pb[0] >> 4) <= 7 && (pb[1] & 0x20) == 0 &&
           (static_cast<uint32_t>(pb[0]) << 8 | pb[1]) % 31 == 0;
}

// Walks the run headers of a PackBits strip block by block, as the
// library's page call does, the bits of each header reversed first for
// FillOrder 2: the bytes its runs give, and whether a 128 header is among
// them.  0 when the strip cannot be read; *pbWhole false when its last run
// is cut by the strip's end.
int WalkPackBits(BYTE_SOURCE *pSource, uint64_t qwOffset, uint64_t cbStrip, bool bReverse, uint64_t *pcbDecoded,
                 bool *pbNoOp, bool *pbWhole)
{
    std::vector<uint8_t> abBlock(static_cast<size_t>(std::min<uint64_t>(uint64_t{64} * 1024, cbStrip)));
    uint64_t cbSkip = 0, cbDecoded = 0;
    *pbNoOp = false;
    for (uint64_t qwDone = 0; qwDone < cbStrip;) {
        const uint32_t cbBlock = static_cast<uint32_t>(std::min<uint64_t>(abBlock.size(), cbStrip - qwDone));
        if (!ReadTiffSource(pSource, qwOffset + qwDone, abBlock.data(), cbBlock))
            return 0;
        uint64_t i = cbSkip;
        while (i < cbBlock) {
            uint8_t bHeader = abBlock[static_cast<size_t>(i)];
            if (bReverse)
                bHeader = BIT_REVERSED[bHeader];
            if (bHeader == 0x80) {
                *pbNoOp = true;
                i += 1;
            } else if (bHeader < 0x80) {
                cbDecoded += bHeader + 1u;
                i += bHeader + 2u;
            } else {
                cbDecoded += 257u - bHeader;
                i += 2;
            }
        }
        cbSkip = i - cbBlock;
        qwDone += cbBlock;
    }
    *pcbDecoded = cbDecoded;
    *pbWhole = cbSkip == 0;
    return 1;
}

// Strip iStrip of a page of a filter's coding, held to the library's test
// of it (see TIFF_CHUNKS).  0 when the file cannot be read.
int ProbeFilterStrip(BYTE_SOURCE *pSource, const TIFF_IMAGE &image, uint64_t iStrip, uint64_t qwOffset,
                     uint64_t cbStrip, TIFF_CHUNKS *pChunks)
{
    const uint64_t cbRow = (uint64_t{image.dwWidth} * image.cSamples * image.dwBitsPerSample + 7) / 8;
    const uint64_t qwFirst = iStrip * image.dwRowsPerStrip;
    const uint64_t cRows = qwFirst >= image.dwLength ? 0 : std::min<uint64_t>(image.dwRowsPerStrip, image.dwLength - qwFirst);
    const uint64_t cbRows = cRows * cbRow;
    const bool bReverse = image.dwFillOrder == 2, bLast = iStrip + 1 == image.cChunks;
    std::array<uint8_t, 2> abProbe{};
    switch (image.dwCompression) {
    case TIFF_COMPRESSION_UNCOMPRESSED:
        pChunks->bFilterForm = pChunks->bFilterForm && cbStrip >= cbRows;
        return 1;
    case TIFF_COMPRESSION_LZW:
    case TIFF_COMPRESSION_ADOBE_DEFLATE:
    case TIFF_COMPRESSION_DEFLATE:
        // The first strip tells the coding's form; a page of several is
        // not the library's anyway.
        if (iStrip != 0)
            return 1;
        if (cbStrip < 2) {
            pChunks->bFilterForm = false;
            return 1;
        }
        if (!ReadTiffSource(pSource, qwOffset, abProbe.data(), 2))
            return 0;
        if (bReverse)
            ReverseBits(abProbe.data(), abProbe.size());
        if (image.dwCompression == TIFF_COMPRESSION_LZW) {
            pChunks->bOldStyleLzw = abProbe[0] == 0 && (abProbe[1] & 1) != 0;
            pChunks->bFilterForm = pChunks->bFilterForm && !pChunks->bOldStyleLzw;
        } else {
            pChunks->bFilterForm = pChunks->bFilterForm && IsZlibStart(abProbe.data());
        }
        return 1;
    case TIFF_COMPRESSION_PACK_BITS: {
        uint64_t cbDecoded = 0;
        bool bNoOp = false, bWhole = false;
        if (!WalkPackBits(pSource, qwOffset, cbStrip, bReverse, &cbDecoded, &bNoOp, &bWhole))
            return 0;
        pChunks->bPackBitsNoOp = pChunks->bPackBitsNoOp || bNoOp;
        pChunks->bFilterForm = pChunks->bFilterForm && !bNoOp && bWhole &&
                               (bLast ? cbDecoded >= cbRows : cbDecoded == cbRows);
        return 1;
    }
    default:
        pChunks->bFilterForm = false;
        return 1;
    }
}

// Walks the page's strips or tiles, a batch at a time: each inside the file,
// their bytes, for Group 3 data in several strips whether they join, and
// for strips of a filter's coding whether the library takes them.
// The damage in *pDamage, "" when there is none.
void ScanChunks(TIFF_FILE *pFile, TIFF_PAGE *pPage, std::string *pDamage)
{
    const TIFF_IMAGE &image = pPage->image;
    TIFF_CHUNKS &chunks = pPage->chunks;
    chunks = TIFF_CHUNKS{};
    const bool bFaxStrips = image.dwCompression == TIFF_COMPRESSION_CCITT_T4 && !image.bTiled && image.cChunks > 1;
    const bool bMsbFirst = image.dwFillOrder != 2, bTagged = (image.dwT4Options & TIFF_T4_OPTION_2D) != 0;
    chunks.bJoinable = bFaxStrips;
    const uint32_t dwCompression = image.dwCompression;
    const bool bFilterStrips = !image.bTiled && (dwCompression == TIFF_COMPRESSION_UNCOMPRESSED ||
                                                 dwCompression == TIFF_COMPRESSION_LZW ||
                                                 dwCompression == TIFF_COMPRESSION_ADOBE_DEFLATE ||
                                                 dwCompression == TIFF_COMPRESSION_DEFLATE ||
                                                 dwCompression == TIFF_COMPRESSION_PACK_BITS);
    chunks.bFilterForm = bFilterStrips;
    std::array<uint64_t, TIFF_CHUNK_BATCH> aqwOffsets{}, aqwCounts{};
    std::array<uint8_t, FAX_EDGE_PROBE> abStart{}, abEnd{};
    for (uint64_t iFirst = 0; iFirst < image.cChunks; iFirst += TIFF_CHUNK_BATCH) {
        uint32_t cBatch = image.cChunks - iFirst < TIFF_CHUNK_BATCH ? static_cast<uint32_t>(image.cChunks - iFirst)
                                                                     : TIFF_CHUNK_BATCH;
        TIFF_RESULT result = ReadTiffChunks(pFile->pSource, pFile->header, image, iFirst, cBatch, aqwOffsets.data(),
                                            aqwCounts.data());
        if (result == TIFF_CHUNK_OUTSIDE) {
            for (uint32_t i = 0; i < cBatch; i++)
                if (!IsTiffSpanInside(aqwOffsets[i], aqwCounts[i], GetTiffSourceSize(pFile->pSource))) {
                    *pDamage = std::string("the directory is damaged: ") + (image.bTiled ? "tile " : "strip ") +
                               std::to_string(iFirst + i + 1) + " runs past the end of the file";
                    return;
                }
        }
        if (result != TIFF_OK) {
            *pDamage = DescribeTiffResult(result, image.wBadTag, image.bTiled);
            return;
        }
        for (uint32_t i = 0; i < cBatch; i++) {
            const uint64_t qwOffset = aqwOffsets[i], cbChunk = aqwCounts[i];
            chunks.cbData += cbChunk;
            chunks.bAnyEmpty = chunks.bAnyEmpty || cbChunk == 0;
            if (qwOffset + cbChunk > chunks.qwEnd)
                chunks.qwEnd = qwOffset + cbChunk;
            if (bFilterStrips && !ProbeFilterStrip(pFile->pSource, image, iFirst + i, qwOffset, cbChunk, &chunks)) {
                *pDamage = "the file cannot be read";
                return;
            }
            if (!chunks.bJoinable)
                continue;
            const bool bLast = iFirst + i + 1 == image.cChunks;
            uint32_t cbStart = 0, cbEnd = 0;
            if (!ReadEdge(pFile->pSource, qwOffset, cbChunk, false, abStart.data(), &cbStart) ||
                (!bLast && !ReadEdge(pFile->pSource, qwOffset, cbChunk, true, abEnd.data(), &cbEnd))) {
                *pDamage = "the file cannot be read";
                return;
            }
            chunks.bJoinable = StartsWithFaxEol(abStart.data(), cbStart, bMsbFirst, bTagged) &&
                               (bLast || !EndsWithFaxEol(abEnd.data(), cbEnd, bMsbFirst, bTagged));
        }
    }
}

} // namespace

int ReadTiffSource(BYTE_SOURCE *pSource, uint64_t qwOffset, uint8_t *pb, uint32_t cb)
{
    return ReadSourceAt(pSource, qwOffset, pb, cb);
}

uint64_t GetTiffSourceSize(const BYTE_SOURCE *pSource)
{
    return pSource->cbSize;
}

int OpenTiffFile(BYTE_SOURCE *pSource, TIFF_FILE *pFile, std::string *pReason)
{
    pFile->pSource = pSource;
    pFile->header = TIFF_HEADER{};
    pFile->ibNextDirectory = 0;
    pFile->cPages = 0;
    pFile->setDirectories.clear();
    TIFF_RESULT result = ReadTiffHeader(pSource, &pFile->header);
    if (result != TIFF_OK) {
        *pReason = DescribeTiffResult(result, 0, false);
        return 0;
    }
    pFile->ibNextDirectory = pFile->header.qwFirstDirectory;
    return 1;
}

int ReadTiffPage(TIFF_FILE *pFile, TIFF_PAGE *pPage)
{
    if (pFile->ibNextDirectory == 0)
        return 0;
    *pPage = TIFF_PAGE{};
    pPage->iPage = pFile->cPages++;
    pPage->ibDirectory = pFile->ibNextDirectory;
    pFile->ibNextDirectory = 0; // until this directory is read

    // A directory read before: the chain has come round.
    if (pFile->setDirectories.count(pPage->ibDirectory) != 0) {
        pPage->damage = "the directory is damaged: it leads back to an earlier page";
        pPage->chainEnd = TIFF_CHAIN_LOOPS;
        return 1;
    }
    if (pPage->iPage >= TIFF_MAX_DIRECTORIES) {
        pPage->damage = "the file has more than " + std::to_string(TIFF_MAX_DIRECTORIES) + " pages";
        pPage->chainEnd = TIFF_CHAIN_TOO_LONG;
        return 1;
    }
    pFile->setDirectories.insert(pPage->ibDirectory);

    BYTE_SOURCE *pSource = pFile->pSource;
    TIFF_DIRECTORY directory;
    TIFF_RESULT result = ReadTiffDirectory(pSource, pFile->header, pPage->ibDirectory, &directory);
    if (result != TIFF_OK) {
        pPage->damage = DescribeTiffResult(result, 0, false);
        return 1;
    }
    pFile->ibNextDirectory = directory.qwNext;
    TIFF_IMAGE &image = pPage->image;
    result = GetTiffImage(pSource, pFile->header, directory, &image);
    if (result != TIFF_OK) {
        pPage->damage = DescribeTiffResult(result, image.wBadTag, image.bTiled);
        return 1;
    }
    ReadDensity(image.dwResolutionUnit, image.xResolution, image.yResolution, &pPage->dwXDpi, &pPage->dwYDpi);
    pPage->orientation = ReadOrientation(pSource, pFile->header, directory);
    pPage->palette = ReadPalette(pSource, pFile->header, image);
    pPage->awColorMap = ReadColorMap(pSource, pFile->header, image);
    ScanChunks(pFile, pPage, &pPage->damage);
    return 1;
}

int ReadTiffPageChunks(TIFF_FILE *pFile, const TIFF_PAGE &page, uint64_t iFirst, uint32_t cChunks,
                       uint64_t *pqwOffsets, uint64_t *pqwByteCounts)
{
    return ReadTiffChunks(pFile->pSource, pFile->header, page.image, iFirst, cChunks, pqwOffsets, pqwByteCounts) ==
           TIFF_OK;
}

int GetTiffPageChunk(TIFF_FILE *pFile, const TIFF_PAGE &page, TIFF_CHUNK_CURSOR *pCursor, uint64_t iChunk,
                     uint64_t *pqwOffset, uint64_t *pcb)
{
    TIFF_CHUNK_CURSOR &c = *pCursor;
    if (c.cBatch == 0 || iChunk < c.iBatch || iChunk - c.iBatch >= c.cBatch) {
        if (iChunk >= page.image.cChunks)
            return 0;
        c.iBatch = iChunk;
        c.cBatch = static_cast<uint32_t>(std::min<uint64_t>(TIFF_CHUNK_BATCH, page.image.cChunks - iChunk));
        if (!ReadTiffPageChunks(pFile, page, iChunk, c.cBatch, c.aqwOffsets.data(), c.aqwCounts.data())) {
            c.cBatch = 0;
            return 0;
        }
    }
    *pqwOffset = c.aqwOffsets[static_cast<size_t>(iChunk - c.iBatch)];
    *pcb = c.aqwCounts[static_cast<size_t>(iChunk - c.iBatch)];
    return 1;
}

bool IsTiffStart(const uint8_t *pbData, size_t cbData)
{
    if (cbData < 4)
        return false;
    bool bLittle = pbData[0] == 'I' && pbData[1] == 'I' && pbData[3] == 0;
    bool bBig = pbData[0] == 'M' && pbData[1] == 'M' && pbData[2] == 0;
    uint8_t bVersion = bLittle ? pbData[2] : pbData[3];
    return (bLittle || bBig) && (bVersion == TIFF_VERSION_CLASSIC || bVersion == TIFF_VERSION_BIG);
}

int ReadTiffExif(BYTE_SOURCE *pSource, TIFF_EXIF *pExif)
{
    *pExif = TIFF_EXIF{};
    TIFF_HEADER header{};
    TIFF_DIRECTORY directory;
    if (ReadTiffHeader(pSource, &header) != TIFF_OK ||
        ReadTiffDirectory(pSource, header, header.qwFirstDirectory, &directory) != TIFF_OK)
        return 0;
    // The fields that only inform, as a page's are read.
    uint32_t dwUnit = TIFF_RESOLUTION_UNIT_INCH;
    if (ReadTiffScalar(pSource, header, directory.fields[TIFF_SLOT_RESOLUTION_UNIT], TIFF_RESOLUTION_UNIT_INCH,
                       &dwUnit) != TIFF_OK)
        dwUnit = TIFF_RESOLUTION_UNIT_NONE;
    TIFF_RATIONAL x{}, y{};
    if (ReadTiffRational(pSource, header, directory.fields[TIFF_SLOT_X_RESOLUTION], &x) != TIFF_OK ||
        ReadTiffRational(pSource, header, directory.fields[TIFF_SLOT_Y_RESOLUTION], &y) != TIFF_OK)
        return 0;
    ReadDensity(dwUnit, x, y, &pExif->dwXDpi, &pExif->dwYDpi);
    pExif->orientation = ReadOrientation(pSource, header, directory);
    return 1;
}
