// entry.cpp — the interface driver's module entry point.
#include "common/module.h"
#include "winbase.h"
#include "windef.h"

// Keeps the module handle at process attach; always succeeds.
DRIVER_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) SetDriverModule(instance);
    return TRUE;
}
