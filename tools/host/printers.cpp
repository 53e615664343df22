// printers.cpp — managing printers through the spooler's client functions.
#include "printers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "errors.h"
#include "printer_handle.h"
#include "wide.h"
#include "winbase.h"
#include "winspool.h"

namespace {

// Room for a spooler record with strings behind it, aligned for its pointers.
using InfoBuffer = std::vector<ULONGLONG>;

// Reads of a record that another thread may change between asking its size and reading it.
constexpr int kReadTries = 4;

// Asks `read(buffer, size, needed)` for the size first, then reads, asking again when the
// record grew in between; false with the code.
template <typename Read>
bool ReadInfo(InfoBuffer* buffer, Read read, DWORD* code) {
    DWORD needed = 0;
    if (read(nullptr, 0, &needed) == FALSE && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        *code = GetLastError();
        return false;
    }
    for (int attempt = 0; attempt < kReadTries; ++attempt) {
        buffer->assign(needed / sizeof(ULONGLONG) + 1, 0);
        if (read(reinterpret_cast<LPBYTE>(buffer->data()), static_cast<DWORD>(buffer->size() * sizeof(ULONGLONG)),
                 &needed) != FALSE)
            return true;
        *code = GetLastError();
        if (*code != ERROR_INSUFFICIENT_BUFFER) return false;
    }
    return false;
}

bool ReadInfo2(const Printer& printer, const std::u16string& name, InfoBuffer* buffer, std::string* error) {
    DWORD code = ERROR_SUCCESS;
    const bool read = ReadInfo(
        buffer,
        [&](LPBYTE data, DWORD size, LPDWORD needed) { return GetPrinterW(printer.get(), 2, data, size, needed); },
        &code);
    if (!read) *error = PrinterLabel(name) + ": cannot read its settings: " + ErrorText(code);
    return read;
}

std::u16string Text(const WCHAR* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// A value of the printer's data, when it has it.
std::optional<PrinterValue> ReadValue(const Printer& printer, const char16_t* valueName) {
    std::u16string name = valueName;
    DWORD type = REG_NONE;
    DWORD needed = 0;
    const DWORD probe = GetPrinterDataW(printer.get(), name.data(), &type, nullptr, 0, &needed);
    if (probe != ERROR_SUCCESS && probe != ERROR_MORE_DATA) return std::nullopt;
    PrinterValue value{name, type, std::vector<std::uint8_t>(needed)};
    if (needed > 0 &&
        GetPrinterDataW(printer.get(), name.data(), &type, value.bytes.data(), needed, &needed) != ERROR_SUCCESS)
        return std::nullopt;
    value.type = type;
    return value;
}

// Stores one data value; false with the reason.
bool StoreValue(const std::u16string& name, const std::u16string& valueName, DWORD type,
                std::vector<std::uint8_t> bytes, std::string* error) {
    Printer printer;
    if (!printer.Open(name, PRINTER_ALL_ACCESS, error)) return false;
    std::u16string value = valueName;
    const DWORD status =
        SetPrinterDataW(printer.get(), value.data(), type, bytes.data(), static_cast<DWORD>(bytes.size()));
    if (status != ERROR_SUCCESS) {
        *error = PrinterLabel(name) + ": cannot set \"" + WideToUtf8(valueName) + "\": " + ErrorText(status);
        return false;
    }
    return true;
}

}  // namespace

std::string PrinterLabel(const std::u16string& name) { return "printer \"" + WideToUtf8(name) + "\""; }

bool ListPrinters(std::vector<std::u16string>* names, std::string* error) {
    InfoBuffer buffer;
    DWORD count = 0;
    DWORD code = ERROR_SUCCESS;
    const bool read = ReadInfo(
        &buffer,
        [&](LPBYTE data, DWORD size, LPDWORD needed) {
            return EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, data, size, needed, &count);
        },
        &code);
    if (!read) {
        *error = "cannot list the printers: " + ErrorText(code);
        return false;
    }
    const auto* records = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    names->clear();
    for (DWORD i = 0; i < count; ++i) names->push_back(Text(records[i].pPrinterName));
    return true;
}

bool DefaultPrinterName(std::u16string* name, std::string* error) {
    // A buffer that holds every printer name, so that one call (one look at the store) does;
    // the size it asks for is taken should the spooler's names ever be longer.
    DWORD size = kMaxPrinterNameUnits + 1;
    std::u16string buffer(size, u'\0');
    BOOL found = GetDefaultPrinterW(buffer.data(), &size);
    if (found == FALSE && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        buffer.assign(size, u'\0');
        found = GetDefaultPrinterW(buffer.data(), &size);
    }
    if (found == FALSE && GetLastError() == ERROR_FILE_NOT_FOUND) {
        *error = "there is no printer; add one with \"quorl printer add\"";
        return false;
    }
    if (found == FALSE || size == 0 || size > buffer.size()) {
        *error = "cannot read the default printer: " + ErrorText(GetLastError());
        return false;
    }
    buffer.resize(size - 1);
    *name = std::move(buffer);
    return true;
}

bool SetDefaultPrinterName(const std::u16string& name, std::string* error) {
    if (SetDefaultPrinterW(name.c_str()) == FALSE) {
        *error = PrinterLabel(name) + ": cannot make it the default: " + ErrorText(GetLastError());
        return false;
    }
    return true;
}

bool CheckPrinterName(const std::string& what, const std::u16string& name, std::string* error) {
    if (name.empty()) {
        *error = what + ": the name is empty";
        return false;
    }
    if (name.size() > kMaxPrinterNameUnits) {
        *error = what + ": the name is " + std::to_string(name.size()) + " characters long; the printer store takes " +
                 std::to_string(kMaxPrinterNameUnits) + " at most";
        return false;
    }
    for (const char16_t unit : name) {
        if (unit < 0x20 || unit == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(unit));
            *error = what + ": the name holds the control character " + code + ", which names cannot hold";
            return false;
        }
    }
    return true;
}

bool ReadPrinter(const std::u16string& name, PrinterDetails* details, std::string* error) {
    Printer printer;
    InfoBuffer buffer;
    if (!printer.Open(name, PRINTER_ACCESS_USE, error) || !ReadInfo2(printer, name, &buffer, error)) return false;
    const auto& info = *reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    details->name = Text(info.pPrinterName);
    details->port = Text(info.pPortName);
    details->driver = Text(info.pDriverName);
    details->attributes = info.Attributes;
    details->devmodeBytes =
        info.pDevMode != nullptr ? std::size_t{info.pDevMode->dmSize} + info.pDevMode->dmDriverExtra : 0;
    details->values.clear();
    std::vector<const char16_t*> known(std::begin(kAreaValueNames), std::end(kAreaValueNames));
    known.push_back(kHalftoneSetupName);
    known.push_back(kPrivateDevmodeName);
    for (const char16_t* valueName : known) {
        if (std::optional<PrinterValue> value = ReadValue(printer, valueName)) details->values.push_back(*value);
    }
    return true;
}

bool AddPrinter(const NewPrinter& printer, std::string* error) {
    std::u16string name = printer.name;
    std::u16string port = printer.port;
    std::u16string driver = printer.driver;
    PRINTER_INFO_2W info{};
    info.pPrinterName = name.data();
    info.pPortName = port.data();
    info.pDriverName = driver.data();
    info.Attributes = printer.queued ? PRINTER_ATTRIBUTE_QUEUED : PRINTER_ATTRIBUTE_DIRECT;
    const HANDLE added = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
    if (added == nullptr) {
        const DWORD code = GetLastError();
        *error = PrinterLabel(printer.name) + ": cannot add it: " +
                 (code == ERROR_ACCESS_DENIED          ? "access denied (the printer store cannot be changed by this user)"
                  : code == ERROR_INVALID_PRINTER_NAME ? "the printer store cannot keep a printer of that name"
                                                       : ErrorText(code));
        return false;
    }
    ClosePrinter(added);
    return true;
}

bool RemovePrinter(const std::u16string& name, std::string* error) {
    Printer printer;
    if (!printer.Open(name, PRINTER_ALL_ACCESS, error)) return false;
    if (DeletePrinter(printer.get()) == FALSE) {
        const DWORD code = GetLastError();
        *error = PrinterLabel(name) + ": cannot remove it: " +
                 ErrorText(code);
        return false;
    }
    return true;
}

bool ChangePrinter(const std::u16string& name, const PrinterChange& change, std::string* error) {
    Printer printer;
    InfoBuffer buffer;
    if (!printer.Open(name, PRINTER_ALL_ACCESS, error) || !ReadInfo2(printer, name, &buffer, error)) return false;
    PRINTER_INFO_2W info = *reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    std::u16string port = change.port.value_or(u"");
    std::u16string driver = change.driver.value_or(u"");
    // Fields left none keep what the printer has (its port, driver and device mode).
    info.pPortName = change.port ? port.data() : nullptr;
    info.pDriverName = change.driver ? driver.data() : nullptr;
    DriverDevmode devmode{};
    if (change.devmode) devmode = *change.devmode;
    info.pDevMode = change.devmode ? &devmode.dm : nullptr;
    if (change.queued) {
        info.Attributes &= ~(PRINTER_ATTRIBUTE_QUEUED | PRINTER_ATTRIBUTE_DIRECT);
        info.Attributes |= *change.queued ? PRINTER_ATTRIBUTE_QUEUED : PRINTER_ATTRIBUTE_DIRECT;
    }
    if (SetPrinterW(printer.get(), 2, reinterpret_cast<LPBYTE>(&info), 0) == FALSE) {
        *error = PrinterLabel(name) + ": cannot change it: " + ErrorText(GetLastError());
        return false;
    }
    return true;
}

bool ReadPrinterDevmode(const std::u16string& name, DriverDevmode* devmode, std::string* error) {
    Printer printer;
    InfoBuffer buffer;
    if (!printer.Open(name, PRINTER_ACCESS_USE, error) || !ReadInfo2(printer, name, &buffer, error)) return false;
    const DEVMODEW* stored = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pDevMode;
    // Only a record of this driver's own size and signature is taken as the printer's defaults.
    if (stored == nullptr || std::size_t{stored->dmSize} + stored->dmDriverExtra != sizeof(DriverDevmode)) return false;
    DriverDevmode record{};
    std::memcpy(&record, stored, sizeof record);
    if (std::memcmp(record.priv.signature, kPrivateSignature, sizeof kPrivateSignature) != 0) return false;
    *devmode = record;
    return true;
}

bool IsAreaValueName(const std::u16string& valueName) {
    return std::any_of(std::begin(kAreaValueNames), std::end(kAreaValueNames),
                       [&](const char16_t* known) { return valueName == known; });
}

bool SetAreaValue(const std::u16string& name, const std::u16string& valueName, long value, std::string* error) {
    if (!IsAreaValueName(valueName) || value < kMinAreaValue || value > kMaxAreaValue) {
        *error = PrinterLabel(name) + ": \"" + WideToUtf8(valueName) + "\" cannot be set to " + std::to_string(value);
        return false;
    }
    // A 4-byte signed integer, least significant byte first.
    const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    return StoreValue(name, valueName, REG_DWORD,
                      {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                       static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)},
                      error);
}

bool SetHalftoneSetup(const std::u16string& name, const std::vector<std::uint8_t>& record, std::string* error) {
    if (record.empty() || record.size() > kMaxHalftoneSetup) {
        *error = PrinterLabel(name) + ": a halftone setup has 1 to " + std::to_string(kMaxHalftoneSetup) +
                 " bytes, not " + std::to_string(record.size());
        return false;
    }
    return StoreValue(name, kHalftoneSetupName, REG_BINARY, record, error);
}

bool DeletePrinterValue(const std::u16string& name, const std::u16string& valueName, std::string* error) {
    Printer printer;
    if (!printer.Open(name, PRINTER_ALL_ACCESS, error)) return false;
    std::u16string value = valueName;
    const DWORD status = DeletePrinterDataW(printer.get(), value.data());
    if (status != ERROR_SUCCESS) {
        *error = PrinterLabel(name) + ": cannot remove \"" + WideToUtf8(valueName) + "\": " +
                 (status == ERROR_FILE_NOT_FOUND ? "it has no such value" : ErrorText(status));
        return false;
    }
    return true;
}

bool ReadDefaultDevmode(const std::u16string& name, std::vector<std::uint8_t>* devmode, std::string* error) {
    Printer printer;
    InfoBuffer buffer;
    if (!printer.Open(name, PRINTER_ACCESS_USE, error) || !ReadInfo2(printer, name, &buffer, error)) return false;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    devmode->clear();
    if (info->pDevMode != nullptr) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(info->pDevMode);
        devmode->assign(bytes, bytes + info->pDevMode->dmSize + info->pDevMode->dmDriverExtra);
    }
    return true;
}

bool StoreDefaultDevmode(const std::u16string& name, const std::vector<std::uint8_t>& devmode, std::string* error) {
    Printer printer;
    InfoBuffer buffer;
    if (!printer.Open(name, PRINTER_ALL_ACCESS, error) || !ReadInfo2(printer, name, &buffer, error)) return false;
    PRINTER_INFO_2W info = *reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    // Fields left none keep what the printer has; only the device mode changes.
    info.pPortName = nullptr;
    info.pDriverName = nullptr;
    std::vector<std::uint8_t> copy = devmode;
    info.pDevMode = reinterpret_cast<DEVMODEW*>(copy.data());
    if (SetPrinterW(printer.get(), 2, reinterpret_cast<LPBYTE>(&info), 0) == FALSE) {
        *error = PrinterLabel(name) + ": cannot store its default settings: " + ErrorText(GetLastError());
        return false;
    }
    return true;
}
