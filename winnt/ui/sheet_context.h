// sheet_context.h — the record of an open property sheet and the operations that build and
// free it, shared by the document and the printer sheets.
#pragma once

#include "compstui.h"
#include "windef.h"
#include "wingdi.h"
#include "winnt/common/devmode/devmode.h"

// Units of the help-file path and of the module file name it is made from.
inline constexpr DWORD kHelpPathChars = 260;

// One per open sheet, from its start to its end; handed to the sheet host whole as the
// UserData of the sheet and of its description, and back in every call and callback.
struct SheetContext {
    DriverDevmode* devmode;  // owned: the record the sheet shows and edits
    HANDLE printer;          // borrowed from the caller's header
    HINSTANCE instance;      // the module instance
    WCHAR* helpPath;         // owned, kHelpPathChars units: "QUORL.HLP" beside the module
    void* sheet;             // owned: the sheet description block
};

// A new context for the printer, its device mode built from the defaults, the printer's
// stored device mode and the caller's; none when there is no memory. The device mode may
// still be missing when the printer's record could not be read.
SheetContext* CreateSheetContext(HANDLE printer, const DEVMODEW* callerDevmode);
// Frees the context and all it owns; nothing for none.
void FreeSheetContext(SheetContext* context);
// A new working device mode: defaults, the printer's stored device mode, the caller's,
// printhead 101 and the page geometry; none when the printer's record or memory fails.
DriverDevmode* BuildDocumentDevmode(HANDLE printer, const DEVMODEW* callerDevmode);
// A new copy of the printer's record at `level` (freed with FreeBlock); none on failure.
void* GetPrinterInfo(HANDLE printer, DWORD level);
// Replaces the file name at the end of `path` (after its last separator, or the whole path
// when it has none) by `name`; false when the result does not fit `size` units.
bool ReplaceFileName(WCHAR* path, DWORD size, const WCHAR* name);
// The full path of a file beside the module; false when it does not fit.
bool PathBesideModule(HINSTANCE module, const WCHAR* name, WCHAR* path, DWORD size);

// Hands the context's sheet description to the sheet host; on success the sheet's Result is
// 0 and its UserData the context. False when the host refuses it.
bool AddSheet(PROPSHEETUI_INFO* info, SheetContext* context);
// The sheet's title, owner module and icon, for PROPSHEETUI_REASON_GET_INFO_HEADER.
void FillInfoHeader(PROPSHEETUI_INFO_HEADER* infoHeader, LPWSTR title, HINSTANCE instance);

// The sheet description's header: the driver as caller, the context's help file and
// device name, the items and the standard pages, with update permission when allowed.
void FillSheetHeader(COMPROPSHEETUI* sheet, SheetContext* context, bool updatePermission, _CPSUICALLBACK callback,
                     POPTITEM items, WORD itemCount, PDLGPAGE pages);

// One step of a sheet's life, shared by the document and the printer sheets: INIT creates
// the context for the printer and the caller's device mode, builds the description with
// `build` (1 or 0) and adds it; a context without a device mode has nothing to show or
// write, so that sheet fails too. SET_RESULT calls `setResult` with the outcome before
// it is passed on. 1 on success, -1 on failure.
template <class Build, class SetResult>
LONG RunSheetStep(PROPSHEETUI_INFO* info, LPARAM lParam, HANDLE printer, const DEVMODEW* callerDevmode,
                  LPWSTR title, Build build, SetResult setResult) {
    constexpr LONG kFailed = -1;
    SheetContext* context = info->Reason == PROPSHEETUI_REASON_INIT ? CreateSheetContext(printer, callerDevmode)
                                                                    : reinterpret_cast<SheetContext*>(info->UserData);
    if (context == nullptr) return kFailed;
    switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT:
            if (context->devmode == nullptr || build(context) == 0 || !AddSheet(info, context)) {
                FreeSheetContext(context);
                return kFailed;
            }
            return 1;
        case PROPSHEETUI_REASON_GET_INFO_HEADER:
            FillInfoHeader(reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam), title, context->instance);
            return 1;
        case PROPSHEETUI_REASON_DESTROY:
            FreeSheetContext(context);
            info->UserData = 0;
            return 1;
        case PROPSHEETUI_REASON_SET_RESULT: {
            const auto* result = reinterpret_cast<const SETRESULT_INFO*>(lParam);
            setResult(context, result->Result);
            info->Result = static_cast<ULONG_PTR>(result->Result);
            return 1;
        }
        default: return kFailed;
    }
}
