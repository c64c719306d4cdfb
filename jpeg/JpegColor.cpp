// JpegColor.cpp - finding a JPEG file's component count.
//
// The walk is deliberately plain, so that every build declares a file the
// same way: from the SOI marker, marker by marker, to the first frame
// header; anything unexpected ends it and leaves DeviceRGB.
//  - a marker is FF, any further FF fill bytes, then its code M;
//  - M = 01 or D0-D7 stand alone; M = 00, D8, D9 or DA end the walk;
//  - any other M has a two-byte big-endian length L >= 2 that counts
//    itself; an APP14 (EE) segment whose data starts "Adobe" is noted;
//  - a frame header (C0-CF but C4, C8 and CC) holds P, Y, X and then the
//    component count Nf, its sixth data byte.
// The file is read through a window (FileWindow.h): the page's own, which
// holds a small file whole and then serves the copy too, or one of 512
// bytes; long segments are skipped by moving it.  The end of the file is
// just another reason to stop, but a read that reports an error fails the
// scan: the page must not go out with a colour space guessed from a file
// that could not be read.
//
// Local functions: ReadByte, SkipBytes, IsFrameHeader, WalkMarkers.
#include "jpeg/JpegColor.h"

#include <cstdint>
#include <cstring>

#include "platform/FileWindow.h"
#include "pdf/PdfText.h"

namespace {

struct JPEG_READER {
    FILE_WINDOW *pWindow;
    int bError; // a read reported an error
};

// The next byte; 0 at the end of the file or on an error (bError set).
int ReadByte(JPEG_READER *pReader, uint8_t *pb)
{
    uint32_t cbGot = 0;
    if (!ReadFileWindow(pReader->pWindow, pb, 1, &cbGot)) {
        pReader->bError = 1;
        return 0;
    }
    return cbGot == 1 ? 1 : 0;
}

int SkipBytes(JPEG_READER *pReader, uint32_t cb)
{
    // Beyond the reach of a seek is beyond the end of the file, which is
    // smaller than 2^31 bytes.
    uint64_t qwTarget = GetFileWindowPos(pReader->pWindow) + cb;
    if (qwTarget > MAX_PDF_OFFSET)
        return 0;
    if (!SeekFileWindow(pReader->pWindow, static_cast<uint32_t>(qwTarget))) {
        pReader->bError = 1;
        return 0;
    }
    return 1;
}

bool IsFrameHeader(uint8_t bMarker)
{
    return bMarker >= 0xC0 && bMarker <= 0xCF && bMarker != 0xC4 && bMarker != 0xC8 &&
           bMarker != 0xCC;
}

// The walk itself; whatever stops it gives DeviceRGB.
JPEG_COLOR WalkMarkers(JPEG_READER *pReader)
{
    JPEG_READER &reader = *pReader;
    uint8_t b0 = 0, b1 = 0;
    if (!ReadByte(&reader, &b0) || !ReadByte(&reader, &b1) || b0 != 0xFF || b1 != 0xD8)
        return JPEG_COLOR_RGB;

    bool bAdobe = false;
    for (;;) {
        uint8_t bMarker = 0;
        if (!ReadByte(&reader, &bMarker) || bMarker != 0xFF)
            return JPEG_COLOR_RGB;
        while (bMarker == 0xFF)
            if (!ReadByte(&reader, &bMarker))
                return JPEG_COLOR_RGB;

        if (bMarker == 0x01 || (bMarker >= 0xD0 && bMarker <= 0xD7))
            continue;
        if (bMarker == 0x00 || bMarker == 0xD8 || bMarker == 0xD9 || bMarker == 0xDA)
            return JPEG_COLOR_RGB;

        uint8_t bHigh = 0, bLow = 0;
        if (!ReadByte(&reader, &bHigh) || !ReadByte(&reader, &bLow))
            return JPEG_COLOR_RGB;
        uint32_t cbData = (static_cast<uint32_t>(bHigh) << 8 | bLow);
        if (cbData < 2)
            return JPEG_COLOR_RGB;
        cbData -= 2;

        if (IsFrameHeader(bMarker)) {
            // P, Y (2), X (2), then Nf.
            uint8_t abFrame[6];
            if (cbData < sizeof(abFrame))
                return JPEG_COLOR_RGB;
            for (uint8_t &b : abFrame)
                if (!ReadByte(&reader, &b))
                    return JPEG_COLOR_RGB;
            switch (abFrame[5]) {
            case 1:
                return JPEG_COLOR_GRAY;
            case 4:
                return bAdobe ? JPEG_COLOR_CMYK_ADOBE : JPEG_COLOR_CMYK;
            default:
                return JPEG_COLOR_RGB;
            }
        }

        uint32_t cbSkip = cbData;
        if (bMarker == 0xEE && cbData >= 5) {
            uint8_t abTag[5];
            for (uint8_t &b : abTag)
                if (!ReadByte(&reader, &b))
                    return JPEG_COLOR_RGB;
            if (std::memcmp(abTag, "Adobe", 5) == 0)
                bAdobe = true;
            cbSkip -= 5;
        }
        if (!SkipBytes(&reader, cbSkip))
            return JPEG_COLOR_RGB;
    }
}

} // namespace

int ScanJpegColor(HANDLE hImageFile, JPEG_COLOR *pColor)
{
    uint8_t abBuffer[512];
    FILE_WINDOW window;
    InitFileWindow(&window, hImageFile, abBuffer, sizeof(abBuffer));
    return ScanJpegColorWindow(&window, pColor);
}

const char *GetJpegColorSpaceName(JPEG_COLOR color)
{
    switch (color) {
    case JPEG_COLOR_GRAY:
        return "/DeviceGray";
    case JPEG_COLOR_CMYK:
    case JPEG_COLOR_CMYK_ADOBE:
        return "/DeviceCMYK";
    default:
        return "/DeviceRGB";
    }
}

const char *GetJpegDecodeLine(JPEG_COLOR color)
{
    return color == JPEG_COLOR_CMYK_ADOBE ? "  /Decode [1 0 1 0 1 0 1 0]\r\n" : "";
}

int ScanJpegColorWindow(FILE_WINDOW *pWindow, JPEG_COLOR *pColor)
{
    JPEG_READER reader = {pWindow, 0};
    if (!SeekFileWindow(pWindow, 0))
        return 0;
    *pColor = WalkMarkers(&reader);
    return reader.bError ? 0 : 1;
}
