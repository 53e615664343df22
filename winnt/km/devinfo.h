// devinfo.h — what the driver tells the graphics engine about the device: the GDIINFO and
// DEVINFO records of DrvEnablePDEV, and the halftone setup they are made from.
#pragma once

#include <cstddef>

#include "winddi.h"
#include "windef.h"

struct DriverDevmode;
struct PDEV;

// The printer-data value "Halftone setup": 132 bytes, little-endian, written by the
// printer's configuration and only read here. It sets the engine's halftoning in one-bit
// mode. The platform is little-endian (windef.h), so the stored bytes are the record.
struct HalftoneSetup {
    DWORD flHTFlags;        // as GDIINFO flHTFlags
    DWORD ulHTPatternSize;  // as GDIINFO ulHTPatternSize
    DWORD ulDevicePelsDPI;  // 0: the device mode's dmPrintQuality
    COLORINFO ciDevice;
};
static_assert(sizeof(HalftoneSetup) == 132);
static_assert(offsetof(HalftoneSetup, flHTFlags) == 0);
static_assert(offsetof(HalftoneSetup, ulHTPatternSize) == 4);
static_assert(offsetof(HalftoneSetup, ulDevicePelsDPI) == 8);
static_assert(offsetof(HalftoneSetup, ciDevice) == 12);

// The setup used when the printer stores none.
extern const HalftoneSetup kDefaultHalftoneSetup;

// The printer's "Halftone setup". A missing or over-long value gives the default; a
// shorter value sets its own bytes and the default fills the rest.
HalftoneSetup ReadHalftoneSetup(HANDLE printer);

// The device description for a device mode and surface size; `setup` counts in one-bit
// mode only.
GDIINFO BuildGdiInfo(const DriverDevmode& devmode, SHORT surfaceWidth, SHORT surfaceHeight,
                     const HalftoneSetup& setup);
// The DEVINFO for the device mode, without its palette.
DEVINFO BuildDevInfo(const DriverDevmode& devmode);

// Describes the PDEV's device into the engine's GDIINFO buffer of `size` bytes (at most
// the record is written).
void FillGdiInfo(const PDEV& pdev, ULONG size, void* buffer);
// Describes it into the engine's DEVINFO buffer and makes the default palette, which the
// PDEV keeps in hpalDefault.
void FillDevInfo(PDEV* pdev, ULONG size, void* buffer);
