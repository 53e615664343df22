// printer.cpp — the rules of printer records: names, device modes, the built-in printer.
#include "spooler/printer.h"

#include <cstring>

#include "winspool.h"

namespace platform::spooler {

// The built-in printer "QUORL Card".
PrinterRecord DefaultPrinter() {
    PrinterRecord record;
    record.name = kDefaultPrinterName;
    record.driverName = kDefaultDriverName;
    record.port = kDefaultPort;
    record.attributes = PRINTER_ATTRIBUTE_DIRECT;
    return record;
}

// Checks that every surrogate is part of a pair.
bool IsWellFormed(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// Checks length, surrogates and control characters.
bool IsValidPrinterName(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxPrinterName || !IsWellFormed(name)) return false;
    for (char16_t unit : name) {
        if (unit < 0x20 || unit == 0x7F) return false;
    }
    return true;
}

// Reads dmSize and dmDriverExtra by bytes (the record may lie at any address).
std::size_t DevmodeTotalSize(const DEVMODEW* devmode) {
    WORD size = 0;
    WORD extra = 0;
    std::memcpy(&size, reinterpret_cast<const BYTE*>(devmode) + offsetof(DEVMODEW, dmSize), sizeof size);
    std::memcpy(&extra, reinterpret_cast<const BYTE*>(devmode) + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
    if (size < kMinDevmodeSize) return 0;
    return std::size_t{size} + extra;
}

// Checks that stored bytes are exactly the device mode's own size.
bool IsConsistentDevmode(const std::vector<BYTE>& bytes) {
    if (bytes.empty()) return true;
    if (bytes.size() < kMinDevmodeSize) return false;
    return DevmodeTotalSize(reinterpret_cast<const DEVMODEW*>(bytes.data())) == bytes.size();
}

// Counts UTF-16 units up to the terminator.
std::size_t WideLength(const WCHAR* text) {
    std::size_t length = 0;
    while (text[length] != u'\0') ++length;
    return length;
}

// Copies a terminated UTF-16 string.
std::u16string WideText(const WCHAR* text) {
    if (text == nullptr) return {};
    return std::u16string(text, WideLength(text));
}

}  // namespace platform::spooler
