// printers.h — the printer store as the spooler shows it: listing, reading, adding,
// changing and removing printers and their data values.
//
// Every function goes through the spooler's client functions only. Failures come back
// with a reason that names the printer ("printer "Desk": no such printer").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "windef.h"
#include "winnt/common/devmode/devmode.h"

// The printer-data values quorl sets: the four area values (4-byte little-endian signed
// integers, REG_DWORD) and the halftone setup (a binary record of at most 132 bytes).
inline constexpr const char16_t* kAreaValueNames[] = {u"cfgPrintingArea1", u"cfgPrintingArea2", u"cfgErasingArea1",
                                                      u"cfgErasingArea2"};
inline constexpr char16_t kHalftoneSetupName[] = u"Halftone setup";
inline constexpr char16_t kPrivateDevmodeName[] = u"Private devmode";
inline constexpr std::size_t kMaxHalftoneSetup = 132;
// Area values keep to six characters each, so that the driver's area command (two values
// of at least three characters each) stays within its 13 characters of numbers.
inline constexpr long kMinAreaValue = -99999;
inline constexpr long kMaxAreaValue = 999999;
// The driver quorl installs printers with, the one driver there is.
inline constexpr char16_t kDefaultDriverName[] = u"MV7";

struct PrinterValue {
    std::u16string name;
    DWORD type = 0;
    std::vector<std::uint8_t> bytes;
};

struct PrinterDetails {
    std::u16string name;
    std::u16string port;
    std::u16string driver;
    DWORD attributes = 0;
    std::size_t devmodeBytes = 0;       // 0: no stored device mode
    std::vector<PrinterValue> values;   // the known data values it holds, in a fixed order
};

// "printer "NAME"" for messages.
std::string PrinterLabel(const std::u16string& name);

// Every printer, in the store's order; false with the reason.
bool ListPrinters(std::vector<std::u16string>* names, std::string* error);
// The store's default printer, which jobs use when none is named; false with the reason
// (there is no printer at all).
bool DefaultPrinterName(std::u16string* name, std::string* error);
// Makes the printer the store's default; false with the reason (no such printer).
bool SetDefaultPrinterName(const std::u16string& name, std::string* error);
// Longest printer name the store takes, in UTF-16 units.
inline constexpr std::size_t kMaxPrinterNameUnits = 220;
// Whether the text can name a printer: not empty, at most kMaxPrinterNameUnits units, no
// control characters. False with the reason, which names `what` ("printer name").
bool CheckPrinterName(const std::string& what, const std::u16string& name, std::string* error);
bool ReadPrinter(const std::u16string& name, PrinterDetails* details, std::string* error);

struct NewPrinter {
    std::u16string name;
    std::u16string port;
    std::u16string driver = kDefaultDriverName;
    bool queued = false;  // keep each job until it ends instead of sending it as it comes
};
bool AddPrinter(const NewPrinter& printer, std::string* error);
bool RemovePrinter(const std::u16string& name, std::string* error);

struct PrinterChange {
    std::optional<std::u16string> port;
    std::optional<std::u16string> driver;
    std::optional<bool> queued;
    std::optional<DriverDevmode> devmode;  // the printer's stored device mode (its defaults)
};
// The printer's stored device mode when it has one of this driver's (the defaults that jobs
// start from); false without one or when the printer cannot be read (`error` then says why).
bool ReadPrinterDevmode(const std::u16string& name, DriverDevmode* devmode, std::string* error);
bool ChangePrinter(const std::u16string& name, const PrinterChange& change, std::string* error);

// Whether the name is one of the four area values.
bool IsAreaValueName(const std::u16string& valueName);
bool SetAreaValue(const std::u16string& name, const std::u16string& valueName, long value, std::string* error);
bool SetHalftoneSetup(const std::u16string& name, const std::vector<std::uint8_t>& record, std::string* error);
bool DeletePrinterValue(const std::u16string& name, const std::u16string& valueName, std::string* error);

// The printer's stored default device mode (empty when it has none).
bool ReadDefaultDevmode(const std::u16string& name, std::vector<std::uint8_t>* devmode, std::string* error);
// Stores a device mode as the printer's default (SetPrinterW level 2 with its pDevMode).
bool StoreDefaultDevmode(const std::u16string& name, const std::vector<std::uint8_t>& devmode, std::string* error);
