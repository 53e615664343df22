// web_dialog.cpp — dialogs of web pages on threads of their own.
#include "web_dialog.h"

#include "uihost.h"
#include "winuser.h"

bool DialogSession::Start(Show show, int waitMs, std::chrono::milliseconds idle) {
    // The dialog's window is known only by its absence from `before`, so two starts at once could
    // take each other's window.
    std::lock_guard start(StartLock());
    const std::vector<HWND> before = uihost::TopLevelWindows();
    const auto up = [this, before] {
        window_ = WaitForNewWindow(before, 0);
        return window_ != nullptr;
    };
    const auto end = [this] {
        if (HWND window = window_; window != nullptr) uihost::PressKey(window, VK_ESCAPE);
    };
    return thread_.Start(std::move(show), up, end, waitMs, idle);
}

HWND DialogSession::Window() {
    // One read of the atomic, so the checks and the result concern the same window.
    HWND window = window_;
    return window != nullptr && !Ended() && IsWindow(window) ? window : nullptr;
}
