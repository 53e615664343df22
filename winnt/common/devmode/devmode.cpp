// devmode.cpp — defaults, version conversion, merging and writing out of the driver's
// device mode. The same source is built into both driver libraries.
#include "winnt/common/devmode/devmode.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/check.h"
#include "common/module.h"
#include "common/resolut/resolut.h"
#include "winbase.h"
#include "winerror.h"
#include "winspool.h"
#include "winuser.h"

namespace {

constexpr char kSource[] = "winnt\\common\\devmode";

// Longest printer name that dmDeviceName keeps; the last unit stays the terminator.
constexpr SIZE_T kMaxDeviceNameChars = CCHDEVICENAME - 1;
// Entry of the library's own string table that holds the form name.
constexpr UINT kFormNameString = 258;

// Public defaults that the table of the record does not take from the printhead.
constexpr SHORT kDefaultScale = 100;
constexpr SHORT kDefaultCopies = 1;
constexpr DWORD kDefaultBitsPerPel = 24;

// Default private block values.
constexpr signed char kDefaultPrintheadId = 101;
constexpr BYTE kDefaultColorMode = 1;  // black and white

// modelClass: the "MV7" driver, and every other printer.
constexpr BYTE kModelMv7 = 1;
constexpr BYTE kModelOther = 2;
// The driver name compared over four units, the terminator included.
constexpr WCHAR kMv7DriverName[4] = {u'M', u'V', u'7', 0};

// Public sizes of the three device-mode versions and their dmSpecVersion.
constexpr WORD kSpecVersion0320 = 0x0320;
constexpr WORD kSpecVersion0400 = 0x0400;
constexpr WORD kSpecVersion0401 = 0x0401;

// The dmSpecVersion that belongs to a public size, or 0 for a size of no known version.
WORD SpecVersionOfSize(WORD size) {
    switch (size) {
        case DEVMODE_SIZE_0320: return kSpecVersion0320;
        case DEVMODE_SIZE_0400: return kSpecVersion0400;
        case DEVMODE_SIZE_0401: return kSpecVersion0401;
        default: return 0;
    }
}

// Closes a printer handle of OpenPrinterW when its owner goes.
struct PrinterCloser {
    void operator()(HANDLE printer) const { ClosePrinter(printer); }
};
using PrinterHandle = std::unique_ptr<void, PrinterCloser>;

// True when the driver name is exactly "MV7". Stops at the first unit that differs, so it
// never reads past the name's terminator.
bool IsMv7DriverName(const WCHAR* name) {
    if (name == nullptr) return false;
    for (WCHAR expected : kMv7DriverName) {
        if (*name != expected) return false;
        ++name;
    }
    return true;
}

// modelClass of the named printer: 1 for the "MV7" driver, 2 for any other driver and on
// any failure along the way (no message).
BYTE DetectModelClass(const WCHAR* printerName) {
    if (printerName == nullptr) return kModelOther;

    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    HANDLE opened = nullptr;
    // The spooler does not change the name; its prototype only lacks the const.
    if (!OpenPrinterW(const_cast<LPWSTR>(printerName), &opened, &defaults)) return kModelOther;
    PrinterHandle printer(opened);

    DWORD needed = 0;
    if (GetPrinterDriverW(printer.get(), nullptr, 1, nullptr, 0, &needed)) return kModelOther;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(DRIVER_INFO_1W)) return kModelOther;

    HeapPtr<BYTE> buffer = AllocArray<BYTE>(needed);
    if (!buffer) return kModelOther;
    if (!GetPrinterDriverW(printer.get(), nullptr, 1, buffer.get(), needed, &needed)) return kModelOther;

    DRIVER_INFO_1W info;
    std::memcpy(&info, buffer.get(), sizeof info);
    return IsMv7DriverName(info.pName) ? kModelMv7 : kModelOther;
}

// True for the two card sources of SourceBins.
bool IsSourceBin(SHORT source) {
    return std::find(std::begin(SourceBins), std::end(SourceBins), source) != std::end(SourceBins);
}

}  // namespace

void WriteOrientationGeometry(DEVMODEW& dm, const PrintheadInfo& head) {
    if (dm.dmOrientation == DMORIENT_PORTRAIT) {
        dm.dmPaperLength = kCardLongSide;
        dm.dmPaperWidth = kCardShortSide;
        dm.dmPrintQuality = static_cast<SHORT>(head.dpiShortSide);
        dm.dmYResolution = static_cast<SHORT>(head.dpiLongSide);
        dm.dmPelsWidth = head.pixelsShortSide;
        dm.dmPelsHeight = head.pixelsLongSide;
    } else {
        dm.dmPaperLength = kCardShortSide;
        dm.dmPaperWidth = kCardLongSide;
        dm.dmPrintQuality = static_cast<SHORT>(head.dpiLongSide);
        dm.dmYResolution = static_cast<SHORT>(head.dpiShortSide);
        dm.dmPelsWidth = head.pixelsLongSide;
        dm.dmPelsHeight = head.pixelsShortSide;
    }
}

// Fills the record with the defaults for the named printer: landscape card, manual feed,
// black and white with error diffusion on printhead 101.
void BuildDefaultDevmode(DriverDevmode* record, const WCHAR* printerName) {
    DEVMODEW& dm = record->dm;
    std::memset(&dm, 0, sizeof dm);

    if (printerName != nullptr) {
        SIZE_T length = 0;
        while (length < kMaxDeviceNameChars && printerName[length] != 0) ++length;
        std::memcpy(dm.dmDeviceName, printerName, length * sizeof(WCHAR));
    }

    dm.dmSpecVersion = kDriverSpecVersion;
    dm.dmDriverVersion = kDriverVersion;
    dm.dmSize = sizeof(DEVMODEW);
    dm.dmDriverExtra = kPrivateSize;
    dm.dmFields = kDefaultFields;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    dm.dmPaperSize = kPaperSizeCard;
    dm.dmPaperLength = kCardShortSide;
    dm.dmPaperWidth = kCardLongSide;
    dm.dmScale = kDefaultScale;
    dm.dmCopies = kDefaultCopies;
    dm.dmDefaultSource = SourceBins[0];
    dm.dmColor = DMCOLOR_MONOCHROME;
    dm.dmDuplex = DMDUP_SIMPLEX;
    dm.dmTTOption = DMTT_BITMAP;
    dm.dmCollate = DMCOLLATE_TRUE;
    // Without a module or without the entry the form name stays empty.
    LoadStringW(DriverModule(), kFormNameString, dm.dmFormName, CCHFORMNAME);
    dm.dmBitsPerPel = kDefaultBitsPerPel;

    PrivateDevmode& priv = record->priv;
    std::memset(&priv, 0, sizeof priv);
    std::memcpy(priv.signature, kPrivateSignature, sizeof priv.signature);
    priv.printheadId = kDefaultPrintheadId;
    priv.colorMode = kDefaultColorMode;
    priv.halftoneMethod = FloydSteinberg;
    priv.modelClass = DetectModelClass(printerName);

    WriteOrientationGeometry(dm, FindPrinthead(priv.printheadId));
}

// Copies `source` over `destination`, each in its own shape: the shorter public part, then
// the shorter private part behind each public part. The destination keeps its sizes, its
// driver version and the dmSpecVersion that belongs to its shape. Bytes copied, or -1 with
// nothing changed.
//
// Both device modes must hold at least their claimed dmSize + dmDriverExtra bytes (the
// engine's check); nothing outside that is read or written. A device mode shorter than
// the engine's minimum is refused: not even its fields up to dmFields would be inside it.
LONG ConvertDevmode(const DEVMODEW* source, DEVMODEW* destination) {
    if (source == nullptr || source->dmSize < kMinDevmodeSize) return -1;
    if (SpecVersionOfSize(source->dmSize) == 0 && source->dmSpecVersion == 0) return -1;
    if (destination == nullptr || destination->dmSize < kMinDevmodeSize) return -1;
    WORD specVersion = SpecVersionOfSize(destination->dmSize);
    if (specVersion == 0) specVersion = destination->dmSpecVersion;
    if (specVersion == 0) return -1;

    const WORD driverVersion = destination->dmDriverVersion;
    const WORD size = destination->dmSize;
    const WORD driverExtra = destination->dmDriverExtra;
    const WORD sourceSize = source->dmSize;
    const SIZE_T publicBytes = std::min(size, sourceSize);
    const SIZE_T privateBytes = std::min(driverExtra, source->dmDriverExtra);

    auto* out = reinterpret_cast<BYTE*>(destination);
    const auto* in = reinterpret_cast<const BYTE*>(source);
    std::memmove(out, in, publicBytes);
    destination->dmSpecVersion = specVersion;
    destination->dmDriverVersion = driverVersion;
    destination->dmSize = size;
    destination->dmDriverExtra = driverExtra;
    std::memmove(out + size, in + sourceSize, privateBytes);
    return static_cast<LONG>(publicBytes + privateBytes);
}

// Takes the card source, orientation and copies of the caller's device mode, and its
// private block when it is this driver's, into the record; then recomputes the page
// geometry. 1 done (also without a caller's device mode), 0 failed with the record as it was.
int MergeDevmode(DriverDevmode* record, const DEVMODEW* callerDevmode) {
    if (callerDevmode == nullptr) return 1;

    if (record->dm.dmSpecVersion != kDriverSpecVersion || record->dm.dmDriverVersion != kDriverVersion) {
        ReportAssertion(kSource, 322);
    }

    HeapPtr<DriverDevmode> scratch = AllocArray<DriverDevmode>(1);
    if (!scratch) return 0;
    std::memcpy(scratch.get(), record, sizeof *record);
    // The scratch is converted in the record's fixed layout (private block at byte 220, at
    // most 20 bytes of it), so a record whose size fields were spoilt cannot lead the copy
    // outside the scratch. For a record of BuildDefaultDevmode this changes nothing.
    const WORD recordExtra = record->dm.dmDriverExtra;
    scratch->dm.dmSize = sizeof(DEVMODEW);
    scratch->dm.dmDriverExtra = std::min(recordExtra, kPrivateSize);
    if (ConvertDevmode(callerDevmode, &scratch->dm) < 1) {
        ReportAssertion(kSource, 328);
        return 0;
    }
    const DEVMODEW& merged = scratch->dm;

    const bool sourceGiven = (merged.dmFields & DM_DEFAULTSOURCE) != 0 && IsSourceBin(merged.dmDefaultSource);
    const bool orientationGiven = (merged.dmFields & DM_ORIENTATION) != 0 &&
                                  (merged.dmOrientation == DMORIENT_PORTRAIT || merged.dmOrientation == DMORIENT_LANDSCAPE);
    const bool copiesGiven = (merged.dmFields & DM_COPIES) != 0 && merged.dmCopies > 0;

    DEVMODEW& dm = record->dm;
    dm.dmDefaultSource = sourceGiven ? merged.dmDefaultSource : SourceBins[0];
    // Without a valid orientation the card is portrait, not the default record's landscape.
    dm.dmOrientation = orientationGiven ? merged.dmOrientation : DMORIENT_PORTRAIT;
    dm.dmCopies = copiesGiven ? merged.dmCopies : kDefaultCopies;
    dm.dmFields |= DM_DEFAULTSOURCE | DM_ORIENTATION | DM_COPIES;

    // A record that claims no private part at all is not reported, only one of a wrong size.
    if (recordExtra != 0 && recordExtra != kPrivateSize) ReportAssertion(kSource, 391);
    // Another driver's private block (or none) leaves ours as it was; ours is taken whole,
    // without checking its values.
    if (std::memcmp(scratch->priv.signature, kPrivateSignature, sizeof kPrivateSignature) == 0) {
        record->priv = scratch->priv;
    }

    WriteOrientationGeometry(dm, FindPrinthead(record->priv.printheadId));
    ApplyPageGeometry(record);
    return 1;
}

// Writes the record into `output`: whole without a reference, else in the smaller of the
// reference's and the record's shapes. 1 written, 0 failed.
int WriteDevmodeOut(const DriverDevmode* record, const DEVMODEW* reference, DEVMODEW* output) {
    const DEVMODEW& dm = record->dm;
    // A record whose size fields claim more than its 240 bytes is not written anywhere.
    if (dm.dmSize < kMinDevmodeSize || SIZE_T{dm.dmSize} + dm.dmDriverExtra > sizeof(DriverDevmode)) return 0;

    if (reference == nullptr) {
        std::memcpy(output, record, SIZE_T{dm.dmSize} + dm.dmDriverExtra);
        return 1;
    }
    if (reference->dmSize < kMinDevmodeSize) return 0;

    if (reference->dmSize < dm.dmSize) {
        output->dmSpecVersion = reference->dmSpecVersion;
        output->dmSize = reference->dmSize;
    } else {
        output->dmSpecVersion = dm.dmSpecVersion;
        output->dmSize = dm.dmSize;
    }
    if (reference->dmDriverExtra < dm.dmDriverExtra) {
        output->dmDriverVersion = reference->dmDriverVersion;
        output->dmDriverExtra = reference->dmDriverExtra;
    } else {
        output->dmDriverVersion = dm.dmDriverVersion;
        output->dmDriverExtra = dm.dmDriverExtra;
    }
    return ConvertDevmode(&dm, output) >= 1 ? 1 : 0;
}
