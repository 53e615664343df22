// entry.h — the graphics driver's four exported entry points and its fourteen DDI functions.
#pragma once

#include "winddi.h"
#include "windef.h"

DRIVER_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
DRIVER_EXPORT BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data);
DRIVER_EXPORT void DrvDisableDriver();
DRIVER_EXPORT BOOL DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed);

// The fourteen DDI functions are not exported: the engine reaches them only through the
// function table that DrvEnableDriver hands out.
#define DDI_ENTRY extern "C"

DDI_ENTRY DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR logAddress, ULONG patternCount, HSURF* patterns,
                               ULONG gdiInfoSize, ULONG* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo,
                               HDEV hdev, LPWSTR deviceName, HANDLE printer);
DDI_ENTRY void DrvCompletePDEV(DHPDEV pdev, HDEV hdev);
DDI_ENTRY BOOL DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev);
DDI_ENTRY void DrvDisablePDEV(DHPDEV pdev);

DDI_ENTRY HSURF DrvEnableSurface(DHPDEV pdev);
DDI_ENTRY void DrvDisableSurface(DHPDEV pdev);
DDI_ENTRY ULONG DrvDitherColor(DHPDEV pdev, ULONG mode, ULONG color, ULONG* dither);
DDI_ENTRY BOOL DrvStretchBlt(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                             COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* destRect,
                             RECTL* sourceRect, POINTL* maskOrigin, ULONG mode);
DDI_ENTRY ULONG DrvEscape(SURFOBJ* surface, ULONG code, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
DDI_ENTRY BOOL DrvQuerySpoolType(DHPDEV pdev, LPWSTR spoolType);

DDI_ENTRY BOOL DrvStartDoc(SURFOBJ* surface, LPWSTR docName, DWORD jobId);
DDI_ENTRY BOOL DrvStartPage(SURFOBJ* surface);
DDI_ENTRY BOOL DrvSendPage(SURFOBJ* surface);
DDI_ENTRY BOOL DrvEndDoc(SURFOBJ* surface, FLONG flags);

// The escapes of this driver.
#define ESC_GET_DEVICE_NAME 9000
#define ESC_IS_API_CAPABLE 9001
