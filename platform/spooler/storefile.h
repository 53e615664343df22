// storefile.h — the stored form of a printer: its file name in the store's folder and the
// JSON text of its file.
//
// File names: the printer name's UTF-8 bytes, every byte outside [A-Za-z0-9 ._-] (and a
// leading '.') written as %XX with upper-case digits, then ".json". So every printer name
// has exactly one file name, no file name holds a '/' or is "." or "..", no printer file is
// hidden, and the store's own temporary files (hidden) are never taken for printers.
//
// File text: one JSON object
//   { "name": "...", "driver": "...", "port": "...", "attributes": 2,
//     "devmode": "<hex of the device mode, empty for none>",
//     "data": { "<value name>": { "type": 4, "value": 5 }, ... } }
// A REG_DWORD value of 4 bytes is written as a number, a REG_SZ value that is one
// terminated string as a string, every other value as "hex"; all three forms are read.
#pragma once

#include <string>

#include "spooler/printer.h"

namespace platform::spooler {

// Longest file name the store writes (the file system's limit).
inline constexpr std::size_t kMaxFileName = 255;
inline constexpr std::string_view kPrinterFileSuffix = ".json";

// The printer's file name; empty for a name that is not a printer name or whose file name
// would be longer than kMaxFileName.
std::string PrinterFileName(const std::u16string& name);
// The printer a file name stands for; false when no printer name encodes to it.
bool PrinterNameFromFile(const std::string& fileName, std::u16string* name);

std::string PrinterToJson(const PrinterRecord& record);
// Reads a printer file's text; false with the reason when it is not a printer record.
bool PrinterFromJson(const std::string& text, PrinterRecord* out, std::string* reason);

// Lower-case hex text of bytes, and back (either case; false on any other character or an
// odd length).
std::string ToHex(const std::vector<BYTE>& bytes);
bool FromHex(const std::string& text, std::vector<BYTE>* out);

}  // namespace platform::spooler
