// FaxCheck.cpp - the fax rules for TIFF files, with a message for each.
//
// The verdict has to agree with the library's, quirks included, or a user
// would be told that a refused file is fine:
//  - numbers are read little-endian whatever the byte-order mark says;
//  - a field that runs past the end of the file keeps, for the bytes it did
//    not get, what it held before: entries past the end read as tag 0, which
//    passes, and a missing next-directory offset keeps the directory's own
//    offset;
//  - the entries are read until the last one or the first rejected one, and
//    the four bytes that follow, wherever that was, must be 0.  So a
//    rejected last entry after all the required tags (PageNumber 0 of 1,
//    which common writers put last) does not refuse the file.
//
// Local functions: ReadField, GetField, FindRule, GetCompressionName,
// GetPhotometricName, GetTypeName, DescribeAllowedTypes, DescribeRejection,
// DescribeMissingTags.
#include "tools/FaxCheck.h"

#include <array>
#include <cstring>

#include "tiff/TiffFormat.h"
#include "tools/Bytes.h"

namespace {

enum FAX_VALUE : uint8_t {
    FAX_ANY,        // any value
    FAX_ONE_OF,     // dwFirst or dwSecond
    FAX_NEWSUBFILE, // 0, or any value with bit 1 (single page of a multi-page file) set
};

constexpr uint8_t FAX_SHORT = 1u << TIFF_TYPE_SHORT;
constexpr uint8_t FAX_LONG = 1u << TIFF_TYPE_LONG;
constexpr uint8_t FAX_RATIONAL = 1u << TIFF_TYPE_RATIONAL;

struct FAX_RULE {
    uint16_t wTag;
    const char *pszName;
    uint8_t bTypes; // bit t: field type t is allowed
    uint32_t dwCount;
    FAX_VALUE value;
    uint32_t dwFirst;
    uint32_t dwSecond;
    uint16_t wRequiredBit; // 0 for a tag that may be left out
};

// Every other tag is allowed with any content.
constexpr std::array<FAX_RULE, 18> FAX_RULES = {{
    {254, "NewSubfileType", FAX_LONG, 1, FAX_NEWSUBFILE, 0, 0, 0},
    {256, "ImageWidth", FAX_SHORT | FAX_LONG, 1, FAX_ANY, 0, 0, 0x0001},
    {257, "ImageLength", FAX_SHORT | FAX_LONG, 1, FAX_ANY, 0, 0, 0x0002},
    {258, "BitsPerSample", FAX_SHORT, 1, FAX_ONE_OF, 1, 1, 0},
    {259, "Compression", FAX_SHORT, 1, FAX_ONE_OF, 3, 3, 0x0004},
    {262, "PhotometricInterpretation", FAX_SHORT, 1, FAX_ONE_OF, 0, 0, 0x0008},
    {266, "FillOrder", FAX_SHORT, 1, FAX_ONE_OF, 1, 2, 0},
    {273, "StripOffsets", FAX_SHORT | FAX_LONG, 1, FAX_ANY, 0, 0, 0x0010},
    {274, "Orientation", FAX_SHORT, 1, FAX_ONE_OF, 1, 1, 0},
    {277, "SamplesPerPixel", FAX_SHORT, 1, FAX_ONE_OF, 1, 1, 0},
    {278, "RowsPerStrip", FAX_SHORT | FAX_LONG, 1, FAX_ANY, 0, 0, 0x0020},
    {279, "StripByteCounts", FAX_SHORT | FAX_LONG, 1, FAX_ANY, 0, 0, 0x0040},
    {282, "XResolution", FAX_RATIONAL, 1, FAX_ANY, 0, 0, 0x0080},
    {283, "YResolution", FAX_RATIONAL, 1, FAX_ANY, 0, 0, 0x0100},
    {284, "PlanarConfiguration", FAX_SHORT, 1, FAX_ONE_OF, 1, 1, 0},
    {292, "T4Options", FAX_LONG, 1, FAX_ONE_OF, 0, 4, 0},
    {296, "ResolutionUnit", FAX_SHORT, 1, FAX_ONE_OF, 2, 2, 0},
    {297, "PageNumber", FAX_SHORT, 2, FAX_ONE_OF, 0, 0, 0},
}};

constexpr uint16_t ALL_REQUIRED = 0x01FF;
constexpr uint32_t MAX_IFD_OFFSET = 0x7FFFFFFE;
constexpr uint32_t MAX_STRIP_NUMBER = 0x7FFFFFFF;

// The file as the rules read it: one field at a time from a position that
// advances by what each read delivered.
struct FAX_READER {
    const uint8_t *pbData;
    size_t cbData;
    uint64_t ibPos;
    bool bPastEnd; // some read ran past the end of the file
};

template <size_t N>
void ReadField(FAX_READER *pReader, std::array<uint8_t, N> *pField)
{
    size_t cbGot = 0;
    if (pReader->ibPos < pReader->cbData) {
        uint64_t cbLeft = pReader->cbData - pReader->ibPos;
        cbGot = cbLeft < N ? static_cast<size_t>(cbLeft) : N;
        std::memcpy(pField->data(), pReader->pbData + pReader->ibPos, cbGot);
    }
    if (cbGot < N)
        pReader->bPastEnd = true;
    pReader->ibPos += cbGot;
}

template <size_t N>
uint32_t GetField(const std::array<uint8_t, N> &abField)
{
    return N == 2 ? GetLittleEndian16(abField.data()) : GetLittleEndian32(abField.data());
}

const FAX_RULE *FindRule(uint16_t wTag)
{
    for (const FAX_RULE &rule : FAX_RULES)
        if (rule.wTag == wTag)
            return &rule;
    return nullptr;
}

std::string GetCompressionName(uint32_t dwCompression)
{
    switch (dwCompression) {
    case 1: return "none (uncompressed)";
    case 2: return "CCITT modified Huffman (RLE)";
    case 3: return "CCITT Group 3";
    case 4: return "Group 4";
    case 5: return "LZW";
    case 6: case 7: return "JPEG";
    case 8: case 32946: return "Deflate";
    case 32773: return "PackBits";
    case 34712: return "JPEG 2000";
    case 34925: return "LZMA";
    case 50000: return "Zstandard";
    case 50001: return "WebP";
    default: return std::to_string(dwCompression);
    }
}

std::string GetPhotometricName(uint32_t dwPhotometric)
{
    switch (dwPhotometric) {
    case 1: return "1 (black is zero)";
    case 2: return "2 (RGB)";
    case 3: return "3 (palette)";
    case 4: return "4 (transparency mask)";
    case 5: return "5 (CMYK)";
    case 6: return "6 (YCbCr)";
    default: return std::to_string(dwPhotometric);
    }
}

const char *GetTypeName(uint16_t wType)
{
    static const char *const apszNames[] = {"0", "BYTE", "ASCII", "SHORT", "LONG", "RATIONAL",
                                            "SBYTE", "UNDEFINED", "SSHORT", "SLONG", "SRATIONAL",
                                            "FLOAT", "DOUBLE"};
    return wType < sizeof(apszNames) / sizeof(apszNames[0]) ? apszNames[wType] : "unknown";
}

std::string DescribeAllowedTypes(uint8_t bTypes)
{
    std::string types;
    for (uint16_t wType = 0; wType < 8; wType++) {
        if ((bTypes & (1u << wType)) == 0)
            continue;
        if (!types.empty())
            types += " or ";
        types += GetTypeName(wType);
    }
    return types;
}

// Why the rules reject this entry of a tag in their table.
std::string DescribeRejection(const FAX_RULE &rule, uint16_t wType, uint32_t dwCount, uint32_t dwValue)
{
    std::string name = rule.pszName;
    if (wType >= 8 || (rule.bTypes & (1u << wType)) == 0)
        return name + " is of type " + GetTypeName(wType) + "; only " +
               DescribeAllowedTypes(rule.bTypes) + " is accepted";
    if (dwCount != rule.dwCount) {
        std::string count = std::to_string(dwCount);
        switch (rule.wTag) {
        case 273:
        case 279:
            return count + " strips; one strip is required";
        case 258:
        case 277:
            return count + " samples per pixel; only black-and-white images with one are accepted";
        default:
            return name + " has " + count + " values; only " + std::to_string(rule.dwCount) +
                   (rule.dwCount == 1 ? " is" : " are") + " accepted";
        }
    }

    // A SHORT stands in the low half of the value field, and the rules
    // compare the field whole.
    uint32_t dwShown = dwValue;
    if (wType == TIFF_TYPE_SHORT && rule.wTag != 297) {
        if ((dwValue >> 16) != 0)
            return name + " has stray bytes after its value in the directory entry";
        dwShown = dwValue & 0xFFFF;
    }
    std::string value = std::to_string(dwShown);
    switch (rule.wTag) {
    case 254:
        return "it is not a full-resolution page (NewSubfileType " + value + ")";
    case 258:
        return value + " bits per sample; only black-and-white (1 bit per sample) is accepted";
    case 259:
        return "compression is " + GetCompressionName(dwShown) +
               "; only CCITT Group 3 1-D with one strip is accepted";
    case 262:
        return "PhotometricInterpretation is " + GetPhotometricName(dwShown) +
               "; only 0 (white is zero) is accepted";
    case 266:
        return "FillOrder is " + value + "; only 1 or 2 is accepted";
    case 274:
        return "Orientation is " + value + "; only 1 (top-left) is accepted";
    case 277:
        return value + " samples per pixel; only black-and-white images with one are accepted";
    case 284:
        return "PlanarConfiguration is " + value + "; only 1 is accepted";
    case 292:
        if (dwValue & 1)
            return "its data is Group 3 2-D coded (T4Options " + value + "); only 1-D coding is accepted";
        if (dwValue & 2)
            return "its data uses uncompressed mode (T4Options " + value + "), which is not accepted";
        return "T4Options is " + value + "; only 0 or 4 is accepted";
    case 296:
        if (dwShown == 3)
            return "its resolution unit is the centimetre; only inch is accepted";
        if (dwShown == 1)
            return "it gives no resolution unit (ResolutionUnit 1); only inch is accepted";
        return "ResolutionUnit is " + value + "; only 2 (inch) is accepted";
    case 297:
        return "PageNumber is " + std::to_string(dwValue & 0xFFFF) + " of " +
               std::to_string(dwValue >> 16) + "; only 0 of 0 is accepted";
    default:
        return name + " is " + value;
    }
}

std::string DescribeMissingTags(uint16_t wMask)
{
    std::string names;
    int cMissing = 0;
    for (const FAX_RULE &rule : FAX_RULES) {
        if (rule.wRequiredBit == 0 || (wMask & rule.wRequiredBit) != 0)
            continue;
        names += (cMissing++ == 0 ? "" : ", ");
        names += rule.pszName;
    }
    return (cMissing == 1 ? "required tag missing: " : "required tags missing: ") + names;
}

} // namespace

std::string DescribeFaxRefusal(const uint8_t *pbData, size_t cbData, FAX_STRIP *pStrip)
{
    FAX_READER reader{pbData, cbData, 0, false};

    // The byte-order mark is read and then overwritten by the version.
    std::array<uint8_t, 2> abVersion{};
    ReadField(&reader, &abVersion);
    ReadField(&reader, &abVersion);
    if (GetField(abVersion) != 42) {
        if (HasBytes(cbData, 0, 4) && std::memcmp(pbData, "MM\0*", 4) == 0)
            return "big-endian TIFF is not accepted; only little-endian (II) files are";
        if (HasBytes(cbData, 0, 4) &&
            (std::memcmp(pbData, "II+\0", 4) == 0 || std::memcmp(pbData, "MM\0+", 4) == 0))
            return "BigTIFF is not accepted";
        return "it does not start with a TIFF header";
    }

    std::array<uint8_t, 4> abIfdOffset{};
    ReadField(&reader, &abIfdOffset);
    uint32_t dwIfdOffset = GetField(abIfdOffset);
    if (dwIfdOffset > MAX_IFD_OFFSET)
        return "its image directory lies beyond 2 GiB";
    reader.ibPos = dwIfdOffset;

    std::array<uint8_t, 2> abEntryCount{};
    ReadField(&reader, &abEntryCount);
    uint32_t cEntries = GetField(abEntryCount);
    if (cEntries == 0)
        return dwIfdOffset >= cbData ? "its image directory lies past the end of the file"
                                     : "its image directory is empty";

    uint16_t wMask = 0;
    std::string rejection;
    FAX_STRIP strip{0, 0};
    for (uint32_t i = 0; i < cEntries; i++) {
        std::array<uint8_t, 2> abTag{}, abType{};
        std::array<uint8_t, 4> abCount{}, abValue{};
        ReadField(&reader, &abTag);
        ReadField(&reader, &abType);
        ReadField(&reader, &abCount);
        ReadField(&reader, &abValue);
        uint16_t wTag = static_cast<uint16_t>(GetField(abTag));
        uint16_t wType = static_cast<uint16_t>(GetField(abType));
        uint32_t dwCount = GetField(abCount);
        uint32_t dwValue = GetField(abValue);

        const FAX_RULE *pRule = FindRule(wTag);
        if (pRule == nullptr)
            continue;
        bool bTypeOk = wType < 8 && (pRule->bTypes & (1u << wType)) != 0;
        bool bOneOf = dwValue == pRule->dwFirst || dwValue == pRule->dwSecond;
        bool bValueOk = pRule->value == FAX_ANY || (pRule->value == FAX_ONE_OF && bOneOf) ||
                        (pRule->value == FAX_NEWSUBFILE && (dwValue == 0 || (dwValue & 2) != 0));
        if (!bTypeOk || dwCount != pRule->dwCount || !bValueOk) {
            rejection = DescribeRejection(*pRule, wType, dwCount, dwValue);
            break;
        }
        wMask = static_cast<uint16_t>(wMask | pRule->wRequiredBit);
        if (wTag == 273)
            strip.dwOffset = dwValue;
        else if (wTag == 279)
            strip.dwByteCount = dwValue;
    }
    bool bDirectoryCut = reader.bPastEnd;

    // After a complete loop, the next directory's offset.
    ReadField(&reader, &abIfdOffset);
    bool bAccepted = wMask == ALL_REQUIRED && GetField(abIfdOffset) == 0;
    if (!bAccepted) {
        if (!rejection.empty())
            return rejection;
        if (bDirectoryCut || reader.bPastEnd)
            return "the file ends inside its image directory";
        if (wMask != ALL_REQUIRED)
            return DescribeMissingTags(wMask);
        return "it holds more than one image; only a single-page TIFF is accepted";
    }

    // Rules of the library's own on top: numbers it writes as signed 32-bit
    // offsets, and a strip that is all there.
    if (strip.dwOffset > MAX_STRIP_NUMBER || strip.dwByteCount > MAX_STRIP_NUMBER)
        return "its strip lies beyond 2 GiB";
    if (strip.dwByteCount != 0 && !HasBytes(cbData, strip.dwOffset, strip.dwByteCount))
        return "its strip runs past the end of the file (is the file cut short?)";
    if (pStrip != nullptr)
        *pStrip = strip;
    return std::string();
}
