// web_sheet.h — a property sheet shown on a web page: it runs inside CommonPropertySheetUIW
// on a thread of its own for as long as the page uses it, and the page acts on it through
// the property sheet library's host side, as the user would. A dialog that the sheet's
// owner opens (the about box) is the page's to drive until it closes. An unused sheet is
// cancelled after the idle time. One session is one browser's.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include "sheethost.h"
#include "web_session.h"

class SheetSession {
public:
    // Runs the sheet (CommonPropertySheetUIW) and returns its outcome.
    using Run = std::function<INT_PTR()>;

    SheetSession() = default;
    SheetSession(const SheetSession&) = delete;
    SheetSession& operator=(const SheetSession&) = delete;
    ~SheetSession();

    // Runs the sheet on a thread of its own and waits up to `waitMs` for it to open; false,
    // with the thread ended, when it did not.
    bool Start(Run run, int waitMs, std::chrono::milliseconds idle);
    // The running sheet (none once it has ended).
    HSHEET Sheet();
    // Presses About and waits for the dialog it opens, which Dialog() then gives.
    bool About(int waitMs);
    // Presses a push button item; a dialog it opens is Dialog() as for About.
    bool Press(int item, int waitMs);
    // The dialog the sheet's owner opened while it is open, else none.
    HWND Dialog();
    void Touch() { thread_.Touch(); }
    bool Ended(INT_PTR* result = nullptr) { return thread_.Ended(result); }
    // Cancels the sheet (and closes its owner's dialog first) and waits for its thread.
    void Close() { thread_.Close(); }

private:
    // Starts a push button's or About's function and takes the dialog it opens, if any.
    bool StartOwnerCode(const std::function<bool(HSHEET)>& press, int waitMs);

    std::atomic<HSHEET> sheet_ = nullptr;
    std::atomic<HWND> dialog_ = nullptr;
    UiThread thread_;  // last: it ends before the sheet it uses is forgotten
};
