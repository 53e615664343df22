// printer_capabilities.h — what the interface driver says a printer offers, and the
// printer's stored printing defaults, as `quorl printer show` lists them.
#pragma once

#include <iosfwd>
#include <string>

// Writes the capability lines and the defaults line; false with the reason when the
// interface driver cannot be loaded.
bool ShowCapabilities(const std::u16string& printer, std::ostream& out, std::string* error);
