// sheet_context.cpp — the per-sheet record: its device mode, help-file path and lifetime.
#include "winnt/ui/sheet_context.h"

#include "common/check.h"
#include "common/module.h"
#include "common/resolut/resolut.h"
#include "winbase.h"
#include "winerror.h"
#include "winspool.h"

namespace {

// Builds, fills and frees the record that a property sheet works on. CreateSheetContext gathers
// the printer handle, the module instance, a merged device mode and the help-file path. The Fill
// functions then describe the sheet with pointers into that record, and AddSheet hands it to the
// sheet library and stores the context in UserData. The context must therefore outlive the sheet,
// and FreeSheetContext releases it with its blocks.
constexpr DWORD kLevel2 = 2;
constexpr signed char kSheetPrinthead = 101;
constexpr WCHAR kHelpFileName[] = u"QUORL.HLP";
constexpr WORD kInfoHeaderFlags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
constexpr UINT kCallerNameString = 1;  // "QUORL Printer Driver" in the string table
constexpr WORD kCallerVersion = 0x0100;

// Length of a terminated wide string.
SIZE_T WideLength(const WCHAR* text) {
    SIZE_T length = 0;
    while (text[length] != 0) ++length;
    return length;
}

}  // namespace

// On this system a module's file name is a host path, so a slash ends a folder name as a
// backslash does on the platform's own paths.
bool ReplaceFileName(WCHAR* path, DWORD size, const WCHAR* name) {
    // Ends up just past the last separator; a path without one keeps 0 and is replaced whole.
    SIZE_T start = 0;
    for (SIZE_T i = 0; path[i] != 0; ++i) {
        if (path[i] == u'\\' || path[i] == u'/') start = i + 1;
    }
    const SIZE_T nameLength = WideLength(name);
    // The terminator needs a unit too: a folder part of 5 and a name of 9 make 14, so a size of 14
    // is refused and 15 fits.
    if (start + nameLength >= size) return false;
    for (SIZE_T i = 0; i <= nameLength; ++i) path[start + i] = name[i];
    return true;
}

// On false the buffer can still hold the module's own path, when only the new name did not fit, so
// the caller must not use it.
bool PathBesideModule(HINSTANCE module, const WCHAR* name, WCHAR* path, DWORD size) {
    path[0] = 0;
    const DWORD length = GetModuleFileNameW(module, path, size);
    // A length equal to the size means the path was cut short, and a cut path could name the wrong
    // folder.
    if (length == 0 || length >= size) return false;
    return ReplaceFileName(path, size, name);
}

void* GetPrinterInfo(HANDLE printer, DWORD level) {
    DWORD needed = 0;
    // The first call is meant to fail: only ERROR_INSUFFICIENT_BUFFER says that needed holds a
    // usable size.
    if (GetPrinterW(printer, level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        return nullptr;
    }
    HeapPtr<BYTE> info = AllocArray<BYTE>(needed);
    if (!info || !GetPrinterW(printer, level, info.get(), needed, &needed)) return nullptr;
    // The caller owns the block. The record's strings and device mode lie inside it, so they last
    // only as long as it does.
    return info.release();
}

DriverDevmode* BuildDocumentDevmode(HANDLE printer, const DEVMODEW* callerDevmode) {
    HeapPtr<DriverDevmode> record = AllocArray<DriverDevmode>(1);
    if (!record) return nullptr;
    HeapPtr<PRINTER_INFO_2W> info(static_cast<PRINTER_INFO_2W*>(GetPrinterInfo(printer, kLevel2)));
    if (!info) return nullptr;
    // Defaults come first, then the printer's device mode, then the caller's, so the caller's
    // settings are applied over the printer's.
    BuildDefaultDevmode(record.get(), info->pPrinterName);
    // A refused device mode leaves the record as it was; the results are not needed.
    MergeDevmode(record.get(), info->pDevMode);
    MergeDevmode(record.get(), callerDevmode);
    // Set after both merges so that neither can leave another printhead in the record, and before
    // the page geometry is applied.
    record->priv.printheadId = kSheetPrinthead;
    ApplyPageGeometry(record.get());
    return record.release();
}

SheetContext* CreateSheetContext(HANDLE printer, const DEVMODEW* callerDevmode) {
    HeapPtr<SheetContext> context = AllocArray<SheetContext>(1);
    if (!context) return nullptr;
    HeapPtr<WCHAR> helpPath = AllocArray<WCHAR>(kHelpPathChars);
    if (!helpPath) return nullptr;
    // The handle is borrowed: FreeSheetContext does not close it.
    context->printer = printer;
    context->instance = DriverModule();
    context->devmode = BuildDocumentDevmode(printer, callerDevmode);
    // A path that does not fit leaves the help file unnamed; the sheet works without it.
    if (!PathBesideModule(context->instance, kHelpFileName, helpPath.get(), kHelpPathChars)) helpPath.get()[0] = 0;
    context->helpPath = helpPath.release();
    return context.release();
}

void FreeSheetContext(SheetContext* context) {
    if (context == nullptr) return;
    // The members go before the context, which holds the only pointers to them used here.
    FreeBlock(context->devmode);
    FreeBlock(context->sheet);
    FreeBlock(context->helpPath);
    FreeBlock(context);
}

bool AddSheet(PROPSHEETUI_INFO* info, SheetContext* context) {
    LONG_PTR pageResult = 0;
    if (info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                              reinterpret_cast<LPARAM>(context->sheet), reinterpret_cast<LPARAM>(&pageResult)) == 0) {
        return false;
    }
    // The context is attached only once the page has been added; on failure info is left unchanged
    // and the context stays with the caller.
    info->Result = 0;
    info->UserData = reinterpret_cast<ULONG_PTR>(context);
    return true;
}

void FillInfoHeader(PROPSHEETUI_INFO_HEADER* infoHeader, LPWSTR title, HINSTANCE instance) {
    infoHeader->Flags = kInfoHeaderFlags;
    infoHeader->pTitle = title;
    infoHeader->hInst = instance;
    infoHeader->IconID = IDI_CPSUI_PRINTER;
}

void FillSheetHeader(COMPROPSHEETUI* sheet, SheetContext* context, bool updatePermission, _CPSUICALLBACK callback,
                     POPTITEM items, WORD itemCount, PDLGPAGE pages) {
    sheet->cbSize = sizeof(COMPROPSHEETUI);
    sheet->Flags = CPSUIF_ABOUT_CALLBACK | (updatePermission ? CPSUIF_UPDATE_PERMISSION : 0);
    sheet->hInstCaller = context->instance;
    sheet->pCallerName = reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(kCallerNameString));
    sheet->UserData = reinterpret_cast<ULONG_PTR>(context);
    sheet->pHelpFile = context->helpPath;
    sheet->pfnCallBack = callback;
    sheet->pOptItem = items;
    sheet->cOptItem = itemCount;
    sheet->pDlgPage = pages;
    sheet->IconID = IDI_CPSUI_PRINTER;
    // Points into the context's device mode, not at a copy, so that record must exist before this
    // call and stay while the sheet is shown.
    sheet->pOptItemName = context->devmode->dm.dmDeviceName;
    sheet->CallerVersion = kCallerVersion;
}
