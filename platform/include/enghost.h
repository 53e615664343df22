// enghost.h — the graphics engine's own side, for the programs of this system that play
// the engine towards a printer graphics driver (the command-line printer, the tests):
// the device record that the engine keeps per PDEV, the device-mode check the engine makes
// before a device mode reaches a driver, and drawing that goes through the driver's hooks.
#pragma once

#include "winddi.h"
#include "windef.h"

// Makes the engine's device record for a driver enabled with `data` (its function table
// is copied). None on failure.
PLATFORM_API HDEV EngHostCreateDevice(const DRVENABLEDATA* data);
// Tells the engine the driver's PDEV for the device and what the driver described in
// DrvEnablePDEV (the halftone pattern size of the GDIINFO, the palette of the DEVINFO).
// Surfaces associated with the device carry this PDEV in their SURFOBJ's dhpdev.
PLATFORM_API void EngHostSetDeviceInfo(HDEV device, DHPDEV pdev, const GDIINFO* gdiInfo, const DEVINFO* devInfo);
PLATFORM_API void EngHostDeleteDevice(HDEV device);

// The engine's check before a caller's device mode is handed to a driver: dmSize must be at
// least the offset of dmFields plus 4, and dmSize + dmDriverExtra must fit the `bufferSize`
// bytes the caller gave. FALSE with ERROR_INVALID_PARAMETER and a debug message otherwise.
PLATFORM_API BOOL EngHostCheckDevmode(const DEVMODEW* devmode, SIZE_T bufferSize);

// The hooks the driver asked for when it associated the surface (0 when none or unknown).
PLATFORM_API FLONG EngHostSurfaceHooks(HSURF surface);

// What a palette holds: its PAL_ mode through `mode`, up to `capacity` of its entries into
// `entries` (as the driver gave them); returns its entry count (0 for the modes without entries).
// An unknown palette gives 0, mode 0 and ERROR_INVALID_HANDLE.
PLATFORM_API ULONG EngHostGetPalette(HPALETTE palette, ULONG* mode, ULONG capacity, ULONG* entries);

// Draws `sourceRect` of a 24-bit (or 32-bit) source bitmap (bottom-up or top-down by the sign of
// biHeight, rows padded to 4 bytes, blue-green-red) into `destRect` of the surface, the way
// the engine draws for an application: through the driver's DrvStretchBlt when the surface
// hooks stretch blits, else with EngStretchBlt. Source rectangles are in top-down picture
// coordinates.
PLATFORM_API BOOL EngHostStretchBitmap(HDEV device, HSURF surface, const BITMAPINFOHEADER* sourceHeader,
                                       const void* sourceBits, const RECTL* destRect, const RECTL* sourceRect);
