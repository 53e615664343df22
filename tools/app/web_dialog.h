// web_dialog.h — a dialog shown on a web page: it runs on a thread of its own, with its own
// message loop, for as long as the page uses it; the page drives it through the platform's
// host side. One session is one browser's: two sessions never share a dialog.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include "web_session.h"
#include "windef.h"

class DialogSession {
public:
    // Shows the dialog modally and returns what it ended with (DialogBoxParamW and the like).
    using Show = std::function<INT_PTR()>;

    // Runs `show` on a thread of its own and waits up to `waitMs` for the new top-level
    // window it opens; a session not used for `idle` is then ended as Esc would end it.
    // False, with the thread ended, when no window came.
    bool Start(Show show, int waitMs, std::chrono::milliseconds idle);
    // The dialog's window (nullptr before Start or once it has ended).
    HWND Window();
    // Marks the session as used now, putting off the idle end.
    void Touch() { thread_.Touch(); }
    // True once the dialog has ended; its result in *result.
    bool Ended(INT_PTR* result = nullptr) { return thread_.Ended(result); }
    // Ends the dialog as Esc would and waits for its thread.
    void Close() { thread_.Close(); }

private:
    std::atomic<HWND> window_ = nullptr;
    UiThread thread_;  // last: it ends before the window it uses is forgotten
};
