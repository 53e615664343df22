// objects.h — the engine's records (surfaces, palettes, devices) and the table of live
// handles through which every engine call finds them (engine-only).
//
// Handles are numbers handed out once and never again, so a deleted or foreign handle is
// recognised instead of reaching freed memory. Surface and palette records are blocks of
// the hooked heap (the allocation hooks reach them and count them); device records belong
// to the engine's host side and come from the ordinary heap.
#pragma once

#include <cstdint>
#include <mutex>

#include "winddi.h"
#include "windef.h"

namespace platform::engine {

enum class ObjectKind { Surface, Palette, Device };

// A bitmap surface. `so` is what EngLockSurface hands out.
struct SurfaceRecord {
    SURFOBJ so;
    FLONG hooks;       // what EngAssociateSurface asked for
    ULONG_PTR device;  // the associated device's handle value, 0 when none
    bool ownsBits;     // the engine allocated pvBits and frees it with the surface
};

// A palette: its mode, the colour masks and, for PAL_INDEXED, `count` entries after it.
struct PaletteRecord {
    ULONG mode;
    ULONG count;
    FLONG masks[3];
    ULONG entries[1];
};

// What the engine keeps per device: the driver's function table and what the driver
// described in DrvEnablePDEV.
struct DeviceRecord {
    PFN functions[INDEX_LAST + 1];
    DHPDEV pdev;
    bool hasPatternSize;
    ULONG htPatternSize;
    HPALETTE defaultPalette;
};

// The lock over the handle table and every record in it.
std::mutex& EngineLock();

// Enters a record under a new handle; 0 when the table cannot grow. Caller holds the lock.
ULONG_PTR AddObject(ObjectKind kind, void* record);
// The record of a live handle of that kind, or nullptr. Caller holds the lock.
void* FindObject(ULONG_PTR handle, ObjectKind kind);
// Takes a live handle out of the table and returns its record, or nullptr. Caller holds the lock.
void* RemoveObject(ULONG_PTR handle, ObjectKind kind);
// Calls `visit` for every live record of a kind. Caller holds the lock.
void ForEachObject(ObjectKind kind, void (*visit)(void* record, void* context), void* context);

template <class Handle>
ULONG_PTR HandleValue(Handle handle) {
    return reinterpret_cast<ULONG_PTR>(handle);
}
template <class Handle>
Handle HandleFrom(ULONG_PTR value) {
    return reinterpret_cast<Handle>(value);
}

// The halftone pattern size the device asked for (an HT_PATSIZE_ value), or HT_PATSIZE_4x4
// when the device is unknown or did not say. Takes the lock itself.
ULONG DevicePatternSize(HDEV device);

}  // namespace platform::engine
