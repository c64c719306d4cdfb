// HostThreadPosix.cpp - the host's threads on POSIX systems: pthreads,
// started with every signal but the faults blocked, so that the signals
// that end a run reach the main flow, which holds them where it must
// (HostHoldInterrupts) and removes what the run made.
#include "tools/platform/HostThread.h"

#include <csignal>
#include <initializer_list>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

struct HOST_THREAD_STATE {
    pthread_t thread;
    void (*pfnRun)(void *);
    void *pArg;
};

namespace {

void *RunThread(void *pState)
{
    auto *p = static_cast<HOST_THREAD_STATE *>(pState);
    p->pfnRun(p->pArg);
    return nullptr;
}

} // namespace

int HostStartThread(void (*pfnRun)(void *), void *pArg, HOSTTHREAD *phThread)
{
    // Allocated as the host's other buffers are: a run out of memory ends.
    auto *p = new HOST_THREAD_STATE{};
    p->pfnRun = pfnRun;
    p->pArg = pArg;
    // The new thread takes the mask it is started with.
    sigset_t all, before;
    sigfillset(&all);
    for (int nSignal : {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS})
        sigdelset(&all, nSignal);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    int nError = pthread_create(&p->thread, nullptr, RunThread, p);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (nError != 0) {
        delete p;
        return 0;
    }
    *phThread = p;
    return 1;
}

void HostJoinThread(HOSTTHREAD hThread)
{
    pthread_join(hThread->thread, nullptr);
    delete hThread;
}

uint32_t HostCountProcessors()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<uint32_t>(CPU_COUNT(&set));
#endif
    long cOnline = sysconf(_SC_NPROCESSORS_ONLN);
    return cOnline > 0 ? static_cast<uint32_t>(cOnline) : 1;
}
