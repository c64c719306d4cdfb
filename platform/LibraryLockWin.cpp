// LibraryLockWin.cpp - the library's lock on Windows: a slim reader/writer
// lock, taken exclusively, initialised statically.
#include <windows.h>

#include "platform/LibraryLock.h"

namespace {

SRWLOCK s_Lock = SRWLOCK_INIT;

} // namespace

void LockLibrary()
{
    AcquireSRWLockExclusive(&s_Lock);
}

void UnlockLibrary()
{
    ReleaseSRWLockExclusive(&s_Lock);
}
