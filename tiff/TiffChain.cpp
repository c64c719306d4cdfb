// TiffChain.cpp - the TIFF reader's source, and the chain of directories
// kept from one page call to the next.
//
// A host adds the pages of a multi-page file one call each, page 0, 1, 2
// and on; finding page k means walking k directories.  So the chain keeps,
// for the last file read, the offsets of the directories walked so far:
// the call for a page already passed reads its directory at once, and the
// call for the page after the last needs no walk either, since each call
// notes the next offset its directory gave.  Adding every page of an
// N-page file reads N directories in all.  The offsets are held in an array
// that doubles as it fills (8 bytes a page, TIFF_MAX_DIRECTORIES at most),
// with a hash set of them beside it (4 bytes a slot, twice as many slots),
// so that a chain coming back to a directory already passed is told in
// constant time a page.  The chain belongs to the file whose identity it
// holds; a call for another file, or a change to this one, starts it anew.
//
// Local functions: HashOffset, IsKnownOffset, GrowChain, AppendOffset,
// NoteNextOffset, StartChain.
#include "tiff/TiffChain.h"

#include <cstring>

#include "platform/Memory.h"

namespace {

struct TIFF_CHAIN {
    bool bValid;
    FILE_IDENTITY identity;
    TIFF_HEADER header;
    uint32_t cKnown;      // pages whose directory offsets are known
    bool bEnded;          // no page follows the last one known
    uint64_t *pqwOffsets; // cCapacity of them
    uint32_t cCapacity;
    uint32_t *pdwSlots;   // the set: index + 1 of an offset, 0 for a free slot
    uint32_t cSlots;      // a power of two, twice cCapacity
};

TIFF_CHAIN s_Chain = {};

constexpr uint32_t FIRST_CAPACITY = 64;

uint32_t HashOffset(uint64_t qwOffset, uint32_t cSlots)
{
    return static_cast<uint32_t>((qwOffset * 0x9E3779B97F4A7C15u) >> 32) & (cSlots - 1);
}

bool IsKnownOffset(uint64_t qwOffset)
{
    for (uint32_t i = HashOffset(qwOffset, s_Chain.cSlots);; i = (i + 1) & (s_Chain.cSlots - 1)) {
        uint32_t dwSlot = s_Chain.pdwSlots[i];
        if (dwSlot == 0)
            return false;
        if (s_Chain.pqwOffsets[dwSlot - 1] == qwOffset)
            return true;
    }
}

// Makes room for one more offset.  0 when no memory is left (the chain as
// it was).
int GrowChain()
{
    if (s_Chain.cKnown < s_Chain.cCapacity)
        return 1;
    uint32_t cCapacity = s_Chain.cCapacity == 0 ? FIRST_CAPACITY : 2 * s_Chain.cCapacity;
    auto *pqwOffsets = static_cast<uint64_t *>(MemAlloc(sizeof(uint64_t) * cCapacity));
    auto *pdwSlots = static_cast<uint32_t *>(MemAlloc(sizeof(uint32_t) * 2 * cCapacity));
    if (pqwOffsets == nullptr || pdwSlots == nullptr) {
        MemFree(pqwOffsets);
        MemFree(pdwSlots);
        return 0;
    }
    if (s_Chain.cKnown > 0)
        std::memcpy(pqwOffsets, s_Chain.pqwOffsets, sizeof(uint64_t) * s_Chain.cKnown);
    std::memset(pdwSlots, 0, sizeof(uint32_t) * 2 * cCapacity);
    MemFree(s_Chain.pqwOffsets);
    MemFree(s_Chain.pdwSlots);
    s_Chain.pqwOffsets = pqwOffsets;
    s_Chain.pdwSlots = pdwSlots;
    s_Chain.cCapacity = cCapacity;
    s_Chain.cSlots = 2 * cCapacity;
    for (uint32_t iKnown = 0; iKnown < s_Chain.cKnown; iKnown++) {
        uint32_t i = HashOffset(pqwOffsets[iKnown], s_Chain.cSlots);
        while (pdwSlots[i] != 0)
            i = (i + 1) & (s_Chain.cSlots - 1);
        pdwSlots[i] = iKnown + 1;
    }
    return 1;
}

// Appends an offset not known yet.  0 when no memory is left.
int AppendOffset(uint64_t qwOffset)
{
    if (!GrowChain())
        return 0;
    uint32_t i = HashOffset(qwOffset, s_Chain.cSlots);
    while (s_Chain.pdwSlots[i] != 0)
        i = (i + 1) & (s_Chain.cSlots - 1);
    s_Chain.pqwOffsets[s_Chain.cKnown] = qwOffset;
    s_Chain.pdwSlots[i] = ++s_Chain.cKnown;
    return 1;
}

// What the last known directory says comes after it: the end of the chain
// (0), a directory already passed (a loop, which ends the walk), a chain
// already TIFF_MAX_DIRECTORIES long, or the next page.  0 when no memory is
// left for it.
int NoteNextOffset(uint64_t qwNext)
{
    if (qwNext == 0 || s_Chain.cKnown >= TIFF_MAX_DIRECTORIES || IsKnownOffset(qwNext)) {
        s_Chain.bEnded = true;
        return 1;
    }
    return AppendOffset(qwNext);
}

// The chain of the source's file from its header, unless it is the file
// the chain already belongs to.
int StartChain(TIFF_FILE_SOURCE *pSource)
{
    if (s_Chain.bValid && IsSameFile(s_Chain.identity, pSource->identity))
        return 1;
    s_Chain.bValid = false;
    s_Chain.cKnown = 0;
    s_Chain.bEnded = false;
    if (s_Chain.pdwSlots != nullptr)
        std::memset(s_Chain.pdwSlots, 0, sizeof(uint32_t) * s_Chain.cSlots);

    TIFF_HEADER header{};
    if (ReadTiffHeader(pSource, &header) != TIFF_OK || !AppendOffset(header.qwFirstDirectory))
        return 0;
    s_Chain.header = header;
    s_Chain.identity = pSource->identity;
    s_Chain.bValid = true;
    return 1;
}

} // namespace

int OpenTiffFileSource(HANDLE hImageFile, uint8_t *pbBuffer, uint32_t cbBuffer, TIFF_FILE_SOURCE *pSource)
{
    InitFileWindow(&pSource->window, hImageFile, pbBuffer, cbBuffer);
    return FileGetIdentity(hImageFile, &pSource->identity);
}

int ReadTiffSource(TIFF_FILE_SOURCE *pSource, uint64_t qwOffset, uint8_t *pb, uint32_t cb)
{
    constexpr uint64_t MAX_REACH = 0x80000000u;
    if (qwOffset > MAX_REACH || cb > MAX_REACH - qwOffset)
        return 0;
    uint32_t cbGot = 0;
    return SeekFileWindow(&pSource->window, static_cast<uint32_t>(qwOffset)) &&
                   ReadFileWindow(&pSource->window, pb, cb, &cbGot) && cbGot == cb
               ? 1
               : 0;
}

uint64_t GetTiffSourceSize(const TIFF_FILE_SOURCE *pSource)
{
    return pSource->identity.qwSize;
}

void ResetTiffFileSource(TIFF_FILE_SOURCE *pSource)
{
    FILE_WINDOW &window = pSource->window;
    InitFileWindow(&window, window.hFile, window.pbBuffer, window.cbCapacity);
}

int ReadTiffPageDirectory(TIFF_FILE_SOURCE *pSource, uint32_t dwPageIndex, TIFF_HEADER *pHeader,
                          TIFF_DIRECTORY *pDirectory)
{
    if (!StartChain(pSource))
        return 0;
    *pHeader = s_Chain.header;

    // Along the chain from the last directory known.  A directory that
    // cannot be read as one ends the chain there; a failed read does not,
    // since another call may read it.
    while (s_Chain.cKnown <= dwPageIndex) {
        if (s_Chain.bEnded)
            return 0;
        uint64_t qwNext = 0;
        uint64_t qwLast = s_Chain.pqwOffsets[s_Chain.cKnown - 1];
        TIFF_RESULT result = ReadTiffNextOffset(pSource, s_Chain.header, qwLast, &qwNext);
        if (result != TIFF_OK) {
            s_Chain.bEnded = result != TIFF_READ_FAILED;
            return 0;
        }
        if (!NoteNextOffset(qwNext))
            return 0;
    }
    if (ReadTiffDirectory(pSource, s_Chain.header, s_Chain.pqwOffsets[dwPageIndex], pDirectory) != TIFF_OK)
        return 0;
    if (dwPageIndex + 1 == s_Chain.cKnown && !s_Chain.bEnded)
        return NoteNextOffset(pDirectory->qwNext);
    return 1;
}

void ForgetTiffChain()
{
    MemFree(s_Chain.pqwOffsets);
    MemFree(s_Chain.pdwSlots);
    s_Chain = TIFF_CHAIN{};
}
