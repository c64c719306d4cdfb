// TiffBuilder.cpp - TIFF files for tests.
#include "TiffBuilder.h"

#include <algorithm>

namespace {

// Builds small TIFF files from a list of directory entries, and reads or patches the directory of
// existing little-endian files. Build writes its numbers through Put, while the reading side
// locates entries with FindEntryOffsets and decodes them with GetLe. Build does not check entries
// against each other or the strip, so a test can take GoodFax, alter fields with SetEntry or
// RemoveEntry, and get exactly that file.
std::string Put(uint32_t dwValue, int cb, bool bBigEndian)
{
    std::string out;
    for (int i = 0; i < cb; i++) {
        int nShift = bBigEndian ? 8 * (cb - 1 - i) : 8 * i;
        out.push_back(static_cast<char>((dwValue >> nShift) & 0xFF));
    }
    return out;
}

uint32_t GetLe(const std::string &bytes, size_t at, int cb)
{
    uint32_t dwValue = 0;
    // Starts at the most significant byte: 34 12 gives 0x12, then 0x1234. The uint8_t cast stops
    // bytes from 0x80 up being sign-extended. Callers check the bounds.
    for (int i = cb - 1; i >= 0; i--)
        dwValue = (dwValue << 8) | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return dwValue;
}

// Where the value field of each entry lies, by tag order of the file.
bool FindEntryOffsets(const std::string &bytes, std::vector<size_t> *pOffsets)
{
    pOffsets->clear();
    // The length 4 is explicit because the mark ends in a NUL byte, which a plain C string
    // comparison would drop.
    if (bytes.size() < 8 || bytes.compare(0, 4, "II*\0", 4) != 0)
        return false;
    size_t at = GetLe(bytes, 4, 4);
    if (at + 2 > bytes.size())
        return false;
    uint32_t cEntries = GetLe(bytes, at, 2);
    at += 2;
    // Two entries at offset 8 need 8 + 2 + 24 = 34 bytes; the next-IFD offset is not required.
    if (at + size_t{cEntries} * 12 > bytes.size())
        return false;
    for (uint32_t i = 0; i < cEntries; i++, at += 12)
        pOffsets->push_back(at);
    return true;
}

bool IsShortValue(const TIFF_ENTRY &entry)
{
    return entry.wType == TIFF_TYPE_SHORT && entry.dwCount == 1;
}

} // namespace

std::string TiffFile::Build() const
{
    const bool bBig = bBigEndian;
    std::string out = byteOrder;
    out += Put(wVersion, 2, bBig);
    out += Put(bSetIfdOffset ? dwIfdOffset : IfdOffset(), 4, bBig);
    out += strip;

    // A 100-byte strip with nine entries and a next-IFD offset gives 108 + 2 + 108 + 4 = 222. This
    // uses the directory's real place even when the header is given another offset.
    uint32_t ibExtra = IfdOffset() + 2 + 12 * static_cast<uint32_t>(entries.size()) + (bWriteNextIfd ? 4 : 0);
    std::string directory = Put(static_cast<uint32_t>(entries.size()), 2, bBig), extra;
    for (const TIFF_ENTRY &e : entries) {
        directory += Put(e.wTag, 2, bBig) + Put(e.wType, 2, bBig) + Put(e.dwCount, 4, bBig);
        if (e.values.empty()) {
            // Four bytes whatever the type: in a big-endian file a SHORT here lands in the last
            // two bytes, while one given through values lands in the first two.
            directory += Put(e.dwValue, 4, bBig);
            continue;
        }
        std::string values;
        for (uint32_t dwValue : e.values)
            values += Put(dwValue, e.wType == TIFF_TYPE_SHORT ? 2 : 4, bBig);
        // Two SHORTs fill the field exactly; three take 6 bytes and move out.
        if (values.size() <= 4) {
            directory += values + std::string(4 - values.size(), '\0');
        } else {
            // The offset is taken before appending: with ibExtra 222, an 8-byte value goes to 222
            // and the next to 230.
            directory += Put(ibExtra + static_cast<uint32_t>(extra.size()), 4, bBig);
            extra += values;
        }
    }
    out += directory;
    if (bWriteNextIfd)
        out += Put(dwNextIfd, 4, bBig);
    return out + extra + trailing;
}

std::vector<TIFF_ENTRY> RequiredEntries(uint32_t dwStripLength, int nFillOrder)
{
    std::vector<TIFF_ENTRY> entries = {
        {TIFF_TAG_IMAGE_WIDTH, TIFF_TYPE_SHORT, 1, 1728},
        {TIFF_TAG_IMAGE_LENGTH, TIFF_TYPE_LONG, 1, 120},
        {TIFF_TAG_COMPRESSION, TIFF_TYPE_SHORT, 1, 3},
        {TIFF_TAG_PHOTOMETRIC, TIFF_TYPE_SHORT, 1, 0},
        {TIFF_TAG_STRIP_OFFSETS, TIFF_TYPE_LONG, 1, 8},
        {TIFF_TAG_ROWS_PER_STRIP, TIFF_TYPE_SHORT, 1, 120},
        {TIFF_TAG_STRIP_BYTE_COUNTS, TIFF_TYPE_LONG, 1, dwStripLength},
        {TIFF_TAG_X_RESOLUTION, TIFF_TYPE_RATIONAL, 1, 0}, // the fraction is never read
        {TIFF_TAG_Y_RESOLUTION, TIFF_TYPE_RATIONAL, 1, 0},
    };
    // Zero means no FillOrder entry at all.
    if (nFillOrder != 0)
        SetEntry(&entries, {TIFF_TAG_FILL_ORDER, TIFF_TYPE_SHORT, 1, static_cast<uint32_t>(nFillOrder)});
    return entries;
}

TiffFile GoodFax(const std::string &strip, int nFillOrder)
{
    TiffFile file;
    file.strip = strip;
    file.entries = RequiredEntries(static_cast<uint32_t>(strip.size()), nFillOrder);
    return file;
}

void SetEntry(std::vector<TIFF_ENTRY> *pEntries, TIFF_ENTRY entry)
{
    for (TIFF_ENTRY &e : *pEntries) {
        if (e.wTag == entry.wTag) {
            e = entry;
            return;
        }
    }
    // Inserts before the first larger tag, or at the end, which keeps tag order only if the list
    // already has it.
    auto it = std::find_if(pEntries->begin(), pEntries->end(),
                           [&](const TIFF_ENTRY &e) { return e.wTag > entry.wTag; });
    pEntries->insert(it, entry);
}

void RemoveEntry(std::vector<TIFF_ENTRY> *pEntries, uint16_t wTag)
{
    pEntries->erase(std::remove_if(pEntries->begin(), pEntries->end(),
                                   [&](const TIFF_ENTRY &e) { return e.wTag == wTag; }),
                    pEntries->end());
}

bool ReadTiffEntries(const std::string &bytes, std::vector<TIFF_ENTRY> *pEntries)
{
    pEntries->clear();
    std::vector<size_t> offsets;
    if (!FindEntryOffsets(bytes, &offsets))
        return false;
    for (size_t at : offsets) {
        TIFF_ENTRY entry{static_cast<uint16_t>(GetLe(bytes, at, 2)),
                         static_cast<uint16_t>(GetLe(bytes, at + 2, 2)), GetLe(bytes, at + 4, 4), 0};
        // The width depends on the type and count just read. For a value too big for the field,
        // such as a RATIONAL, this is its file offset.
        entry.dwValue = GetLe(bytes, at + 8, IsShortValue(entry) ? 2 : 4);
        pEntries->push_back(entry);
    }
    return true;
}

const TIFF_ENTRY *FindTiffEntry(const std::vector<TIFF_ENTRY> &entries, uint16_t wTag)
{
    for (const TIFF_ENTRY &entry : entries)
        if (entry.wTag == wTag)
            return &entry;
    // A found pointer points into the caller's vector and is valid only until that vector changes
    // or goes away.
    return nullptr;
}

bool SetTiffEntryValue(std::string *pBytes, uint16_t wTag, uint32_t dwValue)
{
    std::vector<TIFF_ENTRY> entries;
    std::vector<size_t> offsets;
    // Both lists follow directory order, so index i means the same entry in each.
    if (!ReadTiffEntries(*pBytes, &entries) || !FindEntryOffsets(*pBytes, &offsets))
        return false;
    for (size_t i = 0; i < entries.size(); i++) {
        if (entries[i].wTag != wTag)
            continue;
        int cb = IsShortValue(entries[i]) ? 2 : 4;
        // The value field starts 8 bytes into the entry, after tag, type and count. Replacing
        // equal lengths moves no other offset; for a single SHORT just the low 16 bits are stored,
        // so 70000 becomes 4464.
        pBytes->replace(offsets[i] + 8, static_cast<size_t>(cb), Put(dwValue, cb, false));
        return true;
    }
    return false;
}
