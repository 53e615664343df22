// entry.cpp — the interface driver's module entry point, its module-wide locks and the two
// entry points that only agree.
#include "common/module.h"
#include "winbase.h"
#include "winddiui.h"
#include "windef.h"
#include "winnt/ui/uimodule.h"

namespace {

CRITICAL_SECTION g_capabilitiesLock;
CRITICAL_SECTION g_propertySheetLock;

}  // namespace

LPCRITICAL_SECTION CapabilitiesLock() { return &g_capabilitiesLock; }
LPCRITICAL_SECTION PropertySheetLock() { return &g_propertySheetLock; }

// Creates the two locks and keeps the instance at process attach, deletes the locks at
// process detach; always succeeds.
DRIVER_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        InitializeCriticalSection(&g_capabilitiesLock);
        InitializeCriticalSection(&g_propertySheetLock);
        SetDriverModule(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        DeleteCriticalSection(&g_capabilitiesLock);
        DeleteCriticalSection(&g_propertySheetLock);
    }
    return TRUE;
}

// Every job may be printed on this printer.
DRIVER_EXPORT BOOL DevQueryPrintEx(PDEVQUERYPRINT_INFO /*info*/) { return TRUE; }

// Upgrading the driver needs no work.
DRIVER_EXPORT BOOL DrvUpgradePrinter(DWORD /*level*/, LPBYTE /*upgradeInfo*/) { return TRUE; }
