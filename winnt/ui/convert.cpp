// convert.cpp — DrvConvertDevMode: device modes converted between shapes, the NT 3.51 form
// and the driver's defaults, with the size the caller's buffer needs.
#include "winbase.h"
#include "winddiui.h"
#include "winerror.h"
#include "winnt/common/devmode/devmode.h"

namespace {

// The NT 3.51 form: its public size, version numbers and the whole record with the
// private block.
constexpr WORD kSize351 = 188;
constexpr WORD kSpecVersion351 = 0x0320;
constexpr WORD kDriverVersion351 = 0x0400;
constexpr LONG kNeeded351 = kSize351 + kPrivateSize;
constexpr LONG kNeededDefault = sizeof(DriverDevmode);

// CDM_CONVERT: the output keeps its shape and takes what both sides hold.
BOOL ConvertToOutputShape(const DEVMODEW* input, DEVMODEW* output, LONG* size) {
    if (output == nullptr || *size < LONG{output->dmSize} + output->dmDriverExtra ||
        ConvertDevmode(input, output) <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *size = LONG{output->dmSize} + output->dmDriverExtra;
    return TRUE;
}

// CDM_CONVERT351: the output is stamped with the NT 3.51 header, then converted into.
BOOL ConvertTo351(const DEVMODEW* input, DEVMODEW* output, LONG* size) {
    if (output == nullptr || *size < kNeeded351) {
        *size = kNeeded351;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    output->dmSize = kSize351;
    output->dmSpecVersion = kSpecVersion351;
    output->dmDriverVersion = kDriverVersion351;
    output->dmDriverExtra = kPrivateSize;
    if (ConvertDevmode(input, output) <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *size = kNeeded351;
    return TRUE;
}

// CDM_DRIVER_DEFAULT: the driver's defaults for the printer.
BOOL WriteDriverDefault(const WCHAR* printerName, DEVMODEW* output, LONG* size) {
    if (output == nullptr || *size < kNeededDefault) {
        *size = kNeededDefault;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *size = kNeededDefault;
    BuildDefaultDevmode(reinterpret_cast<DriverDevmode*>(output), printerName);
    return TRUE;
}

}  // namespace

// Converts `input` into `output` in the way `mode` asks; FALSE with the reason in the last
// error (none for an unknown mode).
DRIVER_EXPORT BOOL DrvConvertDevMode(LPWSTR printerName, PDEVMODEW input, PDEVMODEW output, LONG* size,
                                     DWORD mode) {
    if (size == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    switch (mode) {
        case CDM_CONVERT: return ConvertToOutputShape(input, output, size);
        case CDM_CONVERT351: return ConvertTo351(input, output, size);
        case CDM_DRIVER_DEFAULT: return WriteDriverDefault(printerName, output, size);
        default: return FALSE;
    }
}
