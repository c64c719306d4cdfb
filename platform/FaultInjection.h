// FaultInjection.h - a switch for test builds that makes one call of the
// file layer or of the heap fail, so that tests can prove every caller
// copes with every failure.
//
// Only a build of the library's sources with ORVIMGPDF_FAULT_INJECTION
// defined has it (the tests' fault build).  Each platform function starts
// with one FAULT_POINT, which in every other build, the shipped library
// included, expands to nothing.
#pragma once

#include <cstdint>

#include "platform/FileApi.h"

// The kinds of call that can be made to fail, each counted on its own.
enum FAULT_KIND {
    FAULT_CREATE, // FileCreateNew
    FAULT_OPEN,   // FileOpenRead
    FAULT_READ,   // FileRead
    FAULT_SEEK,   // FileSeek
    FAULT_SIZE,   // FileGetSize
    FAULT_WRITE,  // FileWrite
    FAULT_ALLOC,  // MemAlloc
    FAULT_KIND_COUNT
};

// How the failing call fails.
enum FAULT_MODE {
    FAULT_MODE_FAIL,     // reports failure and does nothing
    FAULT_MODE_SHORT,    // a write: writes the first half of its bytes, reports that count and failure
    FAULT_MODE_SHORT_OK, // a write: the same, but reports success, as a system might for a pipe
};

#if defined(ORVIMGPDF_FAULT_INJECTION)

// Zeroes every call count and disarms the fault.
void ResetFaults();

// From now on the nCall-th call (1 for the next one) of kind fails, once.
void ArmFault(FAULT_KIND kind, uint32_t nCall, FAULT_MODE mode);

// Calls of kind since ResetFaults.
uint32_t GetFaultCallCount(FAULT_KIND kind);

// 1 once the armed call has failed.
int HasFaultFired();

// Counts a call of kind; 1 when it is the one that must fail.
int IsFaultDue(FAULT_KIND kind);

// From now on FileCreateNew calls pfnHook (null: nothing) with the path
// right after it has created the file and before it locks it, so that a
// test can take the lock in between, as another process could.
void SetCreateHook(void (*pfnHook)(const char *pszPath));
void RunCreateHook(const char *pszPath);

// What the failing call does instead of its work.
int FailRead(uint32_t *pcbRead);
int FailWrite(HANDLE hFile, const void *pBuffer, uint32_t cbToWrite, uint32_t *pcbWritten);

#define FAULT_POINT(kind, failure)                                                                 \
    do {                                                                                           \
        if (IsFaultDue(kind))                                                                      \
            return failure;                                                                        \
    } while (0)

#define FAULT_CREATE_HOOK(pszPath) RunCreateHook(pszPath)

#else

#define FAULT_POINT(kind, failure) ((void)0)
#define FAULT_CREATE_HOOK(pszPath) ((void)0)

#endif
