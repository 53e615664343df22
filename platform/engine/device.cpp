// device.cpp — the engine's device records: the driver's function table and what the
// driver described about the device.
#include <memory>
#include <new>

#include "engine/objects.h"
#include "enghost.h"
#include "winbase.h"
#include "winddi.h"

namespace {

using platform::engine::DeviceRecord;
using platform::engine::EngineLock;
using platform::engine::HandleValue;
using platform::engine::ObjectKind;
using platform::engine::SurfaceRecord;

struct DeviceChange {
    ULONG_PTR device;
    DHPDEV pdev;
    bool forget;  // the device goes away: the surfaces lose their link to it
};

// Brings one surface associated with the changed device up to date.
void UpdateSurface(void* record, void* context) {
    auto* surface = static_cast<SurfaceRecord*>(record);
    const auto* change = static_cast<const DeviceChange*>(context);
    if (surface->device != change->device) return;
    if (change->forget) {
        surface->device = 0;
    } else {
        surface->so.dhpdev = change->pdev;
    }
}

}  // namespace

// Functions with an index beyond the table the engine knows are not kept.
PLATFORM_API HDEV EngHostCreateDevice(const DRVENABLEDATA* data) {
    if (data == nullptr || (data->c != 0 && data->pdrvfn == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::unique_ptr<DeviceRecord> record(new (std::nothrow) DeviceRecord{});
    if (!record) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    for (ULONG i = 0; i < data->c; ++i) {
        const DRVFN& entry = data->pdrvfn[i];
        if (entry.iFunc <= INDEX_LAST) record->functions[entry.iFunc] = entry.pfn;
    }
    std::lock_guard guard(EngineLock());
    const ULONG_PTR handle = platform::engine::AddObject(ObjectKind::Device, record.get());
    if (handle == 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    record.release();
    return platform::engine::HandleFrom<HDEV>(handle);
}

PLATFORM_API void EngHostSetDeviceInfo(HDEV device, DHPDEV pdev, const GDIINFO* gdiInfo, const DEVINFO* devInfo) {
    std::lock_guard guard(EngineLock());
    auto* record = static_cast<DeviceRecord*>(platform::engine::FindObject(HandleValue(device), ObjectKind::Device));
    if (record == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return;
    }
    record->pdev = pdev;
    if (gdiInfo != nullptr) {
        record->hasPatternSize = true;
        record->htPatternSize = gdiInfo->ulHTPatternSize;
    }
    if (devInfo != nullptr) record->defaultPalette = devInfo->hpalDefault;
    DeviceChange change{HandleValue(device), pdev, false};
    platform::engine::ForEachObject(ObjectKind::Surface, UpdateSurface, &change);
}

// Surfaces associated with the device stay; their SURFOBJ keeps what it said.
PLATFORM_API void EngHostDeleteDevice(HDEV device) {
    std::unique_ptr<DeviceRecord> record;
    std::lock_guard guard(EngineLock());
    record.reset(static_cast<DeviceRecord*>(platform::engine::RemoveObject(HandleValue(device), ObjectKind::Device)));
    if (!record) {
        SetLastError(ERROR_INVALID_HANDLE);
        return;
    }
    DeviceChange change{HandleValue(device), nullptr, true};
    platform::engine::ForEachObject(ObjectKind::Surface, UpdateSurface, &change);
}

namespace platform::engine {

ULONG DevicePatternSize(HDEV device) {
    std::lock_guard guard(EngineLock());
    const auto* record = static_cast<const DeviceRecord*>(FindObject(HandleValue(device), ObjectKind::Device));
    if (record == nullptr || !record->hasPatternSize || record->htPatternSize > HT_PATSIZE_16x16_M) {
        return HT_PATSIZE_4x4;
    }
    return record->htPatternSize;
}

}  // namespace platform::engine
