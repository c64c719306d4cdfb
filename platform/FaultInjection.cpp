// FaultInjection.cpp - the fault switch of test builds: a call counter per
// kind and at most one armed fault.  Compiled only into the tests' fault
// build, never into the shipped library.
#include "platform/FaultInjection.h"

namespace {

struct FAULT_STATE {
    uint32_t acCalls[FAULT_KIND_COUNT];
    FAULT_KIND kind;
    uint32_t nCall; // 0: nothing armed
    FAULT_MODE mode;
    int bFired;
    int bPassThrough; // the failing write's own partial write is not counted
    void (*pfnCreateHook)(const char *pszPath);
};

FAULT_STATE s_Fault = {};

} // namespace

void ResetFaults()
{
    s_Fault = FAULT_STATE{};
}

void ArmFault(FAULT_KIND kind, uint32_t nCall, FAULT_MODE mode)
{
    s_Fault.kind = kind;
    s_Fault.nCall = s_Fault.acCalls[kind] + nCall;
    s_Fault.mode = mode;
    s_Fault.bFired = 0;
}

uint32_t GetFaultCallCount(FAULT_KIND kind)
{
    return s_Fault.acCalls[kind];
}

int HasFaultFired()
{
    return s_Fault.bFired;
}

int IsFaultDue(FAULT_KIND kind)
{
    if (s_Fault.bPassThrough)
        return 0;
    uint32_t nCall = ++s_Fault.acCalls[kind];
    if (s_Fault.nCall == 0 || kind != s_Fault.kind || nCall != s_Fault.nCall)
        return 0;
    s_Fault.bFired = 1;
    return 1;
}

void SetCreateHook(void (*pfnHook)(const char *pszPath))
{
    s_Fault.pfnCreateHook = pfnHook;
}

void RunCreateHook(const char *pszPath)
{
    if (s_Fault.pfnCreateHook != nullptr)
        s_Fault.pfnCreateHook(pszPath);
}

int FailRead(uint32_t *pcbRead)
{
    *pcbRead = 0;
    return 0;
}

int FailWrite(HANDLE hFile, const void *pBuffer, uint32_t cbToWrite, uint32_t *pcbWritten)
{
    uint32_t cbDone = 0;
    if (s_Fault.mode != FAULT_MODE_FAIL) {
        s_Fault.bPassThrough = 1;
        FileWrite(hFile, pBuffer, cbToWrite / 2, &cbDone);
        s_Fault.bPassThrough = 0;
    }
    if (pcbWritten != nullptr)
        *pcbWritten = cbDone;
    return s_Fault.mode == FAULT_MODE_SHORT_OK ? 1 : 0;
}
