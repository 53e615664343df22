// web_dialog.h — a dialog shown on a web page: it runs on a thread of its own, with its own
// message loop, for as long as the page uses it; the page drives it through the platform's
// host side. One session is one browser's: two sessions never share a dialog.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "windef.h"

class DialogSession {
public:
    // Shows the dialog modally and returns what it ended with (DialogBoxParamW and the like).
    using Show = std::function<INT_PTR()>;

    DialogSession() = default;
    DialogSession(const DialogSession&) = delete;
    DialogSession& operator=(const DialogSession&) = delete;
    // Ends a dialog still open, as Esc would.
    ~DialogSession();

    // Runs `show` on a thread of its own and waits up to `waitMs` for the new top-level
    // window it opens; a session not used for `idle` is then ended as Esc would end it.
    // False, with the thread ended, when no window came.
    bool Start(Show show, int waitMs, std::chrono::milliseconds idle);
    // The dialog's window (nullptr before Start or once it has ended).
    HWND Window();
    // Marks the session as used now, putting off the idle end.
    void Touch();
    // True once the dialog has ended; its result in *result.
    bool Ended(INT_PTR* result = nullptr);
    // Ends the dialog as Esc would and waits for its thread.
    void Close();

private:
    void WatchIdle();

    std::mutex mutex_;
    std::condition_variable changed_;
    HWND window_ = nullptr;
    bool closing_ = false;
    std::chrono::milliseconds idle_{0};
    std::chrono::steady_clock::time_point lastUsed_{};
    std::shared_future<INT_PTR> result_;
    std::thread dialog_;
    std::thread watcher_;
};
