// surface.cpp — the page surface the engine draws into, and the two drawing entry points.
#include "winbase.h"
#include "winnt/km/entry.h"
#include "winnt/km/pdev.h"

// Creates the page surface: top-down, one bit deep in one-bit mode (stretch blits hooked
// so that the engine halftones them), 24 bits otherwise.
HSURF DrvEnableSurface(DHPDEV handle) {
    DbgPrint("%s entered...\n", "DrvEnableSurface");
    PDEV* pdev = CheckedPdev(handle);
    if (pdev == nullptr) return nullptr;

    const bool oneBit = IsOneBitMode(*pdev->devmode);
    const SIZEL size = {pdev->surfaceWidth, pdev->surfaceHeight};
    const HBITMAP bitmap = EngCreateBitmap(size, 0, oneBit ? BMF_1BPP : BMF_24BPP, BMF_TOPDOWN, nullptr);
    if (bitmap == nullptr) {
        DbgPrint("\tEngCreateBitmap failed! (%lu)\n", static_cast<unsigned long>(GetLastError()));
        return nullptr;
    }
    pdev->hsurf = reinterpret_cast<HSURF>(bitmap);

    // A surface that cannot be associated stays in hsurf for DrvDisableSurface.
    if (!EngAssociateSurface(pdev->hsurf, pdev->hdev, oneBit ? HOOK_STRETCHBLT : 0)) {
        const DWORD error = GetLastError();
        DbgPrint("EngAssociateSurface failed! (%lu)\n", static_cast<unsigned long>(error));
        SetLastError(error);
        return nullptr;
    }
    return pdev->hsurf;
}

// Deletes the page surface; a surface the engine cannot delete stays in hsurf.
void DrvDisableSurface(DHPDEV handle) {
    DbgPrint("%s entered...\n", "DrvDisableSurface");
    PDEV* pdev = CheckedPdev(handle);
    if (pdev == nullptr) return;
    if (pdev->hsurf == nullptr) {
        DbgPrint("\tinvalid surface");
        return;
    }
    if (EngDeleteSurface(pdev->hsurf)) {
        pdev->hsurf = nullptr;
    } else {
        DbgPrint("\tEngDeleteSurface failed.\n");
    }
}

// Leaves every colour to the engine's halftoning.
ULONG DrvDitherColor(DHPDEV /*pdev*/, ULONG /*mode*/, ULONG /*color*/, ULONG* /*dither*/) {
    DbgPrint("%s entered...\n", "DrvDitherColor");
    return DCR_HALFTONE;
}

// Stretch blits into the one-bit surface are the engine's own.
BOOL DrvStretchBlt(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin, RECTL* destRect, RECTL* sourceRect,
                   POINTL* maskOrigin, ULONG mode) {
    DbgPrint("%s entered...\n", "DrvStretchBlt");
    return EngStretchBlt(dest, source, mask, clip, xlate, adjustment, halftoneOrigin, destRect, sourceRect,
                         maskOrigin, mode);
}
