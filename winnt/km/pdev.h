// pdev.h — the graphics driver's record per device context, and its validity check.
#pragma once

#include <memory>

#include "winddi.h"
#include "windef.h"
#include "winspool.h"
#include "winnt/common/devmode/devmode.h"

// The plug-in's page hook: it may work on the page in place; 0 refuses the page.
extern "C" {
using PFN_PrepareGraphic = LONG (*)(BITMAPINFOHEADER* header, BYTE* bits);
}

// "UeVX" in this order in memory.
inline constexpr DWORD kPdevSignature = 0x58566555;

struct PDEV {
    DWORD headSignature;
    HANDLE hPrinter;            // the engine's printer handle; not owned
    HDEV hdev;
    HPALETTE hpalDefault;       // owned
    HANDLE hAdminPrinter;       // owned
    DWORD pageCount;
    BITMAPINFOHEADER pageHeader;
    BYTE* pageBits;             // inside the surface memory; not owned
    HSURF hsurf;
    SHORT surfaceWidth;
    SHORT surfaceHeight;
    DriverDevmode* devmode;     // owned
    HMODULE hDitherModule;      // owned
    PFN_PrepareGraphic pfnPrepareGraphic;
    PRINTER_INFO_2W* printerInfo2;  // owned
    DWORD tailSignature;
};

// True when the record is there and both signature words hold "UeVX".
inline bool IsValidPdev(const PDEV* pdev) {
    return pdev != nullptr && pdev->headSignature == kPdevSignature && pdev->tailSignature == kPdevSignature;
}

// Tag of every block the driver takes from the engine's heap.
inline constexpr ULONG kDriverMemTag = kPdevSignature;

struct EngMemDeleter {
    void operator()(void* block) const {
        if (block != nullptr) EngFreeMem(block);
    }
};
// Owner of a zero-filled block from EngAllocMem.
template <class T>
using EngMemPtr = std::unique_ptr<T, EngMemDeleter>;

// A zero-filled engine block of `bytes` bytes, none when there is no memory.
template <class T>
EngMemPtr<T> AllocEngMem(ULONG bytes) {
    return EngMemPtr<T>(static_cast<T*>(EngAllocMem(FL_ZERO_MEMORY, bytes, kDriverMemTag)));
}

// The PDEV behind an engine handle when it is valid; otherwise writes "\tinvalid PDEV",
// sets ERROR_INVALID_PARAMETER and gives none.
PDEV* CheckedPdev(DHPDEV handle);
// The same for the PDEV of a surface (none when there is no surface).
PDEV* CheckedPdev(const SURFOBJ* surface);
