// FaxCheck.cpp - the walk over fax codes that checks a strip.
//
// The reader keeps the next bits in a 64-bit window, most significant
// first, and tops it up with one 8-byte load: at every step of the 1-D
// walk's main loop and every fourth of the 2-D walk's (whether the window
// runs low depends on the codes, and a branch on that would be
// mispredicted every few steps), and elsewhere when fewer than 32 bits
// are left.  The bits of the window beyond its
// count are the stream's next bits (or 0 past the end), so a look ahead
// never needs a second load.  Where the reader stands in the strip follows
// from the bytes it has loaded and the bits still in the window, so taking
// a code costs a shift and a subtraction.  The strip is read
// FAX_INPUT_BUFFER bytes at a time, its bits reversed for FillOrder 2, with
// zero bytes after the last ones.
//
// The walks are bound by the instructions they run and the branches the
// processor mispredicts, so they take several codes a table lookup where
// they can, select with masks where the data decides, and keep the reader
// in locals.  What they accept and refuse is the decoder's, row for row.
//
// Local functions: LoadBigEndian64, CountLeadingZeros64, ReverseBits,
// Fetch, FastRefill, RefillSlow, Refill, Next, Skip, Position, StripEnd,
// PastEnd, OnlyZerosLeft, SkipZeros, RowFault, WalkRun, RunFault,
// PushChange, WalkRow1D, MakeRunStep, BuildRunSteps, WalkRow1DFast,
// BuildSteps, WalkRow2D, WalkRowStart, WalkRow, DescribeFault, ShortFault.
#include "tools/codec/fax/FaxCheck.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "tools/codec/fax/FaxCodes.h"

namespace {

// Zero bytes after the data: the reader loads 8 bytes at a time, and bits
// past the end of the strip read as 0.
constexpr size_t INPUT_PAD = 16;

// Room around a row's changing elements: one 0 before them (no change lies
// left of it, so a step back from the first finds none), and after them
// sentinels of the width, as many as b1 and b2 can be taken past the last
// change by a run of vertical codes, and room for the 8 such a run copies
// at once.
constexpr size_t FRONT = 1;
constexpr size_t SENTINELS = 11;
constexpr size_t BACK = SENTINELS + 8;

inline uint64_t LoadBigEndian64(const uint8_t *pb)
{
    // Compilers make one load and a byte swap of this.
    return uint64_t{pb[0]} << 56 | uint64_t{pb[1]} << 48 | uint64_t{pb[2]} << 40 | uint64_t{pb[3]} << 32 |
           uint64_t{pb[4]} << 24 | uint64_t{pb[5]} << 16 | uint64_t{pb[6]} << 8 | uint64_t{pb[7]};
}

// A condition that is almost never true, for the compiler's layout.
#if defined(__GNUC__)
#define FAX_RARE(condition) __builtin_expect(!!(condition), 0)
#else
#define FAX_RARE(condition) (condition)
#endif

// For a value that is not 0.
inline uint32_t CountLeadingZeros64(uint64_t qw)
{
#if defined(__GNUC__)
    return static_cast<uint32_t>(__builtin_clzll(qw));
#else
    uint32_t c = 0;
    for (uint64_t qwMask = uint64_t{1} << 63; (qw & qwMask) == 0; qwMask >>= 1)
        c++;
    return c;
#endif
}

// Reverses the bits of each byte, eight bytes a step (compilers make
// vector code of the loop).
void ReverseBits(uint8_t *pb, size_t cb)
{
    size_t i = 0;
    for (; i + 8 <= cb; i += 8) {
        uint64_t qw = 0;
        std::memcpy(&qw, pb + i, 8);
        qw = ((qw >> 1) & 0x5555555555555555u) | ((qw & 0x5555555555555555u) << 1);
        qw = ((qw >> 2) & 0x3333333333333333u) | ((qw & 0x3333333333333333u) << 2);
        qw = ((qw >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((qw & 0x0F0F0F0F0F0F0F0Fu) << 4);
        std::memcpy(pb + i, &qw, 8);
    }
    for (; i < cb; i++) {
        uint32_t b = pb[i];
        b = ((b >> 1) & 0x55u) | ((b & 0x55u) << 1);
        b = ((b >> 2) & 0x33u) | ((b & 0x33u) << 2);
        pb[i] = static_cast<uint8_t>((b >> 4) | (b << 4));
    }
}

// The hot part of the reader, which the walks copy into locals (so that it
// stays in registers: the changes they store are 32-bit numbers too, and a
// store through one could otherwise seem to alter a count) and hand back
// before anything slow.
struct WINDOW {
    uint64_t qwBits;       // the next bits; beyond cBits, those after them (or 0)
    const uint8_t *pbNext; // the next byte to load
    const uint8_t *pbLimit; // 8-byte loads may start below it
    uint32_t cBits;        // bits of the window still to be taken
};

struct READER {
    WINDOW window; // as the walks left it when they called here
    uint8_t *pbBuffer;
    size_t cbBuffer;    // data the buffer holds at most (the padding follows)
    size_t cbData;      // data it holds now
    uint64_t qwBase;    // bits of the strip before pbBuffer[0]
    uint64_t cbitZeros; // 0 bits taken into the window past the padding
    BYTE_SOURCE *pSource;
    uint64_t ibNext; // where the strip's next unread byte is
    uint64_t cbLeft; // the strip's bytes not read yet
    bool bMsbFirst;
};

// Moves the bytes not yet loaded to the front of the buffer and fills it
// up from the strip.  A file that ends early, or cannot be read, ends the
// strip there.
void Fetch(READER *r)
{
    WINDOW &w = r->window;
    size_t ibNext = std::min(static_cast<size_t>(w.pbNext - r->pbBuffer), r->cbData);
    size_t cbKeep = r->cbData - ibNext;
    std::memmove(r->pbBuffer, r->pbBuffer + ibNext, cbKeep);
    r->qwBase += uint64_t{ibNext} * 8;
    w.pbNext = r->pbBuffer;
    r->cbData = cbKeep;
    while (r->cbLeft > 0 && r->cbData < r->cbBuffer) {
        size_t cbWant = static_cast<size_t>(std::min<uint64_t>(r->cbLeft, r->cbBuffer - r->cbData));
        size_t cbRead = 0;
        if (!ReadSourceSome(r->pSource, r->ibNext, r->pbBuffer + r->cbData, cbWant, &cbRead) || cbRead == 0) {
            r->cbLeft = 0;
            break;
        }
        if (!r->bMsbFirst)
            ReverseBits(r->pbBuffer + r->cbData, cbRead);
        r->ibNext += cbRead;
        r->cbLeft -= cbRead;
        r->cbData += cbRead;
    }
    std::memset(r->pbBuffer + r->cbData, 0, INPUT_PAD);
    // While more is to come, loads stay within the data (the buffer holds
    // far more than 8 bytes then); at the end they may read the padding.
    w.pbLimit = r->pbBuffer + (r->cbLeft > 0 ? r->cbData - 7 : r->cbData + INPUT_PAD - 7);
}

// Tops the window up to 56 bits or more.
inline void FastRefill(WINDOW *w)
{
    w->qwBits |= LoadBigEndian64(w->pbNext) >> w->cBits;
    w->pbNext += (63 - w->cBits) >> 3;
    w->cBits |= 56;
}

void RefillSlow(READER *r)
{
    WINDOW &w = r->window;
    if (r->cbLeft > 0)
        Fetch(r);
    if (w.pbNext < w.pbLimit) {
        FastRefill(&w);
        return;
    }
    // Past the padding: the window's bits beyond its count are 0 already.
    r->cbitZeros += 63 - w.cBits;
    w.cBits = 63;
}

inline void Refill(READER *r, WINDOW *w)
{
    if (!FAX_RARE(w->pbNext >= w->pbLimit)) {
        FastRefill(w);
    } else {
        r->window = *w;
        RefillSlow(r);
        *w = r->window;
    }
}

// The next cBits bits (1 to 32), to index a table with.
inline size_t Next(const WINDOW *w, uint32_t cBits)
{
    return static_cast<size_t>(w->qwBits >> (64 - cBits));
}

// Takes c bits, at most the window's count.
inline void Skip(WINDOW *w, uint32_t c)
{
    w->qwBits <<= c;
    w->cBits -= c;
}

// The bits of the strip taken so far, and where it ends.
inline uint64_t Position(const READER *r, const WINDOW *w)
{
    return r->qwBase + uint64_t{static_cast<size_t>(w->pbNext - r->pbBuffer)} * 8 + r->cbitZeros - w->cBits;
}

inline uint64_t StripEnd(const READER *r)
{
    return r->qwBase + uint64_t{r->cbData} * 8;
}

// Bits past the end of the strip have been taken.
inline bool PastEnd(const READER *r, const WINDOW *w)
{
    return r->cbLeft == 0 && Position(r, w) > StripEnd(r);
}

// Nothing but 0 bits is left of the strip.  Takes bits of r->window,
// where the walk left its window before.
bool OnlyZerosLeft(READER *r)
{
    WINDOW *w = &r->window;
    for (;;) {
        if (w->qwBits != 0)
            return false;
        if (r->cbLeft == 0 && Position(r, w) + w->cBits >= StripEnd(r))
            return true;
        Skip(w, w->cBits);
        Refill(r, w);
    }
}

// Takes the 0 bits up to the next 1.  False when the strip ends first.
bool SkipZeros(READER *r, WINDOW *w)
{
    for (;;) {
        if (w->cBits < 32)
            Refill(r, w);
        if (w->qwBits != 0) {
            uint32_t c = CountLeadingZeros64(w->qwBits);
            if (c < w->cBits) {
                Skip(w, c);
                return true;
            }
        }
        if (r->cbLeft == 0 && Position(r, w) + w->cBits >= StripEnd(r))
            return false;
        Skip(w, w->cBits);
    }
}

// A fault in the row being walked; but bits past the end read as 0 and can
// look like codes, and then the data ended, whatever they seemed to say.
inline FAX_FAULT RowFault(const READER *r, const WINDOW *w, FAX_FAULT fault)
{
    return PastEnd(r, w) ? FAX_FAULT_ENDS_INSIDE : fault;
}

enum RUN_END : uint32_t {
    RUN_DONE,    // *pdwRun holds the run (more than dwMax when it is too long)
    RUN_ZEROS,   // eleven 0 bits: an EOL, or the end of the data
    RUN_INVALID, // no code of the colour starts here
};

// One run of a colour, its make-up codes and its terminating code, from
// the colour's table (FAX_WHITE_TABLE or FAX_BLACK_TABLE) indexed by the
// next cIndexBits bits; stops once the run exceeds dwMax.  The table is an
// argument, not a template's, so that a row's colour selects it without a
// branch.
inline RUN_END WalkRun(READER *r, WINDOW *w, const FAX_ENTRY *pTable, uint32_t cIndexBits, uint32_t dwMax,
                       uint32_t *pdwRun)
{
    uint32_t dwRun = 0;
    for (;;) {
        if (w->cBits < 32)
            Refill(r, w);
        const FAX_ENTRY &entry = pTable[Next(w, cIndexBits)];
        if (entry.kind == FAX_ENTRY_TERMINATING) {
            Skip(w, entry.cBits);
            *pdwRun = dwRun + entry.wRun;
            return RUN_DONE;
        }
        if (entry.kind != FAX_ENTRY_MAKEUP)
            return entry.kind == FAX_ENTRY_ZEROS ? RUN_ZEROS : RUN_INVALID;
        Skip(w, entry.cBits);
        dwRun += entry.wRun;
        if (dwRun > dwMax) {
            *pdwRun = dwRun;
            return RUN_DONE;
        }
    }
}

template <uint32_t COLOUR>
inline RUN_END WalkRun(READER *r, WINDOW *w, uint32_t dwMax, uint32_t *pdwRun)
{
    return COLOUR == FAX_WHITE ? WalkRun(r, w, FAX_WHITE_TABLE.data(), FAX_WHITE_BITS, dwMax, pdwRun)
                               : WalkRun(r, w, FAX_BLACK_TABLE.data(), FAX_BLACK_BITS, dwMax, pdwRun);
}

// The fault where a run could not be walked, with r->window where the walk
// left its window.
FAX_FAULT RunFault(READER *r, RUN_END end)
{
    if (PastEnd(r, &r->window))
        return FAX_FAULT_ENDS_INSIDE;
    if (end == RUN_ZEROS)
        return OnlyZerosLeft(r) ? FAX_FAULT_ENDS_INSIDE : FAX_FAULT_TOO_SHORT;
    return FAX_FAULT_NO_CODE;
}

// A change at the position of the one before cancels it: a run of 0
// pixels inside a row changes nothing.
inline void PushChange(uint32_t *pdwChanges, size_t *pc, uint32_t dwPos)
{
    if (*pc > 0 && pdwChanges[*pc - 1] == dwPos)
        (*pc)--;
    else
        pdwChanges[(*pc)++] = dwPos;
}

// A modified Huffman row of two-dimensional data: white and black runs in
// turn up to the width, its changes into pdwChanges for the row coded
// against it.
FAX_FAULT WalkRow1D(READER *r, uint32_t dwWidth, uint32_t *pdwChanges, size_t *pcChanges)
{
    WINDOW w = r->window;
    uint32_t dwPos = 0;
    size_t cChanges = 0;
    FAX_FAULT fault = FAX_FAULT_NONE;
    RUN_END end = RUN_DONE;
    for (;;) {
        uint32_t dwRun = 0;
        end = WalkRun<FAX_WHITE>(r, &w, dwWidth - dwPos, &dwRun);
        if (end != RUN_DONE)
            break;
        if (dwRun > dwWidth - dwPos) {
            fault = RowFault(r, &w, FAX_FAULT_TOO_LONG);
            break;
        }
        dwPos += dwRun;
        if (dwPos == dwWidth)
            break;
        PushChange(pdwChanges, &cChanges, dwPos);

        end = WalkRun<FAX_BLACK>(r, &w, dwWidth - dwPos, &dwRun);
        if (end != RUN_DONE)
            break;
        if (dwRun > dwWidth - dwPos) {
            fault = RowFault(r, &w, FAX_FAULT_TOO_LONG);
            break;
        }
        dwPos += dwRun;
        if (dwPos == dwWidth)
            break;
        PushChange(pdwChanges, &cChanges, dwPos);
    }
    r->window = w;
    if (end != RUN_DONE)
        return RunFault(r, end);
    *pcChanges = cChanges;
    return fault;
}

// The steps of a one-dimensional row: for each colour, a table indexed by
// the next RUN_STEP_BITS bits gives the whole codes they start with, as
// many as lie within them, as the pixels those codes add, the bits they
// take and whether they end in the other colour.  A text row's white and
// black runs take a few bits each, so one lookup takes two or three codes.
// An entry that takes no whole code has RUN_STEP_NONE pixels, more than a
// row holds.
constexpr uint32_t RUN_STEP_BITS = 12;
constexpr uint32_t RUN_STEP_NONE = 1u << 20;

constexpr uint32_t MakeRunStep(uint32_t dwPixels, uint32_t cBits, uint32_t dwFlip)
{
    return dwPixels | cBits << 21 | dwFlip << 26;
}

constexpr std::array<uint32_t, (1u << RUN_STEP_BITS)> BuildRunSteps(uint32_t dwColour)
{
    std::array<uint32_t, (1u << RUN_STEP_BITS)> table{};
    for (uint32_t i = 0; i < (1u << RUN_STEP_BITS); i++) {
        uint32_t cTaken = 0, dwPixels = 0, dwColourNow = dwColour;
        while (cTaken < RUN_STEP_BITS) {
            // The code at cTaken, with 0 bits for those past the table's:
            // it counts when it lies within the known bits.
            uint32_t dwNext = (i << cTaken) & ((1u << RUN_STEP_BITS) - 1);
            const FAX_ENTRY &entry = dwColourNow == FAX_WHITE
                                         ? FAX_WHITE_TABLE[dwNext << (FAX_WHITE_BITS - RUN_STEP_BITS)]
                                         : FAX_BLACK_TABLE[dwNext << (FAX_BLACK_BITS - RUN_STEP_BITS)];
            if ((entry.kind != FAX_ENTRY_TERMINATING && entry.kind != FAX_ENTRY_MAKEUP) ||
                entry.cBits > RUN_STEP_BITS - cTaken)
                break;
            cTaken += entry.cBits;
            dwPixels += entry.wRun;
            if (entry.kind == FAX_ENTRY_TERMINATING)
                dwColourNow ^= 1u;
        }
        table[i] = cTaken == 0 ? MakeRunStep(RUN_STEP_NONE, 0, 0)
                               : MakeRunStep(dwPixels, cTaken, dwColourNow ^ dwColour);
    }
    return table;
}

constexpr std::array<std::array<uint32_t, (1u << RUN_STEP_BITS)>, 2> RUN_STEPS = {
    BuildRunSteps(FAX_WHITE), BuildRunSteps(FAX_BLACK)};

// A modified Huffman row of one-dimensional data, whose changes no row
// needs: steps of whole codes while they end short of the width, the last
// runs and anything odd one run at a time, as WalkRow1D takes them.
FAX_FAULT WalkRow1DFast(READER *r, uint32_t dwWidth)
{
    WINDOW w = r->window;
    uint32_t dwPos = 0, dwColour = FAX_WHITE;
    FAX_FAULT fault = FAX_FAULT_NONE;
    RUN_END end = RUN_DONE;
    for (;;) {
        Refill(r, &w);
        const uint32_t dwStep = RUN_STEPS[dwColour][Next(&w, RUN_STEP_BITS)];
        const uint32_t dwPixels = dwStep & (2 * RUN_STEP_NONE - 1);
        if (dwPos + dwPixels < dwWidth) {
            dwPos += dwPixels;
            dwColour ^= dwStep >> 26;
            Skip(&w, (dwStep >> 21) & 31);
            continue;
        }
        uint32_t dwRun = 0;
        end = dwColour == FAX_WHITE ? WalkRun<FAX_WHITE>(r, &w, dwWidth - dwPos, &dwRun)
                                    : WalkRun<FAX_BLACK>(r, &w, dwWidth - dwPos, &dwRun);
        if (end != RUN_DONE)
            break;
        if (dwRun > dwWidth - dwPos) {
            fault = RowFault(r, &w, FAX_FAULT_TOO_LONG);
            break;
        }
        dwPos += dwRun;
        if (dwPos == dwWidth)
            break;
        dwColour ^= 1u;
    }
    r->window = w;
    return end != RUN_DONE ? RunFault(r, end) : fault;
}

// The steps of a two-dimensional row: a table indexed by the next
// STEP_BITS bits gives the run of vertical-mode-0 codes (1 bits) they start
// with, up to STEP_MAX_V0 of them, and, when it lies within the bits too,
// the vertical or pass code after it.  One lookup then takes what is most
// of a text page's codes, and the walk below goes through them without a
// branch that the data decides (a branch the processor mispredicts costs
// as much as the rest of a step).
constexpr uint32_t STEP_BITS = 12;
constexpr uint32_t STEP_MAX_V0 = 8;
static_assert(STEP_MAX_V0 < STEP_BITS, "a step's bits hold its mode-0 codes and more");

// The walk takes a pass's kind, 1, and a vertical code's, 0, as numbers.
enum STEP_KIND : uint8_t {
    STEP_VERTICAL = 0, // a vertical code other than mode 0 follows the 1s
    STEP_PASS = 1,     // a pass code follows the 1s
    STEP_V0_ONLY,      // the 1s, and what follows them is not known yet
    STEP_OTHER,        // a horizontal, extension or zeros code follows the 1s
};

struct STEP {
    uint8_t cV0;   // vertical-mode-0 codes first
    uint8_t cBits; // bits of those and of the code after them (STEP_VERTICAL, STEP_PASS)
    int8_t nDelta; // the vertical code's a1 - b1
    STEP_KIND kind;
};

constexpr std::array<STEP, (1u << STEP_BITS)> BuildSteps()
{
    std::array<STEP, (1u << STEP_BITS)> table{};
    for (uint32_t i = 0; i < (1u << STEP_BITS); i++) {
        uint32_t cOnes = 0;
        while (cOnes < STEP_BITS && ((i >> (STEP_BITS - 1 - cOnes)) & 1u) != 0)
            cOnes++;
        STEP step = {static_cast<uint8_t>(std::min(cOnes, STEP_MAX_V0)),
                     static_cast<uint8_t>(std::min(cOnes, STEP_MAX_V0)), 0, STEP_V0_ONLY};
        if (cOnes <= STEP_MAX_V0) {
            // The code after the 1s is known when every way of going on
            // past the table's bits gives the same code, within them.
            uint32_t cKnown = STEP_BITS - cOnes;
            uint32_t cMissing = cKnown >= FAX_MODE_BITS ? 0 : FAX_MODE_BITS - cKnown;
            uint32_t dwHead = (i & ((1u << cKnown) - 1)) >> (cKnown > FAX_MODE_BITS ? cKnown - FAX_MODE_BITS : 0);
            const FAX_MODE_ENTRY &first = FAX_MODE_TABLE[dwHead << cMissing];
            bool bKnown = first.cBits > 0 && first.cBits <= cKnown;
            for (uint32_t x = 0; x < (1u << cMissing); x++)
                bKnown = bKnown && FAX_MODE_TABLE[(dwHead << cMissing) | x].mode == first.mode;
            if (bKnown && first.bVertical)
                step = {static_cast<uint8_t>(cOnes), static_cast<uint8_t>(cOnes + first.cBits), first.nDelta,
                        STEP_VERTICAL};
            else if (bKnown && first.mode == FAX_MODE_PASS)
                step = {static_cast<uint8_t>(cOnes), static_cast<uint8_t>(cOnes + first.cBits), 0, STEP_PASS};
            else if (cKnown >= FAX_MODE_BITS)
                step.kind = STEP_OTHER;
        }
        table[i] = step;
    }
    return table;
}

constexpr std::array<STEP, (1u << STEP_BITS)> STEPS = BuildSteps();

// A row coded against the reference row's cRef changes (pdwRef[-1] is 0,
// pdwRef[cRef] on the width), as FaxDecode.cpp decodes it: b1 is *pb1,
// and its place in the list has a0's colour's parity.  Each
// vertical-mode-0 code puts a1 on b1, and the next b1 is the change after
// it, so a run of them copies as many of the reference's changes.
FAX_FAULT WalkRow2D(READER *r, uint32_t dwWidth, const uint32_t *pdwRef, size_t cRef, uint32_t *pdwChanges,
                    size_t *pcChanges, bool bGroup4)
{
    WINDOW w = r->window;
    const int32_t nWidth = static_cast<int32_t>(dwWidth);
    const uint32_t *pb1 = pdwRef;
    const uint32_t *const pRefEnd = pdwRef + cRef; // the first sentinel
    uint32_t *pa1 = pdwChanges;                    // where the next change goes
    // cppcheck-suppress variableScope ; a0 goes on from one step of the loop to the next
    int32_t a0 = -1; // before the first pixel
    FAX_FAULT fault = FAX_FAULT_NONE;
    RUN_END end = RUN_DONE;
    for (uint32_t iStep = 0;; iStep++) {
        // Topped up every fourth step, a pattern the processor predicts
        // (whether the window runs low depends on the codes, and a branch
        // on that would be mispredicted every few steps): a top-up leaves
        // 56 bits or more, and a step takes STEP_BITS at most.  A step of
        // another code tops up at the next.
        static_assert(4 * STEP_BITS <= 56, "four steps a top-up");
        if ((iStep & 3) == 0)
            Refill(r, &w);
        const STEP step = STEPS[Next(&w, STEP_BITS)];
        const uint32_t cV0 = step.cV0;
        std::memcpy(pa1, pb1, STEP_MAX_V0 * sizeof(uint32_t)); // the room after both lists allows it
        pa1 += cV0;
        pb1 += cV0;
        // Selections rather than branches: whether a step starts with
        // mode-0 codes, or is a pass, is what the data decides.
        const int32_t nLastV0 = static_cast<int32_t>(pb1[-1]);
        a0 = cV0 != 0 ? nLastV0 : a0;
        if (FAX_RARE(a0 >= nWidth)) {
            // A mode-0 code after the reference's last change put a1 on
            // the width (the sentinels reach past any run of them): the row
            // ends there.
            const uint32_t *pb1Before = pb1 - cV0;
            const size_t cLeft = pb1Before < pRefEnd ? static_cast<size_t>(pRefEnd - pb1Before) : 0;
            pa1 = pa1 - cV0 + cLeft;
            Skip(&w, static_cast<uint32_t>(cLeft) + 1);
            break;
        }

        if (step.kind <= STEP_PASS) {
            // A vertical code puts a1 near b1; a pass moves a0 to b2 and
            // keeps the colour.  Both are taken the same way, the pass
            // with a1 on b1, where the vertical checks cannot fail.
            const uint32_t dwPass = step.kind; // 1 for a pass, 0 for a vertical code
            const int32_t a1 = static_cast<int32_t>(pb1[0]) + step.nDelta;
            if (FAX_RARE(a1 <= a0 || a1 > nWidth)) {
                Skip(&w, step.cV0);
                fault = RowFault(r, &w, FAX_FAULT_OUTSIDE);
                break;
            }
            Skip(&w, step.cBits);
            *pa1 = static_cast<uint32_t>(a1);
            pa1 += 1 - dwPass;
            const int32_t nPassMask = -static_cast<int32_t>(dwPass);
            a0 = (static_cast<int32_t>(pb1[1]) & nPassMask) | (a1 & ~nPassMask);
            pb1 += 1 + dwPass;
            if (FAX_RARE(a0 >= nWidth)) {
                pa1 -= 1 - dwPass; // a1 on the width is no change
                break;
            }
            // After a1 went left of b1, the change before b1 may still be
            // right of it; after it went right, b2 may not be.
            if (FAX_RARE(pb1[-2] > static_cast<uint32_t>(a0)))
                pb1 -= 2;
            while (FAX_RARE(*pb1 <= static_cast<uint32_t>(a0)))
                pb1 += 2;
            continue;
        }
        Skip(&w, step.cV0);
        if (step.kind == STEP_V0_ONLY)
            continue;

        // Another code: horizontal, or one that ends the walk.
        const FAX_MODE_ENTRY &mode = FAX_MODE_TABLE[Next(&w, FAX_MODE_BITS)];
        if (mode.mode != FAX_MODE_HORIZONTAL) {
            r->window = w;
            if (mode.mode == FAX_MODE_EXTENSION)
                return RowFault(r, &w, FAX_FAULT_UNCOMPRESSED);
            if (mode.mode != FAX_MODE_ZEROS)
                return RowFault(r, &w, FAX_FAULT_NO_CODE);
            if (OnlyZerosLeft(r))
                return FAX_FAULT_ENDS_INSIDE;
            return bGroup4 && a0 < 0 ? FAX_FAULT_ENDS_BEFORE : FAX_FAULT_TOO_SHORT;
        }
        Skip(&w, mode.cBits);
        const uint32_t dwStart = a0 < 0 ? 0 : static_cast<uint32_t>(a0);
        const bool bBlack = ((pb1 - pdwRef) & 1) != 0;
        const FAX_ENTRY *pFirst = bBlack ? FAX_BLACK_TABLE.data() : FAX_WHITE_TABLE.data();
        const FAX_ENTRY *pSecond = bBlack ? FAX_WHITE_TABLE.data() : FAX_BLACK_TABLE.data();
        const uint32_t cFirstBits = bBlack ? FAX_BLACK_BITS : FAX_WHITE_BITS;
        uint32_t dwRun1 = 0, dwRun2 = 0;
        end = WalkRun(r, &w, pFirst, cFirstBits, dwWidth - dwStart, &dwRun1);
        if (end != RUN_DONE)
            break;
        if (dwRun1 > dwWidth - dwStart) {
            fault = RowFault(r, &w, FAX_FAULT_TOO_LONG);
            break;
        }
        const uint32_t a1 = dwStart + dwRun1;
        end = WalkRun(r, &w, pSecond, FAX_WHITE_BITS + FAX_BLACK_BITS - cFirstBits, dwWidth - a1, &dwRun2);
        if (end != RUN_DONE)
            break;
        if (dwRun2 > dwWidth - a1) {
            fault = RowFault(r, &w, FAX_FAULT_TOO_LONG);
            break;
        }
        const uint32_t a2 = a1 + dwRun2;
        size_t cChanges = static_cast<size_t>(pa1 - pdwChanges);
        if (a1 < dwWidth)
            PushChange(pdwChanges, &cChanges, a1);
        if (a2 < dwWidth)
            PushChange(pdwChanges, &cChanges, a2);
        pa1 = pdwChanges + cChanges;
        a0 = static_cast<int32_t>(a2);
        if (a2 >= dwWidth)
            break;
        while (*pb1 <= a2)
            pb1 += 2;
        iStep |= 3; // the runs may have left fewer bits than four steps take
    }
    r->window = w;
    if (end != RUN_DONE)
        return RunFault(r, end);
    *pcChanges = static_cast<size_t>(pa1 - pdwChanges);
    return fault;
}

// The EOL before a Group 3 row, fill bits before it, and for
// two-dimensional data its tag bit (*pbOneD).  Rows of one-dimensional
// data may come without one; an EOL right after another is an empty row.
FAX_FAULT WalkRowStart(READER *r, bool bTwoD, bool *pbOneD)
{
    WINDOW w = r->window;
    bool bEol = false;
    FAX_FAULT fault = FAX_FAULT_NONE;
    for (;;) {
        if (w.cBits < 32)
            Refill(r, &w);
        if ((w.qwBits >> (64 - FAX_EOL_ZEROS)) != 0)
            break;
        if (!SkipZeros(r, &w)) {
            fault = FAX_FAULT_ENDS_INSIDE;
            break;
        }
        Skip(&w, 1);
        if (bEol) {
            fault = RowFault(r, &w, FAX_FAULT_EMPTY);
            break;
        }
        bEol = true;
        if (bTwoD) {
            if (w.cBits < 32)
                Refill(r, &w);
            *pbOneD = (w.qwBits >> 63) != 0;
            Skip(&w, 1);
        }
    }
    if (fault == FAX_FAULT_NONE && bTwoD && !bEol)
        fault = RowFault(r, &w, FAX_FAULT_NO_EOL);
    r->window = w;
    return fault;
}

struct ROWS {
    uint32_t *pdwReference; // the row above's changes, pdwReference[-1] is 0
    size_t cReference;
    uint32_t *pdwChanges;
};

// One row of the strip's coding; a row of changes (two-dimensional data)
// becomes the reference of the next.
FAX_FAULT WalkRow(READER *r, const FAX_STRIP &strip, ROWS *pRows)
{
    FAX_FAULT fault = FAX_FAULT_NONE;
    size_t cChanges = 0;
    bool bOneD = true;
    switch (strip.coding) {
    case FAX_CODING_T4_1D:
        fault = WalkRowStart(r, false, &bOneD);
        if (fault == FAX_FAULT_NONE)
            fault = WalkRow1DFast(r, strip.dwWidth);
        return fault == FAX_FAULT_NONE && PastEnd(r, &r->window) ? FAX_FAULT_ENDS_INSIDE : fault;
    case FAX_CODING_T4_2D:
        fault = WalkRowStart(r, true, &bOneD);
        if (fault == FAX_FAULT_NONE)
            fault = bOneD ? WalkRow1D(r, strip.dwWidth, pRows->pdwChanges, &cChanges)
                          : WalkRow2D(r, strip.dwWidth, pRows->pdwReference, pRows->cReference, pRows->pdwChanges,
                                      &cChanges, false);
        break;
    default:
        fault = WalkRow2D(r, strip.dwWidth, pRows->pdwReference, pRows->cReference, pRows->pdwChanges, &cChanges,
                          true);
        break;
    }
    if (fault == FAX_FAULT_NONE && PastEnd(r, &r->window))
        fault = FAX_FAULT_ENDS_INSIDE;
    if (fault != FAX_FAULT_NONE)
        return fault;
    for (size_t i = 0; i < SENTINELS; i++)
        pRows->pdwChanges[cChanges + i] = strip.dwWidth;
    std::swap(pRows->pdwReference, pRows->pdwChanges);
    pRows->cReference = cChanges;
    return FAX_FAULT_NONE;
}

// The fault as the decoder words it, the row counted from 1.
std::string DescribeFault(FAX_FAULT fault, uint64_t qwRow)
{
    const std::string row = std::to_string(qwRow + 1);
    const std::string damaged = "the image data is damaged: row " + row;
    switch (fault) {
    case FAX_FAULT_NONE: return "";
    case FAX_FAULT_TOO_LONG: return damaged + " is longer than the page is wide";
    case FAX_FAULT_TOO_SHORT: return damaged + " is shorter than the page is wide";
    case FAX_FAULT_NO_CODE: return damaged + " holds a bit pattern that is no fax code";
    case FAX_FAULT_OUTSIDE: return damaged + " points to a change outside the row";
    case FAX_FAULT_NO_EOL: return damaged + " does not start with an end-of-line code";
    case FAX_FAULT_UNCOMPRESSED: return damaged + " switches to uncompressed mode, which is not supported";
    case FAX_FAULT_EMPTY: return damaged + " is empty: an end-of-line code follows another";
    case FAX_FAULT_ENDS_INSIDE: return "the image data ends inside row " + row;
    case FAX_FAULT_ENDS_BEFORE: return "the image data ends before row " + row;
    case FAX_FAULT_TOO_MANY: return damaged + " lies beyond the strip's last row";
    case FAX_FAULT_UNREADABLE: return "the file cannot be read";
    case FAX_FAULT_FORMAT: break;
    }
    return "the image data cannot be checked";
}

// The fault in a few words, after the row it is in.
const char *ShortFault(FAX_FAULT fault)
{
    switch (fault) {
    case FAX_FAULT_TOO_LONG: return "longer than the page is wide";
    case FAX_FAULT_TOO_SHORT: return "shorter than the page is wide";
    case FAX_FAULT_NO_CODE: return "a bit pattern that is no fax code";
    case FAX_FAULT_OUTSIDE: return "a change outside the row";
    case FAX_FAULT_NO_EOL: return "no end-of-line code before it";
    case FAX_FAULT_UNCOMPRESSED: return "uncompressed mode, which is not supported";
    case FAX_FAULT_EMPTY: return "empty: an end-of-line code follows another";
    case FAX_FAULT_ENDS_INSIDE: return "the data ends inside it";
    case FAX_FAULT_ENDS_BEFORE: return "the data ends before it";
    case FAX_FAULT_TOO_MANY: return "beyond the strip's last row";
    default: return "";
    }
}

} // namespace

int CheckFaxStrip(FAX_CHECKER *pChecker, BYTE_SOURCE *pSource, uint64_t ibStrip, uint64_t cbStrip,
                  const FAX_STRIP &strip)
{
    FAX_CHECKER *p = pChecker;
    p->fault = FAX_FAULT_NONE;
    p->qwRow = strip.dwFirstRow;
    p->reason.clear();
    if (strip.dwWidth == 0 || strip.dwWidth > FAX_MAX_WIDTH) {
        p->fault = FAX_FAULT_FORMAT;
        p->reason = "the page is " + std::to_string(strip.dwWidth) + " pixels wide; rows of 1 to " +
                    std::to_string(FAX_MAX_WIDTH) + " pixels can be checked";
        return 0;
    }
    if (strip.coding != FAX_CODING_T4_1D && strip.coding != FAX_CODING_T4_2D && strip.coding != FAX_CODING_T6) {
        p->fault = FAX_FAULT_FORMAT;
        p->reason = DescribeFault(FAX_FAULT_FORMAT, 0);
        return 0;
    }

    p->abInput.resize(FAX_INPUT_BUFFER + INPUT_PAD);
    READER reader = {};
    reader.pbBuffer = p->abInput.data();
    reader.cbBuffer = FAX_INPUT_BUFFER;
    reader.window.pbNext = reader.pbBuffer;
    reader.pSource = pSource;
    reader.ibNext = ibStrip;
    reader.cbLeft = cbStrip;
    reader.bMsbFirst = strip.bMsbFirst;
    Fetch(&reader);

    // One-dimensional data needs no changes; two-dimensional data starts
    // against an all-white row.
    ROWS rows = {};
    if (strip.coding != FAX_CODING_T4_1D) {
        size_t cRoom = FRONT + size_t{strip.dwWidth} + BACK;
        p->adwReference.assign(cRoom, strip.dwWidth);
        p->adwChanges.assign(cRoom, strip.dwWidth);
        p->adwReference[0] = p->adwChanges[0] = 0;
        rows.pdwReference = p->adwReference.data() + FRONT;
        rows.pdwChanges = p->adwChanges.data() + FRONT;
    }

    // The strip's rows, and then what follows the last: not one more.
    FAX_FAULT fault = FAX_FAULT_NONE;
    uint32_t y = 0;
    for (; y < strip.cRows && fault == FAX_FAULT_NONE; y++)
        fault = WalkRow(&reader, strip, &rows);
    if (fault != FAX_FAULT_NONE)
        y--;
    else if (WalkRow(&reader, strip, &rows) == FAX_FAULT_NONE)
        fault = FAX_FAULT_TOO_MANY;
    if (fault == FAX_FAULT_NONE && !pSource->bFailed)
        return 1;
    p->fault = pSource->bFailed ? FAX_FAULT_UNREADABLE : fault;
    p->qwRow = uint64_t{strip.dwFirstRow} + y;
    p->reason = DescribeFault(p->fault, p->qwRow);
    return 0;
}

bool IsFaxDamage(FAX_FAULT fault)
{
    return fault != FAX_FAULT_NONE && fault != FAX_FAULT_UNREADABLE && fault != FAX_FAULT_FORMAT;
}

std::string DescribeFaxDamage(const FAX_CHECKER &checker)
{
    if (!IsFaxDamage(checker.fault))
        return checker.reason;
    return "damaged at row " + FormatWithThousands(checker.qwRow + 1) + " (" + ShortFault(checker.fault) + ")";
}

std::string FormatWithThousands(uint64_t qwValue)
{
    std::string digits = std::to_string(qwValue), text;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text.push_back(',');
        text.push_back(digits[i]);
    }
    return text;
}
