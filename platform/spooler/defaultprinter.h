// defaultprinter.h — the default printer of the current store.
#pragma once

#include <string>

#include "spooler/store.h"

namespace platform::spooler {

// The default printer: the one the store names while it exists, else the first printer;
// empty when there is no printer. The caller holds the store lock.
std::u16string DefaultPrinterLocked(PrinterStore& store);
// Makes the store name the default printer it has now, so that a printer added or removed
// later does not move it; ERROR_SUCCESS or the reason it could not be kept.
DWORD PinDefaultLocked(PrinterStore& store);

}  // namespace platform::spooler
