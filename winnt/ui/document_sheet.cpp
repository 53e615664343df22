// document_sheet.cpp — the document property sheet: orientation, card source,
// the 180-degree turn and the paper ticket, shown through the property sheet
// library, and the requests that want a device mode without a sheet.
#include "winnt/ui/document_sheet.h"

#include <cstring>

#include "common/check.h"
#include "common/module.h"
#include "common/resolut/resolut.h"
#include "winbase.h"
#include "winnt/ui/dialogs.h"
#include "winnt/ui/resource.h"
#include "winnt/ui/uimodule.h"
#include "winuser.h"

namespace {

// Answers requests for the driver's device mode, with a sheet or without one. The two older entry
// points go through RunDocumentProperties, which packs its arguments into a DOCUMENTPROPERTYHEADER
// and either answers directly or has the sheet library call DrvDocumentPropertySheets back with
// that header. There BuildDocumentSheet ties each item to a field of the context's working device
// mode, and DocumentItemCallback changes that copy as the user selects. On the sheet path the
// caller's output is written only after the sheet ends with CPSUI_OK.
constexpr LONG kFailed = -1;
// The size reported to callers covers the whole record, the public part and the driver's private
// part behind it.
constexpr LONG kDevmodeBytes = sizeof(DriverDevmode);
constexpr DWORD kAdvancedMode = DM_COPY | DM_PROMPT | DM_ADVANCED;
constexpr WCHAR kSheetLibrary[] = u"compstui.dll";
// Help topics of the items in "QUORL.HLP".
constexpr DWORD kSourceHelp = 4008;
constexpr DWORD kFlipHelp = 4000;
constexpr DWORD kTicketHelp = 4001;

// A text or icon given by its id where the record holds a pointer.
LPWSTR TextId(UINT id) { return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(id)); }

// The three constant choice lists every document sheet's types refer to.
OPTPARAM g_orientationChoices[] = {
    {sizeof(OPTPARAM), 0, 0, TextId(IDS_CPSUI_PORTRAIT), IDI_CPSUI_PORTRAIT, 0, {}},
    {sizeof(OPTPARAM), 0, 0, TextId(IDS_CPSUI_LANDSCAPE), IDI_CPSUI_LANDSCAPE, 0, {}},
};
OPTPARAM g_sourceChoices[] = {
    {sizeof(OPTPARAM), 0, 0, TextId(IDS_MANUAL_FEED), IDI_CPSUI_MANUAL_FEED, 0, {}},
    {sizeof(OPTPARAM), 0, 0, TextId(IDS_CARD_TRAY), IDI_CPSUI_PAPER_TRAY, 0, {}},
};
// Shared by the flip and ticket items. No comes first, so the selection index is also the value
// stored: 0 for no, 1 for yes.
OPTPARAM g_noYesChoices[] = {
    {sizeof(OPTPARAM), 0, 0, TextId(IDS_CPSUI_NO), IDI_CPSUI_NO, 0, {}},
    {sizeof(OPTPARAM), 0, 0, TextId(IDS_CPSUI_YES), IDI_CPSUI_YES, 0, {}},
};

// What differs between the four items.
struct ItemTemplate {
    UINT name;
    BYTE type;
    OPTPARAM* choices;
    DWORD helpIndex;
    BYTE dmPubId;
    // The switches below go by this id, not by the position in the table; the ids are 1, 2, 6 and
    // 7, so the two differ.
    BYTE userItemId;
};
constexpr ItemTemplate kItems[kDocumentItemCount] = {
    {IDS_CPSUI_ORIENTATION, TVOT_2STATES, g_orientationChoices, 0, DMPUB_ORIENTATION, kOrientationItem},
    {IDS_CPSUI_SOURCE, TVOT_LISTBOX, g_sourceChoices, kSourceHelp, DMPUB_DEFSOURCE, kSourceItem},
    {IDS_FLIP_180, TVOT_2STATES, g_noYesChoices, kFlipHelp, DMPUB_NONE, kFlipItem},
    {IDS_PAPERTICKET, TVOT_2STATES, g_noYesChoices, kTicketHelp, DMPUB_NONE, kTicketItem},
};
// Must equal the length of each choice array above, since it becomes the Count that goes with
// pOptParam.
constexpr WORD kChoicesPerItem = 2;

// The field an item shows and its initial selection, from the device mode.
void LinkItemToDevmode(OPTITEM& item, DriverDevmode* devmode) {
    switch (item.UserItemID) {
        case kOrientationItem:
            // Orientation and source keep a pointer to the whole device mode, while flip and
            // ticket keep a pointer to their own byte. WriteSelection casts UserData back by the
            // same item id, so the two switches must change together.
            item.UserData = reinterpret_cast<ULONG_PTR>(devmode);
            // dmOrientation counts from 1 and Sel from 0: portrait, 1, selects choice 0 and
            // landscape, 2, selects choice 1.
            item.Sel = devmode->dm.dmOrientation - 1;
            break;
        case kSourceItem:
            item.UserData = reinterpret_cast<ULONG_PTR>(devmode);
            // A source other than manual feed shows as the card tray, but the field keeps its
            // value until the user changes the selection.
            item.Sel = devmode->dm.dmDefaultSource == kManualFeed ? 0 : 1;
            break;
        case kFlipItem:
            item.UserData = reinterpret_cast<ULONG_PTR>(&devmode->priv.flip180);
            item.Sel = devmode->priv.flip180 != 0 ? 1 : 0;
            break;
        case kTicketItem:
            item.UserData = reinterpret_cast<ULONG_PTR>(&devmode->priv.paperTicket);
            item.Sel = devmode->priv.paperTicket != 0 ? 1 : 0;
            break;
        default: break;
    }
}

// A new selection written to the field the item stands for.
void WriteSelection(const OPTITEM& item) {
    switch (item.UserItemID) {
        case kOrientationItem:
            reinterpret_cast<DriverDevmode*>(item.UserData)->dm.dmOrientation = static_cast<SHORT>(item.Sel + 1);
            break;
        case kSourceItem:
            reinterpret_cast<DriverDevmode*>(item.UserData)->dm.dmDefaultSource =
                item.Sel == 0 ? kManualFeed : kCardTray;
            break;
        case kFlipItem:
        // Both items point at a single byte, so one write serves them; Sel is 0 or 1 here.
        case kTicketItem: *reinterpret_cast<BYTE*>(item.UserData) = static_cast<BYTE>(item.Sel); break;
        default: break;
    }
}

}  // namespace

int BuildDocumentSheet(SheetContext* context, const DOCUMENTPROPERTYHEADER* header) {
    // Header, items and types share one block because they point at each other. The context can
    // then release the whole description with a single FreeBlock.
    HeapPtr<DocumentSheetBlock> block = AllocArray<DocumentSheetBlock>(1);
    if (!block) return 0;
    for (int i = 0; i < kDocumentItemCount; ++i) {
        const ItemTemplate& t = kItems[i];
        OPTTYPE& type = block->types[i];
        type.cbSize = sizeof(OPTTYPE);
        type.Type = t.type;
        type.Count = kChoicesPerItem;
        type.pOptParam = t.choices;
        OPTITEM& item = block->items[i];
        item.cbSize = sizeof(OPTITEM);
        item.Flags = OPTIF_CALLBACK;
        item.pName = TextId(t.name);
        item.pOptType = &type;
        item.HelpIndex = t.helpIndex;
        item.DMPubID = t.dmPubId;
        item.UserItemID = t.userItemId;
        LinkItemToDevmode(item, context->devmode);
    }
    FillSheetHeader(&block->header, context, (header->fMode & DM_NOPERMISSION) == 0, DocumentItemCallback, block->items,
                    kDocumentItemCount, CPSUI_PDLGPAGE_DOCPROP);
    // The earlier description is dropped only now that the new one is complete; when the
    // allocation fails, the context keeps the sheet it had.
    FreeBlock(context->sheet);
    context->sheet = block.release();
    return 1;
}

LONG DocumentItemCallback(PCPSUICBPARAM param) {
    auto* context = reinterpret_cast<SheetContext*>(param->UserData);
    param->Result = CPSUI_OK;
    switch (param->Reason) {
        // The selection goes straight into the context's device mode, not into the caller's
        // buffer, so a cancelled sheet leaves the output untouched.
        case CPSUICB_REASON_SEL_CHANGED: WriteSelection(*param->pCurItem); return CPSUICB_ACTION_NONE;
        case CPSUICB_REASON_APPLYNOW:
            // A selection change sets only dmOrientation, so the geometry that depends on it is
            // brought into line here, before the result step copies the device mode out.
            WriteOrientationGeometry(context->devmode->dm, FindPrinthead(context->devmode->priv.printheadId));
            return CPSUICB_ACTION_ITEMS_APPLIED;
        case CPSUICB_REASON_ABOUT: ShowAboutBox(context->instance, param->hDlg); return 0;
        default: return 0;
    }
}

LONG DocumentPropertiesNoSheet(DOCUMENTPROPERTYHEADER* header) {
    // With no output buffer this is a size request, answered from cbOut; a caller must therefore
    // fill cbOut before calling.
    if (header->pdmOut == nullptr) return static_cast<LONG>(header->cbOut);
    HeapPtr<DriverDevmode> record(BuildDocumentDevmode(header->hPrinter, header->pdmIn));
    if (!record) return kFailed;
    // The merged device mode is built even when neither flag is set. Such a call writes nothing
    // and returns 1 if the build succeeded, -1 if not.
    if ((header->fMode & (DM_UPDATE | DM_COPY)) != 0) WriteDevmodeOut(record.get(), header->pdmIn, header->pdmOut);
    return 1;
}

LONG RunDocumentProperties(HWND window, HANDLE printer, LPWSTR printerName, PDEVMODEW output, PDEVMODEW input,
                           DWORD mode) {
    DOCUMENTPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = printerName;
    header.pdmIn = input;
    header.pdmOut = output;
    header.fMode = mode;
    // No prompt means no sheet library is loaded: mode 0 gets the size, and other modes get the
    // merged device mode at once.
    if ((mode & DM_PROMPT) == 0) {
        header.cbOut = kDevmodeBytes;
        return mode == 0 ? kDevmodeBytes : DocumentPropertiesNoSheet(&header);
    }
    // Without the sheet library no sheet is shown and the mode comes back as the
    // result.
    DWORD result = mode;
    const HMODULE library = LoadLibraryW(kSheetLibrary);
    if (library == nullptr) return static_cast<LONG>(result);
    const auto run = reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, COMMONPROPERTYSHEETUIW_NAME)));
    // The header lives on this stack frame. That holds because the call is modal and returns once
    // the sheet is closed, which is also why the library can be released right after it.
    if (run != nullptr) run(window, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&header), &result);
    FreeLibrary(library);
    return static_cast<LONG>(result);
}

// The document sheet's steps, or (without info) the request that wants a device
// mode only; > 0 on success, -1 on failure.
DRIVER_EXPORT LONG DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
    // Called by the sheet library, the header is in lParamInit and lParam belongs to the current
    // step; called without info, lParam is the header itself.
    auto* header = reinterpret_cast<DOCUMENTPROPERTYHEADER*>(info != nullptr ? info->lParamInit : lParam);
    if (header == nullptr) return kFailed;
    SectionGuard guard(PropertySheetLock());
    if (info == nullptr) {
        header->cbOut = kDevmodeBytes;
        return header->fMode == 0 ? kDevmodeBytes : DocumentPropertiesNoSheet(header);
    }
    return RunSheetStep(
        info, lParam, header->hPrinter, header->pdmIn, header->pszPrinterName,
        [header](SheetContext* context) { return BuildDocumentSheet(context, header); },
        [header](SheetContext* context, LRESULT result) {
            // A cancelled sheet brings a result other than CPSUI_OK and is not copied, nor is an
            // accepted one whose mode asks for neither update nor copy.
            if (result == CPSUI_OK && (header->fMode & (DM_UPDATE | DM_COPY)) != 0) {
                WriteDevmodeOut(context->devmode, header->pdmIn, header->pdmOut);
            }
        });
}

// The older document-properties entry: 240 for a size request, else IDOK,
// IDCANCEL or a negative code.
DRIVER_EXPORT LONG DrvDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW output,
                                         PDEVMODEW input, DWORD mode) {
    if (mode == 0 || output == nullptr) return kDevmodeBytes;
    const LONG result = RunDocumentProperties(window, printer, deviceName, output, input, mode);
    // Maps the sheet's result to dialog codes: 1 becomes IDOK, 0 becomes IDCANCEL, and -1 is
    // passed on as it is.
    if (result > 0) return IDOK;
    return result == 0 ? IDCANCEL : result;
}

// The advanced document properties: always a sheet that copies to the output on
// OK.
DRIVER_EXPORT LONG DrvAdvancedDocumentProperties(HWND window, HANDLE printer, LPWSTR deviceName, PDEVMODEW output,
                                                 PDEVMODEW input) {
    if (output == nullptr) return kDevmodeBytes;
    // Cancel and failure both come back as 0, so a caller of this entry cannot tell them apart.
    return RunDocumentProperties(window, printer, deviceName, output, input, kAdvancedMode) > 0 ? 1 : 0;
}
