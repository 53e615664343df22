// pdev.h — the graphics driver's record per device context, and its validity check.
#pragma once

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
