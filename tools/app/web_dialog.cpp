// web_dialog.cpp — dialogs of web pages on threads of their own.
#include "web_dialog.h"

#include <algorithm>
#include <vector>

#include "uihost.h"
#include "winuser.h"

namespace {

constexpr int kPollMs = 10;
constexpr int kCloseTries = 200;

// Starts are taken one at a time, so that the window that comes is the one started.
std::mutex g_startLock;

// A visible top-level window that is not among `before`.
HWND NewWindow(const std::vector<HWND>& before) {
    for (HWND window : uihost::TopLevelWindows())
        if (std::find(before.begin(), before.end(), window) == before.end()) return window;
    return nullptr;
}

}  // namespace

DialogSession::~DialogSession() { Close(); }

bool DialogSession::Start(Show show, int waitMs, std::chrono::milliseconds idle) {
    std::lock_guard start(g_startLock);
    const std::vector<HWND> before = uihost::TopLevelWindows();
    std::packaged_task<INT_PTR()> task(std::move(show));
    result_ = task.get_future().share();
    dialog_ = std::thread(std::move(task));
    HWND window = nullptr;
    for (int waited = 0; waited <= waitMs && window == nullptr; waited += kPollMs) {
        if (result_.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) break;
        if ((window = NewWindow(before)) == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    {
        std::lock_guard lock(mutex_);
        window_ = window;
        idle_ = idle;
        lastUsed_ = std::chrono::steady_clock::now();
    }
    if (window == nullptr) {
        Close();
        return false;
    }
    watcher_ = std::thread([this] { WatchIdle(); });
    return true;
}

HWND DialogSession::Window() {
    std::lock_guard lock(mutex_);
    return window_ != nullptr && IsWindow(window_) ? window_ : nullptr;
}

void DialogSession::Touch() {
    std::lock_guard lock(mutex_);
    lastUsed_ = std::chrono::steady_clock::now();
}

bool DialogSession::Ended(INT_PTR* result) {
    if (!result_.valid() || result_.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) return false;
    if (result != nullptr) *result = result_.get();
    return true;
}

// Ends the dialog once it has not been used for the idle time.
void DialogSession::WatchIdle() {
    std::unique_lock lock(mutex_);
    while (!closing_) {
        const auto deadline = lastUsed_ + idle_;
        if (std::chrono::steady_clock::now() >= deadline) {
            HWND window = window_;
            lock.unlock();
            if (window != nullptr) uihost::PressKey(window, VK_ESCAPE);
            lock.lock();
            if (Ended()) return;
            lastUsed_ = std::chrono::steady_clock::now();
            continue;
        }
        changed_.wait_until(lock, deadline);
    }
}

void DialogSession::Close() {
    HWND window;
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
        window = window_;
    }
    changed_.notify_all();
    if (watcher_.joinable()) watcher_.join();
    // Message boxes the dialog waits on are answered with their last button (Cancel, No).
    for (int tries = 0; !Ended() && window != nullptr && IsWindow(window) && tries < kCloseTries; ++tries) {
        for (uihost::Request request; uihost::WaitForRequest(0, &request);)
            uihost::AnswerRequest(request.id, request.answers.empty() ? 0 : request.answers.back());
        if (!uihost::PressKey(window, VK_ESCAPE)) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    if (dialog_.joinable()) dialog_.join();
    std::lock_guard lock(mutex_);
    window_ = nullptr;
}
