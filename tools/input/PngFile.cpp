// PngFile.cpp - a PNG file read once for its page: the reader's opening,
// then a walk over every chunk's head up to IEND.
//
// Local functions: Damaged, IsZlibHeader, ReadOrientation, WalkChunks.
#include "tools/input/PngFile.h"

#include <cstring>
#include <vector>

#include "tools/codec/PngFormat.h"
#include "tools/codec/ZlibStream.h"
#include "tools/input/TiffFile.h"
#include "tools/io/Bytes.h"

namespace {

constexpr uint32_t MAX_CHUNK = 0x7FFFFFFF;

// An eXIf chunk longer than this is not read: an EXIF block is at most
// 64 KiB in a JPEG, from which PNG's usually come.
constexpr uint32_t MAX_EXIF = uint32_t{1} << 20;

int Damaged(std::string *pProblem, const std::string &what)
{
    *pProblem = "the PNG file is damaged: " + what;
    return 0;
}

// CMF and FLG of a zlib stream that FlateDecode reads: deflate with a
// window of at most 32 KiB, no preset dictionary, the pair a multiple of 31.
bool IsZlibHeader(const uint8_t *pb)
{
    return (pb[0] & 0x0F) == 8 && (pb[0] >> 4) <= 7 && (pb[1] & 0x20) == 0 &&
           (uint32_t{pb[0]} << 8 | pb[1]) % 31 == 0;
}

// The eXIf chunk's data is a TIFF structure, as an EXIF segment holds
// after its identifier; its first directory holds the Orientation.  A
// chunk too long, with a wrong CRC or with a damaged structure gives an
// Orientation that cannot be read: the page then shows the image as
// stored, and says so.
void ReadOrientation(BYTE_SOURCE *pSource, uint64_t ibData, uint32_t cbData, IMAGE_ORIENTATION *pOrientation)
{
    pOrientation->status = ORIENTATION_UNREADABLE;
    if (cbData > MAX_EXIF)
        return;
    std::vector<uint8_t> abData(cbData);
    uint8_t abCrc[4];
    if (!ReadSourceAt(pSource, ibData, abData.data(), cbData) || !ReadSourceAt(pSource, ibData + cbData, abCrc, 4) ||
        UpdateCrc32(UpdateCrc32(0, reinterpret_cast<const uint8_t *>("eXIf"), 4), abData.data(), cbData) !=
            GetBigEndian32(abCrc))
        return;
    BYTE_SOURCE exifSource;
    OpenMemorySource(abData.data(), abData.size(), &exifSource);
    TIFF_EXIF exif{};
    if (ReadTiffExif(&exifSource, &exif))
        *pOrientation = exif.orientation;
}

// From the signature to IEND, by the chunks' heads.
int WalkChunks(BYTE_SOURCE *pSource, PNG_FILE *pFile, std::string *pProblem)
{
    PNG_LAYOUT &layout = pFile->layout;
    layout = PNG_LAYOUT{};
    pFile->orientation = IMAGE_ORIENTATION{ORIENTATION_NONE, 0};
    uint32_t cHeaders = 0;
    bool bData = false, bDataEnded = false, bExif = false;
    uint8_t abZlib[2] = {};
    uint32_t cbZlib = 0;
    for (uint64_t ib = 8;;) {
        uint8_t abHead[8];
        if (!ReadSourceApart(pSource, ib, abHead, sizeof abHead)) {
            if (pSource->bFailed) {
                *pProblem = "the file cannot be read";
                return 0;
            }
            return Damaged(pProblem, "it ends before its IEND chunk: it has been cut short");
        }
        const uint32_t cbData = GetBigEndian32(abHead);
        const uint8_t *pbType = abHead + 4;
        if (!IsPngChunkType(pbType))
            return Damaged(pProblem, "a chunk's type is not four letters");
        const std::string type(reinterpret_cast<const char *>(pbType), 4);
        if (cbData > MAX_CHUNK || ib + 12 + uint64_t{cbData} > pSource->cbSize)
            return Damaged(pProblem, "its " + type + " chunk runs past the end of the file");
        const uint64_t ibData = ib + 8, ibNext = ib + 12 + uint64_t{cbData};

        if (type == "IDAT") {
            layout.bDataSplit = layout.bDataSplit || bDataEnded;
            bData = true;
            layout.cbData += cbData;
            uint32_t cbTake = cbData < 2 - cbZlib ? cbData : 2 - cbZlib;
            if (cbTake > 0 && !ReadSourceApart(pSource, ibData, abZlib + cbZlib, cbTake)) {
                *pProblem = "the file cannot be read";
                return 0;
            }
            cbZlib += cbTake;
        } else if (bData) {
            bDataEnded = true;
        }

        if (type == "IHDR") {
            if (++cHeaders > 1)
                return Damaged(pProblem, "it has two IHDR chunks");
        } else if (type == "PLTE") {
            if (layout.cPalettes++ == 0)
                layout.cPaletteEntries = cbData / 3;
            layout.bPaletteAfterData = layout.bPaletteAfterData || bData;
        } else if (type == "tRNS" && !bData) {
            if (layout.cTransparencies++ == 0) {
                layout.cbTransparency = cbData;
                layout.bTransparencyFirst = layout.cPalettes == 0;
            }
        } else if (type == "pHYs" && !bData) {
            if (layout.cDensities++ == 0)
                layout.cbDensity = cbData;
        } else if (type == "eXIf" && !bExif) {
            bExif = true;
            ReadOrientation(pSource, ibData, cbData, &pFile->orientation);
            if (pSource->bFailed) {
                *pProblem = "the file cannot be read";
                return 0;
            }
        } else if (type == "IEND") {
            // An IEND with data is none the library takes; its CRC is
            // checked where it has none, as in every well-formed file.
            layout.cbEndData = cbData;
            uint8_t abCrc[4] = {};
            if (cbData == 0 && !ReadSourceApart(pSource, ibData, abCrc, 4)) {
                *pProblem = "the file cannot be read";
                return 0;
            }
            if (cbData == 0 && GetBigEndian32(abCrc) != UpdateCrc32(0, pbType, 4))
                return Damaged(pProblem, "the CRC of its IEND chunk is wrong");
            layout.ibEnd = ibNext;
            layout.bZlibHeader = cbZlib == 2 && IsZlibHeader(abZlib);
            return 1;
        } else if (type != "IDAT" && (pbType[0] & 0x20) == 0) {
            *pProblem = "holds a chunk '" + type + "' that is not understood";
            return 0;
        }
        ib = ibNext;
    }
}

} // namespace

int ReadPngFile(BYTE_SOURCE *pSource, PNG_FILE *pFile, std::string *pProblem)
{
    if (!OpenPngImage(&pFile->reader, pSource)) {
        *pProblem = pFile->reader.reason;
        return 0;
    }
    return WalkChunks(pSource, pFile, pProblem);
}
