// capabilities.cpp — DrvDeviceCapabilities: what the printer offers, answered from a
// working device mode (the defaults with the caller's device mode merged in).
#include <cstring>

#include "common/check.h"
#include "common/module.h"
#include "common/resolut/resolut.h"
#include "winbase.h"
#include "winddiui.h"
#include "winnt/common/devmode/devmode.h"
#include "winnt/ui/uimodule.h"
#include "winuser.h"

namespace {

constexpr DWORD kFailed = GDI_ERROR;
// Slots of the name lists, in wide characters: bin names and paper names.
constexpr int kBinNameChars = 24;
constexpr int kPaperNameChars = 64;
// Fixed answers.
constexpr DWORD kOrientationAngle = 90;
constexpr DWORD kMaxCopies = 9999;
// The paper name in the string table.
constexpr UINT kCardPaperName = 10;

// dmPaperLength in the low half, dmPaperWidth in the high half, after the page geometry.
DWORD PaperExtent(DriverDevmode* record) {
    ApplyPageGeometry(record);
    return static_cast<WORD>(record->dm.dmPaperLength) | DWORD{static_cast<WORD>(record->dm.dmPaperWidth)} << 16;
}

// Clears a slot of `chars` wide characters and loads string `id` into it.
void LoadNameSlot(WCHAR* slot, int chars, UINT id) {
    std::memset(slot, 0, sizeof(WCHAR) * chars);
    LoadStringW(DriverModule(), id, slot, chars);
}

// The answer to one capability index; the output is written only when given.
DWORD Answer(WORD index, void* output, DriverDevmode* record) {
    switch (index) {
        case DC_FIELDS: return record->dm.dmFields;
        case DC_PAPERS:
            if (output != nullptr) *static_cast<WORD*>(output) = kPaperSizeCard;
            return 1;
        case DC_PAPERSIZE:
            if (output != nullptr) {
                const POINTL size{kCardShortSide, kCardLongSide};  // laid out as a POINT
                std::memcpy(output, &size, sizeof size);
            }
            return 1;
        case DC_MINEXTENT:
        case DC_MAXEXTENT: return PaperExtent(record);
        case DC_BINS:
            if (output != nullptr) {
                auto* bins = static_cast<WORD*>(output);
                for (SHORT bin : SourceBins) *bins++ = static_cast<WORD>(bin);
            }
            return std::size(SourceBins);
        case DC_DUPLEX: return 0;
        case DC_SIZE: return record->dm.dmSize;
        case DC_EXTRA: return record->dm.dmDriverExtra;
        case DC_VERSION: return record->dm.dmSpecVersion;
        case DC_DRIVER: return record->dm.dmDriverVersion;
        case DC_BINNAMES:
            if (output != nullptr) {
                auto* slot = static_cast<WCHAR*>(output);
                for (SHORT bin : SourceBins) {
                    LoadNameSlot(slot, kBinNameChars, static_cast<UINT>(bin));
                    slot += kBinNameChars;
                }
            }
            return std::size(SourceBins);
        case DC_ENUMRESOLUTIONS:
            if (output != nullptr) {
                const LONG pair[2] = {PrintheadTable[0].dpiShortSide, PrintheadTable[0].dpiLongSide};
                std::memcpy(output, pair, sizeof pair);
            }
            return 1;
        case DC_FILEDEPENDENCIES: return 0;
        case DC_TRUETYPE: return 1;
        case DC_PAPERNAMES:
        case DC_MEDIAREADY:
            if (output != nullptr) LoadNameSlot(static_cast<WCHAR*>(output), kPaperNameChars, kCardPaperName);
            return 1;
        case DC_ORIENTATION: return kOrientationAngle;
        case DC_COPIES: return kMaxCopies;
        case DC_BINADJUST: return 1;
        case DC_COLLATE: return 0;
        case DC_STAPLE: return 0;
        case DC_COLORDEVICE: return 0;
        default: return kFailed;
    }
}

}  // namespace

// Answers capability `index` for the printer with the given (or no) device mode; the count
// or value, GDI_ERROR for an index it does not know or a device mode it cannot take.
// Capability queries run one at a time: the lock also covers the model detection.
DRIVER_EXPORT DWORD DrvDeviceCapabilities(HANDLE /*printer*/, PWSTR deviceName, WORD index, PVOID output,
                                          PDEVMODEW devmode) {
    SectionGuard guard(CapabilitiesLock());
    HeapPtr<DriverDevmode> record = AllocArray<DriverDevmode>(1);
    if (!record) return kFailed;
    BuildDefaultDevmode(record.get(), deviceName);
    if (MergeDevmode(record.get(), devmode) == 0) return kFailed;
    return Answer(index, output, record.get());
}
