// palette.cpp — palettes: indexed with their entries, or described by a colour order or masks.
#include <cstddef>
#include <cstring>

#include "engine/objects.h"
#include "enghost.h"
#include "kernel/internal.h"
#include "winbase.h"
#include "winddi.h"

namespace {

using platform::engine::EngineLock;
using platform::engine::HandleValue;
using platform::engine::ObjectKind;
using platform::engine::PaletteRecord;

// The most entries an indexed palette may have (the largest palette a 16-bit index reaches).
constexpr ULONG kMaxPaletteEntries = 65536;

bool IsKnownMode(ULONG mode) {
    return mode == PAL_INDEXED || mode == PAL_BITFIELDS || mode == PAL_RGB || mode == PAL_BGR;
}

}  // namespace

// An indexed palette copies `count` entries (zeros when `colors` is none); the other modes
// keep no entries, and only PAL_BITFIELDS keeps the masks.
PLATFORM_API HPALETTE EngCreatePalette(ULONG mode, ULONG count, ULONG* colors, FLONG red, FLONG green, FLONG blue) {
    if (!IsKnownMode(mode) || (mode == PAL_INDEXED && (count == 0 || count > kMaxPaletteEntries))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const ULONG kept = mode == PAL_INDEXED ? count : 0;
    const std::size_t bytes = offsetof(PaletteRecord, entries) + (kept == 0 ? 1 : kept) * sizeof(ULONG);
    auto* record = static_cast<PaletteRecord*>(platform::HookedAlloc(bytes, true));
    if (record == nullptr) return nullptr;  // HookedAlloc set ERROR_NOT_ENOUGH_MEMORY
    record->mode = mode;
    record->count = kept;
    if (mode == PAL_BITFIELDS) {
        record->masks[0] = red;
        record->masks[1] = green;
        record->masks[2] = blue;
    }
    if (kept != 0 && colors != nullptr) std::memcpy(record->entries, colors, kept * sizeof(ULONG));

    std::lock_guard guard(EngineLock());
    const ULONG_PTR handle = platform::engine::AddObject(ObjectKind::Palette, record);
    if (handle == 0) {
        platform::HookedFree(record);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return platform::engine::HandleFrom<HPALETTE>(handle);
}

PLATFORM_API BOOL EngDeletePalette(HPALETTE palette) {
    void* record;
    {
        std::lock_guard guard(EngineLock());
        record = platform::engine::RemoveObject(HandleValue(palette), ObjectKind::Palette);
    }
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    platform::HookedFree(record);
    return TRUE;
}

PLATFORM_API ULONG EngHostGetPalette(HPALETTE palette, ULONG* mode, ULONG capacity, ULONG* entries) {
    std::lock_guard guard(EngineLock());
    auto* record = static_cast<PaletteRecord*>(platform::engine::FindObject(HandleValue(palette), ObjectKind::Palette));
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        if (mode != nullptr) *mode = 0;
        return 0;
    }
    if (mode != nullptr) *mode = record->mode;
    if (entries != nullptr) {
        const ULONG copied = capacity < record->count ? capacity : record->count;
        std::memcpy(entries, record->entries, copied * sizeof(ULONG));
    }
    return record->count;
}
