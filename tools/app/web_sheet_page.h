// web_sheet_page.h — a driver's property sheet as a page: its items as form controls (the
// texts, choices, selections and help the sheet's owner gave), OK, Cancel and About as
// buttons, and the owner's dialogs and help topics shown in the page while they are open.
#pragma once

#include <string>

#include "web_page_kit.h"
#include "web_sheet.h"

class SheetPageSession : public PageSession {
public:
    bool Ended() override { return sheet.Ended(); }
    void Touch() override { sheet.Touch(); }
    SheetSession sheet;
    bool helpAsked = false;  // the last action asked for help, whose topic the page shows
};

// Acts on the sheet as the form asks, as the user would: an answer to the waiting message
// box or help topic; the open dialog's buttons; else each item whose choice differs from
// its selection is chosen (one change after another reaches the owner's callback), then
// a push button, help, About, OK or Cancel. What went wrong, or empty.
std::string ActOnSheet(PageSession& session, const Form& form);
// The sheet as HTML form controls, or the owner's dialog while it is open; `extra` goes
// before the sheet's buttons.
std::string SheetHtml(PageSession& session, const std::string& extra = {});
