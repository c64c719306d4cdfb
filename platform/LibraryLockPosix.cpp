// LibraryLockPosix.cpp - the library's lock on POSIX systems: a mutex
// initialised statically.  Nothing here needs making again after a signal:
// pthread_mutex_lock waits through signals and never fails with EINTR (the
// standard forbids it), and an unlock does not wait.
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
