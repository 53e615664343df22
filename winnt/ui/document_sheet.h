// document_sheet.h — the document property sheet: orientation, card source, the 180-degree
// turn and the paper ticket, and the requests that want a device mode without a sheet.
#pragma once

#include "compstui.h"
#include "winddiui.h"
#include "winnt/ui/sheet_context.h"

// Items of the document sheet by their UserItemID.
inline constexpr BYTE kOrientationItem = 1;
inline constexpr BYTE kSourceItem = 2;
inline constexpr BYTE kFlipItem = 6;
inline constexpr BYTE kTicketItem = 7;
inline constexpr int kDocumentItemCount = 4;

// The COMPROPSHEETUI header of the block, followed by its items and their types.
struct DocumentSheetBlock {
    COMPROPSHEETUI header;
    OPTITEM items[kDocumentItemCount];
    OPTTYPE types[kDocumentItemCount];
};

LONG RunDocumentProperties(HWND window, HANDLE printer, LPWSTR printerName, PDEVMODEW output, PDEVMODEW input,
                           DWORD mode);
LONG DocumentPropertiesNoSheet(DOCUMENTPROPERTYHEADER* header);
// Builds the context's sheet description; 1, or 0 when the block cannot be had.
int BuildDocumentSheet(SheetContext* context, const DOCUMENTPROPERTYHEADER* header);
LONG DocumentItemCallback(PCPSUICBPARAM param);
