// escape.cpp — the application escapes and the spool type.
#include <cstring>
#include <string>

#include "winbase.h"
#include "winnt/km/entry.h"
#include "winnt/km/pdev.h"

namespace {

constexpr ULONG kEscapeSupported = 1;
constexpr ULONG kEscapeUnknown = 0;
constexpr ULONG kEscapeFailed = static_cast<ULONG>(-1);
constexpr DWORD kApiCapable = 1;
constexpr WCHAR kSpoolType[] = u"RAW";

// The low 32 bits of an address, as the escape messages print it.
unsigned AddressText(const void* address) { return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(address)); }

// Answers QUERYESCSUPPORT: whether the 16-bit code at the start of the input is ours.
ULONG QueryEscapeSupport(ULONG inSize, const void* in) {
    WORD code = 0;
    if (in == nullptr || inSize < sizeof code) return kEscapeUnknown;
    std::memcpy(&code, in, sizeof code);
    return code == ESC_GET_DEVICE_NAME || code == ESC_IS_API_CAPABLE ? kEscapeSupported : kEscapeUnknown;
}

// The printer's name as multibyte text, zero-filled to the caller's size.
ULONG GetDeviceName(const SURFOBJ* surface, ULONG outSize, void* out) {
    DbgPrint("\tESC_GET_DEVICE_NAME\n");
    const PDEV* pdev = surface != nullptr ? reinterpret_cast<const PDEV*>(surface->dhpdev) : nullptr;
    const WCHAR* name = nullptr;
    if (IsValidPdev(pdev) && pdev->printerInfo2 != nullptr) name = pdev->printerInfo2->pPrinterName;
    const size_t length = name != nullptr ? std::char_traits<WCHAR>::length(name) : 0;
    if (name == nullptr || out == nullptr || outSize < length + 1) {
        DbgPrint("\tinvalid arguments (ppdev=%x, pvOut=%x, cjOut=%d)\n", AddressText(pdev), AddressText(out),
                 static_cast<int>(outSize));
        SetLastError(ERROR_INVALID_PARAMETER);
        return kEscapeFailed;
    }
    std::memset(out, 0, outSize);
    // One byte stays free so that the text is terminated even when a character needs
    // more than one byte.
    ULONG written = 0;
    EngUnicodeToMultiByteN(static_cast<LPSTR>(out), outSize - 1, &written, const_cast<PWSTR>(name),
                           static_cast<ULONG>(length * sizeof(WCHAR)));
    return kEscapeSupported;
}

// Tells the application that the driver answers the escape API: the 32-bit value 1.
ULONG IsApiCapable(ULONG outSize, void* out) {
    DbgPrint("\tESC_IS_API_CAPABLE\n");
    if (out == nullptr || outSize < sizeof kApiCapable) {
        DbgPrint("\tinvalid arguments (pvOut=%x, cjOut=%d)\n", AddressText(out), static_cast<int>(outSize));
        SetLastError(ERROR_INVALID_PARAMETER);
        return kEscapeFailed;
    }
    std::memcpy(out, &kApiCapable, sizeof kApiCapable);
    return kEscapeSupported;
}

}  // namespace

// Serves the escapes of applications: 1 done or supported, 0 unknown, -1 refused.
ULONG DrvEscape(SURFOBJ* surface, ULONG code, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
    DbgPrint("%s entered...\n", "DrvEscape");
    switch (code) {
    case QUERYESCSUPPORT:
        return QueryEscapeSupport(inSize, in);
    case ESC_GET_DEVICE_NAME:
        return GetDeviceName(surface, outSize, out);
    case ESC_IS_API_CAPABLE:
        return IsApiCapable(outSize, out);
    default:
        return kEscapeUnknown;
    }
}

// "RAW": the spooler hands the driver's bytes to the printer as they are.
BOOL DrvQuerySpoolType(DHPDEV handle, LPWSTR spoolType) {
    DbgPrint("%s entered...\n", "DrvQuerySpoolType");
    if (CheckedPdev(handle) == nullptr) return FALSE;
    if (spoolType == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memcpy(spoolType, kSpoolType, sizeof kSpoolType);
    return TRUE;
}
