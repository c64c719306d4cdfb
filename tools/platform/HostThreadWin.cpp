// HostThreadWin.cpp - the host's threads on Windows: CreateThread, which
// needs nothing beyond kernel32 (the win32 threading model of mingw-w64
// has no std::thread).  Console interruptions reach a thread of the
// system's own anyway, which only notes them (HostFileWin.cpp).
#include "tools/platform/HostThread.h"


#include <windows.h>

struct HOST_THREAD_STATE {
    HANDLE hThread;
    void (*pfnRun)(void *);
    void *pArg;
};

namespace {

DWORD WINAPI RunThread(LPVOID pState)
{
    auto *p = static_cast<HOST_THREAD_STATE *>(pState);
    p->pfnRun(p->pArg);
    return 0;
}

} // namespace

int HostStartThread(void (*pfnRun)(void *), void *pArg, HOSTTHREAD *phThread)
{
    // Allocated as the host's other buffers are: a run out of memory ends.
    auto *p = new HOST_THREAD_STATE{};
    p->pfnRun = pfnRun;
    p->pArg = pArg;
    p->hThread = CreateThread(nullptr, 0, RunThread, p, 0, nullptr);
    if (p->hThread == nullptr) {
        delete p;
        return 0;
    }
    *phThread = p;
    return 1;
}

void HostJoinThread(HOSTTHREAD hThread)
{
    WaitForSingleObject(hThread->hThread, INFINITE);
    CloseHandle(hThread->hThread);
    delete hThread;
}

uint32_t HostCountProcessors()
{
    DWORD_PTR dwProcess = 0, dwSystem = 0;
    uint32_t c = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &dwProcess, &dwSystem))
        for (; dwProcess != 0; dwProcess &= dwProcess - 1)
            c++;
    return c > 0 ? c : 1;
}
