// PngFuzzer.cpp - the PNG chunk walk on arbitrary bytes, checked against a
// second, plain reading of the same rules, and the page call on them.
//
// Input: a little-endian 32-bit number, the failure to inject in the page
// call (FilePageRun.h), then the PNG file.
//
// The reference below reads the chunks straight from the buffer.  Any
// difference from the walk's verdict, or in what an accepted file yields,
// is a finding; so is a page call that does not give the verdict (less the
// pages too small or too large to print), a document that does not close
// complete, or a page whose data is not the IDAT chunks' data joined.
#include <cstdint>
#include <cstring>
#include <string>

#include "FilePageRun.h"
#include "png/PngImage.h"

namespace {

// Each byte is widened before its shift; as an int, a first byte of 128 or more would not fit when
// shifted by 24.
uint32_t Be32(const uint8_t *p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The CRC-32 that PNG uses, worked out bit by bit without a table. Callers pass a chunk's type and
// data together, but not its length field.
uint32_t Crc(const uint8_t *p, size_t cb)
{
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < cb; i++) {
        c ^= p[i];
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// The counts are compared before the arrays they measure, so memcmp covers only entries in use,
// and whatever lies behind them makes no difference.
bool IsSameInfo(const PNG_INFO &a, const PNG_INFO &b)
{
    return a.facts.dwWidth == b.facts.dwWidth && a.facts.dwHeight == b.facts.dwHeight &&
           a.facts.dwXDensity == b.facts.dwXDensity && a.facts.dwYDensity == b.facts.dwYDensity &&
           a.bBitDepth == b.bBitDepth && a.bColorType == b.bColorType && a.cPalette == b.cPalette &&
           std::memcmp(a.abPalette, b.abPalette, 3u * a.cPalette) == 0 && a.cMask == b.cMask &&
           std::memcmp(a.awMask, b.awMask, sizeof(uint16_t) * a.cMask) == 0 && a.dwIdatOffset == b.dwIdatOffset &&
           a.dwIdatEnd == b.dwIdatEnd && a.dwIdatLength == b.dwIdatLength;
}

// Compares four bytes, capitals and small letters being different; pType needs no terminator.
bool Is(const uint8_t *pType, const char *pszType)
{
    return std::memcmp(pType, pszType, 4) == 0;
}

// The rules of png/PngImage.cpp, read from memory; also the IDAT data.
int ReferenceScan(const uint8_t *p, size_t cb, PNG_INFO *pInfo, std::string *pIdat)
{
    static const uint8_t s_abSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    *pInfo = PNG_INFO{};
    if (cb < 8 || std::memcmp(p, s_abSignature, 8) != 0)
        return 0;
    bool bHeader = false, bPlte = false, bTrns = false, bPhys = false, bIdat = false, bAfterIdat = false;
    size_t at = 8;
    for (;;) {
        // 12 bytes are a chunk's length, type and CRC. The subtraction cannot wrap, as the next
        // test keeps each chunk inside the buffer. A file that ends without IEND is refused here.
        if (cb - at < 12)
            return 0;
        const uint32_t cbData = Be32(p + at);
        const uint8_t *pType = p + at + 4, *pData = p + at + 8;
        if (cbData > 0x7FFFFFFF || cbData > cb - at - 12 || at + 12 + cbData > 0x7FFFFFFF)
            return 0;
        for (int i = 0; i < 4; i++)
            if (!((pType[i] >= 'A' && pType[i] <= 'Z') || (pType[i] >= 'a' && pType[i] <= 'z')))
                return 0;
        // Worked out for every chunk but judged only in some branches: a wrong CRC on an IDAT, on
        // an RGB image's PLTE or on a skipped chunk does not refuse the file.
        const bool bCrc = Crc(pType, cbData + 4) == Be32(pData + cbData);
        // Refuses both a first chunk other than IHDR (false against true) and a second IHDR (true
        // against false).
        if (bHeader != !Is(pType, "IHDR"))
            return 0;
        // Once another chunk follows the image data, a further IDAT is refused.
        if (bIdat && !Is(pType, "IDAT"))
            bAfterIdat = true;
        const uint8_t bType = pInfo->bColorType;
        if (Is(pType, "IHDR")) {
            if (cbData != 13 || !bCrc)
                return 0;
            uint32_t w = Be32(pData), h = Be32(pData + 4);
            uint8_t d = pData[8], t = pData[9];
            bool bDepth = d == 1 || d == 2 || d == 4 || d == 8;
            // The last three bytes are compression, filter and interlace methods, so an interlaced
            // file is refused. Grey and palette images may have 1, 2, 4 or 8 bits, RGB only 8; 16
            // bits and alpha channels are refused.
            if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF || pData[10] || pData[11] || pData[12] ||
                !((t == 0 && bDepth) || (t == 2 && d == 8) || (t == 3 && bDepth)))
                return 0;
            pInfo->facts.dwWidth = w;
            pInfo->facts.dwHeight = h;
            pInfo->bBitDepth = d;
            pInfo->bColorType = t;
            bHeader = true;
        } else if (Is(pType, "PLTE")) {
            if (bPlte || bIdat || bType == 0 || cbData == 0 || cbData % 3 || cbData > 768)
                return 0;
            // Only a palette image needs its palette: at 2 bits it may have 4 entries, 12 bytes.
            // For RGB the chunk's form is checked but nothing is stored.
            if (bType == 3) {
                if (cbData / 3 > (1u << pInfo->bBitDepth) || !bCrc)
                    return 0;
                pInfo->cPalette = static_cast<uint16_t>(cbData / 3);
                std::memcpy(pInfo->abPalette, pData, cbData);
            }
            bPlte = true;
        } else if (Is(pType, "tRNS") && !bIdat) {
            // A tRNS after the first IDAT does not get here; its small first letter lets it pass
            // below as an optional chunk. A palette image needs PLTE first, because cPalette
            // bounds the length.
            if (bTrns || (bType == 3 && !bPlte))
                return 0;
            if (bType == 3 ? cbData == 0 || cbData > pInfo->cPalette : cbData != (bType == 0 ? 2u : 6u))
                return 0;
            if (!bCrc)
                return 0;
            if (bType == 3) {
                // The fully transparent entries must form a single run. Alphas 255, 255, 0, 0, 255
                // give iFirst 2 and iLast 3, and so the mask 2 to 3.
                int iFirst = -1, iLast = -1;
                for (uint32_t i = 0; i < cbData; i++) {
                    if (pData[i] == 255)
                        continue;
                    // Refuses partial transparency, and a second run: with 0, 255, 0 the last
                    // entry finds iLast at 0, not 1.
                    if (pData[i] != 0 || (iFirst >= 0 && iLast != int(i) - 1))
                        return 0;
                    if (iFirst < 0)
                        iFirst = int(i);
                    iLast = int(i);
                }
                // Below 8 bits the run may only be entry 0 by itself.
                if (iFirst >= 0 && pInfo->bBitDepth < 8 && (iFirst != 0 || iLast != 0))
                    return 0;
                // With every alpha 255 the image is opaque and cMask stays 0.
                if (iFirst >= 0) {
                    pInfo->cMask = 2;
                    pInfo->awMask[0] = uint16_t(iFirst);
                    pInfo->awMask[1] = uint16_t(iLast);
                }
            } else {
                // A value the bit depth cannot hold matches no pixel, so the file is accepted
                // without a mask: at 8 bits, 256 is out of range.
                bool bInRange = true;
                for (uint32_t i = 0; i < cbData / 2; i++)
                    bInRange = bInRange && (uint32_t{pData[2 * i]} << 8 | pData[2 * i + 1]) < (1u << pInfo->bBitDepth);
                if (bInRange) {
                    // The byte count is also the entry count, since each two-byte sample gives a
                    // lowest and a highest value, here equal: 2 for grey, 6 for RGB.
                    pInfo->cMask = uint8_t(cbData);
                    for (uint32_t i = 0; i < cbData / 2; i++)
                        pInfo->awMask[2 * i] = pInfo->awMask[2 * i + 1] = uint16_t(pData[2 * i] << 8 | pData[2 * i + 1]);
                }
            }
            bTrns = true;
        } else if (Is(pType, "pHYs") && !bIdat) {
            if (bPhys || cbData != 9 || !bCrc)
                return 0;
            // Unit 1 is the metre. With any other unit the densities stay 0, as if there were no
            // pHYs.
            if (pData[8] == 1) {
                pInfo->facts.dwXDensity = GetDensityPerInch(Be32(pData), 1, DENSITY_METRE);
                pInfo->facts.dwYDensity = GetDensityPerInch(Be32(pData + 4), 1, DENSITY_METRE);
            }
            bPhys = true;
        } else if (Is(pType, "IDAT")) {
            if (bAfterIdat || (bType == 3 && !bPlte))
                return 0;
            // The offset of the first IDAT's length field, not of its data.
            if (!bIdat)
                pInfo->dwIdatOffset = uint32_t(at);
            bIdat = true;
            pIdat->append(reinterpret_cast<const char *>(pData), cbData);
            if (pIdat->size() > 0x7FFFFFFF)
                return 0;
            // Overwritten by each IDAT, so it ends up just past the last one's CRC.
            pInfo->dwIdatEnd = uint32_t(at + 12 + cbData);
        } else if (Is(pType, "IEND")) {
            if (!bIdat || cbData != 0 || !bCrc || pIdat->size() < 2)
                return 0;
            // The zlib header, taken from the joined data because two IDAT chunks may split it. It
            // must name deflate, a window of at most 32 KiB and no preset dictionary, and be a
            // multiple of 31: 0x78 0x9C is 30876, or 31 * 996.
            const uint8_t b0 = uint8_t((*pIdat)[0]), b1 = uint8_t((*pIdat)[1]);
            if ((b0 & 0x0F) != 8 || (b0 >> 4) > 7 || (b1 & 0x20) || (uint32_t{b0} << 8 | b1) % 31)
                return 0;
            pInfo->dwIdatLength = uint32_t(pIdat->size());
            // Bytes after IEND are not looked at.
            return 1;
        } else if ((pType[0] & 0x20) == 0) {
            // A capital first letter marks a chunk a reader must understand, so an unknown one
            // refuses the file; others are skipped.
            return 0;
        }
        at += 12 + size_t(cbData);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cb)
{
    // The fault number takes four bytes; a PNG part of no bytes is still run, and the reference
    // refuses it.
    if (cb < 4)
        return 0;
    const uint32_t dwFault = GetFuzzNumber(pData);
    const uint8_t *pPng = pData + 4;
    const size_t cbPng = cb - 4;

    // The walk itself, on the file in memory.
    ResetMemoryFiles();
    // The walk runs without an injected failure, so its verdict can be held against the reference;
    // dwFault goes only to the page call.
    ResetFaults();
    PutMemoryFile("scan.png", pPng, cbPng);
    HANDLE hFile = FileOpenRead("scan.png");
    // The walk sees the file through 512 bytes at a time, while the reference has the whole
    // buffer.
    uint8_t abWindow[512];
    FILE_WINDOW window;
    InitFileWindow(&window, hFile, abWindow, sizeof(abWindow));
    PNG_INFO info;
    const int nResult = ScanPng(&window, &info);
    FileClose(hFile);

    PNG_INFO expected;
    std::string idat;
    const int nExpected = ReferenceScan(pPng, cbPng, &expected, &idat);
    // The infos are compared only when both accept, since a refused file leaves the reference's
    // info half filled.
    if (nResult != nExpected || (nResult == 1 && !IsSameInfo(info, expected)))
        FailRun("the walk and the reference differ",
                "walk " + std::to_string(nResult) + ", reference " + std::to_string(nExpected));

    // The page: what the walk takes, at 72 dpi without pHYs.
    uint32_t dwX = expected.facts.dwXDensity, dwY = expected.facts.dwYDensity;
    CompleteDensity(&dwX, &dwY);
    if (dwX == 0)
        dwX = dwY = IMGFILE_DEFAULT_DPI;
    EXPECTED_PAGE page;
    // For a refused file the size may still be 0, and the && then keeps it from IsPrintablePage.
    page.nResult = nExpected && IsPrintablePage(expected.facts.dwWidth, expected.facts.dwHeight, dwX, dwY);
    page.data = idat;
    page.dictionaryPart = "  /Width " + std::to_string(expected.facts.dwWidth) + "\r\n  /Height " +
                          std::to_string(expected.facts.dwHeight) + "\r\n";
    RunFilePage(IMGFILE_TYPE_PNG, pPng, cbPng, dwFault, page);
    return 0;
}
