// devinfo.cpp — the device description handed to the engine: GDIINFO, DEVINFO with its
// default palette, and the printer's halftone setup.
#include "winnt/km/devinfo.h"

#include <algorithm>
#include <cstring>

#include "common/resolut/resolut.h"
#include "winerror.h"
#include "winnt/km/pdev.h"
#include "winspool.h"

const HalftoneSetup kDefaultHalftoneSetup = {
    .flHTFlags = HT_FLAG_HAS_BLACK_DYE,
    .ulHTPatternSize = HT_PATSIZE_4x4_M,
    .ulDevicePelsDPI = 0,
    .ciDevice =
        {
            .Red = {6810, 3050, 289700},
            .Green = {2260, 6550, 605600},
            .Blue = {1810, 500, 104700},
            .Cyan = {2000, 2450, 691200},
            .Magenta = {5210, 2100, 373200},
            .Yellow = {4750, 5100, 912000},
            .AlignmentWhite = {3324, 3474, 1000000},
            .RedGamma = 10000,
            .GreenGamma = 10000,
            .BlueGamma = 10000,
            .MagentaInCyanDye = 787,
            .YellowInCyanDye = 324,
            .CyanInMagentaDye = 1422,
            .YellowInMagentaDye = 248,
            .CyanInYellowDye = 952,
            .MagentaInYellowDye = 495,
        },
};

namespace {

constexpr LONG kStyleStep = 1;
constexpr LONG kStyleDenominator = 8;
constexpr ULONG kTrueColorCount = 0xFFFFFFFF;
constexpr FLONG kOneBitGraphicsCaps = GCAPS_MONO_DITHER | GCAPS_COLOR_DITHER | GCAPS_GEOMETRICWIDE;
constexpr USHORT kDitherCell = 8;
// Palette of the one-bit surface: index 0 white, index 1 black (0x00BBGGRR).
constexpr ULONG kOneBitPalette[2] = {0x00FFFFFF, 0x00000000};

}  // namespace

// The printer's "Halftone setup", the default where it stores none or too much.
HalftoneSetup ReadHalftoneSetup(HANDLE printer) {
    WCHAR valueName[] = u"Halftone setup";
    // A value shorter than the record only defines its own bytes: start from the default
    // so that the rest of the record stays meaningful.
    HalftoneSetup setup = kDefaultHalftoneSetup;
    DWORD needed = 0;
    const DWORD status = GetPrinterDataW(printer, valueName, nullptr, reinterpret_cast<LPBYTE>(&setup),
                                         sizeof setup, &needed);
    if (status != ERROR_SUCCESS) return kDefaultHalftoneSetup;
    return setup;
}

// The GDIINFO of the device, as the engine reads it for sizes, resolutions and halftoning.
GDIINFO BuildGdiInfo(const DriverDevmode& devmode, SHORT surfaceWidth, SHORT surfaceHeight,
                     const HalftoneSetup& setup) {
    const DEVMODEW& dm = devmode.dm;
    const PrintheadInfo& head = FindPrinthead(devmode.priv.printheadId);
    const bool landscape = dm.dmOrientation == DMORIENT_LANDSCAPE;
    const bool oneBit = IsOneBitMode(devmode);
    const auto printQuality = static_cast<ULONG>(dm.dmPrintQuality);
    const auto yResolution = static_cast<ULONG>(dm.dmYResolution);

    GDIINFO info{};
    info.ulVersion = GDIINFO_VERSION;
    info.ulTechnology = DT_RASPRINTER;
    info.ulHorzSize = landscape ? head.mmLongSide : head.mmShortSide;
    info.ulVertSize = landscape ? head.mmShortSide : head.mmLongSide;
    info.ulHorzRes = static_cast<ULONG>(surfaceWidth);
    info.ulVertRes = static_cast<ULONG>(surfaceHeight);
    info.cBitsPixel = oneBit ? 1 : 24;
    info.cPlanes = 1;
    info.ulNumColors = oneBit ? 2 : kTrueColorCount;
    info.ulLogPixelsX = printQuality;
    info.ulLogPixelsY = yResolution;
    info.flTextCaps = TC_SCROLLBLT;
    // The aspect pair is the resolution pair crossed over.
    info.ulAspectX = yResolution;
    info.ulAspectY = printQuality;
    info.ulAspectXY = head.aspectXY;
    info.xStyleStep = kStyleStep;
    info.yStyleStep = kStyleStep;
    info.denStyleStep = kStyleDenominator;
    if (landscape) {
        info.ptlPhysOffset = {head.offsetLongSide, head.offsetShortSide};
        info.szlPhysSize = {head.physPixelsLongSide, head.physPixelsShortSide};
    } else {
        info.ptlPhysOffset = {head.offsetShortSide, head.offsetLongSide};
        info.szlPhysSize = {head.physPixelsShortSide, head.physPixelsLongSide};
    }
    info.ulPrimaryOrder = PRIMARY_ORDER_ABC;
    if (oneBit) {
        info.ciDevice = setup.ciDevice;
        info.ulDevicePelsDPI = setup.ulDevicePelsDPI != 0 ? setup.ulDevicePelsDPI : printQuality;
        info.ulHTPatternSize = setup.ulHTPatternSize;
        info.ulHTOutputFormat = HT_FORMAT_1BPP;
        info.flHTFlags = setup.flHTFlags;
    } else {
        info.ulDevicePelsDPI = yResolution;
        info.ulHTPatternSize = HT_PATSIZE_6x6_M;
        info.ulHTOutputFormat = HT_FORMAT_24BPP;
        info.flHTFlags = 0;
    }
    return info;
}

// The DEVINFO of the device; hpalDefault is left for FillDevInfo.
DEVINFO BuildDevInfo(const DriverDevmode& devmode) {
    DEVINFO info{};
    if (IsOneBitMode(devmode)) {
        info.flGraphicsCaps = kOneBitGraphicsCaps;
        info.iDitherFormat = BMF_1BPP;
        info.cxDither = kDitherCell;
        info.cyDither = kDitherCell;
    } else {
        info.iDitherFormat = BMF_24BPP;
    }
    return info;
}

// Fills the engine's GDIINFO buffer, as far as the engine's size and the record reach.
void FillGdiInfo(const PDEV& pdev, ULONG size, void* buffer) {
    const HalftoneSetup setup = ReadHalftoneSetup(pdev.hPrinter);
    const GDIINFO info = BuildGdiInfo(*pdev.devmode, pdev.surfaceWidth, pdev.surfaceHeight, setup);
    std::memcpy(buffer, &info, std::min<size_t>(size, sizeof info));
}

// Fills the engine's DEVINFO buffer and makes the PDEV's default palette.
void FillDevInfo(PDEV* pdev, ULONG size, void* buffer) {
    DEVINFO info = BuildDevInfo(*pdev->devmode);
    if (IsOneBitMode(*pdev->devmode)) {
        ULONG colors[2] = {kOneBitPalette[0], kOneBitPalette[1]};
        info.hpalDefault = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
    } else {
        info.hpalDefault = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    }
    pdev->hpalDefault = info.hpalDefault;
    std::memcpy(buffer, &info, std::min<size_t>(size, sizeof info));
}
