// printer.h — the spooler's record of one printer, the rules its names and settings follow,
// and the built-in printer that a store without printers offers.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "windef.h"
#include "wingdi.h"

namespace platform::spooler {

// One printer-data value: its type (REG_SZ, REG_BINARY, REG_DWORD...) and its bytes.
struct PrinterValue {
    DWORD type = 0;
    std::vector<BYTE> bytes;
};

// A printer as the store keeps it.
struct PrinterRecord {
    std::u16string name;
    std::u16string driverName;
    std::u16string port;  // "FILE:path", a path or a device node; empty: the in-memory sink
    DWORD attributes = 0;
    std::vector<BYTE> devmode;  // dmSize + dmDriverExtra bytes, or empty for none
    std::map<std::u16string, PrinterValue> data;
};

// The printer a store without any printer offers, so that a fresh installation can print:
// a direct printer whose port is a file in the current folder.
inline constexpr std::u16string_view kDefaultPrinterName = u"QUORL Card";
inline constexpr std::u16string_view kDefaultDriverName = u"MV7";
inline constexpr std::u16string_view kDefaultPort = u"card.prn";
PrinterRecord DefaultPrinter();

// Longest printer name, in UTF-16 units (the platform's own limit).
inline constexpr std::size_t kMaxPrinterName = 220;
// Smallest device mode the spooler stores: it must reach through dmFields.
inline constexpr std::size_t kMinDevmodeSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// True when the text has no lone surrogate (so that it converts to UTF-8 and back unchanged).
bool IsWellFormed(std::u16string_view text);
// A printer name: 1 to kMaxPrinterName units, well formed, no control characters.
bool IsValidPrinterName(std::u16string_view name);
// The size a device mode says it has (dmSize + dmDriverExtra), or 0 when it is smaller than
// kMinDevmodeSize.
std::size_t DevmodeTotalSize(const DEVMODEW* devmode);
// Whether stored device-mode bytes describe themselves: empty, or at least kMinDevmodeSize
// bytes whose dmSize + dmDriverExtra is exactly their length.
bool IsConsistentDevmode(const std::vector<BYTE>& bytes);

// Length of a terminated UTF-16 string.
std::size_t WideLength(const WCHAR* text);
// The text of a terminated UTF-16 string; none gives an empty text.
std::u16string WideText(const WCHAR* text);

}  // namespace platform::spooler
