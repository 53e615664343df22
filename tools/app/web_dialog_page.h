// web_dialog_page.h — one of the driver's exported dialogs as a page: the dialog runs on a
// thread of its own with the init record the page gave it; the page shows its picture
// with its controls over it and the message boxes it raises.
#pragma once

#include <string>

#include "web_dialog.h"
#include "web_page_kit.h"
#include "winnt/ui/dialog_init.h"

class DialogPageSession : public PageSession {
public:
    bool Ended() override { return dialog.Ended(); }
    void Touch() override { dialog.Touch(); }
    DialogInitRecord record{};  // the dialog's init record, valid until it has ended
    bool boxAsked = false;      // the last action may have raised a message box
    std::string extra;          // what the page shows beside the dialog (HTML), if anything
    DialogSession dialog;       // last: it ends before the record goes
};

// Acts on the dialog as the form asks: an answer to its message box, a double click at
// "dblclick" (x,y in its client area), else its trackbars, button or key. What went
// wrong, or empty.
std::string ActOnDialog(PageSession& session, const Form& form);
// The dialog as HTML (picture, controls, a waiting message box) and the script that sends
// its slider moves, double clicks and Esc as they happen.
std::string DialogPageHtml(PageSession& session);
