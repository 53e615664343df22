// surface.cpp — bitmap surfaces: creation, locking, association with a device, deletion.
#include <limits>
#include <cstring>
#include <memory>

#include "engine/objects.h"
#include "engine/raster.h"
#include "enghost.h"
#include "kernel/internal.h"
#include "winbase.h"
#include "winddi.h"

namespace {

using platform::engine::DeviceRecord;
using platform::engine::EngineLock;
using platform::engine::FindObject;
using platform::engine::HandleValue;
using platform::engine::ObjectKind;
using platform::engine::SurfaceRecord;

// Gives a hooked-heap block back when its owner goes out of scope.
struct HookedDeleter {
    void operator()(void* block) const { platform::HookedFree(block); }
};
template <class T>
using HookedPtr = std::unique_ptr<T, HookedDeleter>;

// The bits flags a surface keeps in fjBitmap.
constexpr FLONG kKeptBitmapFlags = BMF_TOPDOWN | BMF_NOZEROINIT;

}  // namespace

// The bits are always zeroed when the engine allocates them, BMF_NOZEROINIT or not: a
// page that starts out white is what every caller of this engine wants.
PLATFORM_API HBITMAP EngCreateBitmap(SIZEL size, LONG widthInBytes, ULONG format, FLONG flags, PVOID bits) {
    const ULONG bpp = platform::engine::BitsPerPixel(format);
    // A negative width is refused, while zero passes as a request for the engine to work out the
    // row size itself. A zero bpp stands for a format that has no bit depth.
    if (size.cx <= 0 || size.cy <= 0 || bpp == 0 || widthInBytes < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const ULONGLONG stride =
        widthInBytes == 0 ? platform::engine::PaddedRowBytes(size.cx, bpp) : static_cast<ULONGLONG>(widthInBytes);
    // A caller's own stride must cover at least one row of pixels. The upper limit exists because
    // lDelta is a signed LONG that is negated for bottom-up surfaces.
    if (stride < platform::engine::MinRowBytes(size.cx, bpp) ||
        stride > static_cast<ULONGLONG>(std::numeric_limits<LONG>::max())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const ULONGLONG total = stride * static_cast<ULONGLONG>(size.cy);  // both below 2^31: no overflow
    // cjBits is a ULONG, so 65536 rows of 65536 bytes (2^32) are refused here instead of being cut
    // to 0 by the cast below.
    if (total > std::numeric_limits<ULONG>::max()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }

    HookedPtr<SurfaceRecord> record(static_cast<SurfaceRecord*>(platform::HookedAlloc(sizeof(SurfaceRecord), true)));
    if (!record) return nullptr;  // HookedAlloc set ERROR_NOT_ENOUGH_MEMORY
    // Stays empty when the caller supplies the bits. That buffer must then hold stride times cy
    // bytes, as no size comes with it to check.
    HookedPtr<BYTE> ownBits;
    if (bits == nullptr) {
        ownBits.reset(static_cast<BYTE*>(platform::HookedAlloc(static_cast<std::size_t>(total), true)));
        if (!ownBits) return nullptr;
    }
    BYTE* base = bits != nullptr ? static_cast<BYTE*>(bits) : ownBits.get();
    const bool topDown = (flags & BMF_TOPDOWN) != 0;

    SURFOBJ& so = record->so;
    so.sizlBitmap = size;
    so.cjBits = static_cast<ULONG>(total);
    so.pvBits = base;
    // pvScan0 is the top row of the picture, which a bottom-up bitmap stores last. With 3 rows of
    // 8 bytes it is base + 16 and lDelta is -8, so adding lDelta moves down the picture in either
    // layout.
    so.pvScan0 = topDown ? base : base + (static_cast<std::size_t>(size.cy) - 1) * static_cast<std::size_t>(stride);
    so.lDelta = topDown ? static_cast<LONG>(stride) : -static_cast<LONG>(stride);
    so.iBitmapFormat = format;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = static_cast<USHORT>(flags & kKeptBitmapFlags);
    record->ownsBits = bits == nullptr;

    // Taken only now because no handle leads to the record before AddObject. On failure the guard,
    // declared last, unlocks before the two blocks are freed.
    std::lock_guard guard(EngineLock());
    const ULONG_PTR handle = platform::engine::AddObject(ObjectKind::Surface, record.get());
    if (handle == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Set under the same lock as AddObject, so code that looks the surface up under the lock never
    // sees it without its hsurf.
    so.hsurf = platform::engine::HandleFrom<HSURF>(handle);
    // From here the object table holds the record, and EngDeleteSurface frees both blocks.
    // Releasing any earlier would leak them when AddObject fails.
    record.release();
    ownBits.release();
    return platform::engine::HandleFrom<HBITMAP>(handle);
}

PLATFORM_API BOOL EngAssociateSurface(HSURF surface, HDEV device, FLONG hooks) {
    std::lock_guard guard(EngineLock());
    auto* record = static_cast<SurfaceRecord*>(FindObject(HandleValue(surface), ObjectKind::Surface));
    auto* dev = static_cast<DeviceRecord*>(FindObject(HandleValue(device), ObjectKind::Device));
    // Both handles are checked before anything is written, so a bad one leaves the surface as it
    // was.
    if (record == nullptr || dev == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Replaces the hooks of an earlier association; the two sets are not merged.
    record->hooks = hooks;
    record->device = HandleValue(device);
    record->so.hdev = device;
    record->so.dhpdev = dev->pdev;
    return TRUE;
}

PLATFORM_API BOOL EngDeleteSurface(HSURF surface) {
    SurfaceRecord* record;
    {
        // The lock covers only the removal from the table; the freeing below runs without it.
        // Pointers obtained from EngLockSurface dangle afterwards.
        std::lock_guard guard(EngineLock());
        record = static_cast<SurfaceRecord*>(platform::engine::RemoveObject(HandleValue(surface), ObjectKind::Surface));
    }
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Must come before the record is freed, since pvBits is read from it. Bits the caller supplied
    // remain the caller's to free.
    if (record->ownsBits) platform::HookedFree(record->so.pvBits);
    platform::HookedFree(record);
    return TRUE;
}

// The SURFOBJ stays where it is until the surface is deleted, so locking only finds it.
PLATFORM_API SURFOBJ* EngLockSurface(HSURF surface) {
    std::lock_guard guard(EngineLock());
    auto* record = static_cast<SurfaceRecord*>(FindObject(HandleValue(surface), ObjectKind::Surface));
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &record->so;
}

// EngLockSurface keeps no count and holds no lock after it returns, so there is nothing to undo.
PLATFORM_API void EngUnlockSurface(SURFOBJ* /*surface*/) {}

PLATFORM_API FLONG EngHostSurfaceHooks(HSURF surface) {
    std::lock_guard guard(EngineLock());
    auto* record = static_cast<SurfaceRecord*>(FindObject(HandleValue(surface), ObjectKind::Surface));
    // An unknown surface gives 0, just like one without hooks, and no last error is set here.
    return record != nullptr ? record->hooks : 0;
}
