// driver_defaults.h — what the driver's sheets and dialogs choose becomes the printer's
// defaults: the IPP defaults that new jobs over IPP start from, and the stored device mode
// of the printer store that `quorl print` starts from.
#pragma once

#include <string>

#include <pappl/pappl.h>

#include "winnt/common/devmode/devmode.h"

// Stores the printer's defaults, as PAPPL holds them, as its device mode in the printer
// store, adding the platform printer when it is missing; false with the reason.
bool StorePrinterDefaults(pappl_printer_t* printer, std::string* error);
// The settings of the driver's sheets and dialogs in `devmode` (orientation with the 180°
// turn, card source, paper ticket, intensity and contrast) become the printer's defaults,
// which are then stored; its other defaults stay. False with the reason.
bool SetDefaultsFromDevmode(pappl_printer_t* printer, const DriverDevmode& devmode, std::string* error);
