// printer_sheet.cpp — the printer property page: one push button that starts
// the printer's configuration program, and the private settings published as
// printer data on OK.
#include "winnt/ui/printer_sheet.h"

#include <string>

#include "common/check.h"
#include "common/module.h"
#include "winbase.h"
#include "winnt/ui/config_command.h"
#include "winnt/ui/dialogs.h"
#include "winnt/ui/resource.h"
#include "winnt/ui/uimodule.h"
#include "winspool.h"

namespace {

constexpr LONG kFailed = -1;
constexpr DWORD kLevel5 = 5;
constexpr DWORD kConfigurationHelp = 4003;
constexpr WCHAR kPrivateDevmodeValue[] = u"Private devmode";
// Units of the configuration program's full path.
constexpr DWORD kProgramPathChars = 260;

LPWSTR TextId(UINT id) { return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(id)); }

// Starts the configuration program for the context's printer, without waiting
// for it: by its full path beside this module (never looked for by name), with
// the port and the printer name as its two arguments. Nothing is reported when
// it cannot be started.
void StartConfigurationProgram(const SheetContext* context) {
    HeapPtr<PRINTER_INFO_5W> info(static_cast<PRINTER_INFO_5W*>(GetPrinterInfo(context->printer, kLevel5)));
    if (!info) return;
    WCHAR program[kProgramPathChars];
    if (!PathBesideModule(context->instance, kProgramName, program, kProgramPathChars)) return;
    std::u16string commandLine = ConfigurationCommandLine(info->pPortName, info->pPrinterName);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

}  // namespace

int BuildPrinterSheet(SheetContext* context, const DEVICEPROPERTYHEADER* header) {
    context->instance = DriverModule();
    HeapPtr<PrinterSheetBlock> block = AllocArray<PrinterSheetBlock>(1);
    if (!block) return 0;
    OPTPARAM& choice = block->choice;
    choice.cbSize = sizeof(OPTPARAM);
    choice.Style = PUSHBUTTON_TYPE_CALLBACK;
    choice.pData = reinterpret_cast<LPWSTR>(&PrinterItemCallback);
    choice.IconID = IDI_CPSUI_OPTION;
    OPTTYPE& type = block->type;
    type.cbSize = sizeof(OPTTYPE);
    type.Type = TVOT_PUSHBUTTON;
    type.Count = 1;
    type.pOptParam = &choice;
    OPTITEM& item = block->item;
    item.cbSize = sizeof(OPTITEM);
    item.Flags = OPTIF_CALLBACK;
    item.pName = TextId(IDS_PRINTER_CONFIGURATION);
    item.pOptType = &type;
    item.HelpIndex = kConfigurationHelp;
    item.DMPubID = DMPUB_NONE;
    item.UserItemID = kConfigurationItem;
    FillSheetHeader(&block->header, context, (header->Flags & DPS_NOPERMISSION) == 0, PrinterItemCallback, &block->item,
                    1, CPSUI_PDLGPAGE_PRINTERPROP);
    FreeBlock(context->sheet);
    context->sheet = block.release();
    return 1;
}

LONG PrinterItemCallback(PCPSUICBPARAM param) {
    auto* context = reinterpret_cast<SheetContext*>(param->UserData);
    param->Result = CPSUI_OK;
    switch (param->Reason) {
        case CPSUICB_REASON_PUSHBUTTON:
            if (param->pCurItem != nullptr && param->pCurItem->UserItemID == kConfigurationItem) {
                StartConfigurationProgram(context);
            }
            return CPSUICB_ACTION_NONE;
        case CPSUICB_REASON_APPLYNOW:
            // A failed write is not reported; the page still counts as applied.
            SetPrinterDataW(context->printer, const_cast<LPWSTR>(kPrivateDevmodeValue), REG_BINARY,
                            reinterpret_cast<LPBYTE>(&context->devmode->priv), sizeof(PrivateDevmode));
            return CPSUICB_ACTION_ITEMS_APPLIED;
        case CPSUICB_REASON_ABOUT: ShowAboutBox(context->instance, param->hDlg); return 0;
        default: return 0;
    }
}

// The printer page's steps; 1 on success, -1 on failure.
DRIVER_EXPORT LONG DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    if (info == nullptr || info->lParamInit == 0) return kFailed;
    auto* header = reinterpret_cast<DEVICEPROPERTYHEADER*>(info->lParamInit);
    SectionGuard guard(PropertySheetLock());
    return RunSheetStep(
        info, lParam, header->hPrinter, nullptr, header->pszPrinterName,
        [header](SheetContext* context) { return BuildPrinterSheet(context, header); }, [](SheetContext*, LRESULT) {});
}
