// actions.cpp — what the user's actions do to a sheet, on the sheet's thread: selection
// changes and push buttons call the owner's item callbacks, About calls the page callback,
// OK has every page apply its changes before the sheet ends.
#include "compstui/sheet.h"
#include "winuser.h"

namespace compstui {
namespace {

// A callback parameter for `page` about `current`.
CPSUICBPARAM Param(Sheet& sheet, const Page& page, WORD reason, OPTITEM* current) {
    CPSUICBPARAM param{};
    param.cbSize = sizeof(CPSUICBPARAM);
    param.Reason = reason;
    param.hDlg = sheet.window;
    param.pOptItem = page.ui->pOptItem;
    param.cOptItem = page.ui->cOptItem;
    param.pCurItem = current;
    param.OldSel = current != nullptr ? current->Sel : 0;
    param.UserData = page.ui->UserData;
    param.Result = CPSUI_OK;
    return param;
}

// Calls the page's callback when it has one; its action, or NONE.
LONG CallPage(const Page& page, CPSUICBPARAM& param) {
    return page.ui->pfnCallBack != nullptr ? page.ui->pfnCallBack(&param) : CPSUICB_ACTION_NONE;
}

// Ends the sheet: SET_RESULT with the outcome, then DESTROY.
void End(Sheet& sheet, LONG outcome) {
    SETRESULT_INFO result{};
    result.cbSize = sizeof(SETRESULT_INFO);
    result.hSetResult = &sheet;
    result.Result = outcome;
    sheet.info.Reason = PROPSHEETUI_REASON_SET_RESULT;
    sheet.pfnPropSheetUI(&sheet.info, reinterpret_cast<LPARAM>(&result));
    sheet.info.Reason = PROPSHEETUI_REASON_DESTROY;
    sheet.pfnPropSheetUI(&sheet.info, outcome == CPSUI_OK ? 1 : 0);
    sheet.outcome = outcome;
    sheet.ended = true;
}

}  // namespace

// Chooses a choice of an item as the user would; a change calls the item callback.
bool Select(Sheet& sheet, int item, LONG choice) {
    Page* page = nullptr;
    OPTITEM* target = sheet.ended ? nullptr : FindItem(sheet, item, &page);
    if (target == nullptr || target->pOptType->Type == TVOT_PUSHBUTTON || !ItemChangeable(*page, *target)) return false;
    if (choice < 0 || choice >= target->pOptType->Count) return false;
    if ((target->pOptType->pOptParam[choice].Flags & (OPTPF_HIDE | OPTPF_DISABLED)) != 0) return false;
    if (choice == target->Sel) return true;  // the same choice again changes nothing
    const LONG old = target->Sel;
    target->Sel = choice;
    target->Flags |= OPTIF_CHANGED;
    if ((target->Flags & OPTIF_CALLBACK) != 0) {
        CPSUICBPARAM param = Param(sheet, *page, CPSUICB_REASON_SEL_CHANGED, target);
        param.OldSel = old;
        CallPage(*page, param);
    }
    return true;
}

// A push button of style PUSHBUTTON_TYPE_CALLBACK calls the function in its parameter's
// pData (the page callback when that is none); the other styles open dialogs of the
// library's own that it does not offer.
Call PressCall(Sheet& sheet, int item) {
    Page* page = nullptr;
    OPTITEM* target = sheet.ended ? nullptr : FindItem(sheet, item, &page);
    if (target == nullptr || target->pOptType->Type != TVOT_PUSHBUTTON || !ItemChangeable(*page, *target)) return {};
    const OPTPARAM& param = target->pOptType->pOptParam[0];
    if (param.Style != PUSHBUTTON_TYPE_CALLBACK) return {};
    const auto own = reinterpret_cast<_CPSUICALLBACK>(param.pData);
    Call call{own != nullptr ? own : page->ui->pfnCallBack, Param(sheet, *page, CPSUICB_REASON_PUSHBUTTON, target)};
    // A button with no function of its own on a page without a callback does nothing, but
    // it can still be pressed.
    if (call.function == nullptr) call.function = [](PCPSUICBPARAM) -> LONG { return CPSUICB_ACTION_NONE; };
    return call;
}

// The About button belongs to the first page that asks for one.
Call AboutCall(Sheet& sheet) {
    if (sheet.ended) return {};
    for (auto& page : sheet.pages) {
        if ((page->ui->Flags & CPSUIF_ABOUT_CALLBACK) == 0 || page->ui->pfnCallBack == nullptr) continue;
        return Call{page->ui->pfnCallBack, Param(sheet, *page, CPSUICB_REASON_ABOUT, page->ui->pOptItem)};
    }
    return {};
}

void Perform(Call& call) { call.function(&call.param); }

// Help is the page's help file at the item's topic; none when the item has no help.
bool HelpTopic(Sheet& sheet, int item, SheetHostHelpRequest* shown) {
    Page* page = nullptr;
    OPTITEM* target = sheet.ended ? nullptr : FindItem(sheet, item, &page);
    if (target == nullptr || target->HelpIndex == 0) return false;
    std::u16string file = ResolveText(page->ui->pHelpFile, page->ui->hInstCaller);
    if (file.empty()) return false;
    shown->file = std::move(file);
    shown->topic = target->HelpIndex;
    return true;
}

// Opens the help viewer at the topic, over the sheet's window; the viewer reports a missing
// file or topic to the host itself.
void ShowHelp(Sheet& sheet, const SheetHostHelpRequest& topic) {
    WinHelpW(sheet.window, topic.file.c_str(), HELP_CONTEXT, topic.topic);
}

// OK: APPLYNOW to every page, then the end with CPSUI_OK; a page may keep the sheet open.
bool Ok(Sheet& sheet) {
    if (sheet.ended) return false;
    for (auto& page : sheet.pages) {
        CPSUICBPARAM param = Param(sheet, *page, CPSUICB_REASON_APPLYNOW, page->ui->pOptItem);
        if (CallPage(*page, param) == CPSUICB_ACTION_NO_APPLY_EXIT) return false;
    }
    End(sheet, CPSUI_OK);
    return true;
}

// Cancel: the end with CPSUI_CANCEL, nothing applied.
bool Cancel(Sheet& sheet) {
    if (sheet.ended) return false;
    End(sheet, CPSUI_CANCEL);
    return true;
}

}  // namespace compstui
