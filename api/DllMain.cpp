// DllMain.cpp - the library's entry notification on Windows.
//
// Only process attach is acted on: the library starts with no document
// open.  Nothing happens on thread notifications or at unload, so a
// document still open when the library is unloaded is neither completed
// nor closed.
#include <windows.h>

#include "api/DocState.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved)
{
    (void)hInstance;
    (void)pReserved;
    if (dwReason == DLL_PROCESS_ATTACH)
        InitDocState();
    return TRUE;
}
