// JpegFile.cpp - the image object of a JPEG page described by its own
// headers.
//
// The walk reads the marker segments from SOI to the first scan as JPEG
// decoders do, and as the command-line host's header reader does, so that
// a file gets the same verdict from both:
//  - stray bytes between segments are skipped, and any number of FF fill
//    bytes before a marker;
//  - 00 (a stuffed byte), TEM, RST0 to RST7 and SOI stand alone; EOI and
//    SOS end the walk;
//  - every other marker has a two-byte length of at least 2 that counts
//    itself, and a segment that runs past the end of the file ends the
//    walk unread, as the end of the file does;
//  - the first frame header (C0 to CF but DHT, JPG and DAC) gives the
//    sample precision, the height, the width and the components;
//  - JFIF APP0 gives the density: units 1 per inch, 2 per centimetre, 0
//    none;
//  - without a JFIF density, an EXIF APP1 segment ("Exif", two 0 bytes and
//    a TIFF structure whose offsets count from its own start) gives it:
//    XResolution, YResolution and ResolutionUnit of its first directory,
//    read by the library's TIFF reader as a TIFF page's are, the last EXIF
//    segment that can be read counting, as the command-line host reads
//    them.  A damaged one gives no density; a failed read fails the walk.
//    Without either the page takes IMGFILE_DEFAULT_DPI;
//  - an APP14 segment that starts "Adobe", anywhere before the scan as
//    decoders take it, means four components are stored inverted.
// The colour space and the image dictionary are kind 1's (pdf/
// PageObjects.cpp, jpeg/JpegColor.h); only the numbers come from the file.
// Refused, since PDF readers do not show them: no SOI; no frame header
// before the scan or the end of the file; arithmetic coding, lossless and
// hierarchical frames, samples of other than 8 bits; a height of 0 (given
// later, in a DNL segment) or a width of 0; a component count other than
// 1, 3 and 4, and a frame header too short for its components.
//
// Local functions: ReadBytes, SkipTo, ReadTiffSource, GetTiffSourceSize,
// ReadExifDensity, IsFrameMarker, IsStandaloneMarker, IsShownFrame,
// GetColor, WalkMarkers.
#include "jpeg/JpegFile.h"

#include <array>
#include <cstring>

#include "pdf/PageObjects.h"
#include "pdf/PdfText.h"
#include "tiff/TiffDirectory.h"

namespace {

constexpr uint8_t MARKER_SOI = 0xD8;
constexpr uint8_t MARKER_EOI = 0xD9;
constexpr uint8_t MARKER_SOS = 0xDA;
constexpr uint8_t MARKER_APP0 = 0xE0;
constexpr uint8_t MARKER_APP1 = 0xE1;
constexpr uint8_t MARKER_APP14 = 0xEE;

// The walk's window: a small file's whole, which the copy then takes from
// it (pdf/ImageCopy.h).
constexpr uint32_t JPEG_WINDOW = 4096;

struct MARKER_WALK {
    FILE_WINDOW *pWindow;
    uint32_t cbFile;
    bool bError; // a read or seek reported an error
};

// cb bytes from the window's position; 0 at the end of the file, or on an
// error (bError set).
int ReadBytes(MARKER_WALK *pWalk, uint8_t *pb, uint32_t cb)
{
    uint32_t cbGot = 0;
    if (!ReadFileWindow(pWalk->pWindow, pb, cb, &cbGot)) {
        pWalk->bError = true;
        return 0;
    }
    return cbGot == cb ? 1 : 0;
}

int SkipTo(MARKER_WALK *pWalk, uint64_t qwPos)
{
    if (qwPos > pWalk->cbFile)
        return 0;
    if (!SeekFileWindow(pWalk->pWindow, static_cast<uint32_t>(qwPos))) {
        pWalk->bError = true;
        return 0;
    }
    return 1;
}

// The EXIF segment's TIFF structure, the TIFF reader's source: cb bytes of
// the file from dwStart, read through the walk's window.
struct EXIF_SOURCE {
    MARKER_WALK *pWalk;
    uint32_t dwStart;
    uint32_t cb;
};

int ReadTiffSource(EXIF_SOURCE *pSource, uint64_t qwOffset, uint8_t *pb, uint32_t cb)
{
    if (qwOffset > pSource->cb || cb > pSource->cb - qwOffset)
        return 0;
    return SkipTo(pSource->pWalk, pSource->dwStart + qwOffset) && ReadBytes(pSource->pWalk, pb, cb);
}

uint64_t GetTiffSourceSize(const EXIF_SOURCE *pSource)
{
    return pSource->cb;
}

// The density of the EXIF segment's TIFF structure, cb bytes from dwStart,
// into *pdwX and *pdwY (0 where it gives none).  0 when the structure
// cannot be read as one: the densities are left as they were.
int ReadExifDensity(MARKER_WALK *pWalk, uint32_t dwStart, uint32_t cb, uint32_t *pdwX, uint32_t *pdwY)
{
    EXIF_SOURCE source = {pWalk, dwStart, cb};
    TIFF_HEADER header{};
    TIFF_DIRECTORY directory;
    TIFF_RESOLUTION resolution{};
    if (ReadTiffHeader(&source, &header) != TIFF_OK ||
        ReadTiffDirectory(&source, header, header.qwFirstDirectory, &directory) != TIFF_OK ||
        ReadTiffResolution(&source, header, directory, &resolution) != TIFF_OK)
        return 0;
    GetTiffDensity(resolution, pdwX, pdwY);
    return 1;
}

// SOF0 to SOF15, without DHT (C4), JPG (C8) and DAC (CC), which share the
// range.
bool IsFrameMarker(uint8_t bMarker)
{
    return bMarker >= 0xC0 && bMarker <= 0xCF && bMarker != 0xC4 && bMarker != 0xC8 &&
           bMarker != 0xCC;
}

// TEM, RST0 to RST7 and SOI have no length.
bool IsStandaloneMarker(uint8_t bMarker)
{
    return bMarker == 0x01 || (bMarker >= 0xD0 && bMarker <= 0xD7) || bMarker == MARKER_SOI;
}

// SOFn: bit 3 arithmetic coding, bit 2 hierarchical, the low two bits 3
// lossless (the command-line host's rule, tools/PageCheck.cpp); the rest,
// SOF0, SOF1 and SOF2, with 8-bit samples.
bool IsShownFrame(uint8_t bMarker, uint8_t bPrecision)
{
    uint32_t n = bMarker - 0xC0u;
    return (n & 8) == 0 && (n & 4) == 0 && (n & 3) != 3 && bPrecision == 8;
}

JPEG_COLOR GetColor(uint8_t cComponents, bool bAdobe)
{
    if (cComponents == 1)
        return JPEG_COLOR_GRAY;
    if (cComponents == 4)
        return bAdobe ? JPEG_COLOR_CMYK_ADOBE : JPEG_COLOR_CMYK;
    return JPEG_COLOR_RGB;
}

// What the walk saw of the frame: the first frame header's marker,
// precision and component count, and whether an Adobe segment came.
struct FRAME_FACTS {
    bool bFrame;
    uint8_t bMarker;
    uint8_t bPrecision;
    uint8_t cComponents;
    bool bAdobe;
};

// The walk to the first scan; 1 once it has ended there, at EOI or at the
// end of the file, 0 for a segment length below 2 or a frame header too
// short, or on an error.  The EXIF density goes to *pExif.
int WalkMarkers(MARKER_WALK *pWalk, IMAGE_FACTS *pFacts, IMAGE_FACTS *pExif, FRAME_FACTS *pFrame)
{
    for (;;) {
        uint8_t bMarker = 0;
        do {
            if (!ReadBytes(pWalk, &bMarker, 1))
                return pWalk->bError ? 0 : 1;
        } while (bMarker != 0xFF);
        while (bMarker == 0xFF)
            if (!ReadBytes(pWalk, &bMarker, 1))
                return pWalk->bError ? 0 : 1;
        if (bMarker == 0x00 || IsStandaloneMarker(bMarker))
            continue;
        if (bMarker == MARKER_EOI || bMarker == MARKER_SOS)
            return 1;

        uint8_t abLength[2];
        if (!ReadBytes(pWalk, abLength, 2))
            return pWalk->bError ? 0 : 1;
        uint32_t cbData = static_cast<uint32_t>(abLength[0] << 8 | abLength[1]);
        if (cbData < 2)
            return 0;
        cbData -= 2;
        uint64_t qwEnd = GetFileWindowPos(pWalk->pWindow) + cbData;
        if (qwEnd > pWalk->cbFile)
            return 1;

        if (IsFrameMarker(bMarker) && !pFrame->bFrame) {
            // P, Y (2), X (2), Nf, then three bytes per component.
            uint8_t ab[6];
            if (cbData < sizeof(ab) || !ReadBytes(pWalk, ab, sizeof(ab)) ||
                cbData < sizeof(ab) + 3 * static_cast<size_t>(ab[5]))
                return 0;
            *pFrame = FRAME_FACTS{true, bMarker, ab[0], ab[5], pFrame->bAdobe};
            pFacts->dwHeight = static_cast<uint32_t>(ab[1] << 8 | ab[2]);
            pFacts->dwWidth = static_cast<uint32_t>(ab[3] << 8 | ab[4]);
        } else if (bMarker == MARKER_APP0 && cbData >= 12) {
            // "JFIF", 0, the version (2), the units, X and Y density (2 each).
            uint8_t ab[12];
            if (!ReadBytes(pWalk, ab, sizeof(ab)))
                return 0;
            if (std::memcmp(ab, "JFIF\0", 5) == 0) {
                DENSITY_UNIT unit = ab[7] == 1 ? DENSITY_INCH : ab[7] == 2 ? DENSITY_CM : DENSITY_NONE;
                pFacts->dwXDensity = GetDensityPerInch(static_cast<uint32_t>(ab[8] << 8 | ab[9]), 1, unit);
                pFacts->dwYDensity = GetDensityPerInch(static_cast<uint32_t>(ab[10] << 8 | ab[11]), 1, unit);
            }
        } else if (bMarker == MARKER_APP1 && cbData >= 6) {
            uint8_t ab[6];
            if (!ReadBytes(pWalk, ab, sizeof(ab)))
                return 0;
            if (std::memcmp(ab, "Exif\0\0", 6) == 0) {
                uint32_t dwStart = static_cast<uint32_t>(GetFileWindowPos(pWalk->pWindow));
                ReadExifDensity(pWalk, dwStart, cbData - 6, &pExif->dwXDensity, &pExif->dwYDensity);
                if (pWalk->bError)
                    return 0;
            }
        } else if (bMarker == MARKER_APP14 && cbData >= 5) {
            uint8_t ab[5];
            if (!ReadBytes(pWalk, ab, sizeof(ab)))
                return 0;
            if (std::memcmp(ab, "Adobe", 5) == 0)
                pFrame->bAdobe = true;
        }
        if (!SkipTo(pWalk, qwEnd))
            return pWalk->bError ? 0 : 1;
    }
}

} // namespace

int ScanJpegFile(FILE_WINDOW *pWindow, uint32_t cbFile, JPEG_FILE_INFO *pInfo)
{
    *pInfo = JPEG_FILE_INFO{};
    MARKER_WALK walk = {pWindow, cbFile, false};
    uint8_t abStart[2];
    if (!ReadBytes(&walk, abStart, 2) || abStart[0] != 0xFF || abStart[1] != MARKER_SOI)
        return 0;
    FRAME_FACTS frame{};
    IMAGE_FACTS exif{};
    if (!WalkMarkers(&walk, &pInfo->facts, &exif, &frame) || !frame.bFrame ||
        !IsShownFrame(frame.bMarker, frame.bPrecision) || pInfo->facts.dwWidth == 0 ||
        pInfo->facts.dwHeight == 0 ||
        (frame.cComponents != 1 && frame.cComponents != 3 && frame.cComponents != 4))
        return 0;
    pInfo->color = GetColor(frame.cComponents, frame.bAdobe);
    if (pInfo->facts.dwXDensity == 0 && pInfo->facts.dwYDensity == 0) {
        pInfo->facts.dwXDensity = exif.dwXDensity;
        pInfo->facts.dwYDensity = exif.dwYDensity;
    }
    return 1;
}

int WriteJpegFileObject(HANDLE hPdfFile, HANDLE hImageFile, PDFPAGE_INFO *pPage)
{
    // The file is embedded whole, as kind 1 embeds it.
    uint64_t qwLength = 0;
    if (!FileGetSize(hImageFile, &qwLength) || qwLength > MAX_PDF_OFFSET)
        return 0;
    uint32_t dwLength = static_cast<uint32_t>(qwLength);

    std::array<uint8_t, JPEG_WINDOW> abWindow;
    FILE_WINDOW window;
    InitFileWindow(&window, hImageFile, abWindow.data(), JPEG_WINDOW);
    JPEG_FILE_INFO info;
    if (!ScanJpegFile(&window, dwLength, &info) || !ApplyImageFacts(pPage, info.facts, IMGFILE_DEFAULT_DPI))
        return 0;

    PDF_TEXT opening;
    if (!FormatPdfText(&opening,
                       "%d 0 obj\r\n<<\r\n  /Type /XObject\r\n  /Subtype /Image\r\n  /Filter "
                       "/DCTDecode\r\n  /Width %d\r\n  /Height %d\r\n  /Length %d\r\n  "
                       "/BitsPerComponent 8\r\n  /ColorSpace %s\r\n%s>>\r\nstream\r\n",
                       3 * GetPageCount(), static_cast<int>(pPage->dwWidth),
                       static_cast<int>(pPage->dwHeight), static_cast<int>(dwLength),
                       GetJpegColorSpaceName(info.color), GetJpegDecodeLine(info.color)))
        return 0;
    IMAGE_BYTES held = {abWindow.data(), window.dwBufferPos, window.cbBuffer};
    return WriteImageStream(hPdfFile, hImageFile, pPage, &opening, 0, dwLength, 1, &held);
}
