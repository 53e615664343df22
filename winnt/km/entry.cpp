// entry.cpp — the library's entry point, driver enabling with its function table, and the
// driver information query.
#include "winnt/km/entry.h"

#include <cstring>

#include "common/module.h"
#include "winbase.h"

namespace {

constexpr ULONG kMinEngineVersion = DDI_DRIVER_VERSION_NT5_01;
constexpr ULONG kDriverVersion = DDI_DRIVER_VERSION_NT5_01;
constexpr ULONG kMinEnableDataSize = sizeof(DRVENABLEDATA);
constexpr DWORD kUserModeValue = 1;  // the DRVQUERY_USERMODE answer: runs in user mode

// An entry point as the table's untyped function pointer (void (*)() converts to any
// function pointer type without a warning).
template <class F>
PFN Entry(F function) {
    return reinterpret_cast<PFN>(reinterpret_cast<void (*)()>(function));
}

// The fourteen entry points the engine may call. The order is fixed and does not follow
// the indices.
const DRVFN kDriverFunctions[] = {
    {INDEX_DrvEnablePDEV, Entry(&DrvEnablePDEV)},
    {INDEX_DrvResetPDEV, Entry(&DrvResetPDEV)},
    {INDEX_DrvCompletePDEV, Entry(&DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Entry(&DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Entry(&DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Entry(&DrvDisableSurface)},
    {INDEX_DrvDitherColor, Entry(&DrvDitherColor)},
    {INDEX_DrvStretchBlt, Entry(&DrvStretchBlt)},
    {INDEX_DrvSendPage, Entry(&DrvSendPage)},
    {INDEX_DrvStartPage, Entry(&DrvStartPage)},
    {INDEX_DrvStartDoc, Entry(&DrvStartDoc)},
    {INDEX_DrvEndDoc, Entry(&DrvEndDoc)},
    {INDEX_DrvEscape, Entry(&DrvEscape)},
    {INDEX_DrvQuerySpoolType, Entry(&DrvQuerySpoolType)},
};
constexpr ULONG kDriverFunctionCount = sizeof kDriverFunctions / sizeof kDriverFunctions[0];
static_assert(kDriverFunctionCount == 14);

}  // namespace

// Keeps the module handle at process attach; the plug-in and the strings are found by it.
BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) SetDriverModule(instance);
    return TRUE;
}

// Hands the engine the driver's version and function table when the engine is recent
// enough and its record large enough.
BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) {
    DbgPrint("%s entered...\n", "DrvEnableDriver");
    if (engineVersion < kMinEngineVersion) {
        DbgPrint("\tinvalid engine version: 0x%08lx, minimum is 0x%08lx.\n", static_cast<unsigned long>(engineVersion),
                 static_cast<unsigned long>(kMinEngineVersion));
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return FALSE;
    }
    if (size < kMinEnableDataSize) {
        DbgPrint("\tbad driver data length: 0x%08lx, minimum is 0x%08lx.\n", static_cast<unsigned long>(size),
                 static_cast<unsigned long>(kMinEnableDataSize));
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    data->iDriverVersion = kDriverVersion;
    data->c = kDriverFunctionCount;
    // The engine copies the table and never writes through this pointer.
    data->pdrvfn = const_cast<DRVFN*>(kDriverFunctions);
    DbgPrint("TK MV7 Printer Driver (KM) successfully enabled.\n");
    return TRUE;
}

// Nothing to release: the library holds no state of its own.
void DrvDisableDriver() { DbgPrint("%s entered...\n", "DrvDisableDriver"); }

// Tells the spooler that the driver runs in user mode.
BOOL DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) {
    DbgPrint("%s entered...\n", "DrvQueryDriverInfo");
    if (mode != DRVQUERY_USERMODE || needed == nullptr) {
        DbgPrint("\tinvalid arguments.");
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *needed = sizeof kUserModeValue;
    if (buffer == nullptr || size < sizeof kUserModeValue) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, &kUserModeValue, sizeof kUserModeValue);
    return TRUE;
}
