// TiffWrite.cpp - the prepared TIFF file: its directory, then its strip
// from deflated rows or from bytes written by the caller.
//
// Local functions: Fail, BuildDirectory, FlushDeflater.
#include "tools/codec/TiffWrite.h"

#include <algorithm>

#include "tiff/TiffFormat.h"
#include "tools/codec/Predictor.h"

namespace {

// Writes a TIFF from front to back. StartTiffWriter checks the format, builds the header and
// directory in memory and puts them out, so that the strip begins right behind them. WriteTiffRow
// then feeds row after row, differenced if the format asks for it, into one deflate stream that
// FlushDeflater drains to the file. FinishTiffWriter ends the stream, takes the strip's length
// from the count of bytes written and patches it into the place BuildDirectory noted. A caller
// with a ready strip writes it to the output directly and no rows; iRow still being 0 tells the
// two uses apart.
constexpr uint16_t TAG_COMPRESSION_DEFLATE = 8;
constexpr uint16_t TAG_PREDICTOR = 317;
constexpr uint16_t TAG_COLOR_MAP = 320;
constexpr size_t COMPRESSED_BUFFER = size_t{64} * 1024;

int Fail(TIFF_WRITER *p, const std::string &what)
{
    // The first reason stays, so a general one given later, as in FinishTiffWriter, does not hide
    // the cause.
    if (p->out.reason.empty())
        p->out.reason = what;
    return 0;
}

// The header and directory, and where the strip and its byte count go.
std::vector<uint8_t> BuildDirectory(const TIFF_WRITE_FORMAT &format, uint64_t *pibStrip, uint64_t *pibByteCount)
{
    struct ENTRY {
        uint16_t wTag;
        uint16_t wType;
        uint32_t cValues;
        std::vector<uint32_t> adwValues; // SHORTs or LONGs; a RATIONAL's numerator and denominator
    };
    const uint32_t S = TIFF_TYPE_SHORT, L = TIFF_TYPE_LONG;
    // TIFF wants a directory's tags in ascending order. The two optional entries, 317 and 320, lie
    // above the rest and can simply be appended.
    std::vector<ENTRY> entries = {
        {TIFF_TAG_IMAGE_WIDTH, L, 1, {format.dwWidth}},
        {TIFF_TAG_IMAGE_LENGTH, L, 1, {format.dwLength}},
        {TIFF_TAG_BITS_PER_SAMPLE, S, format.cSamples, std::vector<uint32_t>(format.cSamples, format.dwBitsPerSample)},
        {TIFF_TAG_COMPRESSION, S, 1, {TAG_COMPRESSION_DEFLATE}},
        {TIFF_TAG_PHOTOMETRIC, S, 1, {format.dwPhotometric}},
        {TIFF_TAG_STRIP_OFFSETS, L, 1, {0}},
        {TIFF_TAG_SAMPLES_PER_PIXEL, S, 1, {format.cSamples}},
        {TIFF_TAG_ROWS_PER_STRIP, L, 1, {format.dwLength}},
        {TIFF_TAG_STRIP_BYTE_COUNTS, L, 1, {0}},
        {TIFF_TAG_X_RESOLUTION, TIFF_TYPE_RATIONAL, 1, {format.dwXDpi, 1}},
        {TIFF_TAG_Y_RESOLUTION, TIFF_TYPE_RATIONAL, 1, {format.dwYDpi, 1}},
        {TIFF_TAG_PLANAR_CONFIG, S, 1, {1}},
        {TIFF_TAG_RESOLUTION_UNIT, S, 1, {2}},
    };
    if (format.bDifferenced)
        entries.push_back({TAG_PREDICTOR, S, 1, {2}});
    if (!format.awColorMap.empty())
        entries.push_back({TAG_COLOR_MAP, S, static_cast<uint32_t>(format.awColorMap.size()),
                           std::vector<uint32_t>(format.awColorMap.begin(), format.awColorMap.end())});

    // Values longer than an entry's four bytes follow the directory.
    auto size_of = [](const ENTRY &entry) {
        return entry.wType == TIFF_TYPE_SHORT ? 2u * entry.cValues : entry.wType == TIFF_TYPE_LONG ? 4u * entry.cValues : 8u;
    };
    // Header 8, entry count 2, 12 an entry, next-directory offset 4. Differenced 8-bit RGB has 14
    // entries, so values start at 182; its BitsPerSample (6 bytes) and two resolutions (8 each)
    // put the strip at 204.
    uint32_t ibValues = 8 + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    uint32_t ibStrip = ibValues;
    for (const ENTRY &entry : entries)
        if (size_of(entry) > 4)
            ibStrip += size_of(entry);
    // Entry 5 is StripOffsets, so nothing may be inserted before it in the list without changing
    // this index. Its value waits until the sizes of the values outside the entries are summed.
    entries[5].adwValues[0] = ibStrip;

    std::vector<uint8_t> out = {'I', 'I', 42, 0};
    PutLittleEndian32(&out, 8);
    PutLittleEndian16(&out, static_cast<uint32_t>(entries.size()));
    std::vector<uint8_t> abValues;
    for (const ENTRY &entry : entries) {
        PutLittleEndian16(&out, entry.wTag);
        PutLittleEndian16(&out, entry.wType);
        PutLittleEndian32(&out, entry.cValues);
        std::vector<uint8_t> abField;
        for (uint32_t dwValue : entry.adwValues) {
            if (entry.wType == TIFF_TYPE_SHORT)
                PutLittleEndian16(&abField, dwValue);
            else
                PutLittleEndian32(&abField, dwValue);
        }
        // The vector starts at the file's byte 0, so its size here is the file offset of this
        // entry's value, which stays 0 until FinishTiffWriter patches it.
        if (entry.wTag == TIFF_TAG_STRIP_BYTE_COUNTS)
            *pibByteCount = out.size();
        // This test must agree with the one that summed ibStrip, or the strip's offset would be
        // off. Four SHORTs for CMYK take 8 bytes and go outside; two would still fit.
        if (abField.size() > 4) {
            PutLittleEndian32(&out, ibValues + static_cast<uint32_t>(abValues.size()));
            abValues.insert(abValues.end(), abField.begin(), abField.end());
        } else {
            // A short value sits at the start of the four-byte field with zeros after it: a single
            // SHORT 8 is stored as 8, 0, 0, 0.
            abField.resize(4, 0);
            out.insert(out.end(), abField.begin(), abField.end());
        }
    }
    PutLittleEndian32(&out, 0);
    out.insert(out.end(), abValues.begin(), abValues.end());
    *pibStrip = ibStrip;
    return out;
}

// Deflates pIo's input (with bFinish, to the stream's end) and writes what
// comes out.
int FlushDeflater(TIFF_WRITER *p, CODEC_IO io, bool bFinish)
{
    for (;;) {
        // The output room is renewed on each turn, while the input position in io carries on from
        // the turn before.
        io.pbOut = p->abCompressed.data();
        io.cbOut = p->abCompressed.size();
        CODEC_RESULT result = RunDeflater(&p->deflater, &io, bFinish);
        if (result == CODEC_FAILED)
            return Fail(p, p->deflater.reason);
        if (!WriteOutput(&p->out, p->abCompressed.data(), p->abCompressed.size() - io.cbOut))
            return 0;
        // A full output buffer may mean that more is waiting, so without bFinish the loop ends
        // only when the input is used up and room was left over. With bFinish only the stream's
        // end will do.
        if (result == CODEC_END || (!bFinish && io.cbIn == 0 && io.cbOut > 0))
            return 1;
    }
}

} // namespace

int StartTiffWriter(TIFF_WRITER *pWriter, const char *pszPath, const TIFF_WRITE_FORMAT &format, int nLevel,
                    DEFLATE_STRATEGY strategy)
{
    TIFF_WRITER *p = pWriter;
    DiscardOutputFile(&p->out);
    // Fail keeps an existing reason, so one left from an earlier page has to go before the checks
    // below.
    p->out.reason.clear();
    p->format = format;
    p->iRow = 0;
    const uint32_t dwBits = format.dwBitsPerSample;
    if (format.dwWidth == 0 || format.dwLength == 0 || format.cSamples == 0 || format.cSamples > 4 ||
        (dwBits != 1 && dwBits != 2 && dwBits != 4 && dwBits != 8))
        return Fail(p, "the prepared page has no size or samples that can be written");
    if (format.dwXDpi == 0 || format.dwYDpi == 0)
        return Fail(p, "the page has no resolution to write");
    if (format.bDifferenced && dwBits != 8)
        return Fail(p, "only 8-bit samples can be differenced");
    // A palette needs 3 x 2^bits values, 768 for 8 bits. Other interpretations must bring none,
    // since BuildDirectory writes a ColorMap entry whenever the map is not empty.
    if (format.awColorMap.size() != (format.dwPhotometric == 3 ? 3u << dwBits : 0u))
        return Fail(p, "the colour map does not fit the page's samples");
    uint64_t cbRow = (uint64_t{format.dwWidth} * format.cSamples * dwBits + 7) / 8;
    if (cbRow > OUTPUT_MAX_FILE)
        return Fail(p, "the prepared page's rows are too long");
    p->cbRow = static_cast<size_t>(cbRow);
    // Comes before the file is created, so that a refused level or strategy leaves no new file
    // behind.
    if (!StartDeflater(&p->deflater, nLevel, strategy))
        return Fail(p, p->deflater.reason);

    std::vector<uint8_t> abHead = BuildDirectory(format, &p->ibStrip, &p->ibByteCount);
    if (!CreateOutputFile(&p->out, pszPath) || !WriteOutput(&p->out, abHead.data(), abHead.size()))
        return 0;
    // The caller's row is const, so differencing needs a row of its own; otherwise rows go to the
    // deflater straight from the caller.
    p->abRow.resize(format.bDifferenced ? p->cbRow : 0);
    p->abCompressed.resize(COMPRESSED_BUFFER);
    return 1;
}

int WriteTiffRow(TIFF_WRITER *pWriter, const uint8_t *pbRow)
{
    TIFF_WRITER *p = pWriter;
    if (p->iRow >= p->format.dwLength)
        return Fail(p, "the prepared page has no more rows");
    const uint8_t *pbIn = pbRow;
    if (p->format.bDifferenced) {
        ApplyHorizontalDifferencing(pbRow, p->cbRow, p->format.cSamples, p->abRow.data());
        pbIn = p->abRow.data();
    }
    p->iRow++;
    return FlushDeflater(p, CODEC_IO{pbIn, p->cbRow, nullptr, 0}, false);
}

int FinishTiffWriter(TIFF_WRITER *pWriter)
{
    TIFF_WRITER *p = pWriter;
    // Rows written here: the stream ends with the last of them.
    if (p->iRow > 0 && (p->iRow != p->format.dwLength || !FlushDeflater(p, CODEC_IO{nullptr, 0, nullptr, 0}, true))) {
        // Reached with too few rows or a failed flush; in the second case a reason already set
        // remains.
        Fail(p, "the prepared page lacks rows");
        DiscardOutputFile(&p->out);
        return 0;
    }
    // cbWritten counts from the file's start, header and directory included, so the strip is what
    // lies beyond ibStrip.
    uint64_t cbStrip = p->out.cbWritten - p->ibStrip;
    std::vector<uint8_t> abCount;
    PutLittleEndian32(&abCount, static_cast<uint32_t>(cbStrip));
    // The count can only be patched now, with the whole strip out. An empty strip is refused,
    // which also catches a writer finished with neither rows nor bytes of the caller's.
    if (!p->out.pFile || cbStrip == 0 || !PatchOutput(&p->out, p->ibByteCount, abCount.data(), abCount.size())) {
        Fail(p, "the prepared page has no image data");
        DiscardOutputFile(&p->out);
        return 0;
    }
    return CloseOutputFile(&p->out);
}
