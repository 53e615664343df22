// entry.h — the graphics driver's exported entry points and its fourteen DDI functions.
#pragma once

#include "winddi.h"
#include "windef.h"

// Declares what the engine calls to run the driver. DrvEnableDriver returns a table through which
// the functions from DrvEnablePDEV on are reached; its entries are cast to an untyped pointer, so
// the compiler won't catch a signature that differs from the engine's. A job runs DrvStartDoc,
// then DrvStartPage and DrvSendPage for each page, then DrvEndDoc.
DRIVER_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
DRIVER_EXPORT BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data);
DRIVER_EXPORT void DrvDisableDriver();
// Sets `needed` to 4 before testing the buffer, so a call with a null buffer fails but still
// learns the size.
DRIVER_EXPORT BOOL DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed);

DRIVER_EXPORT DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR logAddress, ULONG patternCount, HSURF* patterns,
                                   ULONG gdiInfoSize, ULONG* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo,
                                   HDEV hdev, LPWSTR deviceName, HANDLE printer);
DRIVER_EXPORT void DrvCompletePDEV(DHPDEV pdev, HDEV hdev);
DRIVER_EXPORT BOOL DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev);
DRIVER_EXPORT void DrvDisablePDEV(DHPDEV pdev);

DRIVER_EXPORT HSURF DrvEnableSurface(DHPDEV pdev);
DRIVER_EXPORT void DrvDisableSurface(DHPDEV pdev);
DRIVER_EXPORT ULONG DrvDitherColor(DHPDEV pdev, ULONG mode, ULONG color, ULONG* dither);
DRIVER_EXPORT BOOL DrvStretchBlt(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                                 COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* destRect,
                                 RECTL* sourceRect, POINTL* maskOrigin, ULONG mode);
DRIVER_EXPORT ULONG DrvEscape(SURFOBJ* surface, ULONG code, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
// Copies 8 bytes, "RAW" with its terminator, and takes no size, so the caller must provide that
// room.
DRIVER_EXPORT BOOL DrvQuerySpoolType(DHPDEV pdev, LPWSTR spoolType);

DRIVER_EXPORT BOOL DrvStartDoc(SURFOBJ* surface, LPWSTR docName, DWORD jobId);
DRIVER_EXPORT BOOL DrvStartPage(SURFOBJ* surface);
// Rotates and adjusts the surface's own bits in place; a dmCopies of 0 still sends one copy, as
// the loop tests last.
DRIVER_EXPORT BOOL DrvSendPage(SURFOBJ* surface);
DRIVER_EXPORT BOOL DrvEndDoc(SURFOBJ* surface, FLONG flags);

// The escapes of this driver.
#define ESC_GET_DEVICE_NAME 9000
#define ESC_IS_API_CAPABLE 9001
