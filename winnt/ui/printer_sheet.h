// printer_sheet.h — the printer property page: one push button that starts the printer's
// configuration program, and the private settings published as printer data on OK.
#pragma once

#include <string>

#include "compstui.h"
#include "winddiui.h"
#include "winnt/ui/sheet_context.h"

inline constexpr BYTE kConfigurationItem = 1;

// The COMPROPSHEETUI header of the block, followed by its one item, type and choice.
struct PrinterSheetBlock {
    COMPROPSHEETUI header;
    OPTITEM item;
    OPTTYPE type;
    OPTPARAM choice;
};

int BuildPrinterSheet(SheetContext* context, const DEVICEPROPERTYHEADER* header);
LONG PrinterItemCallback(PCPSUICBPARAM param);
// The configuration program's command line: its name, the port and the quoted printer
// name, each quoted by the platform's command-line rules so that it arrives as exactly one
// argument. Names without quotes, backslashes or blanks give "quorlcfg PORT \"PRINTER\"".
std::u16string ConfigurationCommandLine(const WCHAR* port, const WCHAR* printerName);
