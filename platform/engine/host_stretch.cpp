// host_stretch.cpp — drawing a caller's bitmap into a device's surface the way the engine
// does for an application: through the driver's DrvStretchBlt when the surface hooks
// stretch blits, else with the engine's own EngStretchBlt.
#include <limits>
#include <cstdlib>
#include <mutex>

#include "engine/objects.h"
#include "engine/raster.h"
#include "enghost.h"
#include "winbase.h"
#include "winddi.h"

namespace {

using platform::engine::DeviceRecord;
using platform::engine::EngineLock;
using platform::engine::FindObject;
using platform::engine::HandleValue;
using platform::engine::ObjectKind;
using platform::engine::SurfaceRecord;

// Wraps a bottom-up (positive height) or top-down (negative height) 24- or 32-bit bitmap in a
// SURFOBJ of its own, without copying the bits. False when the header does not describe
// a bitmap the engine can read.
bool WrapBitmap(const BITMAPINFOHEADER* header, const void* bits, SURFOBJ* wrapped) {
    if (header == nullptr || bits == nullptr || header->biSize < sizeof(BITMAPINFOHEADER) ||
        (header->biBitCount != 24 && header->biBitCount != 32) || header->biCompression != BI_RGB ||
        header->biWidth <= 0 || header->biHeight == 0 || header->biHeight == std::numeric_limits<LONG>::min()) {
        return false;
    }
    const LONG height = std::abs(header->biHeight);
    const ULONGLONG stride = platform::engine::PaddedRowBytes(header->biWidth, header->biBitCount);
    const ULONGLONG total = stride * static_cast<ULONGLONG>(height);
    if (stride > static_cast<ULONGLONG>(std::numeric_limits<LONG>::max())) return false;
    if (total > std::numeric_limits<ULONG>::max()) return false;
    BYTE* base = static_cast<BYTE*>(const_cast<void*>(bits));  // only ever read through the source
    const bool topDown = header->biHeight < 0;
    *wrapped = SURFOBJ{};
    wrapped->sizlBitmap = SIZEL{header->biWidth, height};
    wrapped->cjBits = static_cast<ULONG>(total);
    wrapped->pvBits = base;
    wrapped->pvScan0 =
        topDown ? base : base + static_cast<std::size_t>(stride) * (static_cast<std::size_t>(height) - 1);
    wrapped->lDelta = topDown ? static_cast<LONG>(stride) : -static_cast<LONG>(stride);
    wrapped->iBitmapFormat = header->biBitCount == 24 ? BMF_24BPP : BMF_32BPP;
    wrapped->iType = STYPE_BITMAP;
    wrapped->fjBitmap = topDown ? BMF_TOPDOWN : 0;
    return true;
}

}  // namespace

PLATFORM_API BOOL EngHostStretchBitmap(HDEV device, HSURF surface, const BITMAPINFOHEADER* sourceHeader,
                                       const void* sourceBits, const RECTL* destRect, const RECTL* sourceRect) {
    SURFOBJ source;
    if (destRect == nullptr || sourceRect == nullptr || !WrapBitmap(sourceHeader, sourceBits, &source)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SURFOBJ* dest;
    PFN_DrvStretchBlt hooked = nullptr;
    {
        std::lock_guard guard(EngineLock());
        auto* record = static_cast<SurfaceRecord*>(FindObject(HandleValue(surface), ObjectKind::Surface));
        auto* dev = static_cast<DeviceRecord*>(FindObject(HandleValue(device), ObjectKind::Device));
        if (record == nullptr || dev == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        dest = &record->so;
        if ((record->hooks & HOOK_STRETCHBLT) != 0) {
            hooked = reinterpret_cast<PFN_DrvStretchBlt>(reinterpret_cast<void*>(dev->functions[INDEX_DrvStretchBlt]));
        }
    }
    // The whole surface may be drawn: a trivial clip whose bounds are the surface.
    CLIPOBJ clip{};
    clip.iDComplexity = DC_TRIVIAL;
    clip.rclBounds = RECTL{0, 0, dest->sizlBitmap.cx, dest->sizlBitmap.cy};
    POINTL halftoneOrigin{0, 0};
    RECTL destArea = *destRect;
    RECTL sourceArea = *sourceRect;
    if (hooked != nullptr) {
        return hooked(dest, &source, nullptr, &clip, nullptr, nullptr, &halftoneOrigin, &destArea, &sourceArea, nullptr,
                      HALFTONE);
    }
    return EngStretchBlt(dest, &source, nullptr, &clip, nullptr, nullptr, &halftoneOrigin, &destArea, &sourceArea,
                         nullptr, HALFTONE);
}
