// web_session.h — the thread a web page's dialog or sheet runs on: it runs until the
// dialog or sheet ends, which the page asks for, or which comes by itself once the page has
// left it unused for its idle time (as the user's Esc or Cancel would end it).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "windef.h"

class UiThread {
public:
    // Shows the dialog or sheet modally and returns what it ended with.
    using Run = std::function<INT_PTR()>;
    // True once the dialog or sheet is up (polled while Start waits).
    using Up = std::function<bool()>;
    // Asks the dialog or sheet to end as the user's Esc or Cancel would.
    using End = std::function<void()>;

    UiThread() = default;
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;
    // Ends a dialog or sheet still running.
    ~UiThread();

    // Runs `run` on a thread of its own and waits up to `waitMs` for `up`; false, with the
    // thread ended, when it did not come up. The caller holds StartLock(), so that what
    // comes up is what was started.
    bool Start(Run run, Up up, End end, int waitMs, std::chrono::milliseconds idle);
    // Marks the session as used now, putting off the idle end.
    void Touch();
    // True once `run` has returned; its result in *result.
    bool Ended(INT_PTR* result = nullptr);
    // Ends the dialog or sheet and waits for its thread.
    void Close();

private:
    void WatchIdle();

    std::mutex mutex_;
    std::condition_variable changed_;
    bool closing_ = false;
    End end_;
    std::chrono::milliseconds idle_{0};
    std::chrono::steady_clock::time_point lastUsed_{};
    std::shared_future<INT_PTR> result_;
    std::thread thread_;
    std::thread watcher_;
};

// Taken for each start of a dialog or sheet, from before the caller looks at what is
// open already until what it started is up.
std::mutex& StartLock();
// Answers every message box and help request waiting for the host with its last button
// (Cancel, No), as a person leaving would.
void AnswerWaitingRequests();
// A visible top-level window that is not among `before`, waiting up to `waitMs`; none
// when none came.
HWND WaitForNewWindow(const std::vector<HWND>& before, int waitMs);
