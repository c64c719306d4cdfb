// LibraryLock.h - the one lock every exported call runs under.
//
// The library keeps one document per process in module state (the output
// handle, the page list, the writer's count and buffer).  Calls from
// several threads at once must not interleave over it: each exported call
// holds this lock from its first check to its return, so overlapping calls
// run one after the other, in the order they take the lock.
//
// The lock is a plain static object (a pthread mutex initialised by its
// initialiser, an SRWLOCK likewise), so nothing has to be done at load and
// it is ready before the first call.
#pragma once

void LockLibrary();
void UnlockLibrary();

// Holds the lock for the length of a scope.
class ScopedLibraryLock {
public:
    ScopedLibraryLock() { LockLibrary(); }
    ~ScopedLibraryLock() { UnlockLibrary(); }
    ScopedLibraryLock(const ScopedLibraryLock &) = delete;
    ScopedLibraryLock &operator=(const ScopedLibraryLock &) = delete;
};
