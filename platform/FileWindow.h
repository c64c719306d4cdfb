// FileWindow.h - reading an image file through a window of its bytes.
//
// The JPEG colour walk and the fax inspection both read small fields at
// scattered positions.  A window holds a run of the file's bytes in a
// buffer the reader owns, so that most fields come out of memory.  It is
// refilled by positioned reads (FileReadAt) from where it stands, so a
// move costs no system call at all and the file's own position plays no
// part.  What a failed read or seek means is the reader's business: the
// window only reports it.
//
// Once a refill comes back short the file is known to end there: the
// window hands out nothing more, also after a move beyond that end, until
// a move back into the file, without asking the system again.  A window
// whose buffer is larger than the file therefore holds the whole file
// after one read.
//
// Local functions: none; everything is inline, the window being a few
// lines of bookkeeping.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/FileApi.h"

struct FILE_WINDOW {
    HANDLE hFile;
    uint8_t *pbBuffer;    // the reader's buffer
    uint32_t cbCapacity;  // its size
    uint32_t dwBufferPos; // file offset of pbBuffer[0]
    uint32_t cbBuffer;    // bytes held
    uint32_t iNext;       // next byte to hand out
    bool bEnd;            // the last refill came back short: the file ends there
};

// A window on hFile at its start, with nothing read yet.
inline void InitFileWindow(FILE_WINDOW *pWindow, HANDLE hFile, uint8_t *pbBuffer,
                           uint32_t cbCapacity)
{
    *pWindow = FILE_WINDOW{hFile, pbBuffer, cbCapacity, 0, 0, 0, false};
}

// The file offset of the next byte the window hands out.
inline uint64_t GetFileWindowPos(const FILE_WINDOW *pWindow)
{
    return static_cast<uint64_t>(pWindow->dwBufferPos) + pWindow->iNext;
}

// Moves to dwOffset from the start of the file: within the window when it
// holds that byte (or ends right before it), else by emptying the window
// there for the next read to refill.  0 for an offset above 0x7FFFFFFF,
// which a seek (FileSeek) cannot reach either.
inline int SeekFileWindow(FILE_WINDOW *pWindow, uint32_t dwOffset)
{
    if (dwOffset > 0x7FFFFFFFu)
        return 0;
    if (pWindow->cbBuffer > 0 && dwOffset >= pWindow->dwBufferPos &&
        dwOffset - pWindow->dwBufferPos <= pWindow->cbBuffer) {
        pWindow->iNext = dwOffset - pWindow->dwBufferPos;
        return 1;
    }
    // Beyond a known end there is nothing to read; anywhere else the file
    // is asked again.
    uint64_t qwEnd = static_cast<uint64_t>(pWindow->dwBufferPos) + pWindow->cbBuffer;
    bool bPastEnd = pWindow->bEnd && dwOffset >= qwEnd;
    pWindow->dwBufferPos = dwOffset;
    pWindow->cbBuffer = pWindow->iNext = 0;
    pWindow->bEnd = bPastEnd;
    return 1;
}

// Copies up to cb bytes from the window's position to pbDest, refilling it
// as needed, and tells how many came in *pcbGot: fewer than cb only at the
// end of the file.  0 when a read fails (*pcbGot then tells what came
// before it).
inline int ReadFileWindow(FILE_WINDOW *pWindow, uint8_t *pbDest, uint32_t cb, uint32_t *pcbGot)
{
    // Most fields lie within the window: one copy, which the compiler turns
    // into a move when cb is a constant.
    if (cb <= pWindow->cbBuffer - pWindow->iNext) {
        std::memcpy(pbDest, pWindow->pbBuffer + pWindow->iNext, cb);
        pWindow->iNext += cb;
        *pcbGot = cb;
        return 1;
    }
    *pcbGot = 0;
    while (*pcbGot < cb) {
        if (pWindow->iNext == pWindow->cbBuffer) {
            if (pWindow->bEnd)
                break;
            uint32_t cbRead = 0;
            pWindow->dwBufferPos += pWindow->cbBuffer;
            pWindow->cbBuffer = pWindow->iNext = 0;
            if (!FileReadAt(pWindow->hFile, pWindow->dwBufferPos, pWindow->pbBuffer,
                            pWindow->cbCapacity, &cbRead))
                return 0;
            pWindow->cbBuffer = cbRead;
            pWindow->bEnd = cbRead < pWindow->cbCapacity;
            if (cbRead == 0)
                break;
        }
        uint32_t cbTake = pWindow->cbBuffer - pWindow->iNext;
        if (cbTake > cb - *pcbGot)
            cbTake = cb - *pcbGot;
        std::memcpy(pbDest + *pcbGot, pWindow->pbBuffer + pWindow->iNext, cbTake);
        pWindow->iNext += cbTake;
        *pcbGot += cbTake;
    }
    return 1;
}
