// printer_sheet.h — the printer property page: one push button that starts the printer's
// configuration program, and the private settings published as printer data on OK.
#pragma once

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
