// PngImage.cpp - the image object of a PNG page.
//
// A PNG image's IDAT data, joined, is one zlib stream of rows, each row a
// filter byte and the row's samples: what a FlateDecode filter with PNG
// predictors (/Predictor 15) reads.  So the page is the IDAT data as it
// is, described by the file's header, and nothing is inflated.
//
// The walk (ScanPng) reads the signature and then every chunk up to IEND:
// a length of at most 2^31 - 1, four letters of type, the data and a CRC.
// Every length is checked against what its chunk may hold before any of it
// is read, and a chunk that reaches past byte 2^31 ends the walk:
//  - IHDR comes first, once, 13 bytes: grey at 1, 2, 4 or 8 bits, RGB at
//    8 and palette at 1, 2, 4 or 8 are taken, not interlaced, declared
//    DeviceGray, DeviceRGB and [/Indexed /DeviceRGB n <PLTE>] (1-bit grey
//    without a mask as [/Indexed /DeviceGray 1 <00FF>]: why in
//    pdf/ImageOpening.cpp).  16-bit samples and alpha (colour types 4 and 6) are
//    refused: PDF 1.3 has neither; so is interlacing, which PNG
//    predictors cannot undo.
//  - PLTE once, before IDAT, 1 to 256 entries (at most 2^depth for a
//    palette image), never in a grey image, required in a palette image.
//    An RGB image's suggested palette is skipped.
//  - tRNS once, after PLTE and before IDAT: drawn as a colour-key /Mask,
//    which PDF 1.3 has.  Grey and RGB keys are exact.  A palette's alpha
//    values must each be 0 or 255 and the transparent entries one run of
//    indices, since a mask gives one index range; partial transparency
//    (a soft mask in PDF) is refused.  Below 8 bits a palette may have
//    entry 0 transparent and no other: MuPDF (1.21) applies no other key
//    to such an image, or masks every pixel.  A key no sample can take
//    (above the bit depth) masks nothing and is left out.
//  - pHYs once, before IDAT, 9 bytes: unit 1 is pixels per metre; unit 0
//    (an aspect ratio only) is no density.
//  - IDAT: one run of chunks, one right after the other, each of any
//    length; their data is not read but for the zlib header's two bytes,
//    which must name deflate without a preset dictionary, the only zlib
//    stream FlateDecode reads.
//  - IEND, empty, ends the walk; bytes after it are not looked at.  A file
//    that ends before it is refused: a cut IDAT is one.
//  - tRNS and pHYs after IDAT are ignored, as PNG decoders ignore them.
//    Every other ancillary chunk (gAMA, cHRM, sRGB, iCCP, sBIT, bKGD,
//    hIST, sPLT, tIME, tEXt, zTXt, iTXt, eXIf, oFFs, pCAL, sCAL, sTER,
//    APNG's acTL, fcTL and fdAT, whose default image is the IDAT, and any
//    other) is skipped unread: the page shows the samples as stored, with
//    no colour management.  A critical chunk of any other type is refused.
// The loop ends: every chunk moves the walk on by at least 12 bytes, and
// nothing may begin beyond byte 2^31.  Nothing is allocated by a count in
// the file.
//
// CRCs: each chunk whose data the walk reads (IHDR, PLTE, tRNS, pHYs,
// IEND) must match its CRC, or the page is refused before anything is
// written.  The IDAT chunks' CRCs are not checked.  Checking them before
// writing would cost another pass over all the data, and checking them
// during the copy more than half the copy's time again (a table CRC runs
// at about 3 GB/s here, the copy of a scan at about 1.8 GB/s), and would
// fail a page whose bytes are already in the output instead of refusing
// it.  The zlib stream carries its own check (Adler-32 of the rows) for
// the readers, as a JPEG file's data is the JPEG decoder's to judge.
//
// The copy reads the IDAT chunks again through a window of 256 KiB and
// hands the copy (pdf/ImageCopy.h) the bytes it holds, so that a file of
// small chunks costs one read a window, not one a chunk.
//
// Local functions: ChunkType, MakeCrcTable, GetBigEndian32, GetBigEndian16,
// UpdateCrc, ReadExactly, MoveTo, ReadChunkData, IsChunkType,
// IsAcceptedFormat, ReadHeader, ReadPalette, ReadTransparency, ReadDensity,
// FormatOpening, CopyFromWindow, CopyIdatData.
#include "png/PngImage.h"

#include <array>
#include <cstring>

#include "pdf/ImageCopy.h"
#include "pdf/ImageOpening.h"
#include "pdf/PageObjects.h"
#include "pdf/PdfText.h"
#include "platform/Memory.h"

namespace {

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

constexpr uint32_t ChunkType(const char (&szType)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(szType[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(szType[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(szType[2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(szType[3]));
}

constexpr uint32_t CHUNK_IHDR = ChunkType("IHDR");
constexpr uint32_t CHUNK_PLTE = ChunkType("PLTE");
constexpr uint32_t CHUNK_IDAT = ChunkType("IDAT");
constexpr uint32_t CHUNK_IEND = ChunkType("IEND");
constexpr uint32_t CHUNK_TRNS = ChunkType("tRNS");
constexpr uint32_t CHUNK_PHYS = ChunkType("pHYs");

constexpr uint32_t MAX_CHUNK_LENGTH = 0x7FFFFFFF;

// The walk hops from chunk header to chunk header through a window of
// 16 KiB (two of the 8 KiB chunks many writers make per read); the copy
// reads through all of the buffer.
constexpr uint32_t WALK_WINDOW = 16 * 1024;
constexpr uint32_t COPY_WINDOW = 256 * 1024;

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> adwTable{};
    for (uint32_t n = 0; n < 256; n++) {
        uint32_t c = n;
        for (int k = 0; k < 8; k++)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        adwTable[n] = c;
    }
    return adwTable;
}

constexpr std::array<uint32_t, 256> CRC_TABLE = MakeCrcTable();

uint32_t GetBigEndian32(const uint8_t *pb)
{
    return static_cast<uint32_t>(pb[0]) << 24 | static_cast<uint32_t>(pb[1]) << 16 |
           static_cast<uint32_t>(pb[2]) << 8 | pb[3];
}

uint16_t GetBigEndian16(const uint8_t *pb)
{
    return static_cast<uint16_t>(pb[0] << 8 | pb[1]);
}

// The CRC register after cb more bytes (start with 0xFFFFFFFF, invert at
// the end).
uint32_t UpdateCrc(uint32_t dwCrc, const uint8_t *pb, uint32_t cb)
{
    for (uint32_t i = 0; i < cb; i++)
        dwCrc = CRC_TABLE[(dwCrc ^ pb[i]) & 0xFF] ^ (dwCrc >> 8);
    return dwCrc;
}

// cb bytes from the window's position; 0 when the file ends first or a
// read fails.
int ReadExactly(FILE_WINDOW *pWindow, uint8_t *pb, uint32_t cb)
{
    uint32_t cbGot = 0;
    return ReadFileWindow(pWindow, pb, cb, &cbGot) && cbGot == cb ? 1 : 0;
}

// 0 beyond the reach of a seek, or when the seek fails.
int MoveTo(FILE_WINDOW *pWindow, uint64_t qwPos)
{
    return qwPos <= MAX_PDF_OFFSET && SeekFileWindow(pWindow, static_cast<uint32_t>(qwPos)) ? 1 : 0;
}

// The chunk's data, right after its header, and its CRC, which must match
// the type and the data.
int ReadChunkData(FILE_WINDOW *pWindow, const uint8_t *pbType, uint8_t *pbData, uint32_t cbData)
{
    uint8_t abCrc[4];
    if (!ReadExactly(pWindow, pbData, cbData) || !ReadExactly(pWindow, abCrc, 4))
        return 0;
    uint32_t dwCrc = UpdateCrc(UpdateCrc(0xFFFFFFFFu, pbType, 4), pbData, cbData) ^ 0xFFFFFFFFu;
    return dwCrc == GetBigEndian32(abCrc) ? 1 : 0;
}

bool IsChunkType(const uint8_t *pbType)
{
    for (int i = 0; i < 4; i++) {
        uint8_t b = static_cast<uint8_t>(pbType[i] & ~0x20u);
        if (b < 'A' || b > 'Z')
            return false;
    }
    return true;
}

bool IsAcceptedFormat(uint8_t bBitDepth, uint8_t bColorType)
{
    bool bSmallDepth = bBitDepth == 1 || bBitDepth == 2 || bBitDepth == 4 || bBitDepth == 8;
    switch (bColorType) {
    case PNG_COLOR_GRAY:
    case PNG_COLOR_PALETTE:
        return bSmallDepth;
    case PNG_COLOR_RGB:
        return bBitDepth == 8;
    default:
        return false;
    }
}

// IHDR: width, height, bit depth, colour type, compression, filter and
// interlace method.
int ReadHeader(FILE_WINDOW *pWindow, const uint8_t *pbType, uint32_t cbData, PNG_INFO *pInfo)
{
    uint8_t ab[13];
    if (cbData != sizeof(ab) || !ReadChunkData(pWindow, pbType, ab, cbData))
        return 0;
    uint32_t dwWidth = GetBigEndian32(ab), dwHeight = GetBigEndian32(ab + 4);
    if (dwWidth == 0 || dwHeight == 0 || dwWidth > MAX_CHUNK_LENGTH || dwHeight > MAX_CHUNK_LENGTH)
        return 0;
    if (!IsAcceptedFormat(ab[8], ab[9]) || ab[10] != 0 || ab[11] != 0 || ab[12] != 0)
        return 0;
    pInfo->facts.dwWidth = dwWidth;
    pInfo->facts.dwHeight = dwHeight;
    pInfo->bBitDepth = ab[8];
    pInfo->bColorType = ab[9];
    return 1;
}

int ReadPalette(FILE_WINDOW *pWindow, const uint8_t *pbType, uint32_t cbData, PNG_INFO *pInfo)
{
    if (pInfo->bColorType == PNG_COLOR_GRAY || cbData == 0 || cbData % 3 != 0 ||
        cbData > sizeof(pInfo->abPalette))
        return 0;
    if (pInfo->bColorType != PNG_COLOR_PALETTE)
        return 1; // a suggested palette: not read
    uint32_t cEntries = cbData / 3;
    if (cEntries > (1u << pInfo->bBitDepth) || !ReadChunkData(pWindow, pbType, pInfo->abPalette, cbData))
        return 0;
    pInfo->cPalette = static_cast<uint16_t>(cEntries);
    return 1;
}

// tRNS: a grey level (2 bytes), an RGB colour (2 bytes each), or an alpha
// value for each of the first palette entries.
int ReadTransparency(FILE_WINDOW *pWindow, const uint8_t *pbType, uint32_t cbData, PNG_INFO *pInfo)
{
    uint8_t ab[256];
    uint32_t cbExpected = pInfo->bColorType == PNG_COLOR_GRAY ? 2 : pInfo->bColorType == PNG_COLOR_RGB ? 6 : 0;
    if (cbExpected != 0 ? cbData != cbExpected : cbData == 0 || cbData > pInfo->cPalette)
        return 0;
    if (!ReadChunkData(pWindow, pbType, ab, cbData))
        return 0;

    if (pInfo->bColorType != PNG_COLOR_PALETTE) {
        uint32_t dwLimit = 1u << pInfo->bBitDepth;
        for (size_t i = 0; i < cbData / 2; i++)
            if (GetBigEndian16(ab + 2 * i) >= dwLimit)
                return 1; // no sample is that colour: nothing to mask
        for (size_t i = 0; i < cbData / 2; i++)
            pInfo->awMask[2 * i] = pInfo->awMask[2 * i + 1] = GetBigEndian16(ab + 2 * i);
        pInfo->cMask = static_cast<uint8_t>(cbData);
        return 1;
    }

    // The entries with alpha 0, one run of them; the rest (and those past
    // the chunk's end) opaque.
    uint32_t iFirst = 0, cTransparent = 0;
    for (uint32_t i = 0; i < cbData; i++) {
        if (ab[i] == 255)
            continue;
        if (ab[i] != 0 || (cTransparent > 0 && iFirst + cTransparent != i))
            return 0;
        if (cTransparent++ == 0)
            iFirst = i;
    }
    if (cTransparent > 0) {
        if (pInfo->bBitDepth < 8 && (iFirst != 0 || cTransparent != 1))
            return 0; // MuPDF would draw it opaque, or wholly transparent
        pInfo->awMask[0] = static_cast<uint16_t>(iFirst);
        pInfo->awMask[1] = static_cast<uint16_t>(iFirst + cTransparent - 1);
        pInfo->cMask = 2;
    }
    return 1;
}

// pHYs: pixels per unit across and down, and the unit.
int ReadDensity(FILE_WINDOW *pWindow, const uint8_t *pbType, uint32_t cbData, PNG_INFO *pInfo)
{
    uint8_t ab[9];
    if (cbData != sizeof(ab) || !ReadChunkData(pWindow, pbType, ab, cbData))
        return 0;
    if (ab[8] == 1) {
        pInfo->facts.dwXDensity = GetDensityPerInch(GetBigEndian32(ab), 1, DENSITY_METRE);
        pInfo->facts.dwYDensity = GetDensityPerInch(GetBigEndian32(ab + 4), 1, DENSITY_METRE);
    }
    return 1;
}

// The image object's text up to "stream\r\n".
int FormatOpening(const PNG_INFO &info, const PDFPAGE_INFO *pPage, IMAGE_OPENING *pOpening)
{
    pOpening->cchText = 0;
    PDF_TEXT text;
    if (!FormatPdfText(&text,
                       "%d 0 obj\r\n<<\r\n  /Type /XObject\r\n  /Subtype /Image\r\n  /Filter "
                       "/FlateDecode\r\n  /Width %d\r\n  /Height %d\r\n  /Length %d\r\n  "
                       "/BitsPerComponent %d\r\n  /ColorSpace ",
                       3 * GetPageCount(), static_cast<int>(pPage->dwWidth),
                       static_cast<int>(pPage->dwHeight), static_cast<int>(info.dwIdatLength),
                       static_cast<int>(info.bBitDepth)) ||
        !AppendOpeningText(pOpening, text))
        return 0;

    // 1-bit grey is the palette of black and white (pdf/ImageOpening.cpp
    // says why), but with a mask: pdf.js then takes another way, where
    // DeviceGray is right and an Indexed key is not right in MuPDF.
    int nColors = info.bColorType == PNG_COLOR_RGB ? 3 : 1;
    const char *pszSpace = nColors == 3 ? "/DeviceRGB\r\n" : "/DeviceGray\r\n";
    if (info.bColorType == PNG_COLOR_GRAY && info.cMask == 0)
        pszSpace = GetGrayColorSpace(info.bBitDepth, false);
    if (info.bColorType == PNG_COLOR_PALETTE) {
        if (!AppendIndexedPalette(pOpening, info.abPalette, info.cPalette))
            return 0;
    } else if (!AppendOpeningString(pOpening, pszSpace)) {
        return 0;
    }

    if (info.cMask == 2 && !FormatPdfText(&text, "  /Mask [%d %d]\r\n", info.awMask[0], info.awMask[1]))
        return 0;
    if (info.cMask == 6 &&
        !FormatPdfText(&text, "  /Mask [%d %d %d %d %d %d]\r\n", info.awMask[0], info.awMask[1],
                       info.awMask[2], info.awMask[3], info.awMask[4], info.awMask[5]))
        return 0;
    if (info.cMask != 0 && !AppendOpeningText(pOpening, text))
        return 0;

    return FormatPdfText(&text,
                         "  /DecodeParms\r\n  <<\r\n    /Predictor 15\r\n    /Colors %d\r\n    "
                         "/BitsPerComponent %d\r\n    /Columns %d\r\n  >>\r\n>>\r\nstream\r\n",
                         nColors, static_cast<int>(info.bBitDepth), static_cast<int>(pPage->dwWidth)) &&
           AppendOpeningText(pOpening, text);
}

// Copies cb bytes from the window's position to the output, a window's
// worth at a time, the copy taking them from the window's buffer.
int CopyFromWindow(HANDLE hPdfFile, FILE_WINDOW *pWindow, uint32_t cb)
{
    while (cb > 0) {
        uint64_t qwPos = GetFileWindowPos(pWindow);
        uint64_t qwEnd = static_cast<uint64_t>(pWindow->dwBufferPos) + pWindow->cbBuffer;
        if (qwPos >= qwEnd) {
            // The window is used up: reading a byte brings in the next
            // window's worth, and the move back is within it.
            uint8_t b = 0;
            if (!ReadExactly(pWindow, &b, 1) || !MoveTo(pWindow, qwPos))
                return 0;
            continue;
        }
        uint32_t cbTake = qwEnd - qwPos < cb ? static_cast<uint32_t>(qwEnd - qwPos) : cb;
        IMAGE_BYTES held = {pWindow->pbBuffer, pWindow->dwBufferPos, pWindow->cbBuffer};
        if (!CopyImageData(hPdfFile, pWindow->hFile, static_cast<uint32_t>(qwPos), cbTake, 1, &held) ||
            !MoveTo(pWindow, qwPos + cbTake))
            return 0;
        cb -= cbTake;
    }
    return 1;
}

// The IDAT chunks' data, from the first one on, as the walk found them; 0
// when a read fails or the chunks are no longer what the walk saw.
int CopyIdatData(HANDLE hPdfFile, FILE_WINDOW *pWindow, const PNG_INFO &info)
{
    uint64_t qwPos = info.dwIdatOffset;
    uint32_t cbLeft = info.dwIdatLength;
    while (cbLeft > 0) {
        uint8_t abHead[8];
        if (qwPos >= info.dwIdatEnd || !MoveTo(pWindow, qwPos) || !ReadExactly(pWindow, abHead, 8))
            return 0;
        uint32_t cbData = GetBigEndian32(abHead);
        if (GetBigEndian32(abHead + 4) != CHUNK_IDAT || cbData > cbLeft ||
            !CopyFromWindow(hPdfFile, pWindow, cbData))
            return 0;
        cbLeft -= cbData;
        qwPos += 12 + static_cast<uint64_t>(cbData);
    }
    return 1;
}

} // namespace

int ScanPng(FILE_WINDOW *pWindow, PNG_INFO *pInfo)
{
    *pInfo = PNG_INFO{};
    uint8_t abSignature[8];
    if (!ReadExactly(pWindow, abSignature, 8) || std::memcmp(abSignature, PNG_SIGNATURE, 8) != 0)
        return 0;

    bool bHeader = false, bPalette = false, bTransparency = false, bDensity = false;
    bool bIdat = false;      // an IDAT chunk has come
    bool bIdatEnded = false; // ... and a chunk of another type after it
    uint8_t abZlib[2] = {};
    uint32_t cbZlib = 0;
    uint64_t qwIdatLength = 0;
    uint64_t qwPos = sizeof(abSignature);
    for (;;) {
        uint8_t abHead[8];
        if (!MoveTo(pWindow, qwPos) || !ReadExactly(pWindow, abHead, 8))
            return 0;
        uint32_t cbData = GetBigEndian32(abHead);
        uint32_t dwType = GetBigEndian32(abHead + 4);
        const uint8_t *pbType = abHead + 4;
        uint64_t qwNext = qwPos + 12 + cbData;
        if (cbData > MAX_CHUNK_LENGTH || !IsChunkType(pbType) || qwNext > MAX_PDF_OFFSET)
            return 0;
        if (bHeader == (dwType == CHUNK_IHDR))
            return 0; // IHDR first, and only there
        if (bIdat && dwType != CHUNK_IDAT)
            bIdatEnded = true;

        switch (dwType) {
        case CHUNK_IHDR:
            if (!ReadHeader(pWindow, pbType, cbData, pInfo))
                return 0;
            bHeader = true;
            break;
        case CHUNK_PLTE:
            if (bPalette || bIdat || !ReadPalette(pWindow, pbType, cbData, pInfo))
                return 0;
            bPalette = true;
            break;
        case CHUNK_TRNS:
            if (bIdat)
                break;
            if (bTransparency || (pInfo->bColorType == PNG_COLOR_PALETTE && !bPalette) ||
                !ReadTransparency(pWindow, pbType, cbData, pInfo))
                return 0;
            bTransparency = true;
            break;
        case CHUNK_PHYS:
            if (bIdat)
                break;
            if (bDensity || !ReadDensity(pWindow, pbType, cbData, pInfo))
                return 0;
            bDensity = true;
            break;
        case CHUNK_IDAT:
            if (bIdatEnded || (pInfo->bColorType == PNG_COLOR_PALETTE && !bPalette))
                return 0;
            if (!bIdat)
                pInfo->dwIdatOffset = static_cast<uint32_t>(qwPos);
            bIdat = true;
            qwIdatLength += cbData;
            if (qwIdatLength > MAX_PDF_OFFSET)
                return 0;
            if (cbZlib < 2 && cbData > 0) {
                uint32_t cbTake = cbData < 2 - cbZlib ? cbData : 2 - cbZlib;
                if (!ReadExactly(pWindow, abZlib + cbZlib, cbTake))
                    return 0;
                cbZlib += cbTake;
            }
            pInfo->dwIdatEnd = static_cast<uint32_t>(qwNext);
            break;
        case CHUNK_IEND: {
            uint8_t bNone = 0;
            if (!bIdat || cbData != 0 || !ReadChunkData(pWindow, pbType, &bNone, 0) || cbZlib < 2 ||
                !IsZlibHeader(abZlib))
                return 0;
            pInfo->dwIdatLength = static_cast<uint32_t>(qwIdatLength);
            return 1;
        }
        default:
            // A critical chunk (upper-case first letter) that is not known
            // changes what the image is.
            if ((pbType[0] & 0x20) == 0)
                return 0;
            break;
        }
        qwPos = qwNext;
    }
}

int WritePngImageObject(HANDLE hPdfFile, HANDLE hImageFile, PDFPAGE_INFO *pPage)
{
    MemPtr<uint8_t> pBuffer(static_cast<uint8_t *>(MemAlloc(COPY_WINDOW)));
    if (!pBuffer)
        return 0;
    FILE_WINDOW window;
    InitFileWindow(&window, hImageFile, pBuffer.get(), WALK_WINDOW);
    PNG_INFO info;
    if (!ScanPng(&window, &info) ||
        !ApplyImageFacts(pPage, info.facts, IMGFILE_DEFAULT_DPI))
        return 0;

    IMAGE_OPENING opening;
    if (!FormatOpening(info, pPage, &opening) ||
        !BeginImageStream(hPdfFile, pPage, opening.achText.data(), opening.cchText, info.dwIdatLength))
        return 0;

    // A small file's IDAT chunks are still in the walk's window; else the
    // copy reads them again through the whole buffer.
    if (info.dwIdatOffset < window.dwBufferPos ||
        info.dwIdatEnd > static_cast<uint64_t>(window.dwBufferPos) + window.cbBuffer)
        InitFileWindow(&window, hImageFile, pBuffer.get(), COPY_WINDOW);
    return CopyIdatData(hPdfFile, &window, info) && EndImageStream(hPdfFile) ? 1 : 0;
}
