// infopack.h — printer and driver records in a caller's buffer, the way GetPrinterW,
// EnumPrintersW and GetPrinterDriverW return them.
//
// Buffer layout: the fixed records first (an array for EnumPrintersW), then each record's
// device mode (at a multiple of 8 bytes from the start of the buffer) and strings (UTF-16,
// terminated, at even offsets); the records' pointers point there. The layout depends only
// on the records, not on where the buffer lies, so the size a query reports fits every
// buffer the caller then allocates.
#pragma once

#include <vector>

#include "spooler/printer.h"
#include "windef.h"

namespace platform::spooler {

// Whether the spooler has records of this level for printers (1, 2, 5).
bool IsPrinterInfoLevel(DWORD level);

// Fills the buffer with the printers' records of `level`. *needed (when given) is always
// set to the size they take; a buffer that is none or smaller gives ERROR_INSUFFICIENT_BUFFER
// and is left untouched.
DWORD PackPrinterInfo(DWORD level, const std::vector<PrinterRecord>& printers, BYTE* buffer, DWORD size,
                      DWORD* needed);
// The same for the printer's DRIVER_INFO_1W.
DWORD PackDriverInfo1(const PrinterRecord& printer, BYTE* buffer, DWORD size, DWORD* needed);

}  // namespace platform::spooler
