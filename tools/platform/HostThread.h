// HostThread.h - threads of the host's own, for work beside the main flow
// (checking the coded data of pages ahead while the library writes one):
// a function started with its argument, and joined.
//
// The Windows builds use mingw-w64's win32 threading model, whose C++
// library has no std::thread, so the host starts its threads here, as the
// system does: HostThreadPosix.cpp (pthreads) and HostThreadWin.cpp
// (CreateThread).  A thread does no file call and shows no message; the
// signals that end a run from outside are delivered to the main flow only
// (its own faults, SIGSEGV and the like, stay the thread's).
#pragma once

#include <cstdint>

typedef struct HOST_THREAD_STATE *HOSTTHREAD;

// Starts pfnRun(pArg) on a thread of its own.  1 with *phThread; 0 when no
// thread can be started (the caller then runs the work itself).
int HostStartThread(void (*pfnRun)(void *), void *pArg, HOSTTHREAD *phThread);

// Waits for the thread to end and lets go of it.
void HostJoinThread(HOSTTHREAD hThread);

// The processors the run may use (its affinity), at least 1.
uint32_t HostCountProcessors();
