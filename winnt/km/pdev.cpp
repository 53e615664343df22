// pdev.cpp — making, completing, resetting and destroying the PDEV.
#include "winnt/km/pdev.h"

#include <algorithm>
#include <initializer_list>

#include "common/module.h"
#include "common/resolut/resolut.h"
#include "shlwapi.h"
#include "winbase.h"
#include "winnt/km/devinfo.h"
#include "winnt/km/entry.h"
#include "winsplp.h"

namespace {

constexpr signed char kDriverPrinthead = 101;
constexpr WCHAR kDitherFileName[] = u"QUORLDITH.DLL";
constexpr char kPrepareGraphicName[] = "PrepareGraphic";

// Gives the thread back the client's identity when it goes out of scope.
class ClientIdentity {
public:
    explicit ClientIdentity(HANDLE token) : token_(token) {}
    ~ClientIdentity() {
        if (token_ != nullptr) ImpersonatePrinterClient(token_);
    }
    ClientIdentity(const ClientIdentity&) = delete;
    ClientIdentity& operator=(const ClientIdentity&) = delete;

private:
    HANDLE token_;
};

// Frees everything the PDEV owns, then the PDEV. The surface is the engine's.
void ReleasePdev(PDEV* pdev) {
    pdev->headSignature = 0;
    pdev->tailSignature = 0;
    if (pdev->hpalDefault != nullptr) EngDeletePalette(pdev->hpalDefault);
    if (pdev->devmode != nullptr) EngFreeMem(pdev->devmode);
    if (pdev->hAdminPrinter != nullptr) ClosePrinter(pdev->hAdminPrinter);
    if (pdev->hDitherModule != nullptr) FreeLibrary(pdev->hDitherModule);
    if (pdev->printerInfo2 != nullptr) EngFreeMem(pdev->printerInfo2);
    EngFreeMem(pdev);
}

struct PdevReleaser {
    void operator()(PDEV* pdev) const { ReleasePdev(pdev); }
};
using PdevPtr = std::unique_ptr<PDEV, PdevReleaser>;

// A second handle to the printer with full access, by the log address or else by the
// device name; none when neither opens.
HANDLE OpenAdminPrinter(LPWSTR logAddress, LPWSTR deviceName) {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    for (LPWSTR name : {logAddress, deviceName}) {
        HANDLE printer = nullptr;
        if (name != nullptr && OpenPrinterW(name, &printer, &defaults)) return printer;
    }
    return nullptr;
}

// Makes the printer print directly instead of queueing its jobs; any failure leaves it.
void MakePrinterDirect(HANDLE adminPrinter) {
    if (adminPrinter == nullptr) return;
    DWORD needed = 0;
    GetPrinterW(adminPrinter, 5, nullptr, 0, &needed);
    if (needed < sizeof(PRINTER_INFO_5W)) return;
    EngMemPtr<PRINTER_INFO_5W> info = AllocEngMem<PRINTER_INFO_5W>(needed);
    if (info == nullptr) return;
    if (!GetPrinterW(adminPrinter, 5, reinterpret_cast<LPBYTE>(info.get()), needed, &needed)) return;
    const DWORD attributes = info->Attributes;
    if ((attributes & PRINTER_ATTRIBUTE_DIRECT) != 0 && (attributes & PRINTER_ATTRIBUTE_QUEUED) == 0) return;
    info->Attributes = (attributes & ~PRINTER_ATTRIBUTE_QUEUED) | PRINTER_ATTRIBUTE_DIRECT;
    SetPrinterW(adminPrinter, 5, reinterpret_cast<LPBYTE>(info.get()), 0);
}

// The printer's level-2 information, none when it cannot be had.
EngMemPtr<PRINTER_INFO_2W> ReadPrinterInfo2(HANDLE printer) {
    DWORD needed = 0;
    GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed < sizeof(PRINTER_INFO_2W)) return nullptr;
    EngMemPtr<PRINTER_INFO_2W> info = AllocEngMem<PRINTER_INFO_2W>(needed);
    if (info == nullptr) return nullptr;
    if (!GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(info.get()), needed, &needed)) return nullptr;
    return info;
}

// Loads the dithering plug-in from this library's own folder, when it lies there.
void LoadDitherPlugin(PDEV* pdev) {
    WCHAR path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(DriverModule(), path, MAX_PATH);
    // A path cut to the buffer names another folder: no plug-in then.
    if (length == 0 || length >= MAX_PATH) return;
    if (!PathRemoveFileSpecW(path) || !PathAppendW(path, kDitherFileName)) return;
    const HMODULE module = LoadLibraryW(path);
    if (module == nullptr) return;
    pdev->hDitherModule = module;
    const FARPROC prepare = GetProcAddress(module, kPrepareGraphicName);
    pdev->pfnPrepareGraphic = reinterpret_cast<PFN_PrepareGraphic>(reinterpret_cast<void (*)()>(prepare));
}

}  // namespace

PDEV* CheckedPdev(DHPDEV handle) {
    PDEV* pdev = reinterpret_cast<PDEV*>(handle);
    if (IsValidPdev(pdev)) return pdev;
    DbgPrint("\tinvalid PDEV");
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

PDEV* CheckedPdev(const SURFOBJ* surface) { return CheckedPdev(surface != nullptr ? surface->dhpdev : nullptr); }

// Makes the PDEV for a device context: the job's settings from the defaults and the
// caller's device mode, the printer set to print directly, the plug-in, and the device
// description for the engine.
DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR logAddress, ULONG patternCount, HSURF* patterns, ULONG gdiInfoSize,
                     ULONG* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HDEV /*hdev*/, LPWSTR deviceName,
                     HANDLE printer) {
    DbgPrint("%s entered...\n", "DrvEnablePDEV");
    // Opening the printer with full access needs the spooler's identity; the client's
    // comes back on every return.
    const ClientIdentity identity(RevertToPrinterSelf());

    PdevPtr pdev(AllocEngMem<PDEV>(sizeof(PDEV)).release());
    if (pdev == nullptr) {
        DbgPrint("\tEngAllocMem failed\n");
        return nullptr;
    }
    pdev->hPrinter = printer;

    ULONG devmodeBytes = sizeof(DriverDevmode);
    if (devmode != nullptr) devmodeBytes = std::max<ULONG>(devmodeBytes, ULONG{devmode->dmSize} + devmode->dmDriverExtra);
    pdev->devmode = AllocEngMem<DriverDevmode>(devmodeBytes).release();
    if (pdev->devmode == nullptr) {
        DbgPrint("\tEngAllocMem failed\n");
        return nullptr;
    }
    BuildDefaultDevmode(pdev->devmode, deviceName);
    // A refused device mode leaves the defaults.
    MergeDevmode(pdev->devmode, devmode);

    pdev->hAdminPrinter = OpenAdminPrinter(logAddress, deviceName);
    MakePrinterDirect(pdev->hAdminPrinter);
    pdev->printerInfo2 = ReadPrinterInfo2(printer).release();

    pdev->devmode->priv.printheadId = kDriverPrinthead;
    ApplyPageGeometry(pdev->devmode);

    pdev->headSignature = kPdevSignature;
    pdev->tailSignature = kPdevSignature;
    pdev->pageCount = 0;
    pdev->hsurf = nullptr;
    pdev->surfaceWidth = static_cast<SHORT>(pdev->devmode->dm.dmPelsWidth);
    pdev->surfaceHeight = static_cast<SHORT>(pdev->devmode->dm.dmPelsHeight);

    LoadDitherPlugin(pdev.get());

    if (patterns != nullptr) std::fill_n(patterns, patternCount, nullptr);
    if (gdiInfo != nullptr) FillGdiInfo(*pdev, gdiInfoSize, gdiInfo);
    if (devInfo != nullptr) FillDevInfo(pdev.get(), devInfoSize, devInfo);
    return reinterpret_cast<DHPDEV>(pdev.release());
}

// Keeps the engine's device handle, needed when the surface is associated.
void DrvCompletePDEV(DHPDEV handle, HDEV hdev) {
    DbgPrint("%s entered...\n", "DrvCompletePDEV");
    PDEV* pdev = CheckedPdev(handle);
    if (pdev == nullptr) return;
    pdev->hdev = hdev;
}

// Carries the page counter from the PDEV being replaced into its successor.
BOOL DrvResetPDEV(DHPDEV oldHandle, DHPDEV newHandle) {
    DbgPrint("%s entered...\n", "DrvResetPDEV");
    const PDEV* oldPdev = CheckedPdev(oldHandle);
    if (oldPdev == nullptr) return FALSE;
    PDEV* newPdev = CheckedPdev(newHandle);
    if (newPdev == nullptr) return FALSE;
    newPdev->pageCount = oldPdev->pageCount;
    return TRUE;
}

// Destroys the PDEV and everything it owns; the spooler's printer handle stays open.
void DrvDisablePDEV(DHPDEV handle) {
    DbgPrint("%s entered...\n", "DrvDisablePDEV");
    PDEV* pdev = CheckedPdev(handle);
    if (pdev == nullptr) return;
    ReleasePdev(pdev);
}
