// HostFault.cpp - the host's fault switch: a call counter and one setting
// per kind.  Compiled only into the tests' fault build of orvimgpdf, never
// into the shipped one.
#include "tools/platform/HostFault.h"

#include <array>

namespace {

struct HOST_FAULT_SETTING {
    uint32_t cCalls;
    uint32_t nCall; // 0: not armed
    int nError;
    void (*pfnHook)(const char *pszPath);
};

std::array<HOST_FAULT_SETTING, HOST_FAULT_KIND_COUNT> g_aFaults{};

} // namespace

void ArmHostFault(HOST_FAULT_KIND kind, uint32_t nCall, int nError)
{
    HOST_FAULT_SETTING &setting = g_aFaults[kind];
    setting.nCall = nCall == HOST_FAULT_EVERY_CALL ? nCall : setting.cCalls + nCall;
    setting.nError = nError;
}

uint32_t GetHostFaultCallCount(HOST_FAULT_KIND kind)
{
    return g_aFaults[kind].cCalls;
}

void SetHostFaultHook(HOST_FAULT_KIND kind, void (*pfnHook)(const char *pszPath))
{
    g_aFaults[kind].pfnHook = pfnHook;
}

void RunHostFaultHook(HOST_FAULT_KIND kind, const char *pszPath)
{
    if (g_aFaults[kind].pfnHook != nullptr)
        g_aFaults[kind].pfnHook(pszPath);
}

int TakeHostFault(HOST_FAULT_KIND kind)
{
    HOST_FAULT_SETTING &setting = g_aFaults[kind];
    uint32_t nCall = ++setting.cCalls;
    if (setting.nCall == 0 || (setting.nCall != HOST_FAULT_EVERY_CALL && setting.nCall != nCall))
        return 0;
    return setting.nError;
}
