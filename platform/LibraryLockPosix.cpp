// LibraryLockPosix.cpp - the library's lock on POSIX systems: a mutex
// initialised statically.
#include "platform/LibraryLock.h"

#include <pthread.h>

namespace {

pthread_mutex_t s_Lock = PTHREAD_MUTEX_INITIALIZER;

} // namespace

void LockLibrary()
{
    pthread_mutex_lock(&s_Lock);
}

void UnlockLibrary()
{
    pthread_mutex_unlock(&s_Lock);
}
