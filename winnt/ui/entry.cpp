// entry.cpp — the interface driver's module entry point and its module-wide state.
#include "winbase.h"
#include "windef.h"

namespace {
HINSTANCE g_instance = nullptr;  // this library's module handle, kept at process attach
}

// Keeps the module handle at process attach; always succeeds.
DRIVER_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) g_instance = instance;
    return TRUE;
}
