// devmode_check.cpp — the engine's size check of a caller's device mode before a driver sees it.
#include <cstddef>

#include "enghost.h"
#include "winbase.h"
#include "wingdi.h"

namespace {

// The smallest device mode the engine passes on: everything up to and including dmFields.
constexpr std::size_t kMinDevmodeSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
// The bytes that must be there before dmSize and dmDriverExtra can be read at all.
constexpr std::size_t kSizeFieldsEnd = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);

}  // namespace

PLATFORM_API BOOL EngHostCheckDevmode(const DEVMODEW* devmode, SIZE_T bufferSize) {
    if (devmode == nullptr) {
        DbgPrint("EngHostCheckDevmode: no device mode (buffer of %lu bytes)\n", static_cast<unsigned long>(bufferSize));
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (bufferSize < kSizeFieldsEnd) {
        DbgPrint("EngHostCheckDevmode: a buffer of %lu bytes cannot hold a device mode (at least %lu needed)\n",
                 static_cast<unsigned long>(bufferSize), static_cast<unsigned long>(kMinDevmodeSize));
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::size_t size = devmode->dmSize;
    const std::size_t extra = devmode->dmDriverExtra;
    if (size < kMinDevmodeSize) {
        DbgPrint("EngHostCheckDevmode: dmSize %lu is below the smallest device mode of %lu bytes\n",
                 static_cast<unsigned long>(size), static_cast<unsigned long>(kMinDevmodeSize));
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Both fields are 16 bits and the sum is formed in SIZE_T, so it cannot wrap; comparing
    // against what is left after dmSize keeps the check exact for any buffer size.
    if (size > bufferSize || extra > bufferSize - size) {
        DbgPrint("EngHostCheckDevmode: dmSize %lu + dmDriverExtra %lu = %lu bytes exceed the buffer of %lu bytes\n",
                 static_cast<unsigned long>(size), static_cast<unsigned long>(extra),
                 static_cast<unsigned long>(size + extra), static_cast<unsigned long>(bufferSize));
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}
