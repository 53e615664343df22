// web_session.cpp — threads of web pages' dialogs and sheets.
#include "web_session.h"

#include <algorithm>

#include "uihost.h"

namespace {

// Runs a blocking dialog or sheet on a worker thread and ends it from outside. Start waits until
// the polled `up` reports it open, then adds a watcher thread that calls `end` after the idle
// time, which Touch puts off. Close stops the watcher first, then answers waiting requests and
// repeats `end` until the worker returns.
constexpr int kPollMs = 10;
constexpr int kEndTries = 200;

}  // namespace

std::mutex& StartLock() {
    static std::mutex lock;
    return lock;
}

void AnswerWaitingRequests() {
    for (uihost::Request request; uihost::WaitForRequest(0, &request);)
        uihost::AnswerRequest(request.id, request.answers.empty() ? 0 : request.answers.back());
}

HWND WaitForNewWindow(const std::vector<HWND>& before, int waitMs) {
    // Looks before it checks the time, so a wait of 0 still looks once; a wait of 25 looks at 0,
    // 10, 20 and 30 ms.
    for (int waited = 0;; waited += kPollMs) {
        for (HWND window : uihost::TopLevelWindows())
            if (std::find(before.begin(), before.end(), window) == before.end()) return window;
        if (waited >= waitMs) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

UiThread::~UiThread() { Close(); }

bool UiThread::Start(Run run, Up up, End end, int waitMs, std::chrono::milliseconds idle) {
    std::packaged_task<INT_PTR()> task(std::move(run));
    result_ = task.get_future().share();
    {
        std::lock_guard lock(mutex_);
        end_ = std::move(end);
        idle_ = idle;
        lastUsed_ = std::chrono::steady_clock::now();
    }
    thread_ = std::thread(std::move(task));
    bool isUp = false;
    for (int waited = 0; waited <= waitMs && !isUp; waited += kPollMs) {
        // A `run` that has already returned can no longer come up, so the rest of the wait is
        // skipped.
        if (Ended()) break;
        if (!(isUp = up())) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    if (!isUp) {
        Close();
        return false;
    }
    watcher_ = std::thread([this] { WatchIdle(); });
    return true;
}

void UiThread::Touch() {
    std::lock_guard lock(mutex_);
    // The watcher is not woken: with 60 s idle and a touch at 50 s it wakes at 60 s, finds the new
    // deadline and sleeps until 110 s.
    lastUsed_ = std::chrono::steady_clock::now();
}

bool UiThread::Ended(INT_PTR* result) {
    if (!result_.valid() || result_.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) return false;
    if (result != nullptr) *result = result_.get();
    return true;
}

// Ends the dialog or sheet once it has not been used for the idle time.
void UiThread::WatchIdle() {
    std::unique_lock lock(mutex_);
    while (!closing_) {
        const auto deadline = lastUsed_ + idle_;
        if (std::chrono::steady_clock::now() >= deadline) {
            // Unlocked, so that Touch and Close are not held up while `end` runs.
            lock.unlock();
            if (end_) end_();
            lock.lock();
            if (Ended()) return;
            // Still open, so it gets another full idle time before it is asked again.
            lastUsed_ = std::chrono::steady_clock::now();
            continue;
        }
        changed_.wait_until(lock, deadline);
    }
}

void UiThread::Close() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    if (watcher_.joinable()) watcher_.join();
    // Message boxes the dialog waits on are answered with their last button (Cancel, No).
    for (int tries = 0; thread_.joinable() && !Ended() && tries < kEndTries; ++tries) {
        AnswerWaitingRequests();
        if (end_) end_();
        if (!Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    if (thread_.joinable()) thread_.join();
}
