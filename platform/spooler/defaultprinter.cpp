// defaultprinter.cpp — GetDefaultPrinterW and SetDefaultPrinterW over the store's default.
#include "spooler/defaultprinter.h"

#include "spooler/entry.h"
#include "winspool.h"

namespace platform::spooler {

std::u16string DefaultPrinterLocked(PrinterStore& store) {
    PrinterRecord record;
    if (const std::u16string stored = store.StoredDefault(); !stored.empty() && store.Load(stored, &record) == ERROR_SUCCESS)
        return stored;
    const std::vector<PrinterRecord> printers = store.List();
    return printers.empty() ? std::u16string() : printers.front().name;
}

DWORD PinDefaultLocked(PrinterStore& store) {
    const std::u16string current = DefaultPrinterLocked(store);
    return current == store.StoredDefault() ? DWORD{ERROR_SUCCESS} : store.StoreDefault(current);
}

// The default printer's name, terminated, into a buffer of *size characters.
PLATFORM_API BOOL GetDefaultPrinterW(LPWSTR buffer, LPDWORD size) {
    if (size == nullptr) return Finish(ERROR_INVALID_PARAMETER);
    const std::u16string name = WithStore([](PrinterStore& store) { return DefaultPrinterLocked(store); });
    if (name.empty()) return Finish(ERROR_FILE_NOT_FOUND);
    const auto needed = static_cast<DWORD>(name.size() + 1);
    if (buffer == nullptr || *size < needed) {
        *size = needed;
        return Finish(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, name.c_str(), needed * sizeof(WCHAR));
    *size = needed;
    return Finish(ERROR_SUCCESS);
}

// Names an existing printer the default; none or an empty name keeps the one there is.
PLATFORM_API BOOL SetDefaultPrinterW(LPCWSTR name) {
    const std::u16string wanted = WideText(name);
    return Finish(WithStore([&](PrinterStore& store) {
        if (wanted.empty()) return PinDefaultLocked(store);
        PrinterRecord record;
        if (!IsValidPrinterName(wanted) || store.Load(wanted, &record) != ERROR_SUCCESS)
            return DWORD{ERROR_INVALID_PRINTER_NAME};
        return store.StoreDefault(wanted);
    }));
}

}  // namespace platform::spooler
