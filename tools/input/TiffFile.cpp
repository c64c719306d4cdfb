// TiffFile.cpp - walking a TIFF file's directories and sorting its pages.
//
// A directory is read in blocks of entries; of its entries only the first of
// each tag the host needs is kept (a later one of the same tag is ignored),
// with its value field and where that lies.  Numbers and arrays are then
// read where the value field says, each checked to lie inside the file.
//
// Local functions: GetTypeSize, ReadDirectory, LocateValues, ReadNumber,
// ReadResolution, ReadDensity, ReadOrientation, ReadValue, StartsWithEol, EndsWithEol,
// DescribeCompression, DescribeNotBilevel, ReadPageTags, ClassifyStrips, RefuseDamaged.
#include "tools/input/TiffFile.h"

#include <algorithm>
#include <array>

#include "tools/codec/fax/FaxEol.h"
#include "tools/input/ImageHeader.h"
#include "tools/io/Bytes.h"

namespace {

constexpr uint64_t ENTRY_SIZE = 12;
constexpr uint32_t ENTRIES_A_READ = 256;

constexpr uint16_t TYPE_SHORT = 3;
constexpr uint16_t TYPE_LONG = 4;
constexpr uint16_t TYPE_RATIONAL = 5;

// The tags the host reads, in the order of their slots.
enum TAG_SLOT : uint32_t {
    SLOT_WIDTH,
    SLOT_LENGTH,
    SLOT_BITS_PER_SAMPLE,
    SLOT_COMPRESSION,
    SLOT_PHOTOMETRIC,
    SLOT_FILL_ORDER,
    SLOT_STRIP_OFFSETS,
    SLOT_ORIENTATION,
    SLOT_SAMPLES_PER_PIXEL,
    SLOT_ROWS_PER_STRIP,
    SLOT_STRIP_BYTE_COUNTS,
    SLOT_X_RESOLUTION,
    SLOT_Y_RESOLUTION,
    SLOT_PLANAR_CONFIGURATION,
    SLOT_T4_OPTIONS,
    SLOT_T6_OPTIONS,
    SLOT_RESOLUTION_UNIT,
    SLOT_TILE_WIDTH,
    SLOT_TILE_OFFSETS,
    SLOT_COUNT,
};

struct TAG_NAME {
    uint16_t wTag;
    const char *pszName;
};

constexpr std::array<TAG_NAME, SLOT_COUNT> TAGS = {{
    {256, "ImageWidth"},
    {257, "ImageLength"},
    {258, "BitsPerSample"},
    {259, "Compression"},
    {262, "PhotometricInterpretation"},
    {266, "FillOrder"},
    {273, "StripOffsets"},
    {274, "Orientation"},
    {277, "SamplesPerPixel"},
    {278, "RowsPerStrip"},
    {279, "StripByteCounts"},
    {282, "XResolution"},
    {283, "YResolution"},
    {284, "PlanarConfiguration"},
    {292, "T4Options"},
    {293, "T6Options"},
    {296, "ResolutionUnit"},
    {322, "TileWidth"},
    {324, "TileOffsets"},
}};

struct TIFF_ENTRY {
    bool bPresent;
    uint16_t wType;
    uint32_t dwCount;
    uint64_t ibValue; // where the entry's 4-byte value field lies
    std::array<uint8_t, 4> abValue;
};

struct DIRECTORY {
    std::array<TIFF_ENTRY, SLOT_COUNT> entries;
    uint64_t ibNext;
};

uint32_t GetTypeSize(uint16_t wType)
{
    switch (wType) {
    case 1: case 2: case 6: case 7: // BYTE, ASCII, SBYTE, UNDEFINED
        return 1;
    case 3: case 8: // SHORT, SSHORT
        return 2;
    case 4: case 9: case 11: case 13: // LONG, SLONG, FLOAT, IFD
        return 4;
    case 5: case 10: case 12: // RATIONAL, SRATIONAL, DOUBLE
        return 8;
    default:
        return 0;
    }
}

// Reads the directory at ibDirectory.  0 with *pDamage when it does not lie
// whole inside the file.
int ReadDirectory(TIFF_FILE *pFile, uint64_t ibDirectory, DIRECTORY *pDirectory, std::string *pDamage)
{
    BYTE_SOURCE *pSource = pFile->pSource;
    std::array<uint8_t, 2> abCount{};
    if (!ReadSourceAt(pSource, ibDirectory, abCount.data(), abCount.size())) {
        *pDamage = pSource->bFailed ? "the file cannot be read" : "the directory is damaged: it lies outside the file";
        return 0;
    }
    uint32_t cEntries = Get16(abCount.data(), pFile->bBigEndian);
    if (cEntries == 0) {
        *pDamage = "the directory is damaged: it has no entries";
        return 0;
    }
    // The entries and the next directory's offset lie inside the file, which
    // also bounds the work an absurd entry count asks for.
    uint64_t ibEntries = ibDirectory + 2;
    if (pSource->cbSize < ibEntries || (pSource->cbSize - ibEntries) / ENTRY_SIZE < cEntries ||
        pSource->cbSize - ibEntries - ENTRY_SIZE * cEntries < 4) {
        *pDamage = "the directory is damaged: it runs past the end of the file";
        return 0;
    }

    for (TIFF_ENTRY &entry : pDirectory->entries)
        entry.bPresent = false;
    std::array<uint8_t, ENTRY_SIZE * ENTRIES_A_READ> abEntries{};
    for (uint32_t iFirst = 0; iFirst < cEntries; iFirst += ENTRIES_A_READ) {
        uint32_t cRead = std::min(ENTRIES_A_READ, cEntries - iFirst);
        uint64_t ibBlock = ibEntries + ENTRY_SIZE * iFirst;
        if (!ReadSourceAt(pSource, ibBlock, abEntries.data(), ENTRY_SIZE * cRead)) {
            *pDamage = "the file cannot be read";
            return 0;
        }
        for (uint32_t i = 0; i < cRead; i++) {
            const uint8_t *pbEntry = abEntries.data() + ENTRY_SIZE * i;
            uint16_t wTag = Get16(pbEntry, pFile->bBigEndian);
            const auto *it = std::find_if(TAGS.begin(), TAGS.end(),
                                   [wTag](const TAG_NAME &name) { return name.wTag == wTag; });
            if (it == TAGS.end())
                continue;
            TIFF_ENTRY &entry = pDirectory->entries[static_cast<size_t>(it - TAGS.begin())];
            if (entry.bPresent)
                continue;
            entry.bPresent = true;
            entry.wType = Get16(pbEntry + 2, pFile->bBigEndian);
            entry.dwCount = Get32(pbEntry + 4, pFile->bBigEndian);
            entry.ibValue = ibBlock + ENTRY_SIZE * i + 8;
            std::copy(pbEntry + 8, pbEntry + 12, entry.abValue.begin());
        }
    }
    std::array<uint8_t, 4> abNext{};
    if (!ReadSourceAt(pSource, ibEntries + ENTRY_SIZE * cEntries, abNext.data(), abNext.size())) {
        *pDamage = "the file cannot be read";
        return 0;
    }
    pDirectory->ibNext = Get32(abNext.data(), pFile->bBigEndian);
    return 1;
}

enum VALUE_STATUS : uint32_t {
    VALUE_OK,
    VALUE_MISSING,
    VALUE_BAD, // a type that cannot hold it, no value, or values outside the file
};

// Where the entry's values lie, for an array of cValues values of the
// entry's type.  VALUE_BAD when they run past the end of the file.
VALUE_STATUS LocateValues(const TIFF_FILE *pFile, const TIFF_ENTRY &entry, uint64_t *pibValues)
{
    uint64_t cbValues = uint64_t{GetTypeSize(entry.wType)} * entry.dwCount;
    uint64_t ibValues = cbValues <= 4 ? entry.ibValue : Get32(entry.abValue.data(), pFile->bBigEndian);
    if (ibValues > pFile->pSource->cbSize || cbValues > pFile->pSource->cbSize - ibValues)
        return VALUE_BAD;
    *pibValues = ibValues;
    return VALUE_OK;
}

// The first value of a SHORT or LONG entry.
VALUE_STATUS ReadNumber(TIFF_FILE *pFile, const TIFF_ENTRY &entry, uint32_t *pdwValue)
{
    if (!entry.bPresent)
        return VALUE_MISSING;
    if ((entry.wType != TYPE_SHORT && entry.wType != TYPE_LONG) || entry.dwCount == 0)
        return VALUE_BAD;
    // Values that fit in the entry are in it already: most of a page's
    // numbers cost no read.
    uint64_t ibValues = 0;
    std::array<uint8_t, 4> abValue = entry.abValue;
    if (LocateValues(pFile, entry, &ibValues) != VALUE_OK ||
        (ibValues != entry.ibValue &&
         !ReadSourceAt(pFile->pSource, ibValues, abValue.data(), GetTypeSize(entry.wType))))
        return VALUE_BAD;
    *pdwValue = entry.wType == TYPE_SHORT ? Get16(abValue.data(), pFile->bBigEndian)
                                          : Get32(abValue.data(), pFile->bBigEndian);
    return VALUE_OK;
}

// A resolution as a fraction: a RATIONAL, or a SHORT or LONG taken as a
// whole number as some writers give it.  0/0 when there is none to read.
void ReadResolution(TIFF_FILE *pFile, const TIFF_ENTRY &entry, uint64_t *pqwNumerator,
                    uint64_t *pqwDenominator)
{
    *pqwNumerator = *pqwDenominator = 0;
    if (!entry.bPresent || entry.dwCount == 0)
        return;
    if (entry.wType == TYPE_RATIONAL) {
        uint64_t ibValues = 0;
        std::array<uint8_t, 8> abFraction{};
        if (LocateValues(pFile, entry, &ibValues) == VALUE_OK &&
            ReadSourceAt(pFile->pSource, ibValues, abFraction.data(), abFraction.size())) {
            *pqwNumerator = Get32(abFraction.data(), pFile->bBigEndian);
            *pqwDenominator = Get32(abFraction.data() + 4, pFile->bBigEndian);
        }
        return;
    }
    uint32_t dwValue = 0;
    if (ReadNumber(pFile, entry, &dwValue) == VALUE_OK) {
        *pqwNumerator = dwValue;
        *pqwDenominator = 1;
    }
}

// The directory's resolutions in pixels per inch (cm converted); one given
// for one axis only holds for both; 0 for both without any.  No unit (1)
// gives none; without the tag the unit is the inch.
void ReadDensity(TIFF_FILE *pFile, const DIRECTORY &directory, uint32_t *pdwX, uint32_t *pdwY)
{
    uint32_t dwUnit = 2;
    if (ReadNumber(pFile, directory.entries[SLOT_RESOLUTION_UNIT], &dwUnit) == VALUE_BAD)
        dwUnit = 1;
    DENSITY_UNIT unit = dwUnit == 2 ? DENSITY_INCH : dwUnit == 3 ? DENSITY_CM : DENSITY_NONE;
    uint64_t qwNumerator = 0, qwDenominator = 0;
    ReadResolution(pFile, directory.entries[SLOT_X_RESOLUTION], &qwNumerator, &qwDenominator);
    *pdwX = GetDensityPerInch(qwNumerator, qwDenominator, unit);
    ReadResolution(pFile, directory.entries[SLOT_Y_RESOLUTION], &qwNumerator, &qwDenominator);
    *pdwY = GetDensityPerInch(qwNumerator, qwDenominator, unit);
    CompleteDensity(pdwX, pdwY);
}

// The Orientation tag: one SHORT, as the tag is defined.  Any other type or
// count, or a value that cannot be read, is a damaged tag, which leaves the
// image as stored: it is not taken for a page of its own, nor its value
// guessed at.
IMAGE_ORIENTATION ReadOrientation(TIFF_FILE *pFile, const TIFF_ENTRY &entry)
{
    if (!entry.bPresent)
        return IMAGE_ORIENTATION{ORIENTATION_NONE, 0};
    uint32_t dwValue = 0;
    if (entry.wType != TYPE_SHORT || entry.dwCount != 1 || ReadNumber(pFile, entry, &dwValue) != VALUE_OK)
        return IMAGE_ORIENTATION{ORIENTATION_UNREADABLE, 0};
    return IMAGE_ORIENTATION{ORIENTATION_GIVEN, static_cast<uint16_t>(dwValue)};
}

// Value i of an array, through the array's window.
int ReadValue(TIFF_FILE *pFile, TIFF_WINDOW *pWindow, const TIFF_VALUES &values, uint32_t i,
              uint64_t *pqwValue)
{
    uint32_t cbValue = values.wType == TYPE_SHORT ? 2 : 4;
    // cppcheck 2.10 takes values.ibValues for the locals of that name in the
    // functions above and reports an initialisation overwritten; it is not.
    // cppcheck-suppress redundantInitialization
    uint64_t ibValue = values.ibValues + uint64_t{cbValue} * i;
    if (ibValue < pWindow->ibStart || ibValue + cbValue > pWindow->ibStart + pWindow->cbHeld) {
        uint64_t cbLeft = uint64_t{cbValue} * (values.cValues - i);
        uint32_t cbWant = static_cast<uint32_t>(std::min<uint64_t>(cbLeft, sizeof(pWindow->abValues)));
        pWindow->ibStart = ibValue;
        pWindow->cbHeld = 0;
        if (!ReadSourceAt(pFile->pSource, ibValue, pWindow->abValues, cbWant))
            return 0;
        pWindow->cbHeld = cbWant;
    }
    const uint8_t *pb = pWindow->abValues + (ibValue - pWindow->ibStart);
    *pqwValue = cbValue == 2 ? Get16(pb, pFile->bBigEndian) : Get32(pb, pFile->bBigEndian);
    return 1;
}

// Whether the strip starts with an EOL, and whether it ends with one, from
// its first and last bytes.
bool StartsWithEol(TIFF_FILE *pFile, uint64_t ibStrip, uint64_t cbStrip, bool bMsbFirst)
{
    std::array<uint8_t, FAX_EOL_PROBE> abStart{};
    size_t cbRead = 0;
    return ReadSourceSome(pFile->pSource, ibStrip, abStart.data(),
                          static_cast<size_t>(std::min<uint64_t>(cbStrip, abStart.size())), &cbRead) &&
           StartsWithFaxEol(abStart.data(), cbRead, bMsbFirst);
}

bool EndsWithEol(TIFF_FILE *pFile, uint64_t ibStrip, uint64_t cbStrip, bool bMsbFirst)
{
    std::array<uint8_t, FAX_EOL_PROBE> abTail{};
    size_t cbTail = static_cast<size_t>(std::min<uint64_t>(cbStrip, abTail.size()));
    return !ReadSourceAt(pFile->pSource, ibStrip + cbStrip - cbTail, abTail.data(), cbTail) ||
           EndsWithFaxEol(abTail.data(), cbTail, bMsbFirst);
}

const char *DescribeCompression(uint32_t dwCompression)
{
    switch (dwCompression) {
    case 5:
        return "LZW";
    case 8:
    case 32946:
        return "Deflate";
    case 32771:
        return "word-aligned modified Huffman";
    case 34661:
        return "JBIG";
    case 34712:
        return "JPEG 2000";
    case 34925:
        return "LZMA";
    case 50000:
        return "Zstandard";
    case 50001:
        return "WebP";
    default:
        return nullptr;
    }
}

// Why a page is not black and white, or an empty text when it is.
std::string DescribeNotBilevel(const TIFF_PAGE &page)
{
    const std::string ONLY = "; only black-and-white pages can be added";
    if (page.dwCompression == 6 || page.dwCompression == 7 || page.dwCompression == 34892)
        return "JPEG-compressed" + ONLY;
    switch (page.dwPhotometric) {
    case 0:
    case 1:
        break;
    case 4:
        return "a transparency mask" + ONLY;
    case 2: case 3: case 5: case 6: case 8: case 9: case 10: case 32844: case 32845:
        return "colour" + ONLY;
    default:
        return "an unknown colour model (PhotometricInterpretation " +
               std::to_string(page.dwPhotometric) + ")" + ONLY;
    }
    if (page.dwSamplesPerPixel != 1)
        return "colour" + ONLY;
    if (page.dwBitsPerSample != 1)
        return std::to_string(page.dwBitsPerSample) + "-bit grey" + ONLY;
    return "";
}

void RefuseDamaged(TIFF_PAGE *pPage, const std::string &what)
{
    pPage->method = TIFF_PAGE_REFUSED;
    pPage->reason = "the directory is damaged: " + what;
}

// Takes the tags into *pPage.  0 when the page is refused.
int ReadPageTags(TIFF_FILE *pFile, const DIRECTORY &directory, TIFF_PAGE *pPage)
{
    struct NUMBER {
        uint32_t *pdwValue;
        TAG_SLOT slot;
        uint32_t dwDefault; // ~0u: the tag is required
    };
    const NUMBER NUMBERS[] = {
        {&pPage->dwWidth, SLOT_WIDTH, ~0u},
        {&pPage->dwLength, SLOT_LENGTH, ~0u},
        {&pPage->dwBitsPerSample, SLOT_BITS_PER_SAMPLE, 1},
        {&pPage->dwSamplesPerPixel, SLOT_SAMPLES_PER_PIXEL, 1},
        {&pPage->dwCompression, SLOT_COMPRESSION, TIFF_COMPRESSION_NONE},
        {&pPage->dwFillOrder, SLOT_FILL_ORDER, 1},
        {&pPage->dwT4Options, SLOT_T4_OPTIONS, 0},
        {&pPage->dwT6Options, SLOT_T6_OPTIONS, 0},
        {&pPage->dwPlanarConfiguration, SLOT_PLANAR_CONFIGURATION, 1},
        // Without it the page is white-is-0, the usual form of fax data.
        {&pPage->dwPhotometric, SLOT_PHOTOMETRIC, 0},
        // Without it the strip holds every row (clamped to the length later).
        {&pPage->dwRowsPerStrip, SLOT_ROWS_PER_STRIP, UINT32_MAX - 1},
    };
    for (const NUMBER &number : NUMBERS) {
        VALUE_STATUS status = ReadNumber(pFile, directory.entries[number.slot], number.pdwValue);
        if (status == VALUE_MISSING && number.dwDefault != ~0u) {
            *number.pdwValue = number.dwDefault;
            continue;
        }
        if (status != VALUE_OK) {
            RefuseDamaged(pPage, std::string(TAGS[number.slot].pszName) +
                                     (status == VALUE_MISSING ? " is missing" : " cannot be read"));
            return 0;
        }
    }
    if (pPage->dwWidth == 0 || pPage->dwLength == 0) {
        RefuseDamaged(pPage, pPage->dwWidth == 0 ? "ImageWidth is 0" : "ImageLength is 0");
        return 0;
    }

    ReadDensity(pFile, directory, &pPage->dwXDpi, &pPage->dwYDpi);
    pPage->bHasResolution = pPage->dwXDpi != 0;
    pPage->orientation = ReadOrientation(pFile, directory.entries[SLOT_ORIENTATION]);

    pPage->bTiled = directory.entries[SLOT_TILE_WIDTH].bPresent || directory.entries[SLOT_TILE_OFFSETS].bPresent;
    return 1;
}

// Checks the strips of a black-and-white page and decides how it becomes a
// page.  0 when it is refused.
int ClassifyStrips(TIFF_FILE *pFile, const DIRECTORY &directory, TIFF_PAGE *pPage)
{
    const TIFF_ENTRY &offsets = directory.entries[SLOT_STRIP_OFFSETS];
    const TIFF_ENTRY &counts = directory.entries[SLOT_STRIP_BYTE_COUNTS];
    for (const TIFF_ENTRY *pEntry : {&offsets, &counts}) {
        const char *pszName = TAGS[pEntry == &offsets ? SLOT_STRIP_OFFSETS : SLOT_STRIP_BYTE_COUNTS].pszName;
        if (!pEntry->bPresent) {
            RefuseDamaged(pPage, std::string(pszName) + " is missing");
            return 0;
        }
        if (pEntry->wType != TYPE_SHORT && pEntry->wType != TYPE_LONG) {
            RefuseDamaged(pPage, std::string(pszName) + " cannot be read");
            return 0;
        }
    }
    if (pPage->dwRowsPerStrip == 0 || pPage->dwRowsPerStrip > pPage->dwLength)
        pPage->dwRowsPerStrip = pPage->dwLength;
    pPage->cStrips = static_cast<uint32_t>((uint64_t{pPage->dwLength} + pPage->dwRowsPerStrip - 1) /
                                           pPage->dwRowsPerStrip);
    if (offsets.dwCount < pPage->cStrips || counts.dwCount < pPage->cStrips) {
        RefuseDamaged(pPage, "it gives fewer strips than the rows need");
        return 0;
    }
    uint64_t ibOffsets = 0, ibCounts = 0;
    if (LocateValues(pFile, offsets, &ibOffsets) != VALUE_OK || LocateValues(pFile, counts, &ibCounts) != VALUE_OK) {
        RefuseDamaged(pPage, "the strips' list runs past the end of the file");
        return 0;
    }
    pPage->stripOffsets = TIFF_VALUES{offsets.wType, offsets.dwCount, ibOffsets};
    pPage->stripByteCounts = TIFF_VALUES{counts.wType, counts.dwCount, ibCounts};

    bool bGroup3OneD = pPage->dwCompression == TIFF_COMPRESSION_T4 &&
                       (pPage->dwT4Options & (TIFF_T4_2D | TIFF_T4_UNCOMPRESSED)) == 0 &&
                       pPage->dwPhotometric == 0;
    bool bJoin = bGroup3OneD;
    pPage->cbStripData = 0;
    for (uint32_t i = 0; i < pPage->cStrips; i++) {
        uint64_t ibStrip = 0, cbStrip = 0;
        if (!ReadTiffStrip(pFile, *pPage, i, &ibStrip, &cbStrip)) {
            RefuseDamaged(pPage, "the strips' list cannot be read");
            return 0;
        }
        if (ibStrip > pFile->pSource->cbSize || cbStrip > pFile->pSource->cbSize - ibStrip) {
            RefuseDamaged(pPage, "strip " + std::to_string(i + 1) + " runs past the end of the file");
            return 0;
        }
        pPage->cbStripData += cbStrip;
        bool bMsbFirst = pPage->dwFillOrder != 2;
        if (bJoin && (!StartsWithEol(pFile, ibStrip, cbStrip, bMsbFirst) ||
                      (i + 1 < pPage->cStrips && EndsWithEol(pFile, ibStrip, cbStrip, bMsbFirst))))
            bJoin = false;
    }

    pPage->method = bJoin ? TIFF_PAGE_JOIN : TIFF_PAGE_REENCODE;
    pPage->bTryAsIs = bGroup3OneD && pPage->iPage == 0 && directory.ibNext == 0 && !pFile->bBigEndian &&
                      pPage->cStrips == 1 && offsets.dwCount == 1 && counts.dwCount == 1;
    return 1;
}

} // namespace

int OpenTiffFile(BYTE_SOURCE *pSource, TIFF_FILE *pFile, std::string *pReason)
{
    pFile->pSource = pSource;
    pFile->bBigEndian = false;
    pFile->ibNextDirectory = 0;
    pFile->cPages = 0;
    pFile->setDirectories.clear();
    pFile->offsetWindow.cbHeld = pFile->countWindow.cbHeld = 0;
    pFile->offsetWindow.ibStart = pFile->countWindow.ibStart = 0;

    std::array<uint8_t, 8> abHeader{};
    size_t cbHeader = 0;
    if (!ReadSourceSome(pSource, 0, abHeader.data(), abHeader.size(), &cbHeader)) {
        *pReason = "the file cannot be read";
        return 0;
    }
    if (cbHeader < 2 || (abHeader[0] != 'I' && abHeader[0] != 'M') || abHeader[1] != abHeader[0]) {
        *pReason = "not a TIFF file";
        return 0;
    }
    if (cbHeader < abHeader.size()) {
        *pReason = "the file ends inside its TIFF header";
        return 0;
    }
    pFile->bBigEndian = abHeader[0] == 'M';
    uint16_t wVersion = Get16(abHeader.data() + 2, pFile->bBigEndian);
    if (wVersion == 43) {
        *pReason = "a BigTIFF file, which cannot be read";
        return 0;
    }
    if (wVersion != 42) {
        *pReason = "not a TIFF file";
        return 0;
    }
    pFile->ibNextDirectory = Get32(abHeader.data() + 4, pFile->bBigEndian);
    if (pFile->ibNextDirectory == 0) {
        *pReason = "the file holds no pages";
        return 0;
    }
    return 1;
}

int ReadTiffPage(TIFF_FILE *pFile, TIFF_PAGE *pPage)
{
    if (pFile->ibNextDirectory == 0)
        return 0;
    *pPage = TIFF_PAGE{};
    pPage->iPage = pFile->cPages++;
    pPage->ibDirectory = pFile->ibNextDirectory;
    pPage->method = TIFF_PAGE_REFUSED;
    pFile->ibNextDirectory = 0; // until this directory is read

    // A directory read before: the chain has come round.
    if (pFile->setDirectories.count(pPage->ibDirectory) != 0) {
        RefuseDamaged(pPage, "it leads back to an earlier page");
        pPage->chainEnd = TIFF_CHAIN_LOOPS;
        return 1;
    }
    if (pPage->iPage >= TIFF_MAX_PAGES) {
        pPage->reason = "the file has more than " + std::to_string(TIFF_MAX_PAGES) + " pages";
        pPage->chainEnd = TIFF_CHAIN_TOO_LONG;
        return 1;
    }
    pFile->setDirectories.insert(pPage->ibDirectory);

    DIRECTORY directory;
    if (!ReadDirectory(pFile, pPage->ibDirectory, &directory, &pPage->reason))
        return 1;
    pFile->ibNextDirectory = directory.ibNext;

    if (!ReadPageTags(pFile, directory, pPage))
        return 1;
    pPage->reason = DescribeNotBilevel(*pPage);
    if (!pPage->reason.empty())
        return 1;
    if (pPage->bTiled) {
        pPage->reason = "tiled; only black-and-white pages in strips can be added";
        return 1;
    }
    switch (pPage->dwCompression) {
    case TIFF_COMPRESSION_NONE:
    case TIFF_COMPRESSION_MH:
    case TIFF_COMPRESSION_T4:
    case TIFF_COMPRESSION_T6:
    case TIFF_COMPRESSION_PACKBITS:
        break;
    default: {
        const char *pszName = DescribeCompression(pPage->dwCompression);
        pPage->reason = (pszName != nullptr ? std::string("compressed with ") + pszName
                                            : "compressed with method " + std::to_string(pPage->dwCompression)) +
                        "; black-and-white pages can be added fax-coded, PackBits-coded or uncompressed";
        return 1;
    }
    }
    if (pPage->dwFillOrder != 1 && pPage->dwFillOrder != 2) {
        RefuseDamaged(pPage, "FillOrder is " + std::to_string(pPage->dwFillOrder));
        return 1;
    }
    ClassifyStrips(pFile, directory, pPage);
    return 1;
}

uint32_t CountTiffPages(BYTE_SOURCE *pSource)
{
    TIFF_FILE file;
    std::string reason;
    if (!OpenTiffFile(pSource, &file, &reason))
        return 0;
    uint32_t cPages = 0;
    while (file.ibNextDirectory != 0) {
        uint64_t ibDirectory = file.ibNextDirectory;
        file.ibNextDirectory = 0;
        cPages++;
        if (!file.setDirectories.insert(ibDirectory).second || cPages > TIFF_MAX_PAGES)
            break;
        std::array<uint8_t, 2> abCount{};
        std::array<uint8_t, 4> abNext{};
        if (!ReadSourceAt(pSource, ibDirectory, abCount.data(), abCount.size()))
            break;
        uint64_t cEntries = Get16(abCount.data(), file.bBigEndian);
        uint64_t ibNext = ibDirectory + 2 + ENTRY_SIZE * cEntries;
        if (cEntries == 0 || !ReadSourceAt(pSource, ibNext, abNext.data(), abNext.size()))
            break;
        file.ibNextDirectory = Get32(abNext.data(), file.bBigEndian);
    }
    return cPages;
}

int ReadTiffStrip(TIFF_FILE *pFile, const TIFF_PAGE &page, uint32_t iStrip, uint64_t *pibOffset,
                  uint64_t *pcbStrip)
{
    if (iStrip >= page.cStrips)
        return 0;
    return ReadValue(pFile, &pFile->offsetWindow, page.stripOffsets, iStrip, pibOffset) &&
           ReadValue(pFile, &pFile->countWindow, page.stripByteCounts, iStrip, pcbStrip);
}

bool IsTiffStart(const uint8_t *pbData, size_t cbData)
{
    if (cbData < 4)
        return false;
    bool bLittle = pbData[0] == 'I' && pbData[1] == 'I' && pbData[3] == 0;
    bool bBig = pbData[0] == 'M' && pbData[1] == 'M' && pbData[2] == 0;
    uint8_t bVersion = bLittle ? pbData[2] : pbData[3];
    return (bLittle || bBig) && (bVersion == 42 || bVersion == 43);
}

int ReadTiffExif(BYTE_SOURCE *pSource, TIFF_EXIF *pExif)
{
    *pExif = TIFF_EXIF{};
    TIFF_FILE file;
    std::string reason;
    DIRECTORY directory;
    if (!OpenTiffFile(pSource, &file, &reason) || !ReadDirectory(&file, file.ibNextDirectory, &directory, &reason))
        return 0;
    ReadDensity(&file, directory, &pExif->dwXDpi, &pExif->dwYDpi);
    pExif->orientation = ReadOrientation(&file, directory.entries[SLOT_ORIENTATION]);
    return 1;
}
