// test_sheet.cpp — the tests' property-sheet owner.
#include "test_sheet.h"

#include <string>

#include "winuser.h"

namespace sheettest {
namespace {

// Both values end up in HelpIndex of their items through BuildPage; every other item gets 0 there.
// The header's description of the items quotes the same two numbers, so change them together.
constexpr ULONG_PTR kHelpFlip = 4000;
constexpr ULONG_PTR kHelpConfigure = 4003;

char16_t kSourceName[] = u"Card source";
char16_t kManual[] = u"Manual feed";
char16_t kTray[] = u"Card tray";
char16_t kFlipName[] = u"Flip image 180\u00ba";
char16_t kConfigureName[] = u"Printer configuration";
char16_t kCaller[] = u"Test Driver";
char16_t kHelpFile[] = u"C:\\drivers\\TEST.HLP";
char16_t kItemsName[] = u"Test printer";
char16_t kTitle[] = u"Test printer";

// Packs a string id into the pointer value itself, as MAKEINTRESOURCE does: Id(250) is the pointer
// 0xFA. The result must not be dereferenced.
LPWSTR Id(UINT id) { return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(id)); }

OPTPARAM Param(LPWSTR text, ULONG_PTR icon) {
    OPTPARAM param{};
    param.cbSize = sizeof(OPTPARAM);
    param.pData = text;
    param.IconID = icon;
    return param;
}

// The option types hold just pointers to these arrays, so the arrays live at namespace scope,
// where they outlast BuildPage and any sheet that reads them.
OPTPARAM g_orientation[] = {Param(Id(IDS_CPSUI_PORTRAIT), IDI_CPSUI_PORTRAIT),
                            Param(Id(IDS_CPSUI_LANDSCAPE), IDI_CPSUI_LANDSCAPE)};
OPTPARAM g_sources[] = {Param(kManual, IDI_CPSUI_MANUAL_FEED), Param(kTray, IDI_CPSUI_PAPER_TRAY)};
OPTPARAM g_sourceIds[] = {Param(Id(250), IDI_CPSUI_MANUAL_FEED), Param(Id(251), IDI_CPSUI_PAPER_TRAY)};
OPTPARAM g_noYes[] = {Param(Id(IDS_CPSUI_NO), IDI_CPSUI_NO), Param(Id(IDS_CPSUI_YES), IDI_CPSUI_YES)};
// Filled by BuildPage on each call, with the same values each time, so several owners can share
// it.
OPTPARAM g_button[1];

// Log entries name an item by UserItemID, which SetItem sets to index + 1: kSource appears as
// "item2".
std::string Name(const OPTITEM* item) {
    if (item == nullptr) return "none";
    return "item" + std::to_string(item->UserItemID);
}

// Finds its Owner through the UserData that BuildPage stored in the page description. Each call is
// logged, so tests can compare both the calls and their order.
LONG CALLBACK ItemCallback(PCPSUICBPARAM param) {
    auto* owner = reinterpret_cast<Owner*>(param->UserData);
    owner->callbackThread = std::this_thread::get_id();
    switch (param->Reason) {
        case CPSUICB_REASON_SEL_CHANGED:
            // Choosing Yes on the flip item logs "SEL_CHANGED item3 sel=1 old=0".
            owner->log.push_back("SEL_CHANGED " + Name(param->pCurItem) + " sel=" + std::to_string(param->pCurItem->Sel) +
                                 " old=" + std::to_string(param->OldSel));
            return CPSUICB_ACTION_NONE;
        case CPSUICB_REASON_APPLYNOW:
            owner->log.push_back("APPLYNOW");
            // Counts down after the entry is logged, so refused attempts show up too. With
            // refuseApplyTimes at 1, the first APPLYNOW is refused and the second is accepted.
            if (owner->refuseApplyTimes > 0) {
                --owner->refuseApplyTimes;
                return CPSUICB_ACTION_NO_APPLY_EXIT;
            }
            return CPSUICB_ACTION_ITEMS_APPLIED;
        case CPSUICB_REASON_ABOUT:
            // The window is examined during the callback, before aboutBox runs, because the handle
            // may be dead by the time a test looks at it.
            owner->aboutOwner = param->hDlg;
            owner->aboutOwnerIsWindow = IsWindow(param->hDlg) != FALSE;
            owner->aboutOwnerOwner = GetParent(param->hDlg);
            owner->log.push_back("ABOUT");
            // An empty std::function throws when called, so a test without a box of its own must
            // be skipped here.
            if (owner->aboutBox) owner->aboutBox();
            return CPSUICB_ACTION_NONE;
        default:
            owner->log.push_back("REASON " + std::to_string(param->Reason));
            return CPSUICB_ACTION_NONE;
    }
}

// The push button's own function (its parameter's pData).
LONG CALLBACK ButtonCallback(PCPSUICBPARAM param) {
    auto* owner = reinterpret_cast<Owner*>(param->UserData);
    owner->callbackThread = std::this_thread::get_id();
    owner->log.push_back((param->Reason == CPSUICB_REASON_PUSHBUTTON ? "PUSHBUTTON " : "BUTTON REASON ") +
                         Name(param->pCurItem));
    return CPSUICB_ACTION_NONE;
}

// Ties items[index] to types[index] inside the same Owner. These are raw pointers, so the Owner
// must stay where it is once its page is built, and index must stay below 5, the size of both
// arrays.
void SetItem(Owner& owner, int index, LPWSTR name, BYTE type, WORD count, OPTPARAM* params, DWORD help, LONG sel) {
    OPTTYPE& t = owner.types[index];
    t.cbSize = sizeof(OPTTYPE);
    t.Type = type;
    t.Count = count;
    t.pOptParam = params;
    OPTITEM& item = owner.items[index];
    item.cbSize = sizeof(OPTITEM);
    item.Flags = OPTIF_CALLBACK;
    item.pName = name;
    item.Sel = sel;
    item.pOptType = &t;
    item.HelpIndex = help;
    item.UserItemID = static_cast<BYTE>(index + 1);
}

}  // namespace

void BuildPage(Owner& owner) {
    g_button[0] = Param(nullptr, IDI_CPSUI_OPTION);
    g_button[0].Style = PUSHBUTTON_TYPE_CALLBACK;
    // With the callback style set, pData carries a function instead of text, hence the cast.
    // Presses therefore reach ButtonCallback, not ItemCallback.
    g_button[0].pData = reinterpret_cast<LPWSTR>(&ButtonCallback);
    // The last argument is the starting selection: orientation begins at 1, landscape, while the
    // other items begin at 0.
    SetItem(owner, kOrientation, Id(IDS_CPSUI_ORIENTATION), TVOT_2STATES, 2, g_orientation, 0, 1);
    SetItem(owner, kSource, kSourceName, TVOT_LISTBOX, 2, owner.callerModule != nullptr ? g_sourceIds : g_sources, 0, 0);
    SetItem(owner, kFlip, kFlipName, TVOT_2STATES, 2, g_noYes, kHelpFlip, 0);
    SetItem(owner, kConfigure, kConfigureName, TVOT_PUSHBUTTON, 1, g_button, kHelpConfigure, 0);
    WORD count = 4;
    // 0xFF means no fifth item. Otherwise all three parameters are filled, whatever extraCount
    // says, and the count handed over grows from 4 to 5.
    if (owner.extraType != 0xFF) {
        for (auto& p : owner.extraParams) p = Param(kTray, 0);
        SetItem(owner, kExtra, kTray, owner.extraType, owner.extraCount, owner.extraParams, 0, 0);
        count = 5;
    }
    COMPROPSHEETUI& ui = owner.ui;
    ui.cbSize = sizeof(COMPROPSHEETUI);
    ui.Flags = owner.flags;
    ui.hInstCaller = owner.callerModule;
    ui.pCallerName = owner.callerModule != nullptr ? Id(1) : kCaller;
    ui.UserData = reinterpret_cast<ULONG_PTR>(&owner);
    ui.pHelpFile = kHelpFile;
    ui.pfnCallBack = &ItemCallback;
    ui.pOptItem = owner.items;
    ui.cOptItem = count;
    ui.pDlgPage = CPSUI_PDLGPAGE_PRINTERPROP;
    ui.IconID = IDI_CPSUI_PRINTER;
    ui.pOptItemName = kItemsName;
    ui.CallerVersion = 0x0100;
}

LONG CALLBACK PropSheetFunction(PPROPSHEETUI_INFO info, LPARAM lParam) {
    // INIT brings the Owner in lParam. Later reasons use lParam for their own data, such as the
    // header to fill, so the Owner then comes from the UserData that INIT stored.
    auto* owner = reinterpret_cast<Owner*>(info->Reason == PROPSHEETUI_REASON_INIT ? lParam : info->UserData);
    switch (info->Reason) {
        case PROPSHEETUI_REASON_INIT: {
            owner->log.push_back("INIT");
            // Copied before Result and UserData are written, so tests see the info as it arrived.
            owner->initInfo = *info;
            BuildPage(*owner);
            // Runs after BuildPage, which would overwrite the changes, and before the page is
            // handed over.
            if (owner->adjust) owner->adjust(*owner);
            if (owner->addNothing) {
                // UserData is needed even without a page, since later calls find the Owner through
                // it. addAnswer and pagesAdded keep their initial -1.
                info->UserData = reinterpret_cast<ULONG_PTR>(owner);
                return 1;
            }
            owner->addAnswer = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                                     reinterpret_cast<LPARAM>(&owner->ui),
                                                     reinterpret_cast<LPARAM>(&owner->pagesAdded));
            // An answer of 0 means that the page was not added, so INIT fails before UserData is
            // set.
            if (owner->addAnswer == 0) return -1;
            info->Result = 0;
            info->UserData = reinterpret_cast<ULONG_PTR>(owner);
            return 1;
        }
        case PROPSHEETUI_REASON_GET_INFO_HEADER: {
            owner->log.push_back("GET_INFO_HEADER");
            if (owner->refuseHeader) return -1;
            auto* header = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
            header->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
            header->pTitle = kTitle;
            header->IconID = IDI_CPSUI_PRINTER;
            return 1;
        }
        case PROPSHEETUI_REASON_SET_RESULT: {
            const auto* result = reinterpret_cast<PSETRESULT_INFO>(lParam);
            owner->log.push_back("SET_RESULT " + std::to_string(result->Result));
            // Passes the page's result on as the result of the whole sheet.
            info->Result = static_cast<ULONG_PTR>(result->Result);
            return 1;
        }
        case PROPSHEETUI_REASON_DESTROY:
            owner->log.push_back("DESTROY");
            info->UserData = 0;
            return 1;
        default:
            return -1;
    }
}


}  // namespace sheettest
